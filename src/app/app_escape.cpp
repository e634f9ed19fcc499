#include "app/app.hpp"
#include "app/view_commands.hpp"

namespace pelk {

namespace {

constexpr int32_t kFirstFurnitureDrag = 6;  // move; 7 to 10 are its handles
constexpr int32_t kLastFurnitureDrag = 10;

}  // namespace

void cancelInteraction(App& app) {
  app.plan.armedObjectKind = -1;
  if (app.plan.selectionDrag.dragging && app.plan.selectionDrag.start) {
    app.document.project = std::move(*app.plan.selectionDrag.start);
    discardEdit(app.document);
    app.document.editChanged = false;
    app.coverage.fieldDirty = true;
  }
  app.plan.selectionDrag.dragging = false;
  app.plan.selectionDrag.marquee = false;
  app.plan.selectionDrag.start.reset();
  if (app.plan.canvasDrag == 0) clearSelection(app.selection, app.selector);
  // Emitters, receivers, wall ends and openings stay where the drag left them.
  if (app.plan.canvasDrag >= kFirstFurnitureDrag && app.plan.canvasDrag <= kLastFurnitureDrag) {
    if (app.document.editPending) app.document.project = std::move(app.document.editBefore);
    discardEdit(app.document);
    app.document.editChanged = false;
    app.coverage.fieldDirty = true;
    app.plan.canvasDrag = 0;
  }
  app.plan.wallChainActive = false;
  app.plan.measureStarted = false;
  app.plan.tool = 0;
}

}  // namespace pelk
