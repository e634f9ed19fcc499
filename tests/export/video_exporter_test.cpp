/*
 * Tests the video exporter from its input checks to the finished MP4. The owner's thread starts an
 * export and submits frames to a short queue, a worker encodes them into a temporary file beside
 * the destination, and a move puts the result in place. The helpers drive this by polling status()
 * until a final state. Most export tests end by checking that the folder holds the destination and
 * no temporary. Some tests reach into the exporter's worker to fix its state or to cancel at an
 * exact moment.
 */
#include "export/video_export_worker.hpp"
#include "export/video_exporter.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "export/decoded_video.hpp"
#include "export/video_frames.hpp"
#include "message_of.hpp"
#include "platform/video_file.hpp"
#include "temp_folder.hpp"

namespace pelk {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

// A frame whose colour moves with its index: a horizontal ramp of red, green rising with the
// row, blue with the frame.
std::vector<std::uint8_t> testFrame(int w, int h, int index) {
  std::vector<std::uint8_t> bgra(std::size_t(w) * std::size_t(h) * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = &bgra[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4];
      p[0] = std::uint8_t(index * 4);
      p[1] = std::uint8_t(y * 255 / (h - 1));
      p[2] = std::uint8_t(x * 255 / (w - 1));
      p[3] = 255;
    }
  }
  return bgra;
}

// Has no time limit: an export that never reaches a final state hangs the test. The status
// returned is the very snapshot that was found final.
VideoExportStatus waitForEnd(VideoExporter& exporter) {
  for (;;) {
    const VideoExportStatus s = exporter.status();
    if (videoExportFinal(s.state)) return s;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Also returns when the export has ended, so a failure cannot hang the wait. The caller therefore
// can't take the state as reached, and a state shorter than the polling interval may be missed.
void waitForState(VideoExporter& exporter, VideoExportState state) {
  while (exporter.status().state != state && !videoExportFinal(exporter.status().state))
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Feeds frames as fast as the exporter takes them until it has all of them; the status after.
VideoExportStatus exportFrames(VideoExporter& exporter, const fs::path& destination,
                               const VideoExportSettings& settings) {
  exporter.start(destination, settings);
  int next = 0;
  while (!videoExportFinal(exporter.status().state)) {
    // The count is tested first, so after the last frame the loop only sleeps until the worker
    // finishes. It sleeps as well while the exporter is still starting or its queue is full.
    if (next < settings.frameCount && exporter.canAcceptFrame()) {
      EXPECT_TRUE(exporter.submitFrame(testFrame(settings.width, settings.height, next)));
      ++next;
    } else {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
  // The status is read again after the join, so the callers see the export's settled result and
  // can look at the folder.
  exporter.join();
  return exporter.status();
}

// Binary mode keeps the bytes as they are. A file that can't be opened reads as an empty string,
// which differs from the "old video" the tests expect.
std::string contentOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The smallest picture the settings allow, at 30 frames a second, to keep the encoding short. The
// fields are width, height, frame rate, frame count and bitrate.
VideoExportSettings small(int frames = 4) { return {64, 64, 30, frames, 1'000'000}; }

// The injected fault outlives the exporter it was meant for. Clearing it in a destructor keeps it
// from later tests even when this one returns early.
struct FaultGuard {
  ~FaultGuard() { clearVideoFileFault(); }
};

TEST(VideoExporter, SettingsMustLieInTheirRanges) {
  struct Case {
    const char* name;
    VideoExportSettings settings;
    bool valid;
  };
  // The first two rows sit on the limits, and each refused row breaks a single rule. 1922 and 62
  // are even, so they fail for their size and not for being odd; 1801 frames and 99,999 bits are
  // one step outside.
  const Case cases[] = {
      {"smallest", {64, 64, 1, 2, 100'000}, true},
      {"largest", {1920, 1080, 60, 1800, 40'000'000}, true},
      {"too wide", {1922, 1080, 30, 120, 8'000'000}, false},
      {"odd height", {1280, 721, 30, 120, 8'000'000}, false},
      {"too narrow", {62, 64, 30, 120, 8'000'000}, false},
      {"no frame rate", {1280, 720, 0, 120, 8'000'000}, false},
      {"too fast", {1280, 720, 61, 120, 8'000'000}, false},
      {"one frame", {1280, 720, 30, 1, 8'000'000}, false},
      {"too long", {1280, 720, 30, 1801, 8'000'000}, false},
      {"bitrate too low", {1280, 720, 30, 120, 99'999}, false},
      {"bitrate too high", {1280, 720, 30, 120, 40'000'001}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(messageOf([&] { checkVideoExportSettings(c.settings); }),
              c.valid ? "" : kInvalidVideoSettings);
  }
  // A refused start leaves the exporter as it was.
  TempFolder folder;
  VideoExporter exporter;
  // cases[2] is the row that is too wide; the destination is a good one, so the settings alone
  // cause the refusal.
  EXPECT_EQ(messageOf([&] { exporter.start(folder.path / "a.mp4", cases[2].settings); }),
            kInvalidVideoSettings);
  EXPECT_EQ(exporter.status().state, VideoExportState::Idle);
  EXPECT_TRUE(folder.names().empty());
}

TEST(VideoExporter, DestinationMustBeAnMp4FileInAnExistingFolder) {
  TempFolder folder;
  fs::create_directory(folder.path / "sub");
  struct Case {
    const char* name;
    fs::path path;
    bool valid;
  };
  // The file itself need not exist, but its folder must, which is why "sub" is created above. The
  // extension matches in either case, and a bare name is refused because it names no folder.
  const Case cases[] = {
      {"mp4", folder.path / "walk.mp4", true},
      {"capitals", folder.path / "sub" / "Walk.MP4", true},
      {"another extension", folder.path / "walk.mov", false},
      {"no extension", folder.path / "walk", false},
      {"missing folder", folder.path / "missing" / "walk.mp4", false},
      {"a file as the folder", folder.write("file", "x") / "walk.mp4", false},
      {"bare name", fs::path("walk.mp4"), false},
      {"dots", folder.path / "..", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(messageOf([&] { checkVideoDestination(c.path); }),
              c.valid ? "" : kChooseMp4Destination);
  }
}

TEST(VideoExporter, TemporaryFileIsASiblingWhoseNameFitsTheLimit) {
  const std::string id = "0123abcd-0000-4000-8000-000000000000";
  EXPECT_EQ(temporaryVideoPath("/videos/walk.mp4", id),
            fs::path("/videos/walk.mp4.pelk-" + id + ".partial.mp4"));
  // A name near the limit is cut at a character boundary (three-byte characters here), so the
  // temporary name is still one the file system takes.
  std::string longName;
  for (int i = 0; i < 80; ++i) longName += "\xe2\x82\xac";  // "€" x 80 = 240 bytes
  const fs::path temporary = temporaryVideoPath(fs::path("/videos") / (longName + ".mp4"), id);
  const std::string name = temporary.filename().string();
  // The long name has 244 bytes and is legal by itself, but the suffix adds 54: 6 for ".pelk-", 36
  // for the id and 12 for ".partial.mp4". That leaves 201 bytes for the start of the name, or 67
  // of these characters.
  EXPECT_LE(name.size(), 255u);
  EXPECT_EQ(temporary.parent_path(), fs::path("/videos"));
  EXPECT_EQ(name.substr(name.size() - 54), ".pelk-" + id + ".partial.mp4");
  EXPECT_EQ((name.size() - 54) % 3, 0u);  // whole characters only
  // And the file system takes it.
  TempFolder folder;
  // The stream is a temporary, closed at the end of the statement, so the file exists when the
  // names are counted.
  std::ofstream(temporaryVideoPath(folder.path / (longName + ".mp4"), id)) << "x";
  EXPECT_EQ(folder.names().size(), 1u);
}

TEST(VideoExporter, QueueHoldsAtMostThreeFramesAndNoneBeyondTheVideo) {
  // No worker takes frames: the queue is as the owner's thread leaves it.
  VideoExporter exporter;
  // Written straight into the exporter, as start() would refuse a 2 x 2 picture. Such a frame has
  // 2 x 2 x 4 = 16 bytes, and the video has four frames.
  exporter.settings = {2, 2, 30, 4, 1'000'000};
  exporter.worker->published = {VideoExportState::Encoding, 0, 0, 4, {}};
  const std::vector<std::uint8_t> frame(16, 0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(exporter.canAcceptFrame());
    EXPECT_TRUE(exporter.submitFrame(frame));
  }
  EXPECT_FALSE(exporter.canAcceptFrame());
  EXPECT_FALSE(exporter.submitFrame(frame));
  EXPECT_EQ(exporter.status().submittedFrames, 3);
  EXPECT_EQ(exporter.worker->frameQueue.size(), 3u);

  exporter.worker->frameQueue.pop_front();  // the worker took one
  // A frame of the wrong size throws, while a full queue only returns false. It must not enter the
  // queue or count as submitted, or the fourth frame below would be refused.
  EXPECT_EQ(messageOf([&] { exporter.submitFrame(std::vector<std::uint8_t>(12, 0)); }),
            kExportFrameSizeChanged);
  EXPECT_EQ(exporter.worker->frameQueue.size(), 2u);
  EXPECT_TRUE(exporter.submitFrame(frame));  // the fourth and last
  exporter.worker->frameQueue.clear();
  // The queue is empty again, so this refusal comes from the count: four of four frames are
  // submitted.
  EXPECT_FALSE(exporter.canAcceptFrame());
  EXPECT_FALSE(exporter.submitFrame(frame));
  EXPECT_EQ(exporter.status().submittedFrames, 4);
  exporter.worker->published.state = VideoExportState::Idle;  // nothing to cancel
}

TEST(VideoExporter, TwoSecondVideoDecodesAsEncoded) {
  TempFolder folder;
  const fs::path destination = folder.path / "walk.mp4";
  VideoExporter exporter;
  const VideoExportSettings settings{640, 360, 30, 60, 4'000'000};
  const VideoExportStatus end = exportFrames(exporter, destination, settings);
  ASSERT_EQ(end.state, VideoExportState::Done) << end.message;
  EXPECT_EQ(end.encodedFrames, 60);
  EXPECT_EQ(folder.names(), std::vector<std::string>{"walk.mp4"});

  const test::DecodedVideo video = test::decodeVideo(destination);
  EXPECT_EQ(video.frames, 60);
  EXPECT_EQ(video.codec, AV_CODEC_ID_H264);
  // FFmpeg adds flags such as "constrained" above the low byte of the profile, so only that byte
  // is compared.
  EXPECT_EQ(video.profile & 0xff, 66);  // baseline
  EXPECT_EQ(video.width, 640);
  EXPECT_EQ(video.height, 360);
  EXPECT_EQ(video.format, AV_PIX_FMT_YUV420P);
  EXPECT_EQ(video.range, AVCOL_RANGE_MPEG);
  EXPECT_EQ(video.primaries, AVCOL_PRI_BT709);
  EXPECT_EQ(video.transfer, AVCOL_TRC_BT709);
  EXPECT_EQ(video.space, AVCOL_SPC_BT709);
  ASSERT_EQ(video.startTicks.size(), 60u);
  // A tick is 100 ns; one tick of tolerance leaves room for rounding in the file's own time scale.
  for (int i = 0; i < 60; ++i) EXPECT_NEAR(video.startTicks[i], videoSampleTime(i, 30).start, 1);
  // The encoder that wrote it signs its stream.
  EXPECT_NE(contentOf(destination).find("x264 - core"), std::string::npos);

  // The first picture is the first frame, within the loss of the encoding.
  const std::vector<std::uint8_t> nv12 = convertBgraToNv12(testFrame(640, 360, 0), 640, 360);
  const std::vector<std::uint8_t> y(nv12.begin(), nv12.begin() + 640 * 360);
  std::vector<std::uint8_t> u, v;
  // NV12 holds 640 x 360 luma bytes and then U and V in turn, while the decoder gives separate
  // planes. The pairs are split here so that each plane can be compared with its own.
  for (std::size_t i = 640 * 360; i < nv12.size(); i += 2) {
    u.push_back(nv12[i]);
    v.push_back(nv12[i + 1]);
  }
  EXPECT_LT(test::meanDifference(video.firstY, y), 2.0);
  EXPECT_LT(test::meanDifference(video.firstU, u), 2.0);
  EXPECT_LT(test::meanDifference(video.firstV, v), 2.0);
}

// A video written over an existing file keeps that file's permissions; a new one gets those the
// creation mask leaves.
TEST(VideoExporter, AReplacedVideoKeepsThePermissionsOfTheFileItReplaces) {
  // None of these modes is 0644, so a new file's usual permissions can't pass for the kept ones.
  for (const mode_t mode : {mode_t(0600), mode_t(0640), mode_t(0604)}) {
    SCOPED_TRACE(mode);
    TempFolder folder;
    const fs::path destination = folder.write("walk.mp4", "old video");
    ASSERT_EQ(chmod(destination.c_str(), mode), 0);
    VideoExporter exporter;
    ASSERT_EQ(exportFrames(exporter, destination, small()).state, VideoExportState::Done);
    struct stat info {};
    ASSERT_EQ(stat(destination.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, mode);
  }
  TempFolder folder;
  const fs::path fresh = folder.path / "new.mp4";
  // The mask belongs to the whole process, so the worker's file gets it too: 0666 without 022 is
  // 0644. It is put back before the assertions, which may leave the test early.
  const mode_t mask = umask(022);
  VideoExporter exporter;
  const VideoExportState state = exportFrames(exporter, fresh, small()).state;
  umask(mask);
  ASSERT_EQ(state, VideoExportState::Done);
  struct stat info {};
  ASSERT_EQ(stat(fresh.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, mode_t(0644));
}

TEST(VideoExporter, CancelInEveryActiveStateLeavesTheDestinationAndNoTemporary) {
  TempFolder folder;
  const fs::path destination = folder.write("walk.mp4", "old video");
  VideoExporter exporter;  // one exporter for all: a new start needs no join of the last

  {
    SCOPED_TRACE("while starting");
    exporter.start(destination, small());
    exporter.cancel();
    EXPECT_EQ(waitForEnd(exporter).state, VideoExportState::Cancelled);
  }
  {
    SCOPED_TRACE("while waiting for a frame");
    exporter.start(destination, small());
    EXPECT_EQ(exporter.status().encodedFrames, 0);  // a fresh start counts from zero
    waitForState(exporter, VideoExportState::Encoding);
    // One frame of four leaves the worker waiting for the next, so the cancel has to end that
    // wait.
    ASSERT_TRUE(exporter.submitFrame(testFrame(64, 64, 0)));
    exporter.cancel();
    const VideoExportStatus s = waitForEnd(exporter);
    EXPECT_EQ(s.state, VideoExportState::Cancelled);
    EXPECT_TRUE(s.message.empty());
    EXPECT_FALSE(exporter.canAcceptFrame());
  }
  {
    SCOPED_TRACE("while finalizing");
    // The owner's lock stops the worker at its next step: cancelling while Finalizing is seen
    // under the lock always comes before the move. The window can be missed; then try again.
    bool caught = false;
    for (int attempt = 0; attempt < 5 && !caught; ++attempt) {
      exporter.start(destination, small(30));
      for (int i = 0; i < 30; ++i) {
        while (!exporter.canAcceptFrame()) std::this_thread::sleep_for(std::chrono::microseconds(100));
        exporter.submitFrame(testFrame(64, 64, i));
      }
      // State and request are handled under one lock, so the worker can't move on between the look
      // and the cancel. The lock is released before each sleep, or the worker could never reach
      // Finalizing.
      for (bool looking = true; looking;) {
        {
          std::lock_guard lock(exporter.worker->mutex);
          if (exporter.worker->published.state == VideoExportState::Finalizing) {
            exporter.worker->cancelRequested = true;
            exporter.worker->wakeup.notify_all();
            caught = true;
          }
          looking = !caught && !videoExportFinal(exporter.worker->published.state);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(20));
      }
      const VideoExportState end = waitForEnd(exporter).state;
      if (caught) {
        EXPECT_EQ(end, VideoExportState::Cancelled);
      } else {
        folder.write("walk.mp4", "old video");  // a missed window finished and replaced it
      }
    }
    EXPECT_TRUE(caught);
  }
  exporter.join();
  EXPECT_EQ(folder.names(), std::vector<std::string>{"walk.mp4"});
  EXPECT_EQ(contentOf(destination), "old video");

  // The same exporter then replaces the destination, and destroying one mid-export cancels it.
  ASSERT_EQ(exportFrames(exporter, destination, small()).state, VideoExportState::Done);
  EXPECT_EQ(test::decodeVideo(destination).frames, 4);
  {
    // The destructor runs at the end of this block. The folder is read right after it, so the
    // worker's cleanup has to be over by the time the destructor returns.
    VideoExporter leaving;
    leaving.start(folder.path / "left.mp4", small());
    waitForState(leaving, VideoExportState::Encoding);
  }
  EXPECT_EQ(folder.names(), std::vector<std::string>{"walk.mp4"});
}

TEST(VideoExporter, FileSystemRefusalsEndInTheirSentencesAndKeepTheDestination) {
  FaultGuard guard;
  TempFolder folder;
  const fs::path destination = folder.write("walk.mp4", "old video");
  struct Case {
    const char* name;
    VideoFileOperation operation;
    int error;
    std::string message;
  };
  const std::string needs = " H.264 MP4 export needs FFmpeg's libavcodec with the libx264 encoder.";
  // Each message is compared as a prefix. The row for a full disk while writing gives only its
  // lead, leaving open which step reports the error; the last row fails after the encoding, when
  // the finished file is moved.
  const Case cases[] = {
      {"read-only folder", VideoFileOperation::create, EACCES,
       "Export destination unavailable. Create MP4 writer failed (Permission denied)." + needs},
      {"read-only file system", VideoFileOperation::create, EROFS,
       "Export destination unavailable. Create MP4 writer failed (Read-only file system)." + needs},
      {"full disk while writing", VideoFileOperation::write, ENOSPC, "Export disk full. "},
      {"quota reached while flushing", VideoFileOperation::flush, EDQUOT,
       "Export disk full. Flush video file failed (Disk quota exceeded)." + needs},
      {"destination held", VideoFileOperation::move, EBUSY, kDestinationNotReplaced},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VideoExporter exporter;
    injectVideoFileFault(c.operation, c.error);
    const VideoExportStatus end = exportFrames(exporter, destination, small());
    EXPECT_EQ(end.state, VideoExportState::Failed);
    EXPECT_EQ(end.message.substr(0, c.message.size()), c.message);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"walk.mp4"});
    EXPECT_EQ(contentOf(destination), "old video");
    // Cleared within the loop too, so that a fault can't reach the next row.
    clearVideoFileFault();
  }
}

TEST(VideoExporter, FolderThatRefusesNewFilesGivesTheDestinationSentence) {
  // A folder without write permission, or for the superuser, whom permissions do not stop, the
  // kernel's own folder under /sys, where nobody may create a file.
  TempFolder folder;
  fs::path locked = folder.path / "locked";
  fs::create_directory(locked);
  ASSERT_EQ(::chmod(locked.c_str(), 0500), 0);
  if (::geteuid() == 0) locked = "/sys/kernel";
  if (!fs::is_directory(locked)) GTEST_SKIP() << "no folder that refuses the superuser";
  VideoExporter exporter;
  const VideoExportStatus end = exportFrames(exporter, locked / "walk.mp4", small());
  EXPECT_EQ(end.state, VideoExportState::Failed);
  // The reason in brackets depends on which folder refused, so the comparison stops before it.
  EXPECT_EQ(end.message.rfind("Export destination unavailable. Create MP4 writer failed", 0), 0u)
      << end.message;
  EXPECT_FALSE(fs::exists(locked / "walk.mp4"));
}

TEST(VideoExporter, FailureMessagesLeadWithWhatTheUserCanDo) {
  struct Case {
    int error;
    const char* lead;
  };
  // The error number picks the lead: no access, no space, or none for other errors and for 0.
  // EBUSY gets the general destination lead here, whereas a refused final move has its own
  // sentence.
  const Case cases[] = {
      {EACCES, "Export destination unavailable. "}, {EPERM, "Export destination unavailable. "},
      {EROFS, "Export destination unavailable. "},  {EBUSY, "Export destination unavailable. "},
      {ENOSPC, "Export disk full. "},               {EDQUOT, "Export disk full. "},
      {EIO, ""},                                    {0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(videoFailureMessage("Encode video frame", c.error, "why"),
              std::string(c.lead) +
                  "Encode video frame failed (why). H.264 MP4 export needs FFmpeg's libavcodec "
                  "with the libx264 encoder.");
  }
}

}  // namespace
}  // namespace pelk
