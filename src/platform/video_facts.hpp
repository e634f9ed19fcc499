#pragma once
// What a player finds in an MP4 file: its video stream's codec, picture size and frame count,
// read back with FFmpeg's demuxer (no decoding).
#include <cstdint>
#include <filesystem>
#include <string>

namespace pelk {

struct VideoFacts {
  std::string codec;  // FFmpeg's short codec name, "h264" for H.264
  int32_t width = 0;
  int32_t height = 0;
  int32_t frames = 0;  // packets of the video stream: one per picture for H.264
};

// Throws std::runtime_error naming the file when it cannot be opened or holds no video stream.
VideoFacts readVideoFacts(const std::filesystem::path& path);

}  // namespace pelk
