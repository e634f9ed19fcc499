#pragma once
#include <cstdint>
#include <filesystem>
#include <vector>

namespace pelk {

struct RenderedPdfPage {
  std::vector<std::uint8_t> rgba;  // straight alpha, rows top to bottom, white paper
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int pageCount = 0;
};

// Renders page pageIndex (0-based) with its long side at longSidePixels. Throws
// std::runtime_error with pageOutOfRangeMessage when the page does not exist, and with a short
// sentence when the document cannot be read.
RenderedPdfPage renderPdfPage(const std::filesystem::path& pdf, std::uint32_t pageIndex,
                              float longSidePixels, const char* pageOutOfRangeMessage);

}  // namespace pelk
