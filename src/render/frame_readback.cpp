#include <stdexcept>

#include "platform/safe_file.hpp"
#include "render/frame_pixels.hpp"
#include "render/renderer.hpp"
#include "render/screenshot.hpp"

namespace pelk {

void captureScreenshot(Renderer& renderer, const std::filesystem::path& path) {
  captureScreenshot(renderer, path,
                    PixelRect{0, 0, renderer.backBuffer.width, renderer.backBuffer.height});
}

void captureScreenshot(Renderer& renderer, const std::filesystem::path& path, PixelRect part) {
  const GlTexture& backBuffer = renderer.backBuffer;
  // Texture row 0 is the top row, so the texels are already in BMP order.
  glBarrier(gl_barrier::kTextureUpdate);
  const std::vector<std::uint8_t> rgba = readGlTexture(backBuffer);
  renderer.check("Read backbuffer");
  const std::vector<std::uint8_t> pixels =
      cropPixels(bgraFromRgba(rgba), backBuffer.width, backBuffer.height, part);
  // An unwritable file is reported, not ignored.
  replaceFileSafely(path, encodeScreenshotBmp(part.width, part.height, pixels));
}

std::vector<std::uint8_t> Renderer::readExportFrame(const GlTexture& texture) {
  if (texture.format != GlFormat::rgba8 || texture.depth != 0) {
    throw std::runtime_error("Unsupported export pixel format.");
  }
  if (!exportReadback || exportReadbackWidth != texture.width ||
      exportReadbackHeight != texture.height) {
    // The new buffer exists before the old one goes, so the two never share a name.
    GlBuffer readback = createGlBuffer(glTextureBytes(texture));
    check("Create export readback");
    exportReadback = std::move(readback);
    exportReadbackWidth = texture.width;
    exportReadbackHeight = texture.height;
  }
  unbindGlFramebuffer();
  glBarrier(gl_barrier::kTextureUpdate | gl_barrier::kPixelBuffer);
  copyGlTextureToBuffer(texture, exportReadback);
  // Allocated before the read, so a failed allocation leaves nothing half done.
  std::vector<std::uint8_t> rgba(glTextureBytes(texture), 0);
  readGlBuffer(exportReadback, 0, rgba.size(), rgba.data());
  check("Read export frame");
  return bgraFromRgba(rgba);
}

void Renderer::drawExportOverlay(const ImDrawData& data, const GlFramebuffer& target) {
  if (!exportOverlay.program) initializeImguiPipeline(exportOverlay);
  renderImguiDrawData(exportOverlay, data, target);
  check("Draw export captions");
}

void Renderer::ensureExportTarget(int width, int height) {
  if (exportTexture && exportTexture.width == width && exportTexture.height == height) return;
  createColourTarget(*this, width, height, exportTexture, exportTarget, "Create export texture",
                     "Create export render target");
}

}  // namespace pelk
