/*
 * Runs a job on one new named pthread with a chosen stack size and blocks until it ends. Returns
 * error text when the thread cannot be set up or created.
 */
#include "platform/sized_thread.h"

#include <pthread.h>

#include <cstring>

namespace quorvel {
namespace {

struct ThreadStart {
  const char* name;
  std::function<void()> job;
};

void* thread_main(void* arg) {
  auto* start = static_cast<ThreadStart*>(arg);
  pthread_setname_np(pthread_self(), start->name);
  start->job();
  return nullptr;
}

}  // namespace

std::optional<std::string> run_on_sized_thread(const char* name, std::size_t stack_bytes, std::function<void()> job) {
  pthread_attr_t attr;
  if (int rc = pthread_attr_init(&attr); rc != 0) return std::string(std::strerror(rc));
  int rc = pthread_attr_setstacksize(&attr, stack_bytes);
  // Lives on this stack; the thread reads it by pointer, which holds only because of the join
  // below.
  ThreadStart start{name, std::move(job)};
  pthread_t thread{};
  if (rc == 0) rc = pthread_create(&thread, &attr, thread_main, &start);
  pthread_attr_destroy(&attr);
  if (rc != 0) return std::string(std::strerror(rc));
  pthread_join(thread, nullptr);
  return std::nullopt;
}

}  // namespace quorvel
