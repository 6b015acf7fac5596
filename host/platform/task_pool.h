#pragma once

#include <functional>

namespace quorvel {

// The host's pool for asynchronous work: one worker per logical processor,
// created on first use. Work runs off the main thread; anything that touches
// GTK or WebKit must go back through `post_to_main`.
namespace task_pool {

// Queues `job` on the pool. Returns false when there is no pool; the job has
// not run and the caller must answer whoever waits on it.
bool run(std::function<void()> job);

// Runs `job` on the main thread's context, soon.
void post_to_main(std::function<void()> job);

}  // namespace task_pool
}  // namespace quorvel
