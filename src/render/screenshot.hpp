#pragma once
#include <filesystem>

#include "render/frame_pixels.hpp"

namespace pelk {

struct Renderer;

// Writes the renderer's back buffer as a 32-bit top-down BMP; throws when the file cannot be
// written.
void captureScreenshot(Renderer& renderer, const std::filesystem::path& path);
// The same for the part of the back buffer inside `part` (pixels from the top left).
void captureScreenshot(Renderer& renderer, const std::filesystem::path& path, PixelRect part);

}  // namespace pelk
