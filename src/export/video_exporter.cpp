/*
 * Carries a video export from request to finished file across two threads. start checks the
 * request, resets the shared record and launches run, which opens a temporary file, takes queued
 * frames in order, converts and writes them, and moves the result into place. The status and the
 * frame queue are touched only under the worker's mutex; the cancel flag is atomic as well, so the
 * frame loop can test it without the lock. Frames are refused until run reaches Encoding, and a
 * full queue refuses rather than waits, so the owner has to offer a frame again.
 */
#include "export/video_exporter.hpp"

#include <algorithm>
#include <stdexcept>
#include <system_error>

#include "export/video_export_worker.hpp"
#include "export/video_frames.hpp"
#include "model/identifiers.hpp"
#include "platform/safe_file.hpp"
#include "platform/utf8.hpp"
#include "platform/video_file.hpp"

namespace pelk {
namespace {

// Bounds the memory held by waiting frames: three BGRA frames of 1280 x 720 take 3 x 3,686,400
// bytes, about 11 MB.
constexpr std::size_t kMaxQueuedFrames = 3;
constexpr std::size_t kMaxNameBytes = 255;
constexpr const char* kTemporaryMark = ".pelk-";
constexpr const char* kTemporaryEnding = ".partial.mp4";

// The text from the last "." of the file name; "." and ".." have none.
std::string lowerCaseExtension(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  if (name == "." || name == "..") return {};
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return {};
  std::string extension = name.substr(dot);
  // Only A to Z are folded, independent of the locale: "Clip.MP4" yields ".mp4".
  for (char& c : extension)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return extension;
}

}  // namespace

bool videoExportActive(VideoExportState state) {
  return state == VideoExportState::Starting || state == VideoExportState::Encoding ||
         state == VideoExportState::Finalizing;
}

bool videoExportFinal(VideoExportState state) {
  return state == VideoExportState::Done || state == VideoExportState::Cancelled ||
         state == VideoExportState::Failed;
}

void checkVideoExportSettings(const VideoExportSettings& s) {
  const bool valid = s.width >= 64 && s.width <= 1920 && s.height >= 64 && s.height <= 1080 &&
                     s.width % 2 == 0 && s.height % 2 == 0 && s.framesPerSecond >= 1 &&
                     s.framesPerSecond <= 60 && s.frameCount >= 2 && s.frameCount <= 1800 &&
                     s.bitrate >= 100'000 && s.bitrate <= 40'000'000;
  if (!valid) throw std::runtime_error(kInvalidVideoSettings);
}

void checkVideoDestination(const std::filesystem::path& destination) {
  const std::filesystem::path folder = destination.parent_path();
  // The folder first: an unreadable one is an error of its own, not a wrong name.
  const bool folderExists = !folder.empty() && std::filesystem::is_directory(
                                                   std::filesystem::status(folder));
  if (!folderExists || lowerCaseExtension(destination) != ".mp4")
    throw std::runtime_error(kChooseMp4Destination);
}

std::filesystem::path temporaryVideoPath(const std::filesystem::path& destination,
                                         std::string_view id) {
  const std::string suffix = kTemporaryMark + std::string(id) + kTemporaryEnding;
  std::string name = destination.filename().string();
  // With an id of 36 bytes the suffix takes 6 + 36 + 12 = 54, which leaves 201 bytes for the name.
  // The inner std::min keeps the unsigned subtraction from wrapping when the suffix alone exceeds
  // the limit.
  if (name.size() + suffix.size() > kMaxNameBytes)
    name = cutUtf8(name, kMaxNameBytes - std::min(suffix.size(), kMaxNameBytes));
  return destination.parent_path() / (name + suffix);
}

VideoExporter::VideoExporter() : worker(std::make_unique<VideoExportWorker>()) {}

// Destroying a joinable std::thread ends the program, so the worker is joined first. The cancel
// must come before the join, or a worker waiting for frames would never return.
VideoExporter::~VideoExporter() {
  cancel();
  join();
}

void VideoExporter::start(const std::filesystem::path& destination,
                          const VideoExportSettings& requested) {
  VideoExportWorker& w = *worker;
  if (busy()) throw std::runtime_error(kExportAlreadyRunning);
  // A final state is published before run returns, so the previous thread can still be joinable
  // here, and assigning over a joinable std::thread would end the program.
  join();
  checkVideoExportSettings(requested);
  checkVideoDestination(destination);
  {
    std::lock_guard lock(w.mutex);
    settings = requested;
    // Published before the thread exists, so this reset cannot overwrite a state set by the new
    // worker.
    w.published = {VideoExportState::Starting, 0, 0, requested.frameCount, {}};
    w.frameQueue.clear();
    w.cancelRequested = false;
  }
  try {
    w.thread = std::thread(&VideoExporter::run, this, destination, requested);
  } catch (const std::system_error& failure) {
    // Starting is already published; without this change busy() would stay true with no worker
    // left to end it.
    std::lock_guard lock(w.mutex);
    w.published.state = VideoExportState::Failed;
    w.published.message = failure.what();
    throw;
  }
}

bool VideoExporter::canAcceptFrame() {
  VideoExportWorker& w = *worker;
  std::lock_guard lock(w.mutex);
  // A true result is only a snapshot: the worker may fail before the frame arrives, so submitFrame
  // repeats the tests under its own lock.
  return w.published.state == VideoExportState::Encoding && !w.cancelRequested &&
         w.published.submittedFrames < w.published.totalFrames && w.frameQueue.size() <= 2;
}

bool VideoExporter::submitFrame(std::vector<std::uint8_t> frame) {
  VideoExportWorker& w = *worker;
  std::lock_guard lock(w.mutex);
  if (w.published.state != VideoExportState::Encoding || w.cancelRequested ||
      w.published.submittedFrames >= w.published.totalFrames ||
      w.frameQueue.size() >= kMaxQueuedFrames)
    return false;
  const std::uint64_t expected =
      std::uint64_t(settings.height) * std::uint64_t(settings.width) * 4u;
  if (frame.size() != expected) throw std::runtime_error(kExportFrameSizeChanged);
  w.frameQueue.push_back(std::move(frame));
  ++w.published.submittedFrames;
  w.wakeup.notify_one();
  return true;
}

void VideoExporter::cancel() {
  VideoExportWorker& w = *worker;
  std::lock_guard lock(w.mutex);
  if (!videoExportActive(w.published.state)) return;
  // Set under the mutex although it is atomic: otherwise the worker could test its wait condition,
  // miss this notification and then sleep on.
  w.cancelRequested = true;
  w.wakeup.notify_all();
}

VideoExportStatus VideoExporter::status() {
  VideoExportWorker& w = *worker;
  std::lock_guard lock(w.mutex);
  return w.published;
}

bool VideoExporter::busy() { return videoExportActive(status().state); }

// Must not be called with the mutex held, since run needs it to publish its last state. During
// Encoding it would block the very thread that supplies the frames, unless a cancel came first.
void VideoExporter::join() {
  VideoExportWorker& w = *worker;
  if (w.thread.joinable()) w.thread.join();
}

void VideoExporter::setState(VideoExportState state) {
  VideoExportWorker& w = *worker;
  std::lock_guard lock(w.mutex);
  w.published.state = state;
}

void VideoExporter::run(std::filesystem::path destination, VideoExportSettings s) {
  VideoExportWorker& w = *worker;
  const std::filesystem::path temporary = temporaryVideoPath(destination, newUuid());
  bool created = false;  // the temporary file is ours to remove
  bool moved = false;
  try {
    VideoFileSettings fileSettings{s.width, s.height, s.framesPerSecond, s.bitrate};
    std::error_code error;
    const std::filesystem::file_status previous = std::filesystem::status(destination, error);
    // The move puts a new file in place of the old one, so the old one's permission bits are
    // handed on; without a regular file there, `mode` keeps its default.
    if (!error && std::filesystem::is_regular_file(previous))
      fileSettings.mode = unsigned(previous.permissions()) & 07777u;
    VideoFile file = createVideoFile(temporary, fileSettings);
    created = true;
    setState(VideoExportState::Encoding);
    for (int32_t i = 0; i < s.frameCount && !w.cancelRequested; ++i) {
      // The frame is moved out under the lock but converted and written after its release, so the
      // owner can queue frames and read the status during the slow work.
      std::vector<std::uint8_t> frame;
      {
        std::unique_lock lock(w.mutex);
        w.wakeup.wait(lock, [&] { return w.cancelRequested || !w.frameQueue.empty(); });
        // A cancellation wins over frames that are still queued.
        if (w.cancelRequested) break;
        frame = std::move(w.frameQueue.front());
        w.frameQueue.pop_front();
      }
      const std::vector<std::uint8_t> nv12 = convertBgraToNv12(frame, s.width, s.height);
      const VideoSampleTime time = videoSampleTime(i, s.framesPerSecond);
      writeVideoFrame(file, nv12, time.start, time.duration);
      std::lock_guard lock(w.mutex);
      w.published.encodedFrames = i + 1;
    }
    if (!w.cancelRequested) {
      setState(VideoExportState::Finalizing);
      // The file reaches the disk before the lock is taken; under it only the rename runs, so
      // a cancellation cannot come between the decision to move and the move.
      if (finishVideoFile(file, [&] { return w.cancelRequested.load(); })) {
        std::lock_guard lock(w.mutex);
        // Tested again under the lock because a cancel may have arrived after finishVideoFile
        // returned. The throw below releases this lock while unwinding, before the handler locks
        // the same mutex.
        if (!w.cancelRequested) {
          if (!moveVideoIntoPlace(temporary, destination))
            throw std::runtime_error(kDestinationNotReplaced);
          moved = true;
          w.published.state = VideoExportState::Done;
        }
      }
      if (moved) syncFolder(destination.parent_path());
    }
    closeVideoFile(file);
    if (w.cancelRequested && !moved) {
      std::lock_guard lock(w.mutex);
      w.published.state = VideoExportState::Cancelled;
      w.frameQueue.clear();
    }
  } catch (const std::exception& failure) {
    std::lock_guard lock(w.mutex);
    // An error that surfaces after a cancel request still counts as Cancelled, but its message is
    // kept.
    w.published.state =
        w.cancelRequested ? VideoExportState::Cancelled : VideoExportState::Failed;
    w.published.message = failure.what();
    w.frameQueue.clear();
  }
  // The final state is already visible by now, so only join() tells the owner that this cleanup
  // has ended. `created` stays false when createVideoFile throws, and then nothing is removed.
  if (created && !moved) {
    // The error code overload keeps a failed removal from throwing out of the thread function,
    // which would end the program.
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
  }
}

}  // namespace pelk
