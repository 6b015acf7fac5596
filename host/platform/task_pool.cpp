#include "platform/task_pool.h"

#include <glib.h>

#include <memory>
#include <mutex>

namespace quorvel::task_pool {
namespace {

using Job = std::function<void()>;

void run_job(gpointer data, gpointer) {
  std::unique_ptr<Job> job(static_cast<Job*>(data));
  (*job)();
}

GThreadPool* shared_pool() {
  static std::once_flag once;
  static GThreadPool* pool = nullptr;
  std::call_once(once, [] {
    // Shared (non-exclusive) workers are started on demand and cannot fail here.
    pool = g_thread_pool_new(run_job, nullptr, static_cast<gint>(g_get_num_processors()), FALSE, nullptr);
  });
  return pool;
}

}  // namespace

bool run(std::function<void()> job) {
  GThreadPool* pool = shared_pool();
  if (!pool) return false;
  // A failed push still queues the job (only starting an extra worker
  // failed), so ownership always passes to the pool here.
  g_thread_pool_push(pool, new Job(std::move(job)), nullptr);
  return true;
}

void post_to_main(std::function<void()> job) {
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<Job*>(data))();
        return G_SOURCE_REMOVE;
      },
      new Job(std::move(job)), [](gpointer data) { delete static_cast<Job*>(data); });
}

}  // namespace quorvel::task_pool
