/*
 * Starts and ends the one ImGui draw list of an export frame, outside ImGui's own windows:
 * whatever is drawn between the two calls lands in the target and comes back as bytes.
 */
#include "ui/export_frame_parts.hpp"

namespace pelk {

void beginExportDrawList(ImDrawList& list, float width, float height) {
  list._ResetForNewFrame();
  // A frame of waves easily holds more than 65536 vertices of 16-bit indices.
  list.Flags |= ImDrawListFlags_AllowVtxOffset;
  list.PushTextureID(ImGui::GetIO().Fonts->TexID);
  list.PushClipRect(ImVec2(0.0f, 0.0f), ImVec2(width, height));
}

std::vector<std::uint8_t> finishExportFrame(Renderer& renderer, ImDrawList& list, float width,
                                            float height, const GlFramebuffer& target,
                                            const GlTexture& texture) {
  list.PopClipRect();
  list.PopTextureID();
  // `data` points to this local array, so it must live until drawExportOverlay returns; the
  // read-back has to follow the drawing.
  ImDrawList* lists[] = {&list};
  ImDrawData data;
  data.Valid = true;
  data.CmdLists = lists;
  data.CmdListsCount = 1;
  data.TotalVtxCount = list.VtxBuffer.Size;
  data.TotalIdxCount = list.IdxBuffer.Size;
  data.DisplayPos = ImVec2(0.0f, 0.0f);
  data.DisplaySize = ImVec2(width, height);
  data.FramebufferScale = ImVec2(1.0f, 1.0f);
  renderer.drawExportOverlay(data, target);
  return renderer.readExportFrame(texture);
}

}  // namespace pelk
