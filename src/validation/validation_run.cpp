/*
 * Turns the start options into run settings, places outputs under one folder, writes result text
 * and bounds waits and measured times. validationSettingsFrom only builds a value; paths, hold
 * limits and time limits read the process-wide object behind validationSettings(), so the parsed
 * value must be stored there before they are used. Failures leave as exceptions. The exception is
 * a time limit missed on a software device, which is collected in a list that missedTimeLimits
 * exposes.
 */
#include "validation/validation_run.hpp"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "app/command_line.hpp"

namespace pelk {
namespace {

namespace fs = std::filesystem;

// A function-local static is built at first use, so no initialisation order between source files
// matters. checkTimeLimit appends to it.
std::vector<std::string>& limitMisses() {
  static std::vector<std::string> misses;
  return misses;
}

// Binary mode keeps each newline as one byte on Windows too. The text is written exactly as given,
// without an added newline.
void writeText(std::string_view name, std::string_view text, std::ios::openmode mode) {
  const fs::path path = validationPath(name);
  std::ofstream file(path, mode | std::ios::binary);
  if (!file) throw std::runtime_error(fmt::format("Cannot write {}", path.string()));
  file.write(text.data(), std::streamsize(text.size()));
  // Closing flushes the buffer, so the test after it also catches errors such as a full disk that
  // write itself may not show.
  file.close();
  if (!file) throw std::runtime_error(fmt::format("Cannot write {}", path.string()));
}

std::int32_t frameOption(const StartupOptions& options, std::string_view key,
                         std::int32_t absent) {
  const auto value = optionValue(options.arguments, key);
  if (!value) return absent;
  std::int32_t frame = -1;
  const char* end = value->data() + value->size();
  // The whole value must be consumed: "12" gives 12, "12a" stops before the end and throws, an
  // empty value is a parse error, and "-3" parses but is refused as negative. The absent value
  // skips these tests, so it may be -1.
  const auto parsed = std::from_chars(value->data(), end, frame);
  if (parsed.ec != std::errc() || parsed.ptr != end || frame < 0)
    throw std::invalid_argument(fmt::format("{} needs a frame number, not \"{}\"", key, *value));
  return frame;
}

// A folder given relative to the folder the program was started from.
fs::path folderOption(const StartupOptions& options, std::string_view key,
                      const fs::path& startFolder, const fs::path& absent) {
  const auto folder = optionValue(options.arguments, key);
  // The default is returned as it stands, not joined to startFolder. A given "out" with start
  // folder /work becomes /work/out, while an absolute path is kept.
  if (!folder) return absent;
  if (folder->empty()) throw std::invalid_argument(fmt::format("{} needs a folder", key));
  return fs::path(*folder).is_absolute() ? fs::path(*folder) : startFolder / *folder;
}

}  // namespace

ValidationSettings validationSettingsFrom(const StartupOptions& options,
                                          const fs::path& startFolder) {
  ValidationSettings settings;
  settings.folder = folderOption(options, "--validation-dir=", startFolder, settings.folder);
  settings.presentationCampaign =
      folderOption(options, "--campaign-dir=", startFolder, settings.presentationCampaign);
  settings.brochureFolder = folderOption(options, "--brochure-dir=", startFolder, {});
  if (const auto limit = optionValue(options.arguments, "--validation-hold-limit=")) {
    double seconds = 0.0;
    const char* end = limit->data() + limit->size();
    const auto parsed = std::from_chars(limit->data(), end, seconds);
    // from_chars accepts "inf" and "nan". A NaN would slip past seconds <= 0.0, so isfinite has to
    // reject it.
    if (parsed.ec != std::errc() || parsed.ptr != end || !std::isfinite(seconds) || seconds <= 0.0)
      throw std::invalid_argument(
          fmt::format("--validation-hold-limit= needs a positive number of seconds, not \"{}\"",
                      *limit));
    settings.holdLimitSeconds = seconds;
    // A separate flag is needed because a given 300 equals the default in value, yet must still
    // replace longer and shorter limits in holdLimitFor.
    settings.holdLimitGiven = true;
  }
  settings.lastFrame = frameOption(options, "--validation-last-frame=", -1);
  settings.firstFrame = frameOption(options, "--validation-first-frame=", 0);
  // Compared only when a last frame was given, since -1 means none. First and last both 50 is
  // allowed and names a single frame.
  if (settings.lastFrame >= 0 && settings.lastFrame < settings.firstFrame)
    throw std::invalid_argument("--validation-last-frame= comes before --validation-first-frame=");
  return settings;
}

ValidationSettings& validationSettings() {
  static ValidationSettings settings;
  return settings;
}

fs::path testDataFile(std::string_view name) {
  const fs::path path = validationSettings().testData / fs::path(std::string(name));
  std::error_code error;
  // The error code form makes a path that cannot be examined count as missing instead of throwing
  // a different exception.
  if (!fs::is_regular_file(path, error))
    throw std::runtime_error(fmt::format("The test fixture {} is missing", path.string()));
  return path;
}

void failUnfinished(std::string_view what, double limitSeconds) {
  throw std::runtime_error(fmt::format("{} did not finish within {:g} s", what, limitSeconds));
}

fs::path validationPath(std::string_view name) {
  // The name has to be relative: joining an absolute path would discard the folder.
  return validationSettings().folder / fs::path(std::string(name));
}

void prepareValidationFolder(const fs::path& errorFile) {
  fs::create_directories(validationSettings().folder);
  // A missing error file is the normal case and any failure to remove it is ignored; failing to
  // create the folder above does throw.
  std::error_code ignored;
  fs::remove(errorFile, ignored);
}

void expect(bool condition, std::string_view message) {
  if (!condition) throw std::runtime_error(std::string(message));
}

void printSummaryLine(std::string_view line) {
  // Callers pass the same line to a file with its newline, so one is dropped before printf adds
  // its own. The explicit length is needed because a string_view need not end in a null character.
  if (line.ends_with('\n')) line.remove_suffix(1);
  std::printf("%.*s\n", int(line.size()), line.data());
  // Output to a pipe is usually buffered; flushing makes the line visible at once, even if the
  // process later ends abruptly.
  std::fflush(stdout);
}

void writeResultFile(std::string_view name, std::string_view text) {
  writeText(name, text, std::ios::out | std::ios::trunc);
}

void appendResultLine(std::string_view name, std::string_view line) {
  writeText(name, line, std::ios::out | std::ios::app);
}

void writeSummaryFile(std::string_view name, std::string_view line) {
  // The file comes first, so a failed write throws before the line can appear on standard output.
  writeResultFile(name, line);
  printSummaryLine(line);
}

void appendSummaryLine(std::string_view name, std::string_view line) {
  appendResultLine(name, line);
  printSummaryLine(line);
}

double holdLimitFor(double limitSeconds) {
  // With the default of 300, a wait of 120 stays 120 and one of 400 becomes 300. With 600 given,
  // both become 600.
  const ValidationSettings& settings = validationSettings();
  return settings.holdLimitGiven ? settings.holdLimitSeconds
                                 : std::min(limitSeconds, settings.holdLimitSeconds);
}

bool holdFrame(FrameHold& hold, int32_t& frame, bool waiting, double limitSeconds,
               std::string_view message, std::chrono::steady_clock::time_point now) {
  if (!waiting) return false;
  // The clock restarts only when a different frame begins to wait. Repeated calls for one frame
  // keep the first time, so their waits add up towards the limit.
  if (hold.frame != frame) {
    hold.frame = frame;
    hold.since = now;
  }
  const double limit = holdLimitFor(limitSeconds);
  const double held = std::chrono::duration<double>(now - hold.since).count();
  if (held >= limit)
    throw std::runtime_error(fmt::format("Frame {}: {} (held {:g} s, limit {:g} s)", frame,
                                         message, held, limit));
  // Cancels the caller's next increment: frame 7 becomes 6 here and 7 again on the next pass,
  // which still matches hold.frame. It comes after the message is built, so a failure names the
  // right frame.
  --frame;
  return true;
}

std::string checkTimeLimit(std::string_view label, double seconds, double limitSeconds) {
  const std::string text = fmt::format("{} {:.3g} s (limit {:g} s)", label, seconds, limitSeconds);
  // Exactly on the limit passes. With a limit of 60, a time of 63.2 throws on a hardware device;
  // on a software device it is stored as missed by 3.2 s and the text is returned as usual.
  if (seconds <= limitSeconds) return text;
  if (!validationSettings().softwareDevice)
    throw std::runtime_error(fmt::format("{} exceeded its time limit: {}", label, text));
  limitMisses().push_back(
      fmt::format("{} missed by {:.3g} s ({})", label, seconds - limitSeconds, text));
  return text;
}

const std::vector<std::string>& missedTimeLimits() { return limitMisses(); }

}  // namespace pelk
