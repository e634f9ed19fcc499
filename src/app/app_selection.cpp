#include <algorithm>
#include <cmath>

#include "app/app.hpp"
#include "i18n/translation.hpp"

namespace pelk {
void App::select(ElementKind kind, int32_t index, const std::string& id) {
  selection.multiSelection.clear();
  commitEdit(document);
  clearSelectionIndices(selection);
  selection.selectedId = id;
  abandonTools(plan);
  switch (kind) {
    case ElementKind::wall:
      selection.selectedWall = index;
      break;
    case ElementKind::opening:
      selection.selectedOpening = index;
      break;
    case ElementKind::furniture:
      selection.selectedFurniture = index;
      inspector.openFurnitureSection = true;
      break;
    case ElementKind::emitter:
      if (index != document.project.activeEmitter) {
        beginEdit(document);
        document.project.activeEmitter = index;
        changed();
        commitEdit(document);
      }
      inspector.openEmitterSection = true;
      break;
    case ElementKind::receiver:
      if (index > 0 && index < document.project.receiverCount()) {
        beginEdit(document);
        document.project.activateReceiver(index);
        changed();
        commitEdit(document);
      }
      inspector.openReceiverSection = true;
      break;
    case ElementKind::note:
      selection.selectedNote = index;
      inspector.openAnnotationSection = true;
      break;
    case ElementKind::dimension:
      inspector.openAnnotationSection = true;
      break;
  }
}

void App::sceneSelectorClick(const ElementRef& ref, int32_t index) {
  if (input.shift && !selector.selectionAnchor.empty()) {
    const auto rowOf = [&](const std::string& id) {
      return std::find_if(selector.selectorRows.begin(), selector.selectorRows.end(),
                          [&](const ElementRef& row) { return row.id == id; });
    };
    const auto anchor = rowOf(selector.selectionAnchor);
    const auto clicked = rowOf(ref.id);
    if (anchor != selector.selectorRows.end() && clicked != selector.selectorRows.end()) {
      if (!input.ctrl) selection.multiSelection.clear();
      for (auto row = std::min(anchor, clicked); row <= std::max(anchor, clicked); ++row)
        if (!isSelected(selection, row->id)) selection.multiSelection.push_back(*row);
      resolveSelection(selection, plan, document.project);
      return;
    }
  }
  if (input.ctrl) {
    toggleSelection(selection, plan, document.project, ref);
  } else {
    select(ref.kind, index, ref.id);
    selection.multiSelection = {ref};
  }
  selector.selectionAnchor = ref.id;
}

float App::canvasMiddleDrag(int32_t canvas, bool hovered) {
  if (video.exportRunning || input.focusLost || keyPressed(input, kScancodeEscape) ||
      mouseDown(input, MouseButton::left) || mouseDown(input, MouseButton::right)) {
    mainWindow.middleCaptureOwner = -1;
    return 0.0f;
  }
  if (!mouseDown(input, MouseButton::middle) ||
      mainWindow.viewMode != mainWindow.middleCaptureViewMode)
    mainWindow.middleCaptureOwner = -1;
  if (hovered && mouseClicked(input, MouseButton::middle)) {
    mainWindow.middleCaptureOwner = canvas;
    mainWindow.middleCaptureViewMode = mainWindow.viewMode;
    mainWindow.middleCapturePress = input.mousePos;
    return 0.0f;
  }
  return mainWindow.middleCaptureOwner == canvas ? input.mouseDelta.y : 0.0f;
}

std::optional<App::ElementAnchor> App::selectedElementAnchor() const {
  const std::string id = selectedElementId(selection, document.project);
  if (id.empty()) return std::nullopt;
  const auto middle = [](PlanPoint a, PlanPoint b) {
    return PlanPoint{(a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f};
  };
  const auto distance = [](PlanPoint a, PlanPoint b) { return std::hypot(b.x - a.x, b.y - a.y); };
  for (const Wall& w : document.project.walls)
    if (w.id == id) return ElementAnchor{middle(w.a, w.b), w.height / 2.0f, distance(w.a, w.b),
                                         translate("Wall")};
  for (const Opening& o : document.project.openings) {
    if (o.id != id) continue;
    const auto host = std::find_if(document.project.walls.begin(), document.project.walls.end(),
                                   [&](const Wall& w) { return w.id == o.wall; });
    if (host == document.project.walls.end()) continue;
    return ElementAnchor{{host->a.x + (host->b.x - host->a.x) * o.center,
                          host->a.y + (host->b.y - host->a.y) * o.center},
                         o.bottom + o.height / 2.0f, o.width,
                         translate(o.window ? "Window" : "Door")};
  }
  for (const FurnitureObject& f : document.project.furniture)
    if (f.id == id)
      return ElementAnchor{{f.pos.x + f.size.x / 2.0f, f.pos.y + f.size.y / 2.0f},
                           f.elevation + f.height / 2.0f, std::max(f.size.x, f.size.y), f.name};
  for (int32_t i = 0; i < document.project.emitterCount(); ++i) {
    const Source& e = document.project.emitter(i);
    if (e.id == id) return ElementAnchor{e.pos, e.height, 2.0f, e.name};
  }
  for (int32_t i = 0; i < document.project.receiverCount(); ++i) {
    const Receiver& r = document.project.receiver(i);
    if (r.id == id)
      return ElementAnchor{{r.position.x, r.position.y}, r.position.z, 2.0f, r.name};
  }
  for (const PlanNote& n : document.project.notes)
    if (n.id == id) return ElementAnchor{n.pos, 0.4f, 2.0f, n.text};
  for (const PlanDimension& d : document.project.dimensions)
    if (d.id == id)
      return ElementAnchor{middle(d.a, d.b), 0.4f, distance(d.a, d.b),
                           formatLength(document, distance(d.a, d.b))};
  return std::nullopt;
}

}  // namespace pelk
