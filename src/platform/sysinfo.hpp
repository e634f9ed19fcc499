#pragma once
#include <cstdint>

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

}  // namespace pelk
