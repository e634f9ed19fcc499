#pragma once
// What the export frames share: the borrowed camera and the one draw list of a frame.
#include <imgui.h>

#include <cstdint>
#include <vector>

#include "render/renderer.hpp"

namespace pelk {

// The 3D camera is the process's; a frame borrows it.
struct CameraScope {
  Renderer& renderer;
  OrbitCamera saved = renderer.camera;
  ~CameraScope() { renderer.camera = saved; }
};

// A fresh draw list over a frame of width x height with the font texture and the frame's clip.
void beginExportDrawList(ImDrawList& list, float width, float height);
// Pops what `beginExportDrawList` pushed, draws the list into `target` and reads `texture` back.
std::vector<std::uint8_t> finishExportFrame(Renderer& renderer, ImDrawList& list, float width,
                                            float height, const GlFramebuffer& target,
                                            const GlTexture& texture);

}  // namespace pelk
