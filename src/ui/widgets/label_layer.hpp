#pragma once
#include <imgui.h>

#include <cstdint>
#include <glm/vec2.hpp>
#include <string>
#include <vector>

namespace pelk {

struct LabelItem {
  ImVec2 position;
  ImU32 colour;
  std::string text;
  int priority;
};

// The name labels of one view in one frame, drawn at its end by priority without overlaps.
struct LabelLayer {
  ImVec2 viewMin{0.0f, 0.0f};
  ImVec2 viewMax{0.0f, 0.0f};
  std::vector<LabelItem> items;
  int drawnCount = 0;
  int hiddenCount = 0;  // outside the view or overlapping a label drawn before

  void add(ImVec2 position, ImU32 colour, std::string text, int priority);
  void draw(ImDrawList* drawList);
};

// The element nearest to the camera found by one picking pass (kind -1 none, else the element
// kinds: 0 wall, 1 opening, 2 furniture object, 3 emitter, 4 receiver, 5 plan note, 6 dimension).
struct SceneHit {
  int kind = -1;
  int index = -1;
  std::string id;
  glm::vec2 point{0.0f, 0.0f};  // plan point of the element, m
  float distance = 2.0f;        // 2: nothing found yet
};

// Keeps the hit when it is strictly nearer than the best so far; the first of equal hits stays.
void keepNearestHit(SceneHit& best, int kind, int index, const std::string& id, glm::vec2 point,
                    float distance);

// The hint line at the bottom of a view, translated and wrapped to the view.
void drawViewportCaption(ImDrawList* drawList, ImVec2 viewMin, ImVec2 viewSize, const char* text);

}  // namespace pelk
