#pragma once
// The session-reliability run's shared state: its outputs, its frame statistics and counters,
// and the waits every phase uses. The failure phase is in session_reliability.cpp, the soak
// cycles in session_soak.cpp.
#include <nlohmann/json.hpp>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

namespace pelk {

struct App;

// What the soak measures after each project replacement.
struct ProcessFootprint {
  std::uint64_t privateBytes = 0;
  std::uint64_t localGpuUsage = 0;  // 0 where the driver has no video-memory query
  std::uint32_t handles = 0;        // open descriptors
  std::uint64_t liveHeapBytes = 0;
};

// Member-wise maximum and minimum; `withHeap` false leaves the live heap out.
ProcessFootprint footprintMax(const ProcessFootprint& a, const ProcessFootprint& b,
                              bool withHeap = true);
ProcessFootprint footprintMin(const ProcessFootprint& a, const ProcessFootprint& b);
inline constexpr ProcessFootprint kFootprintCeiling = {
    std::numeric_limits<std::uint64_t>::max(), std::numeric_limits<std::uint64_t>::max(),
    std::numeric_limits<std::uint32_t>::max(), std::numeric_limits<std::uint64_t>::max()};
nlohmann::json footprintJson(const ProcessFootprint& footprint, bool withHeap = true);

// Frames slower than this are counted in the last bin.
inline constexpr std::uint32_t kFrameHistogramTopMs = 10000;

struct FrameStatistics {
  double maximumMs = 0.0;
  double maximumWarmMs = 0.0;  // frames of cycle 60 and later
  std::vector<std::uint32_t> histogram = std::vector<std::uint32_t>(kFrameHistogramTopMs + 1);
  std::uint32_t frames = 0;
  void add(double ms, bool warm);
  // The first bin at which the frames counted so far reach 95 % of all; 0 without frames.
  std::uint32_t p95UpperMs() const;
};

struct SessionRun {
  SessionRun(App& app, std::filesystem::path folder) : app(app), folder(std::move(folder)) {}
  App& app;
  std::filesystem::path folder;  // "session-reliability" under the validation folder
  nlohmann::json results = nlohmann::json::object();
  FrameStatistics frames;
  std::uint64_t cycle = 0;  // index of the running cycle
  std::uint64_t localBuilds = 0;
  std::uint64_t cancelledBuilds = 0;
  std::uint64_t exports = 0;
  double maximumCancelMs = 0.0;

  std::filesystem::path file(std::string_view name) const { return folder / name; }
  void writeResults() const;
  // One whole interface frame, presented; with a path, the back buffer is saved first.
  void renderFrame(const std::filesystem::path& screenshot = {});
  // Drives the radio map to completion within 60 s, a frame at most every 16 ms.
  void waitForMap();
  // Polls the local-field construction until it stops, within 30 s.
  void waitForConstruction();
  ProcessFootprint measure() const;
};

double runSecondsSince(std::chrono::steady_clock::time_point start);
void sleepMilliseconds(int ms);

// `updateField` and, where the CPU engine's workers finish the slice later, its collection;
// false when either failed.
bool calculateReception(App& app);

// The first phase: failed GPU creations leave the project intact and the results unshown, and
// the emergency save keeps the project in its three forms.
void sessionFailurePhase(SessionRun& run);
// Cycles over the sixty showcase scenes until `seconds` have passed and every scene was seen.
void sessionSoak(SessionRun& run, std::int32_t seconds);

}  // namespace pelk
