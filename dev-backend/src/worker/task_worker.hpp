#pragma once
// Works the tasks users hand off: each new task moves from its first status
// to "in_progress" and then to "done" with an output from the responder,
// after delays long enough that a Refresh in the client shows the progress.
#include "functions/responder.hpp"
#include "store/database.hpp"

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace quorvel::devbackend::worker {

struct WorkerTiming {
  std::chrono::milliseconds startDelay{3000};   // first status -> in_progress
  std::chrono::milliseconds finishDelay{6000};  // in_progress -> done
  std::chrono::milliseconds poll{250};
};

// QUORVEL_DEV_TASK_START_MS and QUORVEL_DEV_TASK_FINISH_MS override the defaults.
WorkerTiming timingFromEnvironment();

class TaskWorker {
 public:
  TaskWorker(Database& db, std::shared_ptr<functions::Responder> responder, WorkerTiming timing);
  ~TaskWorker();

  void start();
  void stop();
  void setTiming(std::chrono::milliseconds startDelay, std::chrono::milliseconds finishDelay);
  WorkerTiming timing() const;

  // One pass over the tasks at time `now`; the thread calls it every poll.
  void step(std::chrono::steady_clock::time_point now);

 private:
  void run();

  Database& db_;
  std::shared_ptr<functions::Responder> responder_;
  mutable std::mutex mutex_;
  WorkerTiming timing_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
  // When the worker first saw each task in its current status.
  std::map<std::string, std::chrono::steady_clock::time_point> seenSubmitted_;
  std::map<std::string, std::chrono::steady_clock::time_point> seenInProgress_;
};

}  // namespace quorvel::devbackend::worker
