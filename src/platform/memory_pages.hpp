#pragma once
#include <cstddef>
#include <vector>

namespace pelk {

// Faults in the pages of [data, data + bytes) from every thread of the shared worker pool. The
// pages of a fresh large allocation are otherwise faulted in one by one by the single thread that
// first writes them, which takes longer than filling them.
void touchPagesInParallel(void* data, std::size_t bytes);

// Keeps blocks of a megabyte or more mapped on their own, so that freeing one returns it to the
// system. The C library otherwise raises that threshold to the largest such block freed (up to
// 32 MiB), and later blocks come from the allocating thread's arena, which keeps the pages: each
// pool thread that once held a large grid keeps its size for good. Settings given through the
// environment are left alone.
void keepLargeBlocksMapped();

// Gives the free pages of every allocator arena back to the system.
void returnFreedMemory();

// `list` becomes `count` copies of `value`, its storage faulted in by the pool first.
template <typename T>
void assignLargeList(std::vector<T>& list, std::size_t count, const T& value) {
  list.clear();
  list.reserve(count);
  touchPagesInParallel(list.data(), count * sizeof(T));
  list.assign(count, value);
}

}  // namespace pelk
