#pragma once
// What an interface frame draws differently from the one before it. A software GL device fills
// every pixel of the window on the processor, so a frame in which only a few items change (a
// field image, a clock) draws again only the boxes they cover; what lies outside them stays as
// the frame before left it.
#include <imgui.h>

#include <cstdint>
#include <vector>

#include "render/frame_pixels.hpp"

namespace pelk {

struct ImguiRenderer;

// The last frame drawn: its draw lists' commands, vertices and indices, and the version of the
// target's contents it left (set by whoever drew it).
struct ImguiFrameCopy {
  struct Command {
    ImTextureID texture = nullptr;
    uint64_t textureVersion = 0;  // of a texture other than the atlas
    ImVec4 clip{};
    ImDrawCallback callback = nullptr;
    void* callbackData = nullptr;
    uint32_t vertexOffset = 0, indexOffset = 0, indexCount = 0;
  };
  struct List {
    std::vector<Command> commands;
    std::vector<ImDrawVert> vertices;
    std::vector<ImDrawIdx> indices;
  };
  bool valid = false;
  uint64_t fontUpload = 0;
  int32_t width = 0, height = 0;
  ImVec2 displayPos{}, displaySize{};
  std::vector<List> lists;
  uint64_t targetVersion = 0;  // of the target's contents once the frame was drawn
};

// The rectangles of the target, `width` x `height` pixels whose contents are at `targetVersion`,
// in which `data` draws otherwise than the frame `last` holds; `last` then holds `data`. The
// whole target when the target does not hold that frame, when the frames differ in size, atlas
// or windows, or when the rectangles would cover most of it. Empty when nothing changed.
std::vector<PixelRect> imguiChangedRects(ImguiFrameCopy& last, const ImguiRenderer& renderer,
                                        const ImDrawData& data, int32_t width, int32_t height,
                                        uint64_t targetVersion);

}  // namespace pelk
