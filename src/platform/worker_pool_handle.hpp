#pragma once
// The worker pool as the headers that only pass it name it: declared, so that they need not pull
// its threads, queue and clocks. "platform/worker_pool.hpp" defines it.

namespace pelk {

struct WorkerPool;
struct WorkerPoolSize;

// The size of the process-wide pool; its first use reads PELK_THREADS.
const WorkerPoolSize& sharedWorkerPoolSize();

// The process-wide pool, started on first use.
WorkerPool& sharedWorkerPool();

}  // namespace pelk
