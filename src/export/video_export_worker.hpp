#pragma once
// What a VideoExporter's worker thread shares with the owner's thread, under `mutex`.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "export/video_export_settings.hpp"

namespace pelk {

struct VideoExportWorker {
  std::mutex mutex;
  std::condition_variable wakeup;
  std::deque<std::vector<std::uint8_t>> frameQueue;  // never more than 3
  VideoExportStatus published;  // the current status, read through VideoExporter::status()
  std::atomic<bool> cancelRequested{false};
  std::thread thread;
};

}  // namespace pelk
