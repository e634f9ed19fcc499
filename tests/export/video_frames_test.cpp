/*
 * Tests the two calculations behind an encoded video: the conversion of BGRA pixels to NV12 and
 * the start and duration of each frame. The colour tests go from uniform 2 x 2 blocks to a 4 x 4
 * picture that shows the order of the planes. The time tests compare whole ticks, ten million to
 * the second.
 */
#include "export/video_frames.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "message_of.hpp"

namespace pelk {
namespace {

std::vector<std::uint8_t> uniformFrame(int w, int h, std::array<std::uint8_t, 3> rgb) {
  std::vector<std::uint8_t> frame;
  // The colour comes in as red, green, blue and is stored in reverse. The fourth byte is 0 here
  // and 255 in the next test, so the result must not depend on it.
  for (int i = 0; i < w * h; ++i) frame.insert(frame.end(), {rgb[2], rgb[1], rgb[0], 0});
  return frame;
}

TEST(VideoFrames, UniformBlocksGiveTheirLimitedRangeColour) {
  struct Case {
    const char* name;
    std::array<std::uint8_t, 3> rgb;
    std::array<int, 3> yuv;
  };
  const Case cases[] = {
      {"white", {255, 255, 255}, {235, 128, 128}}, {"black", {0, 0, 0}, {16, 128, 128}},
      {"red", {255, 0, 0}, {63, 102, 240}},        {"green", {0, 255, 0}, {173, 42, 26}},
      {"blue", {0, 0, 255}, {32, 240, 118}},       {"mid grey", {128, 128, 128}, {126, 128, 128}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A 2 x 2 picture gives six bytes: four luma values and one U, V pair shared by the block.
    const std::vector<std::uint8_t> nv12 = convertBgraToNv12(uniformFrame(2, 2, c.rgb), 2, 2);
    ASSERT_EQ(nv12.size(), 6u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(nv12[i], c.yuv[0]);
    EXPECT_EQ(nv12[4], c.yuv[1]);
    EXPECT_EQ(nv12[5], c.yuv[2]);
  }
}

TEST(VideoFrames, EachPixelKeepsItsLumaAndEachBlockItsOwnChromaPair) {
  // 4 x 4: the upper left block white, the upper right block blue, the lower row of blocks
  // red; one black pixel in the upper left block pulls its chroma average.
  const int w = 4;
  const int h = 4;
  std::vector<std::uint8_t> frame;
  auto pixel = [&](std::array<std::uint8_t, 3> rgb) {
    frame.insert(frame.end(), {rgb[2], rgb[1], rgb[0], 255});
  };
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (y >= 2) pixel({255, 0, 0});
      else if (x >= 2) pixel({0, 0, 255});
      else if (x == 1 && y == 1) pixel({0, 0, 0});
      else pixel({255, 255, 255});
    }
  }
  const std::vector<std::uint8_t> nv12 = convertBgraToNv12(frame, w, h);
  ASSERT_EQ(nv12.size(), std::size_t(w * h * 3 / 2));
  const std::vector<std::uint8_t> luma(nv12.begin(), nv12.begin() + w * h);
  // The black pixel in column 1 of row 1 is value 1 x 4 + 1 = 5, the single 16.
  EXPECT_EQ(luma, (std::vector<std::uint8_t>{235, 235, 32, 32, 235, 16, 32, 32,  //
                                             63, 63, 63, 63, 63, 63, 63, 63}));
  // Four pairs, by block from left to right and then down. Black and white both have the chroma
  // 128, 128, so their mix has it too.
  const std::vector<std::uint8_t> chroma(nv12.begin() + w * h, nv12.end());
  // White and black average to neutral; blue, then red, keep their own.
  EXPECT_EQ(chroma, (std::vector<std::uint8_t>{128, 128, 240, 118, 102, 240, 102, 240}));
}

TEST(VideoFrames, RefusesFramesThatAreNotWholeEvenImages) {
  struct Case {
    const char* name;
    int w, h;
    std::size_t bytes;
  };
  // The first three rows have exactly width x height x 4 bytes, so their dimensions alone are
  // refused. The last two miss the 16 bytes of a 2 x 2 frame by one.
  const Case cases[] = {
      {"odd width", 3, 2, 24}, {"odd height", 2, 3, 24}, {"too small", 0, 2, 0},
      {"short frame", 2, 2, 15}, {"long frame", 2, 2, 17},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::uint8_t> frame(c.bytes, 0);
    EXPECT_EQ(messageOf([&] { convertBgraToNv12(frame, c.w, c.h); }), "Invalid video frame.");
  }
}

TEST(VideoFrames, SampleTimesNeverDriftAndSplitInexactDurations) {
  struct Case {
    int fps;
    std::vector<std::int64_t> starts;     // of frames 0, 1, 2, 3
    std::vector<std::int64_t> durations;  // of frames 0, 1, 2
  };
  // Starts are rounded down from the frame number, and a duration is the gap to the next start. At
  // 30 fps frame 2 lasts 1000000 - 666666 = 333334 ticks, which makes up for the lost fractions.
  const Case cases[] = {
      {30, {0, 333333, 666666, 1000000}, {333333, 333333, 333334}},
      {60, {0, 166666, 333333, 500000}, {166666, 166667, 166667}},
      {1, {0, 10000000, 20000000, 30000000}, {10000000, 10000000, 10000000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fps);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(videoSampleTime(i, c.fps).start, c.starts[i]);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(videoSampleTime(i, c.fps).duration, c.durations[i]);
  }
  // After an hour at 30 fps the clock is still exactly on the second.
  EXPECT_EQ(videoSampleTime(30 * 3600, 30).start, 3600 * kVideoTicksPerSecond);
}

}  // namespace
}  // namespace pelk
