#pragma once
// What an MP4 export is asked to make and how far it got: plain records that the windows read
// without seeing the encoder's thread.
#include <cstdint>
#include <string>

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

}  // namespace pelk
