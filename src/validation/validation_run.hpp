#pragma once
// The ground every validation run stands on: where its outputs go, how it checks, how it waits
// and how it reports.
//
//   expect(planZoom > 0, "Plan zoom lost");           // throws the message when false
//   writeResultFile("gpu-test.txt", text);            // under the validation folder, truncating
//   appendResultLine("log.txt", "case 3 ...\n");      // appending
//   appendSummaryLine("group.txt", "PASS grid 1: ...\n");  // appending, and on stdout for CI
//   if (holdFrame(hold, frame, waiting, 120.0, "Live field failed ...")) return;  // bounded wait
//
// A run fails by throwing a standard exception; the entry point's one handler writes the message
// to "pelk-error.txt", prints it and exits with code 1. Nothing here retries.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <future>
#include <string>
#include <string_view>
#include <vector>

namespace pelk {

struct StartupOptions;

inline constexpr double kDefaultHoldLimitSeconds = 300.0;

// The settings of this process's validation run, fixed at its start.
struct ValidationSettings {
  std::filesystem::path folder = "validation";  // every output lies under it
  std::filesystem::path testData = "test-data";  // the fixtures the build links beside the program
  // The presentation campaign's folder, which the campaign writes into: the build links the
  // shipped one into the test data; "--campaign-dir=" names a copy.
  std::filesystem::path presentationCampaign = testData / "video-presentation-pelk";
  // The brochure capture's folder, when "--brochure-dir=" names a copy (empty: the source tree's).
  std::filesystem::path brochureFolder;
  double holdLimitSeconds = kDefaultHoldLimitSeconds;
  bool holdLimitGiven = false;  // "--validation-hold-limit=" replaces every wait's own limit
  bool softwareDevice = false;  // GPU time limits are reported, not enforced
  // The run ends after this frame (-1: at its own end), so that the first chapters of a long run
  // can run alone.
  std::int32_t lastFrame = -1;
  // The run starts at this frame (0: at its own start), so that a later chapter can run alone.
  std::int32_t firstFrame = 0;
};

// "--validation-dir=", "--campaign-dir=" and "--brochure-dir=" (relative to the folder the program was started from),
// "--validation-hold-limit=" (seconds, positive); throws std::invalid_argument for a malformed
// value; "--validation-last-frame=" and "--validation-first-frame=" (frame numbers, 0 or more).
ValidationSettings validationSettingsFrom(const StartupOptions& options,
                                          const std::filesystem::path& startFolder);

ValidationSettings& validationSettings();
std::filesystem::path validationPath(std::string_view name);

// Test-mode start: the output folder exists (created with its parents) and a left-over error
// file of an earlier run is gone, so what a failure leaves is always this run's.
void prepareValidationFolder(const std::filesystem::path& errorFile);

void expect(bool condition, std::string_view message);

// A fixture file of the test-data folder; a missing one fails the run ("The test fixture ... is
// missing"), so that no case is skipped for want of it.
std::filesystem::path testDataFile(std::string_view name);

// How long a wait written with `limitSeconds` may last: a hold limit given to the run replaces it
// (a loaded or slow machine is given more time, a failing-run check less); without one, the
// smaller of the two.
double holdLimitFor(double limitSeconds);

// Waits for a background task's result, at most holdLimitFor(limitSeconds); past it the run fails
// with what + " did not finish within N s".
[[noreturn]] void failUnfinished(std::string_view what, double limitSeconds);
template <typename T>
void waitForResult(const std::future<T>& result, double limitSeconds, std::string_view what) {
  const double limit = holdLimitFor(limitSeconds);
  if (result.wait_for(std::chrono::duration<double>(limit)) != std::future_status::ready)
    failUnfinished(what, limit);
}

// Text results under the validation folder. A summary line ("PASS...", "Passed: ..." or a
// sentence ending in "passed.") is written only once its checks have passed and also goes to the
// standard output, where CI looks for it; checks without a file of their own only print it.
void writeResultFile(std::string_view name, std::string_view text);
void appendResultLine(std::string_view name, std::string_view line);
void writeSummaryFile(std::string_view name, std::string_view line);
void appendSummaryLine(std::string_view name, std::string_view line);
void printSummaryLine(std::string_view line);

// A frame that must wait holds the counter (the same frame comes again) until `waiting` is
// false. The hold is bounded by holdLimitFor(limitSeconds); past it the run fails with "Frame N: " + message.
struct FrameHold {
  int32_t frame = -1;
  std::chrono::steady_clock::time_point since{};
};
bool holdFrame(FrameHold& hold, int32_t& frame, bool waiting, double limitSeconds,
               std::string_view message,
               std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());

// A time limit written for a hardware GPU. On a hardware device a miss fails the run; on a
// software device the miss is kept for the run's note. Returns "label 3.2 s (limit 60 s)".
std::string checkTimeLimit(std::string_view label, double seconds, double limitSeconds);
const std::vector<std::string>& missedTimeLimits();

}  // namespace pelk
