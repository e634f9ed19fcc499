#pragma once
// The MP4 video engine: the owner's thread starts an export, then hands it rendered BGRA frames
// whenever it can take one; one worker thread per export converts them to NV12, encodes them
// into a temporary file beside the destination and, once that file is complete and on the disk,
// moves it over the destination. A cancelled or failed export leaves the destination as it was
// and no temporary file.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "export/video_export_settings.hpp"

namespace pelk {

// Throws kChooseMp4Destination unless the file name ends in ".mp4" (any letter case) and its
// folder exists; an error other than a missing file while looking at the folder propagates.
void checkVideoDestination(const std::filesystem::path& destination);
// The file the video is encoded into: the destination + ".pelk-" + `id` + ".partial.mp4" in the
// same folder, the destination's name cut (at a character boundary) so that the whole name stays
// within the 255-byte limit of a file name.
std::filesystem::path temporaryVideoPath(const std::filesystem::path& destination,
                                         std::string_view id);

struct VideoExportWorker;

struct VideoExporter {
  VideoExporter();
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

  VideoExportSettings settings;
  // The worker thread and what it shares with the owner (export/video_export_worker.hpp).
  std::unique_ptr<VideoExportWorker> worker;

 private:
  void run(std::filesystem::path destination, VideoExportSettings settings);
  void setState(VideoExportState state);
};

}  // namespace pelk
