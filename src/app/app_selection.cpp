#include <algorithm>
#include <cmath>

#include "app/app.hpp"
#include "app/selection_reset.hpp"
#include "i18n/translation.hpp"
#include "model/picking.hpp"

namespace pelk {
namespace {

constexpr float kWallPickRadiusPx = 12.0f;
constexpr float kSnapRadiusPx = 10.0f;

// Back to the selection tool with no wall chain, two-point tool or drag half done.
void abandonTools(App& app) {
  app.plan.tool = 0;
  app.plan.wallChainActive = false;
  app.plan.measureStarted = false;
  app.plan.canvasDrag = 0;
}

template <typename List>
int32_t indexOfId(const List& list, std::string_view id) {
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].id == id) return static_cast<int32_t>(i);
  return -1;
}

template <typename List>
const std::string* idAt(const List& list, int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= list.size()) return nullptr;
  return &list[index].id;
}

}  // namespace

void App::clearSelection() {
  selection.multiSelection.clear();
  selector.selectionAnchor.clear();
  clearSelectionIndices(*this);
  selection.selectedId.clear();
}

void App::select(ElementKind kind, int32_t index, const std::string& id) {
  selection.multiSelection.clear();
  commitEdit();
  clearSelectionIndices(*this);
  selection.selectedId = id;
  abandonTools(*this);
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
        beginEdit();
        document.project.activeEmitter = index;
        changed();
        commitEdit();
      }
      inspector.openEmitterSection = true;
      break;
    case ElementKind::receiver:
      if (index > 0 && index < document.project.receiverCount()) {
        beginEdit();
        document.project.activateReceiver(index);
        changed();
        commitEdit();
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

void App::resolveSelection() {
  clearSelectionIndices(*this);
  selection.selectedId.clear();
  if (selection.multiSelection.size() == 1) {
    const ElementRef& only = selection.multiSelection.front();
    selection.selectedId = only.id;
    switch (only.kind) {
      case ElementKind::wall:
        selection.selectedWall = indexOfId(document.project.walls, only.id);
        break;
      case ElementKind::opening:
        selection.selectedOpening = indexOfId(document.project.openings, only.id);
        break;
      case ElementKind::furniture:
        selection.selectedFurniture = indexOfId(document.project.furniture, only.id);
        break;
      case ElementKind::note:
        selection.selectedNote = indexOfId(document.project.notes, only.id);
        break;
      default:
        break;
    }
  }
  abandonTools(*this);
}

void App::toggleSelection(const ElementRef& ref) {
  if (selection.multiSelection.empty()) {
    const std::string single = selectedElementId();
    if (!single.empty())
      for (const ElementRef& element : elementList(document.project))
        if (element.id == single) selection.multiSelection.push_back(element);
  }
  if (isSelected(ref.id))
    std::erase_if(selection.multiSelection,
                  [&](const ElementRef& entry) { return entry.id == ref.id; });
  else
    selection.multiSelection.push_back(ref);
  resolveSelection();
}

bool App::isSelected(std::string_view id) const {
  return std::any_of(selection.multiSelection.begin(), selection.multiSelection.end(),
                     [&](const ElementRef& entry) { return entry.id == id; });
}

bool App::selectionHasWall() const {
  return std::any_of(selection.multiSelection.begin(), selection.multiSelection.end(),
                     [](const ElementRef& entry) { return entry.kind == ElementKind::wall; });
}

std::string App::selectedElementId() const {
  for (const std::string* id : {idAt(document.project.walls, selection.selectedWall),
                                idAt(document.project.openings, selection.selectedOpening),
                                idAt(document.project.furniture, selection.selectedFurniture),
                                idAt(document.project.notes, selection.selectedNote)})
    if (id) return *id;
  return selection.selectedId;
}

std::string* App::findElementName(ElementKind kind, std::string_view id) {
  switch (kind) {
    case ElementKind::furniture:
      for (FurnitureObject& object : document.project.furniture)
        if (object.id == id) return &object.name;
      return nullptr;
    case ElementKind::emitter:
      for (int32_t i = 0; i < document.project.emitterCount(); ++i)
        if (document.project.emitter(i).id == id) return &document.project.emitter(i).name;
      return nullptr;
    case ElementKind::receiver:
      for (int32_t i = 0; i < document.project.receiverCount(); ++i)
        if (document.project.receiver(i).id == id) return &document.project.receiver(i).name;
      return nullptr;
    default:
      return nullptr;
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
        if (!isSelected(row->id)) selection.multiSelection.push_back(*row);
      resolveSelection();
      return;
    }
  }
  if (input.ctrl) {
    toggleSelection(ref);
  } else {
    select(ref.kind, index, ref.id);
    selection.multiSelection = {ref};
  }
  selector.selectionAnchor = ref.id;
}

std::vector<glm::vec3> App::selectionShapes() const {
  if (selection.multiSelection.empty()) {
    const std::string single = selectedElementId();
    return selectionPoints(document.project, [&](const std::string& id) { return id == single; });
  }
  return selectionPoints(document.project, [&](const std::string& id) { return isSelected(id); });
}

int32_t App::nearestWall(PlanPoint p) const {
  return pelk::nearestWall(document.project, p, kWallPickRadiusPx / plan.planZoom);
}

PlanPoint App::snapPoint(PlanPoint p, bool wallMode) const {
  if (input.alt) return p;
  const PlanPoint* draggedEnd = nullptr;
  if ((plan.canvasDrag == kDragWallEndA || plan.canvasDrag == kDragWallEndB) &&
      selection.selectedWall >= 0 &&
      static_cast<size_t>(selection.selectedWall) < document.project.walls.size()) {
    const Wall& wall = document.project.walls[selection.selectedWall];
    draggedEnd = plan.canvasDrag == kDragWallEndA ? &wall.a : &wall.b;
  }
  return snapPlanPoint(document.project, p, wallMode, kSnapRadiusPx / plan.planZoom, draggedEnd);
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
  const std::string id = selectedElementId();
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
                           formatLength(distance(d.a, d.b))};
  return std::nullopt;
}

}  // namespace pelk
