#pragma once
// An H.264 MP4 file written frame by frame: FFmpeg's mp4 muxer over a file of our own, with the
// libx264 encoder (baseline profile, NV12 input, BT.709 limited-range colour tags). Every failure
// is a std::runtime_error whose text is the user message: the step that failed, why, and what the
// export needs, led by "Export destination unavailable. " or "Export disk full. " when the file
// system refused.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace pelk {

struct VideoFileSettings {
  int32_t width = 1280;
  int32_t height = 720;
  int32_t framesPerSecond = 30;
  uint32_t bitrate = 8'000'000;  // bits per second
  // The permissions of the file (those of the file it is to replace); none: those the creation
  // mask leaves.
  std::optional<unsigned> mode = std::nullopt;
};

struct VideoFileState;

struct VideoFile {
  std::unique_ptr<VideoFileState> state;
  VideoFile();
  ~VideoFile();
  VideoFile(VideoFile&&) noexcept;
  VideoFile& operator=(VideoFile&&) noexcept;
};

// Creates `path`, which must not exist yet, and sets up the encoder and the container.
VideoFile createVideoFile(const std::filesystem::path& path, const VideoFileSettings& settings);
// Encodes one NV12 frame (the luma plane, then the interleaved chroma rows; no padding) shown
// from `start` for `duration`, both in 100-nanosecond ticks.
void writeVideoFrame(VideoFile& file, std::span<const std::uint8_t> nv12, std::int64_t start,
                     std::int64_t duration);
// Drains the encoder, finishes the container, flushes the file to the disk and closes it; true
// when the file is complete. `cancelled` is asked between the delayed frames; when it says yes,
// the file is closed unfinished and the result is false.
bool finishVideoFile(VideoFile& file, const std::function<bool()>& cancelled);
// Closes the file unfinished and releases the encoder (what the destructor does too).
void closeVideoFile(VideoFile& file);

// Moves the finished file over `destination` in one step; false (with nothing changed) when the
// file system refuses.
bool moveVideoIntoPlace(const std::filesystem::path& file, const std::filesystem::path& destination);

// The message of a failed step: the file system's refusals lead with the sentence the user
// acts on, then the step, the reason and what the export needs.
std::string videoFailureMessage(std::string_view step, int errorNumber, std::string_view reason);

// Test seam: the next file operation of that kind, in any thread, fails with `errorNumber` as if
// the file system had refused it; cleared once it has struck.
enum class VideoFileOperation { create, write, flush, move };
void injectVideoFileFault(VideoFileOperation operation, int errorNumber);
void clearVideoFileFault();

}  // namespace pelk
