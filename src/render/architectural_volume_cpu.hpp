#pragma once
// The CPU engine's half of the architectural volume: the worker's build and the cache it computes,
// kept apart so that the many files that include the renderer parse no thread headers.
#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "render/architectural_volume.hpp"

namespace pelk {

// Every record of the project's primary emitter, on the pool; none when `stopped` turns true.
std::optional<std::vector<ArchitecturalRecord>> computeArchitecturalCache(
    const Project& project, const ArchitecturalParameters& parameters, bool direct, bool reflected,
    WorkerPool& pool, const std::function<bool()>& stopped);

// A cache computed on the CPU engine for every transmitting emitter, handed back by a worker.
struct ArchitecturalCpuBuild {
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  bool stopped = false;
  std::string error;
  std::string identity;
  ArchitecturalParameters parameters;
  std::array<std::vector<ArchitecturalRecord>, kMaxEmitters> records;  // by emitter index
  std::uint64_t emitters = 0;
};

}  // namespace pelk
