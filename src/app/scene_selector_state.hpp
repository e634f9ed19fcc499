#pragma once
#include <glm/vec2.hpp>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "model/elements.hpp"

namespace pelk {

// The scene selector (src/ui/scene_selector.cpp): its rows and their screen points, the Shift
// anchor and the rename and delete-room popups.
struct SceneSelectorState {
  bool sceneSelectorOpen = false;
  std::string selectionAnchor;           // scene selector row clicked last without Shift
  std::vector<ElementRef> selectorRows;  // scene selector rows in display order, each draw
  std::map<std::string, glm::vec2> selectorRowPoints;  // row top-left + (45, 8), by identifier
  // The scene selector's rename popup: the name being edited, of an element kind or (-1) of the
  // room found again by its label point.
  std::array<char, 241> renameBuffer{};
  int32_t renameKind = -1;
  std::string renameId;
  PlanPoint renameRoomPoint{0.0f, 0.0f};
  bool renameFocusRequested = false;
  bool renamePopupRequested = false;
  bool deleteRoomRequested = false;  // the delete-room dialog opens on the next draw
};

}  // namespace pelk
