#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace pelk {

struct SystemMemory {
  std::uint64_t totalBytes = 0;      // MemTotal
  std::uint64_t availableBytes = 0;  // MemAvailable
};

struct ProcessMemory {
  std::uint64_t residentBytes = 0;      // VmRSS
  std::uint64_t peakResidentBytes = 0;  // VmHWM
};

// Zero members where the figure cannot be read.
SystemMemory systemMemory();
ProcessMemory processMemory();

// The figures a long session watches for growth. Each throws std::runtime_error when the kernel
// or the C library cannot give it: "CPU memory query failed", "Handle query failed" and "Live CRT
// heap measurement unavailable".
// Private resident bytes (Private_Clean + Private_Dirty of /proc/self/smaps_rollup).
std::uint64_t processPrivateBytes();
// Entries of /proc/self/fd, the descriptor of the listing itself left out.
std::uint32_t processOpenDescriptors();
// Bytes the C library's allocator has handed out and not taken back, mapped blocks included.
std::uint64_t processLiveHeapBytes();

// Keeps the calling thread, and every thread it starts afterwards, on one of the processors it
// may use; false when the system refuses. For one-processor measurements, before any thread starts.
bool keepToOneProcessor();

// The value of an environment variable, or nothing when it is not set.
std::optional<std::string> environmentValue(const char* name);

}  // namespace pelk
