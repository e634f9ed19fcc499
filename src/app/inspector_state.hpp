#pragma once
#include <glm/vec2.hpp>

#include <cstdint>
#include <string>

namespace pelk {

// The inspector sidebar (src/ui/inspector_sidebar.cpp) and the selection panel at the top of its
// activity content (src/ui/selection_panel.cpp).
struct InspectorState {
  int32_t inspectorTab = 0;
  // Inspector requests to open a section on its next draw.
  bool openFurnitureSection = false;
  bool openEmitterSection = false;
  bool openReceiverSection = false;
  bool openAnnotationSection = false;  // dimensions and notes
  // The selected identifier that the drawing-tools card, the selection panel and its advanced
  // settings saw on the previous frame: each notices a new selection.
  std::string lastSidebarSelection;
  std::string lastPanelSelection;
  std::string lastAdvancedSelection;
  // Header points of the cards "Display" and "Particles", for the validation scripts.
  glm::vec2 displayCardPoint{0.0f, 0.0f};
  glm::vec2 particlesCardPoint{0.0f, 0.0f};
};

}  // namespace pelk
