/*
 * Queues a view's text labels and paints them in one pass, so that of two overlapping labels the
 * one with the higher priority appears. Callers add labels during the frame and then call draw
 * once, with viewMin and viewMax set before it. Also here are the comparison that keeps the
 * nearest hit of a picking pass and the caption at the foot of a view.
 */
#include "ui/widgets/label_layer.hpp"

#include <algorithm>
#include <cfloat>

#include "i18n/translation.hpp"

namespace pelk {

void LabelLayer::add(ImVec2 position, ImU32 colour, std::string text, int priority) {
  items.push_back({position, colour, std::move(text), priority});
}

// Neither the queue nor the two counters are cleared here, so a second call would paint and count
// the same labels again.
void LabelLayer::draw(ImDrawList* drawList) {
  // The stable sort keeps labels of equal priority in the order they were added, so the same one
  // wins the space in each frame.
  std::stable_sort(items.begin(), items.end(),
                   [](const LabelItem& a, const LabelItem& b) { return a.priority > b.priority; });
  struct Box {
    ImVec2 min, max;
  };
  std::vector<Box> drawn;
  const float wrap = std::max(viewMax.x - viewMin.x - 16.0f, 40.0f);
  ImFont* font = ImGui::GetFont();
  const float fontSize = ImGui::GetFontSize();
  for (const LabelItem& item : items) {
    const ImVec2 p = item.position;
    if (p.x < viewMin.x || p.y < viewMin.y || p.x > viewMax.x || p.y > viewMax.y) {
      ++hiddenCount;
      continue;
    }
    const char* begin = item.text.c_str();
    const char* end = begin + item.text.size();
    const ImVec2 size = font->CalcTextSizeA(fontSize, FLT_MAX, wrap, begin, end);
    // Shifts the label into the view with a 4 px margin: in a view from 0 to 300, a 100 px label
    // at 250 starts at 196. For a label wider than the view the upper limit falls back to the left
    // margin, so its beginning stays readable.
    const float x = std::min(std::max(p.x, viewMin.x + 4.0f),
                             std::max(viewMax.x - size.x - 4.0f, viewMin.x + 4.0f));
    const float y = std::min(std::max(p.y, viewMin.y + 4.0f),
                             std::max(viewMax.y - size.y - 4.0f, viewMin.y + 4.0f));
    const Box box{ImVec2(x - 4.0f, y - 3.0f), ImVec2(x + size.x + 4.0f, y + size.y + 3.0f)};
    // The comparisons are strict, so boxes that merely touch both stay. Hidden labels are not in
    // the list and block nothing.
    const bool overlaps = std::any_of(drawn.begin(), drawn.end(), [&](const Box& other) {
      return box.min.x < other.max.x && other.min.x < box.max.x && box.min.y < other.max.y &&
             other.min.y < box.max.y;
    });
    if (overlaps) {
      ++hiddenCount;
      continue;
    }
    drawList->AddRectFilled(box.min, box.max, IM_COL32(17, 25, 34, item.priority < 100 ? 200 : 240),
                            3.0f);
    drawList->AddText(font, fontSize, ImVec2(x, y), item.colour, begin, end, wrap);
    ++drawnCount;
    drawn.push_back(box);
  }
}

void keepNearestHit(SceneHit& best, int kind, int index, const std::string& id, glm::vec2 point,
                    float distance) {
  // Written as a negation so that a NaN distance is rejected too. A fresh SceneHit starts at 2, so
  // hits at 2 or beyond are not kept.
  if (!(distance < best.distance)) return;
  best.kind = kind;
  best.index = index;
  best.id = id;
  best.point = point;
  best.distance = distance;
}

void drawViewportCaption(ImDrawList* drawList, ImVec2 viewMin, ImVec2 viewSize, const char* text) {
  const char* shown = translate(text ? text : "");
  // The floor of 1 matters because the library takes a wrap width of 0 as no wrapping.
  const float wrap = std::max(viewSize.x - 24.0f, 1.0f);
  ImFont* font = ImGui::GetFont();
  const float fontSize = ImGui::GetFontSize();
  const ImVec2 size = font->CalcTextSizeA(fontSize, FLT_MAX, wrap, shown);
  // Placed by its measured height, so extra lines grow upwards and the last one ends 10 px above
  // the bottom edge.
  drawList->AddText(font, fontSize,
                    ImVec2(viewMin.x + 12.0f, viewMin.y + viewSize.y - size.y - 10.0f),
                    IM_COL32(230, 237, 247, 230), shown, nullptr, wrap);
}

}  // namespace pelk
