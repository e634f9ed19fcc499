/*
 * Finds which rectangles of the target a new interface frame changes, by comparing its draw lists
 * with a copy of the last frame's. Lists and commands are paired by position; within a pair, only
 * the triangles between the shared start and the shared end count, as they were and as they are
 * now. Their pixel boxes are clipped to the target, joined where they touch, and given up for the
 * whole target when they cover too much. The copy is replaced on each call, and the caller then
 * records the target's version in it.
 */
#include "render/interface_damage.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/gl/gl_objects.hpp"
#include "render/imgui_renderer.hpp"

namespace pelk {
namespace {

// More boxes than this are drawn as the one box around them; boxes over this share of the
// target as the whole target.
constexpr size_t kMaxBoxes = 8;
constexpr double kWholeShare = 0.6;

// Pixels x0 <= x < x1, y0 <= y < y1.
struct PixelBox {
  // Empty by default. A box whose end does not lie beyond its start, as within() gives for
  // disjoint boxes, counts as empty too.
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// Display units to target pixels.
struct PixelScale {
  ImVec2 origin{}, scale{1.0f, 1.0f};
};

bool empty(const PixelBox& b) { return b.x1 <= b.x0 || b.y1 <= b.y0; }

// Widened before multiplying: 70,000 x 70,000 pixels would overflow 32 bits.
int64_t area(const PixelBox& b) { return empty(b) ? 0 : int64_t(b.x1 - b.x0) * (b.y1 - b.y0); }

PixelBox around(const PixelBox& a, const PixelBox& b) {
  // An empty box adds nothing; without these tests, a default box would stretch every union to the
  // corner (0, 0).
  if (empty(a)) return b;
  if (empty(b)) return a;
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1),
          std::max(a.y1, b.y1)};
}

PixelBox within(const PixelBox& a, const PixelBox& b) {
  return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1),
          std::min(a.y1, b.y1)};
}

bool touching(const PixelBox& a, const PixelBox& b) {
  // Sharing an edge is enough: 0 to 10 and 10 to 20 touch. Meant for non-empty boxes, which is why
  // merged() drops the empty ones first.
  return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
}

// The pixels of a clip rectangle, rounded outward.
PixelBox clipBox(const ImVec4& clip, const PixelScale& s) {
  // 10.3 to 20.2 becomes 10 to 21, so the box holds every pixel that the renderer's truncated
  // scissor lets through.
  return {int32_t(std::floor((clip.x - s.origin.x) * s.scale.x)),
          int32_t(std::floor((clip.y - s.origin.y) * s.scale.y)),
          int32_t(std::ceil((clip.z - s.origin.x) * s.scale.x)),
          int32_t(std::ceil((clip.w - s.origin.y) * s.scale.y))};
}

// A copy of the frame's draw lists.
std::vector<ImguiFrameCopy::List> copyLists(const ImguiRenderer& renderer, const ImDrawData& data) {
  const ImTextureID font = reinterpret_cast<ImTextureID>(std::uintptr_t(renderer.font.handle.name));
  std::vector<ImguiFrameCopy::List> lists(size_t(std::max(data.CmdListsCount, 0)));
  for (int n = 0; n < data.CmdListsCount; ++n) {
    const ImDrawList& list = *data.CmdLists[n];
    ImguiFrameCopy::List& copy = lists[size_t(n)];
    // Copied by value because ImGui reuses its draw lists' storage for the next frame.
    copy.vertices.assign(list.VtxBuffer.Data, list.VtxBuffer.Data + list.VtxBuffer.Size);
    copy.indices.assign(list.IdxBuffer.Data, list.IdxBuffer.Data + list.IdxBuffer.Size);
    copy.commands.reserve(size_t(list.CmdBuffer.Size));
    for (const ImDrawCmd& cmd : list.CmdBuffer) {
      // The atlas gets version 0 here; a change of its contents shows in fontUpload instead.
      // Callbacks get an index count of 0, so they have no triangles to compare or to box.
      const ImTextureID texture = cmd.GetTexID();
      copy.commands.push_back(
          {texture,
           texture != font
               ? glTextureContentVersion(unsigned(reinterpret_cast<std::uintptr_t>(texture)))
               : 0,
           cmd.ClipRect, cmd.UserCallback, cmd.UserCallbackData, cmd.VtxOffset, cmd.IdxOffset,
           cmd.UserCallback ? 0 : cmd.ElemCount});
    }
  }
  return lists;
}

// One command's triangles [first, end) of its list, in pixels within its clip.
PixelBox trianglesBox(const ImguiFrameCopy::List& list, const ImguiFrameCopy::Command& cmd,
                      uint32_t first, uint32_t end, const PixelScale& s) {
  // Without triangles the bounds would stay infinite, which cannot be converted to int.
  if (end <= first) return {};
  float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  // Triangle t uses indices 3t to 3t + 2 from the command's offset, so first 2 and end 4 read
  // indices 6 to 11.
  for (uint32_t i = cmd.indexOffset + 3 * first; i < cmd.indexOffset + 3 * end; ++i) {
    const ImVec2 p = list.vertices[cmd.vertexOffset + list.indices[i]].pos;
    x0 = std::min(x0, p.x);
    y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x);
    y1 = std::max(y1, p.y);
  }
  // A pixel's coverage is decided at its centre: one pixel more on each side is plenty.
  const PixelBox box{int32_t(std::floor((x0 - s.origin.x) * s.scale.x)) - 1,
                     int32_t(std::floor((y0 - s.origin.y) * s.scale.y)) - 1,
                     int32_t(std::ceil((x1 - s.origin.x) * s.scale.x)) + 1,
                     int32_t(std::ceil((y1 - s.origin.y) * s.scale.y)) + 1};
  return within(box, clipBox(cmd.clip, s));
}

bool sameTriangle(const ImguiFrameCopy::List& a, const ImguiFrameCopy::Command& ca, uint32_t ta,
                  const ImguiFrameCopy::List& b, const ImguiFrameCopy::Command& cb, uint32_t tb) {
  // Compares the vertices that the indices lead to, not the index values: vertices inserted
  // earlier in the list renumber the later ones without changing what they draw.
  for (uint32_t k = 0; k < 3; ++k) {
    const ImDrawVert& va = a.vertices[ca.vertexOffset + a.indices[ca.indexOffset + 3 * ta + k]];
    const ImDrawVert& vb = b.vertices[cb.vertexOffset + b.indices[cb.indexOffset + 3 * tb + k]];
    // Bytewise over position, texture coordinate and colour. Equal numbers with different bytes,
    // such as 0.0 and -0.0, merely cause an extra redraw.
    if (std::memcmp(&va, &vb, sizeof(ImDrawVert)) != 0) return false;
  }
  return true;
}

bool sameState(const ImguiFrameCopy::Command& a, const ImguiFrameCopy::Command& b) {
  // The texture version catches new contents under an unchanged id.
  return a.texture == b.texture && a.textureVersion == b.textureVersion &&
         std::memcmp(&a.clip, &b.clip, sizeof(ImVec4)) == 0 && a.callback == b.callback &&
         a.callbackData == b.callbackData;
}

// What one command of the same place in both frames changes: its triangles between the ones
// the two share at its start and at its end, or all of them when it draws with another state.
void commandBoxes(const ImguiFrameCopy::List& before, const ImguiFrameCopy::Command& a,
                  const ImguiFrameCopy::List& after, const ImguiFrameCopy::Command& b,
                  const PixelScale& s, std::vector<PixelBox>& boxes) {
  const uint32_t na = a.indexCount / 3, nb = b.indexCount / 3;
  if (!sameState(a, b)) {
    // Both frames count: the old triangles' pixels need redrawing to remove them, the new ones' to
    // show them.
    boxes.push_back(trianglesBox(before, a, 0, na, s));
    boxes.push_back(trianglesBox(after, b, 0, nb, s));
    return;
  }
  uint32_t head = 0;
  while (head < na && head < nb && sameTriangle(before, a, head, after, b, head)) ++head;
  if (head == na && head == nb) return;
  uint32_t tail = 0;
  // The tail stops where the head ended, so no triangle is matched twice. With 10 triangles before
  // and one inserted after the fourth, head is 4 and tail 6: the old range 4 to 4 is empty and the
  // new range 4 to 5 holds just the added triangle.
  while (tail < na - head && tail < nb - head &&
         sameTriangle(before, a, na - 1 - tail, after, b, nb - 1 - tail))
    ++tail;
  boxes.push_back(trianglesBox(before, a, head, na - tail, s));
  boxes.push_back(trianglesBox(after, b, head, nb - tail, s));
}

// Overlapping boxes become the box around them; too many, the one box around all.
std::vector<PixelBox> merged(std::vector<PixelBox> boxes) {
  std::erase_if(boxes, empty);
  // Starts over after each join, since the larger box may now reach one already passed. Each join
  // removes a box, so the loop ends, and the boxes left are disjoint: no translucent pixel is
  // blended twice and the areas can simply be added.
  for (bool joined = true; joined;) {
    joined = false;
    for (size_t i = 0; i < boxes.size() && !joined; ++i)
      for (size_t j = i + 1; j < boxes.size() && !joined; ++j)
        if (touching(boxes[i], boxes[j])) {
          boxes[i] = around(boxes[i], boxes[j]);
          boxes.erase(boxes.begin() + std::ptrdiff_t(j));
          joined = true;
        }
  }
  if (boxes.size() > kMaxBoxes) {
    // Starts empty, which around() ignores.
    PixelBox all;
    for (const PixelBox& b : boxes) all = around(all, b);
    boxes = {all};
  }
  return boxes;
}

}  // namespace

std::vector<PixelRect> imguiChangedRects(ImguiFrameCopy& last, const ImguiRenderer& renderer,
                                        const ImDrawData& data, int32_t width, int32_t height,
                                        uint64_t targetVersion) {
  const PixelBox whole{0, 0, width, height};
  ImguiFrameCopy next;
  // A display without area makes the frame incomparable, which also keeps the scale below from
  // dividing by zero.
  next.valid = data.DisplaySize.x > 0.0f && data.DisplaySize.y > 0.0f;
  next.fontUpload = renderer.fontUpload;
  next.width = width;
  next.height = height;
  next.displayPos = data.DisplayPos;
  next.displaySize = data.DisplaySize;
  next.lists = copyLists(renderer, data);
  // The old copy is of use only if the target still holds that very frame; a differing version
  // means its contents have changed since.
  const bool comparable =
      last.valid && next.valid && last.targetVersion == targetVersion &&
      last.fontUpload == next.fontUpload && last.width == width && last.height == height &&
      std::memcmp(&last.displayPos, &next.displayPos, sizeof(ImVec2)) == 0 &&
      std::memcmp(&last.displaySize, &next.displaySize, sizeof(ImVec2)) == 0 &&
      last.lists.size() == next.lists.size();
  std::vector<PixelBox> boxes;
  bool all = !comparable;
  if (comparable) {
    const PixelScale s{next.displayPos, {float(width) / next.displaySize.x,
                                         float(height) / next.displaySize.y}};
    for (size_t n = 0; n < next.lists.size() && !all; ++n) {
      const ImguiFrameCopy::List& before = last.lists[n];
      const ImguiFrameCopy::List& after = next.lists[n];
      // With unequal counts the positions no longer pair up, so each command of both lists is
      // boxed in full.
      if (before.commands.size() != after.commands.size()) {
        // A window that drew more or fewer commands: all it drew, then and now.
        for (const auto& c : before.commands)
          boxes.push_back(trianglesBox(before, c, 0, c.indexCount / 3, s));
        for (const auto& c : after.commands)
          boxes.push_back(trianglesBox(after, c, 0, c.indexCount / 3, s));
        continue;
      }
      for (size_t c = 0; c < after.commands.size() && !all; ++c) {
        const ImguiFrameCopy::Command& a = before.commands[c];
        const ImguiFrameCopy::Command& b = after.commands[c];
        // A callback sets state for the commands after it.
        if ((a.callback || b.callback) && !sameState(a, b)) all = true;
        commandBoxes(before, a, after, b, s, boxes);
      }
    }
  }
  // Comes after the comparison, which reads the old lists, and before every return. The new copy's
  // targetVersion is 0 until the caller sets it, also when no rectangle is returned; otherwise the
  // next call would not recognise the target.
  last = std::move(next);
  // Corners to position and size: x 10 to 40, y 20 to 25 becomes 30 by 5 at (10, 20).
  const auto rect = [](const PixelBox& b) { return PixelRect{b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0}; };
  if (all) return {rect(whole)};
  // Clipped before merging, so parts outside the target neither join boxes nor count as covered
  // area.
  for (PixelBox& b : boxes) b = within(b, whole);
  boxes = merged(std::move(boxes));
  int64_t covered = 0;
  for (const PixelBox& b : boxes) covered += area(b);
  // On a 1000x500 target the limit is 300,000 pixels; boxes covering 310,000 return the whole
  // target as one rectangle.
  if (double(covered) > kWholeShare * double(area(whole))) return {rect(whole)};
  std::vector<PixelRect> rects;
  for (const PixelBox& b : boxes) rects.push_back(rect(b));
  return rects;
}

}  // namespace pelk
