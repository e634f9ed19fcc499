#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pelk {

// A floor plan to trace over: the encoded bytes the workspace keeps, and the pixels for the GPU.
struct TracingImage {
  std::vector<std::uint8_t> encoded;  // image file as read, or the PNG of a PDF page
  std::vector<std::uint8_t> rgba;     // width x height x 4, top row first, straight alpha
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::int32_t pageCount = 1;
};

inline constexpr std::size_t kMaxTracingBytes = 33'554'432;
inline constexpr std::uint32_t kMaxTracingSide = 4096;
inline constexpr std::uint32_t kMaxDecodedSide = 50'000;
// What decoding one picture may take (a small file can claim a huge size): a 600-dpi scan of
// an A0 sheet fits, and never more than half of the memory the machine has free.
inline constexpr std::uint64_t kMaxDecodeBytes = 4ull << 30;
inline constexpr float kPdfLongSidePixels = 3000.0f;
inline constexpr double kPdfChildSeconds = 60.0;

TracingImage decodeTracingImage(std::vector<std::uint8_t> encoded);
TracingImage decodeStoredTracingImage(std::vector<std::uint8_t> encoded);
TracingImage loadTracingImage(const std::filesystem::path& path, std::uint32_t pageIndex);
// Like loadTracingImage, but a PDF page is rendered by a child process of childProgram (this
// program by default), so a hostile PDF cannot take the interface down with it.
TracingImage importTracingImage(const std::filesystem::path& path, std::int32_t pageIndex,
                                const std::filesystem::path& childProgram = {},
                                double childSeconds = kPdfChildSeconds);
// The child side: 0 when the PNG was written, 1 otherwise; never throws.
int renderTracingPdfPage(const std::filesystem::path& pdf, std::uint32_t pageIndex,
                         const std::filesystem::path& output);

// The workspace keeps the encoded bytes as hexadecimal text under its string limit. A larger file
// is replaced by the PNG of its scaled pixels; when even that does not fit it is refused, so a
// saved project always reopens.
inline constexpr std::size_t kMaxStoredTracingBytes = 8'388'608;
void fitTracingImageForWorkspace(TracingImage& image);

// The child mode's entry: arguments after the program name. Returns the exit code when they are
// exactly "--render-tracing-pdf" PDF PAGE OUTPUT, else nothing.
std::optional<int> runTracingPdfChildMode(const std::vector<std::string>& arguments);

}  // namespace pelk
