/*
 * Turns a floor-plan image or a PDF page into a size-limited RGBA picture together with its
 * encoded bytes. Plain images are decoded in this process; importTracingImage sends a PDF to a
 * child process, which enters through runTracingPdfChildMode, renders the page and leaves a PNG
 * and a page count in files that the parent reads back. These routes end in decodeTracingImage, so
 * the same byte, dimension and memory limits hold for each. Parent and child must agree on the
 * argument order and the ".pages" suffix.
 */
#include "files/tracing_image.hpp"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <string>
#include <stdexcept>

#include "platform/folders.hpp"
#include "platform/image_codec.hpp"
#include "platform/pdf_render.hpp"
#include "platform/process.hpp"
#include "platform/safe_file.hpp"
#include "platform/sysinfo.hpp"

namespace pelk {
namespace {

constexpr const char* kCannotOpenImage = "Cannot open the floor-plan image.";
constexpr const char* kTooLarge = "Choose an image or PDF page smaller than 32 MB.";
constexpr const char* kPageOutOfRange = "Choose a page number within this PDF.";
constexpr const char* kUnsupportedSize = "The floor-plan image dimensions are unsupported.";
constexpr const char* kNoTemporary = "Cannot create a temporary PDF image.";
constexpr const char* kCannotStart = "Cannot start PDF import.";
constexpr const char* kCannotImportPage = "Cannot import this PDF page.";

// Goes by the name's ending alone, in upper or lower case: "Plan.PDF" counts, while a PDF under
// another ending is handed to the image decoder.
bool isPdfPath(const std::filesystem::path& path) {
  std::string extension = path.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".pdf";
}

std::vector<std::uint8_t> readImageFile(const std::filesystem::path& path) {
  FileBytes file = readRegularFile(path, kMaxTracingBytes);
  // An empty file gets the size message, as empty bytes do in decodeTracingImage; the remaining
  // failures share the cannot-open message.
  if (file.failure == ReadFailure::tooLarge || (file.failure == ReadFailure::none && file.bytes.empty()))
    throw std::runtime_error(kTooLarge);
  if (file.failure != ReadFailure::none) throw std::runtime_error(kCannotOpenImage);
  return std::vector<std::uint8_t>(file.bytes.begin(), file.bytes.end());
}

// A reading of 0 counts as unknown and gives the full cap. With 1 GiB available the budget is at
// most 512 MiB.
std::uint64_t decodeBudget() {
  const std::uint64_t available = systemMemory().availableBytes;
  return available > 0 ? std::min(kMaxDecodeBytes, available / 2) : kMaxDecodeBytes;
}

// Decimal with leading blanks and a sign, digits up to the first other character, 0 without.
long lenientDecimal(const std::string& text) {
  // For example, " -12x" gives -12 and "x5" gives 0.
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > 1'000'000'000L) break;
  }
  return negative ? -value : value;
}


}  // namespace

TracingImage decodeTracingImage(std::vector<std::uint8_t> encoded) {
  if (encoded.empty() || encoded.size() > kMaxTracingBytes) throw std::runtime_error(kTooLarge);
  const ImageInfo size = readImageInfo(encoded);
  if (size.width == 0 || size.height == 0 || size.width > kMaxDecodedSide ||
      size.height > kMaxDecodedSide)
    throw std::runtime_error(kUnsupportedSize);
  // Capped at 1, so a small image is not enlarged. An image twice as long as kMaxTracingSide gets
  // 0.5.
  const double scale =
      std::min(1.0, double(kMaxTracingSide) / double(std::max(size.width, size.height)));
  TracingImage image;
  // The cast truncates, so a side of 1 pixel at scale 0.5 would become 0; max lifts it back to 1.
  image.width = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(size.width * scale));
  image.height = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(size.height * scale));
  // Decoded to the scaled size while reading where the format allows; what cannot be decoded
  // within the budget is refused before anything is allocated.
  if (scaledDecodeBytes(size, image.width, image.height) > decodeBudget())
    throw std::runtime_error(kUnsupportedSize);
  image.rgba = decodeImageScaled(encoded, size, image.width, image.height);
  image.pageCount = 1;
  // Moved last because the calls above still read it. These are the bytes as received, not scaled
  // like rgba.
  image.encoded = std::move(encoded);
  return image;
}

TracingImage decodeStoredTracingImage(std::vector<std::uint8_t> encoded) {
  return decodeTracingImage(std::move(encoded));
}

TracingImage loadTracingImage(const std::filesystem::path& path, std::uint32_t pageIndex) {
  if (!isPdfPath(path)) return decodeTracingImage(readImageFile(path));
  // Renders in the calling process. The page then goes through PNG, so that encoded holds an image
  // which can be decoded again without the PDF.
  const RenderedPdfPage page =
      renderPdfPage(std::filesystem::absolute(path), pageIndex, kPdfLongSidePixels, kPageOutOfRange);
  std::vector<std::uint8_t> png = encodePng(page.rgba, page.width, page.height);
  if (png.size() > kMaxTracingBytes) throw std::runtime_error(kTooLarge);
  TracingImage image = decodeTracingImage(std::move(png));
  // Replaces the 1 that decodeTracingImage sets.
  image.pageCount = page.pageCount;
  return image;
}

TracingImage importTracingImage(const std::filesystem::path& path, std::int32_t pageIndex,
                                const std::filesystem::path& childProgram, double childSeconds) {
  if (!isPdfPath(path)) return loadTracingImage(path, static_cast<std::uint32_t>(pageIndex));
  // When our own executable is the child, its start-up has to hand the arguments to
  // runTracingPdfChildMode.
  const std::filesystem::path program = childProgram.empty() ? executablePath() : childProgram;
  // The child's answer goes to a folder of our own, removed on every way out.
  const PrivateFolder folder("pelk-pdf-", kNoTemporary);
  const std::filesystem::path output = folder.path / "page.png";
  // The path is made absolute so that it does not depend on the child's working directory. A
  // negative pageIndex wraps in the cast: -1 is sent as 4294967295.
  const ChildResult child = runChildProcess(
      {program.string(), "--render-tracing-pdf", std::filesystem::absolute(path).string(),
       std::to_string(static_cast<std::uint32_t>(pageIndex)), output.string()},
      childSeconds);
  if (!child.started) throw std::runtime_error(kCannotStart);
  if (child.timedOut || !child.exited || child.exitCode != 0)
    throw std::runtime_error(kCannotImportPage);
  // The ".png" ending selects the plain image route. The pixels must be in memory before folder
  // goes out of scope and takes the file with it.
  TracingImage image = loadTracingImage(output, 0);
  std::ifstream pages(output.string() + ".pages");
  std::int32_t count = 1;
  // A failed extraction sets count to 0, so a missing or unreadable figure leaves pageCount at 1.
  if (pages && (pages >> count) && count >= 1) image.pageCount = count;
  return image;
}

int renderTracingPdfPage(const std::filesystem::path& pdf, std::uint32_t pageIndex,
                         const std::filesystem::path& output) {
  try {
    const TracingImage image = loadTracingImage(pdf, pageIndex);
    std::ofstream png(output, std::ios::binary | std::ios::trunc);
    png.write(reinterpret_cast<const char*>(image.encoded.data()),
              static_cast<std::streamsize>(image.encoded.size()));
    // Closing flushes the stream, so a write that fails only then still shows in the test below.
    png.close();
    const bool failed = !png;
    std::ofstream(output.string() + ".pages", std::ios::trunc) << image.pageCount;
    return failed ? 1 : 0;
  } catch (...) {
    // No exception leaves the child: it becomes exit status 1, which the parent reports with its
    // own message.
    return 1;
  }
}

// Bytes within the limit stay as they are. Otherwise the already scaled pixels are encoded anew,
// and the image is changed only once the result fits, so a throw leaves it as it was.
void fitTracingImageForWorkspace(TracingImage& image) {
  if (image.encoded.size() <= kMaxStoredTracingBytes) return;
  std::vector<std::uint8_t> png = encodePng(image.rgba, image.width, image.height);
  if (png.size() > kMaxStoredTracingBytes)
    throw std::runtime_error("This floor plan is too large to keep in the project. Choose a smaller image.");
  image.encoded = std::move(png);
}

std::optional<int> runTracingPdfChildMode(const std::vector<std::string>& arguments) {
  // An empty result means this is no child command line, and any other is the exit status. The
  // four arguments do not include the program name.
  if (arguments.size() != 4 || arguments[0] != "--render-tracing-pdf") return std::nullopt;
  // The child renders untrusted documents: bound its memory and processor time.
  limitProcessResources(std::uint64_t(4) << 30, int(kPdfChildSeconds));
  const long page = lenientDecimal(arguments[2]);
  // Text without digits reads as 0 and goes on; only a negative number ends here.
  if (page < 0) return 1;
  return renderTracingPdfPage(arguments[1], static_cast<std::uint32_t>(page), arguments[3]);
}

}  // namespace pelk
