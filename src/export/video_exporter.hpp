#pragma once
// The MP4 video engine: the owner's thread starts an export, then hands it rendered BGRA frames
// whenever it can take one; one worker thread per export converts them to NV12, encodes them
// into a temporary file beside the destination and, once that file is complete and on the disk,
// moves it over the destination. A cancelled or failed export leaves the destination as it was
// and no temporary file.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace pelk {

struct VideoExportSettings {
  int32_t width = 1280;          // px, 64..1920, even
  int32_t height = 720;          // px, 64..1080, even
  int32_t framesPerSecond = 30;  // 1..60
  int32_t frameCount = 120;      // frames in the file, 2..1800
  uint32_t bitrate = 8'000'000;  // bits per second, 100,000..40,000,000
};

enum class VideoExportState : int32_t {
  Idle = 0,        // never started
  Starting = 1,    // accepted; the worker sets up the encoder
  Encoding = 2,    // frames are accepted
  Finalizing = 3,  // all frames written; the file is finished and moved into place
  Done = 4,        // the destination holds the new video
  Cancelled = 5,   // stopped on request; the destination is untouched
  Failed = 6,      // stopped by an error; `message` says which
};

struct VideoExportStatus {
  VideoExportState state = VideoExportState::Idle;
  int32_t submittedFrames = 0;
  int32_t encodedFrames = 0;
  int32_t totalFrames = 0;
  std::string message;  // empty unless the export failed (or was cancelled while failing)
};

inline constexpr const char* kExportAlreadyRunning = "An export is already running.";
inline constexpr const char* kInvalidVideoSettings =
    "Invalid video settings (even dimensions up to 1920 x 1080, 1-60 fps, 2-1800 frames).";
inline constexpr const char* kChooseMp4Destination = "Choose an MP4 file in an existing folder.";
inline constexpr const char* kExportFrameSizeChanged = "Export frame size changed.";
inline constexpr const char* kDestinationNotReplaced =
    "Video encoded but destination could not be replaced. Existing file is unchanged.";

// True for the states 1 to 3.
bool videoExportActive(VideoExportState state);
bool videoExportFinal(VideoExportState state);

// Throws kInvalidVideoSettings unless every setting lies in its range.
void checkVideoExportSettings(const VideoExportSettings& settings);
// Throws kChooseMp4Destination unless the file name ends in ".mp4" (any letter case) and its
// folder exists; an error other than a missing file while looking at the folder propagates.
void checkVideoDestination(const std::filesystem::path& destination);
// The file the video is encoded into: the destination + ".pelk-" + `id` + ".partial.mp4" in the
// same folder, the destination's name cut (at a character boundary) so that the whole name stays
// within the 255-byte limit of a file name.
std::filesystem::path temporaryVideoPath(const std::filesystem::path& destination,
                                         std::string_view id);

struct VideoExporter {
  VideoExporter() = default;
  ~VideoExporter();
  VideoExporter(const VideoExporter&) = delete;
  VideoExporter& operator=(const VideoExporter&) = delete;

  // Begins an export and returns with the state Starting and the worker running. Throws
  // kExportAlreadyRunning, kInvalidVideoSettings or kChooseMp4Destination and changes nothing; a
  // worker that cannot be made leaves the state Failed and throws.
  void start(const std::filesystem::path& destination, const VideoExportSettings& settings);
  // Encoding, not cancelled, fewer frames submitted than the video holds, at most 2 queued.
  bool canAcceptFrame();
  // Queues width x height x 4 BGRA bytes (rows from the top) when a frame is welcome and returns
  // true; otherwise drops it and returns false. A welcome frame of another size throws
  // kExportFrameSizeChanged and queues nothing.
  bool submitFrame(std::vector<std::uint8_t> frame);
  // Asks a running export to stop; the worker reaches Cancelled on its own.
  void cancel();
  VideoExportStatus status();
  bool busy();
  // Waits for the worker of a finished export; the owner calls it once the state is final.
  void join();

  std::mutex mutex;
  std::condition_variable wakeup;
  std::deque<std::vector<std::uint8_t>> frameQueue;  // never more than 3
  VideoExportStatus published;  // the current status, read through status()
  std::atomic<bool> cancelRequested{false};
  VideoExportSettings settings;
  std::thread worker;

 private:
  void run(std::filesystem::path destination, VideoExportSettings settings);
  void setState(VideoExportState state);
};

}  // namespace pelk
