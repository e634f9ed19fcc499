/*
 * Encodes short grey clips with the program's own video writer and reads them back with
 * readVideoFacts, so the facts are compared with what was really written. The same helper can also
 * leave a clip unfinished, which the refusal test needs beside a missing file and a text file.
 */
#include "platform/video_facts.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "message_of.hpp"
#include "platform/video_file.hpp"
#include "temp_folder.hpp"

namespace pelk {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

// Grey NV12 frames of one second at the given rate, finished or left without its index.
fs::path writeVideo(const TempFolder& folder, const std::string& name, int width, int height,
                    int frames, bool finish = true) {
  const fs::path path = folder.path / name;
  VideoFile file = createVideoFile(path, {width, height, 30, 1'000'000});
  // NV12 has a full-size brightness plane and a colour plane half that size, hence 3/2: 6144 bytes
  // for 64 x 64.
  const std::vector<std::uint8_t> grey(std::size_t(width) * std::size_t(height) * 3 / 2, 128);
  // Integer division gives 333333. Frame i starts at i * tick and lasts one tick, so frames meet
  // without gap or overlap.
  const std::int64_t tick = 10'000'000 / 30;
  for (int i = 0; i < frames; ++i) writeVideoFrame(file, grey, i * tick, tick);
  if (finish) {
    EXPECT_TRUE(finishVideoFile(file, [] { return false; }));
  } else {
    closeVideoFile(file);
  }
  return path;
}

TEST(VideoFacts, CountsTheFramesAndSizeOfWhatWasEncoded) {
  struct Case {
    int width, height, frames;
  };
  const Case cases[] = {{64, 64, 1}, {96, 64, 7}, {128, 72, 31}};
  TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " " << c.frames);
    const VideoFacts facts = readVideoFacts(writeVideo(folder, "clip.mp4", c.width, c.height, c.frames));
    EXPECT_EQ(facts.codec, "h264");
    EXPECT_EQ(facts.width, c.width);
    EXPECT_EQ(facts.height, c.height);
    EXPECT_EQ(facts.frames, c.frames);
    fs::remove(folder.path / "clip.mp4");
  }
}

TEST(VideoFacts, RefusesWhatIsNoFinishedVideo) {
  TempFolder folder;
  const fs::path missing = folder.path / "missing.mp4";
  const fs::path text = folder.write("notes.mp4", "not a video\n");
  const fs::path unfinished = writeVideo(folder, "unfinished.mp4", 64, 64, 5, false);
  for (const fs::path& path : {missing, text, unfinished}) {
    SCOPED_TRACE(path.filename().string());
    const std::string message = messageOf([&] { readVideoFacts(path); });
    // Searching backwards from position 0 can match only at the start, so this checks the prefix
    // and leaves the reason after the colon open.
    EXPECT_EQ(message.rfind("Cannot read the video " + path.string() + ": ", 0), 0u) << message;
  }
}

}  // namespace
}  // namespace pelk
