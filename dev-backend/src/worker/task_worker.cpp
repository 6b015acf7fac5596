/*
 * Runs a background thread that polls the task table and moves each pending task through its two
 * status changes once the configured delays pass. step() reads the pending rows under the Database
 * lock. Then, under the worker's own mutex, it compares each row with the time it was first seen
 * in its current status; these times are kept in two maps that are pruned to the tasks still in
 * that status. Status writes go through Database::write, and the responder is called while neither
 * lock is held.
 */
#include "worker/task_worker.hpp"

#include "worker/task_rows.hpp"

#include <spdlog/spdlog.h>

#include <cstdlib>
#include <set>
#include <vector>

namespace quorvel::devbackend::worker {
namespace {

std::chrono::milliseconds envMillis(const char* name, std::chrono::milliseconds fallback) {
  const char* text = std::getenv(name);
  if (!text || !*text) return fallback;
  char* end = nullptr;
  long long value = std::strtoll(text, &end, 10);
  // Trailing characters or a negative number keep the fallback: "1500" gives 1500 ms, while "15s"
  // and "-1" give the default.
  if (*end != '\0' || value < 0) return fallback;
  return std::chrono::milliseconds(value);
}

// The task as the responder should take it: the title is the request.
std::string taskMessage(const PendingTask& task) { return task.title; }

}  // namespace

WorkerTiming timingFromEnvironment() {
  WorkerTiming t;
  t.startDelay = envMillis("QUORVEL_DEV_TASK_START_MS", t.startDelay);
  t.finishDelay = envMillis("QUORVEL_DEV_TASK_FINISH_MS", t.finishDelay);
  return t;
}

TaskWorker::TaskWorker(Database& db, std::shared_ptr<functions::Responder> responder, WorkerTiming timing)
    : db_(db), responder_(std::move(responder)), timing_(timing) {}

TaskWorker::~TaskWorker() { stop(); }

void TaskWorker::start() {
  std::lock_guard lock(mutex_);
  // A running thread is left alone; once stop() has joined it, start() can launch a new one.
  if (thread_.joinable()) return;
  stopping_ = false;
  thread_ = std::thread([this] { run(); });
}

void TaskWorker::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void TaskWorker::setTiming(std::chrono::milliseconds startDelay, std::chrono::milliseconds finishDelay) {
  std::lock_guard lock(mutex_);
  timing_.startDelay = startDelay;
  timing_.finishDelay = finishDelay;
}

WorkerTiming TaskWorker::timing() const {
  std::lock_guard lock(mutex_);
  return timing_;
}

void TaskWorker::run() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    // The poll interval is read under the lock, then the lock is released so that step() and
    // setTiming() can take it.
    auto poll = timing_.poll;
    lock.unlock();
    try {
      step(std::chrono::steady_clock::now());
    } catch (const std::exception& e) {
      spdlog::error("task worker: {}", e.what());
    }
    lock.lock();
    // Sleeps for one poll interval but wakes at once when stop() sets stopping_.
    wake_.wait_for(lock, poll, [this] { return stopping_; });
  }
}

void TaskWorker::step(std::chrono::steady_clock::time_point now) {
  auto timing = this->timing();
  auto pending = db_.read([](SQLite::Database& db) { return pendingTasks(db); });

  std::vector<std::string> toStart;
  std::vector<PendingTask> toFinish;
  std::set<std::string> submittedNow, inProgressNow;
  {
    std::lock_guard lock(mutex_);
    for (const auto& task : pending) {
      if (task.status == "in_progress") {
        inProgressNow.insert(task.id);
        auto [it, fresh] = seenInProgress_.try_emplace(task.id, now);
        // A task first seen in progress during this pass is never finished in the same pass, even
        // with a zero finish delay. A submitted task with a zero start delay does start at once.
        if (!fresh && now - it->second >= timing.finishDelay) toFinish.push_back(task);
      } else {
        submittedNow.insert(task.id);
        auto [it, fresh] = seenSubmitted_.try_emplace(task.id, now);
        if (now - it->second >= timing.startDelay) toStart.push_back(task.id);
      }
    }
    // Forget tasks that were deleted or moved on by someone else.
    std::erase_if(seenSubmitted_, [&](const auto& e) { return !submittedNow.count(e.first); });
    std::erase_if(seenInProgress_, [&](const auto& e) { return !inProgressNow.count(e.first); });
  }

  for (const auto& id : toStart) {
    db_.write([&](SQLite::Database& db) { markInProgress(db, id); });
    std::lock_guard lock(mutex_);
    seenSubmitted_.erase(id);
    // Its finish delay is counted from this pass's time, whether or not the update changed a row.
    seenInProgress_[id] = now;
  }
  for (const auto& task : toFinish) {
    // The responder may be a remote model: no database lock while it works.
    auto reply = responder_->respond({taskMessage(task), task.assistant, true});
    // A failed reply still finishes the task, with its text kept after a fixed prefix.
    std::string output = reply.ok ? reply.text : "This task couldn't be completed: " + reply.text;
    db_.write([&](SQLite::Database& db) { markDone(db, task.id, output); });
    std::lock_guard lock(mutex_);
    seenInProgress_.erase(task.id);
  }
}

}  // namespace quorvel::devbackend::worker
