/*
 * Exercises the import of floor-plan images and PDF pages, from raw bytes through files on disk to
 * the child process that renders a page. Pictures are made on the fly by the fixtures, and a
 * result is judged by its size, a few pixels, or the exact error message. Many cases deal with
 * input that has to be refused: sizes too large to decode, cut or foreign formats, paths that are
 * not regular files, and a child that never ends. The last test shrinks the stored copy of an
 * image to what a workspace may hold.
 */
#include "files/tracing_image.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <random>

#include "files/image_fixtures.hpp"
#include "message_of.hpp"
#include "temp_folder.hpp"

namespace pelk {
namespace {

namespace fs = std::filesystem;

using Scratch = test::TempFolder;

// A small PNG whose header claims another size: the decoder must refuse it from the header.
std::vector<std::uint8_t> pngClaiming(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> png = fixtures::encodedPicture(2, 2, "png");
  auto put = [&](std::size_t at, std::uint32_t v) {
    // PNG numbers are stored with the highest byte first: 50000 is 0xC350 and becomes 00 00 C3 50.
    for (int i = 0; i < 4; ++i) png[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
  };
  put(16, width);  // IHDR data starts after the 8-byte signature and the chunk's length and type
  put(20, height);
  // The checksum covers the chunk's 4-byte type and its 13 bytes of data, 17 bytes from offset 12,
  // and is stored right behind them at 29. Left as it was, it would no longer match, and the
  // picture could be refused as damaged before its size was looked at.
  put(29, fixtures::crc32(png.data() + 12, 17));
  return png;
}

TEST(TracingImage, ScalesTheLongSideTo4096AndRefusesHugeSizes) {
  struct Case {
    int width, height;
    std::uint32_t expectedWidth, expectedHeight;
  };
  // 5000 x 2500 shrinks by 4096 / 5000 to 4096 x 2048. At 50000 x 1 the height would fall to 0.08
  // and is held at 1. Pictures already within 4096 keep their size and are not enlarged.
  const Case cases[] = {{5000, 2500, 4096, 2048}, {4096, 10, 4096, 10}, {50000, 1, 4096, 1},
                        {3, 2, 3, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    TracingImage image = decodeTracingImage(fixtures::encodedPicture(c.width, c.height, "png"));
    EXPECT_EQ(image.width, c.expectedWidth);
    EXPECT_EQ(image.height, c.expectedHeight);
    EXPECT_EQ(image.rgba.size(), std::size_t(c.expectedWidth) * c.expectedHeight * 4);
    EXPECT_EQ(image.pageCount, 1);
  }
  const std::string unsupported = "The floor-plan image dimensions are unsupported.";
  EXPECT_EQ(messageOf([] { decodeTracingImage(fixtures::encodedPicture(60000, 10, "png")); }),
            unsupported);
  // 50000 x 50000 is within the per-side limit, but decoding it whole takes 10 GB.
  EXPECT_EQ(messageOf([] { decodeTracingImage(pngClaiming(50000, 50000)); }), unsupported);
  // A few bytes cannot hold the pixels of 20000 x 20000: refused before anything is decoded.
  EXPECT_EQ(messageOf([] { decodeTracingImage(pngClaiming(20000, 20000)); }),
            "The image is incomplete or damaged.");
}

TEST(TracingImage, ALargeScanIsDecodedToTheBudgetWhileReading) {
  // 10240 x 10000: above a hundred million pixels, as scans of large sheets are.
  const TracingImage image = decodeTracingImage(fixtures::halfBlackBilevelPng(10240, 10000));
  // 10240 to 4096 is a factor of 2.5, which takes the height from 10000 to 4000. The pixel lookup
  // below relies on both numbers, so the test stops here if they differ.
  ASSERT_EQ(image.width, 4096u);
  ASSERT_EQ(image.height, 4000u);
  auto at = [&](std::uint32_t x, std::uint32_t y) { return &image.rgba[(std::size_t(y) * 4096 + x) * 4]; };
  // Column 100 comes from about column 250 of the scan, in the black half, and column 4000 from
  // about column 10000, in the white half.
  EXPECT_EQ(at(100, 2000)[0], 0);
  EXPECT_EQ(at(4000, 2000)[0], 255);
  EXPECT_EQ(at(4000, 2000)[3], 255);
}

TEST(TracingImage, OnlyTheFormatsMeantToBeReadAreDecodedWhateverTheirName) {
  Scratch scratch;
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  auto text = [](const std::string& t) { return std::vector<std::uint8_t>(t.begin(), t.end()); };
  const Case cases[] = {
      {"XPM", text("/* XPM */\nstatic char *plan[] = {\"2 2 1 1\", \"a c #FF0000\", \"aa\", \"aa\"};\n")},
      {"SVG", text(R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"><rect width="4" height="4"/></svg>)")},
      {"PNM", text("P3\n2 1\n255\n255 0 0 0 0 255\n")},
      {"XBM", text("#define p_width 8\n#define p_height 1\nstatic unsigned char p_bits[] = { 0x01 };\n")},
      {"ICO", fixtures::encodedPicture(16, 16, "ico")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(messageOf([&] { decodeTracingImage(c.bytes); }),
              "The image format is not supported.");
    // The same bytes under a .png name must fail the same way: the content decides, not the
    // extension.
    EXPECT_EQ(messageOf([&] { loadTracingImage(scratch.write("plan.png", c.bytes), 0); }),
              "The image format is not supported.");
  }
  EXPECT_EQ(decodeTracingImage(fixtures::onePixelGif()).width, 1u);
}

TEST(TracingImage, AnImageCutShortIsDamaged) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  const Case cases[] = {{"PNG", fixtures::encodedPicture(64, 48, "png")},
                        {"JPEG", fixtures::encodedPicture(64, 48, "jpeg")},
                        {"BMP", fixtures::encodedPicture(64, 48, "bmp")},
                        {"GIF", fixtures::onePixelGif()}};
  const std::string damaged = "The image is incomplete or damaged.";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The whole picture has to decode first. Without that, the refusal further down could come
    // from a bad fixture and not from the cut.
    EXPECT_NO_THROW(decodeTracingImage(c.bytes));
    // Four bytes off the end are enough to lose the closing part of all four formats, while nearly
    // all the picture data is still there.
    const std::vector<std::uint8_t> cut(c.bytes.begin(), c.bytes.end() - 4);
    EXPECT_EQ(messageOf([&] { decodeTracingImage(cut); }), damaged);
  }
  const std::vector<std::uint8_t> png = cases[0].bytes;
  EXPECT_EQ(messageOf([&] {
              decodeTracingImage({png.begin(), png.begin() + long(png.size() / 2)});
            }),
            damaged);
}

TEST(TracingImage, OnlyRegularFilesAreOpened) {
  // Opening a FIFO for reading would wait for a writer for ever.
  Scratch scratch;
  ASSERT_EQ(mkfifo((scratch.path / "fifo.png").c_str(), 0600), 0);
  fs::create_directory(scratch.path / "folder.png");
  for (const char* name : {"fifo.png", "folder.png"}) {
    SCOPED_TRACE(name);
    // Both names end in .png, so the refusal has to come from the kind of file and not from its
    // name.
    EXPECT_EQ(messageOf([&] { importTracingImage(scratch.path / name, 0); }),
              "Cannot open the floor-plan image.");
  }
}

TEST(TracingImage, DecodesEveryFormatUprightWithStraightAlpha) {
  for (const char* format : {"png", "jpeg", "bmp", "tiff"}) {
    SCOPED_TRACE(format);
    TracingImage image = decodeTracingImage(fixtures::encodedPicture(8, 6, format));
    ASSERT_EQ(image.width, 8u);
    ASSERT_EQ(image.height, 6u);
    auto at = [&](int x, int y, int channel) { return int(image.rgba[(y * 8 + x) * 4 + channel]); };
    // Colours are compared with wide margins, because JPEG is lossy and does not return the exact
    // values.
    EXPECT_GT(at(0, 0, 0), 200);  // top-left is red: the first row is the top row
    EXPECT_LT(at(0, 0, 2), 60);
    EXPECT_LT(at(0, 5, 0), 60);  // bottom-left is blue
    EXPECT_GT(at(0, 5, 2), 200);
    EXPECT_EQ(at(7, 5, 3), 255);
  }
  TracingImage alpha = decodeTracingImage(fixtures::encodedPicture(4, 4, "png", true));
  // Pixel 3 of the first row in a picture 4 pixels wide. Had the colour been multiplied by its
  // alpha of 128, blue would read about 128 and not 255.
  const std::uint8_t* topRight = &alpha.rgba[3 * 4];
  EXPECT_EQ(topRight[2], 255);  // not premultiplied by its alpha
  EXPECT_EQ(topRight[3], 128);
}

TEST(TracingImage, RefusesEmptyOversizedMissingAndCorruptFiles) {
  Scratch scratch;
  const std::string tooLarge = "Choose an image or PDF page smaller than 32 MB.";
  // Empty input shares its message with input that is too large, so the text alone does not tell
  // the two apart.
  EXPECT_EQ(messageOf([] { decodeTracingImage({}); }), tooLarge);
  EXPECT_EQ(messageOf([&] {
              loadTracingImage(scratch.write("empty.png", std::vector<std::uint8_t>{}), 0);
            }),
            tooLarge);
  const fs::path big = scratch.write("big.png", std::vector<std::uint8_t>(kMaxTracingBytes + 1, 7));
  EXPECT_EQ(messageOf([&] { loadTracingImage(big, 0); }), tooLarge);
  // Takes off the one byte above the limit. The next call must then get past the size check and
  // fail for another reason, which the two EXPECT_NE lines confirm without fixing the wording.
  fs::resize_file(big, kMaxTracingBytes);  // exactly the limit is read, then fails as no image
  std::string atLimit = messageOf([&] { loadTracingImage(big, 0); });
  EXPECT_NE(atLimit, tooLarge);
  EXPECT_NE(atLimit, "");
  EXPECT_EQ(messageOf([&] { loadTracingImage(scratch.path / "missing.png", 0); }),
            "Cannot open the floor-plan image.");

  std::vector<std::uint8_t> png = fixtures::encodedPicture(64, 64, "png");
  std::mt19937 random(7);
  // Every cut is refused, none crashes: the decoder never shows part of a picture.
  for (std::size_t cut = 8; cut < png.size(); cut += 7) {
    // The cuts start right after the 8-byte signature and move on by 7 bytes, so they fall inside
    // chunk lengths, types, data and checksums alike.
    std::vector<std::uint8_t> truncated(png.begin(), png.begin() + static_cast<long>(cut));
    EXPECT_THROW(decodeTracingImage(truncated), std::runtime_error) << cut;
  }
  std::vector<std::uint8_t> noise(4096);
  // The generator has a fixed seed, so a failure can be repeated with the same bytes.
  for (auto& b : noise) b = static_cast<std::uint8_t>(random());
  EXPECT_THROW(decodeTracingImage(noise), std::runtime_error);
}

TEST(TracingImage, RendersPdfPagesAtA3000PixelLongSide) {
  Scratch scratch;
  const fs::path pdf = scratch.path / "PLAN.PDF";  // capital extension is still a PDF
  fixtures::writePdf(pdf, {{842, 595}, {595, 842}});
  TracingImage landscape = loadTracingImage(pdf, 0);
  EXPECT_EQ(landscape.width, 3000u);
  // 595 * 3000 / 842 is about 2119.95, and the conversion cuts it to 2119. The expected value is
  // computed in 32-bit floats as well, so that both sides lose the fraction in the same way.
  EXPECT_EQ(landscape.height, static_cast<std::uint32_t>(595.0f * 3000.0f / 842.0f));
  EXPECT_EQ(landscape.pageCount, 2);
  // The second byte of a PNG signature is the letter P.
  EXPECT_EQ(landscape.encoded[1], 'P');  // the workspace keeps the PNG of the page
  // Both pixels lie in row 10, one near the left edge and one near the right. The fixture's page
  // is dark at the first and blank at the second.
  const std::uint8_t* left = &landscape.rgba[(10 * landscape.width + 10) * 4];
  const std::uint8_t* right = &landscape.rgba[(10 * landscape.width + 2990) * 4];
  EXPECT_LT(left[0], 20);
  EXPECT_GT(right[0], 235);  // white paper
  EXPECT_EQ(right[3], 255);
  // Pages count from 0, so 2 asks for a third page of a two-page file.
  EXPECT_EQ(messageOf([&] { loadTracingImage(pdf, 2); }), "Choose a page number within this PDF.");

  // A name whose last extension is png is an image, whatever comes before.
  const fs::path image = scratch.write("plan.pdf.png", fixtures::encodedPicture(5, 4, "png"));
  // Page 9 has no meaning for a plain image and is ignored, not refused.
  EXPECT_EQ(loadTracingImage(image, 9).width, 5u);
}

TEST(TracingImage, ImportsAPdfPageThroughTheChildProcess) {
  Scratch scratch;
  // Copied into a string at once, because setenv may invalidate the pointer that getenv returned.
  const std::string oldTmp = getenv("TMPDIR") ? getenv("TMPDIR") : "";
  const fs::path childTmp = scratch.path / "tmp";
  fs::create_directory(childTmp);
  // Child processes inherit the environment. With a private temporary folder, the test can see
  // afterwards whether anything was left in it.
  setenv("TMPDIR", childTmp.c_str(), 1);

  const fs::path pdf = scratch.path / "plan.pdf";
  fixtures::writePdf(pdf, {{842, 595}, {595, 842}, {595, 842}});
  // Page 1 is the second page, which stands upright: its height is the long side and gets the 3000
  // pixels.
  TracingImage page2 = importTracingImage(pdf, 1);
  EXPECT_EQ(page2.width, static_cast<std::uint32_t>(595.0f * 3000.0f / 842.0f));
  EXPECT_EQ(page2.height, 3000u);
  EXPECT_EQ(page2.pageCount, 3);
  EXPECT_EQ(messageOf([&] { importTracingImage(pdf, 5); }), "Cannot import this PDF page.");

  const fs::path hanging = scratch.path / "hanging-child";
  // Longer than the test may run: without the time limit the import would not return.
  std::ofstream(hanging) << "#!/bin/sh\nexec sleep 3600\n";
  // The script must be executable by its owner, or starting it would fail at once and the time
  // limit would go untested. Its exec turns the shell itself into the sleep, so ending that one
  // process ends it all.
  chmod(hanging.c_str(), 0700);
  // The last two arguments replace the program to run and set a short time limit. Running out of
  // time gives the same message as a page that cannot be rendered.
  EXPECT_EQ(messageOf([&] { importTracingImage(pdf, 0, hanging, 0.3); }),
            "Cannot import this PDF page.");
  // Covers all three imports above: the good one, the page out of range and the child that was
  // stopped.
  EXPECT_TRUE(fs::is_empty(childTmp));  // no temporary page left behind

  // An empty saved value stands for a variable that was not set, so it is removed again. Later
  // tests in this process would otherwise keep using a folder that is deleted with the scratch.
  if (oldTmp.empty()) unsetenv("TMPDIR"); else setenv("TMPDIR", oldTmp.c_str(), 1);
}

TEST(TracingImage, ChildModeNeedsExactlyItsFourArguments) {
  // A false result means that the arguments are not a child call. None, three and five arguments
  // are all turned down, even when the first one matches.
  EXPECT_FALSE(runTracingPdfChildMode({}));
  EXPECT_FALSE(runTracingPdfChildMode({"--render-tracing-pdf", "a.pdf", "0"}));
  EXPECT_FALSE(runTracingPdfChildMode({"--render-tracing-pdf", "a.pdf", "0", "o.png", "x"}));
  // Four arguments are taken as a child call, and a failure inside it comes back as 1, not as
  // false.
  EXPECT_EQ(runTracingPdfChildMode({"--render-tracing-pdf", "/nonexistent.pdf", " 0", "/tmp/x"}), 1);
}

TEST(TracingImage, FitsWhatTheWorkspaceCanStore) {
  TracingImage flat;
  flat.width = 2000;
  flat.height = 1500;
  // One flat colour compresses to very little, so a PNG made from these pixels fits with ease.
  flat.rgba.assign(std::size_t(flat.width) * flat.height * 4, 200);
  // The encoded bytes are zeros and one over the limit. They hold no picture, so whatever reopens
  // below must have been made from the pixels.
  flat.encoded.assign(kMaxStoredTracingBytes + 1, 0);
  fitTracingImageForWorkspace(flat);
  EXPECT_LE(flat.encoded.size(), kMaxStoredTracingBytes);
  EXPECT_EQ(decodeTracingImage(flat.encoded).width, 2000u);  // the stand-in PNG reopens

  TracingImage noise = flat;
  std::mt19937 random(1);
  // Random pixels hardly compress, so encoding them again gains nothing and the image has to be
  // refused.
  for (auto& b : noise.rgba) b = static_cast<std::uint8_t>(random());
  noise.encoded.assign(kMaxStoredTracingBytes + 1, 0);
  EXPECT_EQ(messageOf([&] { fitTracingImageForWorkspace(noise); }),
            "This floor plan is too large to keep in the project. Choose a smaller image.");
  EXPECT_EQ(noise.encoded.size(), kMaxStoredTracingBytes + 1);  // unchanged on refusal
}

}  // namespace
}  // namespace pelk
