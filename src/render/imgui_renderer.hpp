#pragma once
#include <imgui.h>

#include <cstdint>
#include <span>

#include "platform/gl/gl_objects.hpp"
#include "render/frame_pixels.hpp"
#include "render/interface_damage.hpp"

namespace pelk {

// Our renderer backend for Dear ImGui 1.86, drawn with the two embedded interface shaders.
// Texture ids are GL texture names. Honours VtxOffset (16-bit indices), runs user callbacks and
// ImDrawCallback_ResetRenderState.
struct ImguiRenderer {
  GlProgram program;
  GlVertexArray input;
  GlBuffer vertices;
  GlBuffer indices;
  GlBuffer projection;
  GlSampler sampler;
  GlTexture font;
  std::uint64_t fontUpload = 0;  // which upload of the atlas `font` holds, unique in the process
  std::size_t vertexCapacity = 0;  // in ImDrawVert
  std::size_t indexCapacity = 0;   // in ImDrawIdx
  const GlFramebuffer* target = nullptr;  // while rendering
  ImVec2 scale{1.0f, 1.0f};               // framebuffer pixels per display unit
  ImguiFrameCopy lastFrame;               // the window's last frame, to draw only what changes
};

// Needs a current ImGui context and GL context; builds the font atlas texture.
void initializeImguiRenderer(ImguiRenderer& renderer);
// The program, buffers and sampler only: a second renderer of draw lists that use the atlas
// the interface's renderer uploaded.
void initializeImguiPipeline(ImguiRenderer& renderer);
void shutdownImguiRenderer(ImguiRenderer& renderer);
// Uploads the atlas as it is now into a new texture.
void uploadImguiFontAtlas(ImguiRenderer& renderer);
// Between frames: uploads an atlas that was rebuilt (its texture identifier cleared) since.
void refreshImguiFontAtlas(ImguiRenderer& renderer);
// Draws `data` over the contents of `target`, scaling the display rectangle to its size; given
// rectangles of the target, only inside them (the draws clipped to each in turn).
void renderImguiDrawData(ImguiRenderer& renderer, const ImDrawData& data,
                         const GlFramebuffer& target, std::span<const PixelRect> within = {});
// A hash of everything that decides the pixels renderImguiDrawData draws into target, the
// contents of the textures it samples included, or 0 when the draw data cannot tell: a user
// callback other than the render-state reset and bindImguiSampler.
std::uint64_t imguiFrameSignature(const ImguiRenderer& renderer, const ImDrawData& data,
                                  const GlFramebuffer& target);
// Sets the backend's pipeline state again; what ImDrawCallback_ResetRenderState asks for.
void setupImguiRenderState(ImguiRenderer& renderer, const ImDrawData& data);

// The id under which a draw list draws the texture; the texture is held until the frame is
// rendered (holdGlTextureForFrame).
ImTextureID imguiTextureId(const GlTexture& texture);
// A draw-list callback (`ImDrawList::AddCallback`): the draws after it sample their texture
// through the GlSampler its user data points to, until ImDrawCallback_ResetRenderState. The
// sampler must live until the frame is rendered.
void bindImguiSampler(const ImDrawList* list, const ImDrawCmd* command);

}  // namespace pelk
