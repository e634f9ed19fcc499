#include "app/app.hpp"

namespace pelk {

namespace {

constexpr int32_t kFirstFurnitureDrag = 6;  // move; 7 to 10 are its handles
constexpr int32_t kLastFurnitureDrag = 10;

}  // namespace

void App::cancelInteraction() {
  armedObjectKind = -1;
  if (selectionDrag.dragging && selectionDrag.start) {
    project = std::move(*selectionDrag.start);
    discardEdit();
    editChanged = false;
    fieldDirty = true;
  }
  selectionDrag.dragging = false;
  selectionDrag.marquee = false;
  selectionDrag.start.reset();
  if (canvasDrag == 0) clearSelection();
  // Emitters, receivers, wall ends and openings stay where the drag left them.
  if (canvasDrag >= kFirstFurnitureDrag && canvasDrag <= kLastFurnitureDrag) {
    if (editPending) project = std::move(editBefore);
    discardEdit();
    editChanged = false;
    fieldDirty = true;
    canvasDrag = 0;
  }
  wallChainActive = false;
  measureStarted = false;
  tool = 0;
}

}  // namespace pelk
