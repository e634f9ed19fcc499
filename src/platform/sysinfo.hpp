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

// Keeps the calling thread, and every thread it starts afterwards, on one of the processors it
// may use; false when the system refuses. For one-processor measurements, before any thread starts.
bool keepToOneProcessor();

// The value of an environment variable, or nothing when it is not set.
std::optional<std::string> environmentValue(const char* name);

}  // namespace pelk
