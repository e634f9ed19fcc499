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
  app.tool = 0;
  app.wallChainActive = false;
  app.measureStarted = false;
  app.canvasDrag = 0;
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
  multiSelection.clear();
  selectionAnchor.clear();
  clearSelectionIndices(*this);
  selectedId.clear();
}

void App::select(ElementKind kind, int32_t index, const std::string& id) {
  multiSelection.clear();
  commitEdit();
  clearSelectionIndices(*this);
  selectedId = id;
  abandonTools(*this);
  switch (kind) {
    case ElementKind::wall:
      selectedWall = index;
      break;
    case ElementKind::opening:
      selectedOpening = index;
      break;
    case ElementKind::furniture:
      selectedFurniture = index;
      openFurnitureSection = true;
      break;
    case ElementKind::emitter:
      if (index != project.activeEmitter) {
        beginEdit();
        project.activeEmitter = index;
        changed();
        commitEdit();
      }
      openEmitterSection = true;
      break;
    case ElementKind::receiver:
      if (index > 0 && index < project.receiverCount()) {
        beginEdit();
        project.activateReceiver(index);
        changed();
        commitEdit();
      }
      openReceiverSection = true;
      break;
    case ElementKind::note:
      selectedNote = index;
      openAnnotationSection = true;
      break;
    case ElementKind::dimension:
      openAnnotationSection = true;
      break;
  }
}

void App::resolveSelection() {
  clearSelectionIndices(*this);
  selectedId.clear();
  if (multiSelection.size() == 1) {
    const ElementRef& only = multiSelection.front();
    selectedId = only.id;
    switch (only.kind) {
      case ElementKind::wall:
        selectedWall = indexOfId(project.walls, only.id);
        break;
      case ElementKind::opening:
        selectedOpening = indexOfId(project.openings, only.id);
        break;
      case ElementKind::furniture:
        selectedFurniture = indexOfId(project.furniture, only.id);
        break;
      case ElementKind::note:
        selectedNote = indexOfId(project.notes, only.id);
        break;
      default:
        break;
    }
  }
  abandonTools(*this);
}

void App::toggleSelection(const ElementRef& ref) {
  if (multiSelection.empty()) {
    const std::string single = selectedElementId();
    if (!single.empty())
      for (const ElementRef& element : elementList(project))
        if (element.id == single) multiSelection.push_back(element);
  }
  if (isSelected(ref.id))
    std::erase_if(multiSelection, [&](const ElementRef& entry) { return entry.id == ref.id; });
  else
    multiSelection.push_back(ref);
  resolveSelection();
}

bool App::isSelected(std::string_view id) const {
  return std::any_of(multiSelection.begin(), multiSelection.end(),
                     [&](const ElementRef& entry) { return entry.id == id; });
}

bool App::selectionHasWall() const {
  return std::any_of(multiSelection.begin(), multiSelection.end(),
                     [](const ElementRef& entry) { return entry.kind == ElementKind::wall; });
}

std::string App::selectedElementId() const {
  for (const std::string* id :
       {idAt(project.walls, selectedWall), idAt(project.openings, selectedOpening),
        idAt(project.furniture, selectedFurniture), idAt(project.notes, selectedNote)})
    if (id) return *id;
  return selectedId;
}

std::string* App::findElementName(ElementKind kind, std::string_view id) {
  switch (kind) {
    case ElementKind::furniture:
      for (FurnitureObject& object : project.furniture)
        if (object.id == id) return &object.name;
      return nullptr;
    case ElementKind::emitter:
      for (int32_t i = 0; i < project.emitterCount(); ++i)
        if (project.emitter(i).id == id) return &project.emitter(i).name;
      return nullptr;
    case ElementKind::receiver:
      for (int32_t i = 0; i < project.receiverCount(); ++i)
        if (project.receiver(i).id == id) return &project.receiver(i).name;
      return nullptr;
    default:
      return nullptr;
  }
}

void App::sceneSelectorClick(const ElementRef& ref, int32_t index) {
  if (input.shift && !selectionAnchor.empty()) {
    const auto rowOf = [&](const std::string& id) {
      return std::find_if(selectorRows.begin(), selectorRows.end(),
                          [&](const ElementRef& row) { return row.id == id; });
    };
    const auto anchor = rowOf(selectionAnchor);
    const auto clicked = rowOf(ref.id);
    if (anchor != selectorRows.end() && clicked != selectorRows.end()) {
      if (!input.ctrl) multiSelection.clear();
      for (auto row = std::min(anchor, clicked); row <= std::max(anchor, clicked); ++row)
        if (!isSelected(row->id)) multiSelection.push_back(*row);
      resolveSelection();
      return;
    }
  }
  if (input.ctrl) {
    toggleSelection(ref);
  } else {
    select(ref.kind, index, ref.id);
    multiSelection = {ref};
  }
  selectionAnchor = ref.id;
}

std::vector<glm::vec3> App::selectionShapes() const {
  if (multiSelection.empty()) {
    const std::string single = selectedElementId();
    return selectionPoints(project, [&](const std::string& id) { return id == single; });
  }
  return selectionPoints(project, [&](const std::string& id) { return isSelected(id); });
}

int32_t App::nearestWall(PlanPoint p) const {
  return pelk::nearestWall(project, p, kWallPickRadiusPx / planZoom);
}

PlanPoint App::snapPoint(PlanPoint p, bool wallMode) const {
  if (input.alt) return p;
  const PlanPoint* draggedEnd = nullptr;
  if ((canvasDrag == kDragWallEndA || canvasDrag == kDragWallEndB) && selectedWall >= 0 &&
      static_cast<size_t>(selectedWall) < project.walls.size()) {
    const Wall& wall = project.walls[selectedWall];
    draggedEnd = canvasDrag == kDragWallEndA ? &wall.a : &wall.b;
  }
  return snapPlanPoint(project, p, wallMode, kSnapRadiusPx / planZoom, draggedEnd);
}

float App::canvasMiddleDrag(int32_t canvas, bool hovered) {
  if (exportRunning || input.focusLost || keyPressed(input, kScancodeEscape) ||
      mouseDown(input, MouseButton::left) || mouseDown(input, MouseButton::right)) {
    middleCaptureOwner = -1;
    return 0.0f;
  }
  if (!mouseDown(input, MouseButton::middle) || viewMode != middleCaptureViewMode)
    middleCaptureOwner = -1;
  if (hovered && mouseClicked(input, MouseButton::middle)) {
    middleCaptureOwner = canvas;
    middleCaptureViewMode = viewMode;
    middleCapturePress = input.mousePos;
    return 0.0f;
  }
  return middleCaptureOwner == canvas ? input.mouseDelta.y : 0.0f;
}

std::optional<App::ElementAnchor> App::selectedElementAnchor() const {
  const std::string id = selectedElementId();
  if (id.empty()) return std::nullopt;
  const auto middle = [](PlanPoint a, PlanPoint b) {
    return PlanPoint{(a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f};
  };
  const auto distance = [](PlanPoint a, PlanPoint b) { return std::hypot(b.x - a.x, b.y - a.y); };
  for (const Wall& w : project.walls)
    if (w.id == id) return ElementAnchor{middle(w.a, w.b), w.height / 2.0f, distance(w.a, w.b),
                                         translate("Wall")};
  for (const Opening& o : project.openings) {
    if (o.id != id) continue;
    const auto host = std::find_if(project.walls.begin(), project.walls.end(),
                                   [&](const Wall& w) { return w.id == o.wall; });
    if (host == project.walls.end()) continue;
    return ElementAnchor{{host->a.x + (host->b.x - host->a.x) * o.center,
                          host->a.y + (host->b.y - host->a.y) * o.center},
                         o.bottom + o.height / 2.0f, o.width,
                         translate(o.window ? "Window" : "Door")};
  }
  for (const FurnitureObject& f : project.furniture)
    if (f.id == id)
      return ElementAnchor{{f.pos.x + f.size.x / 2.0f, f.pos.y + f.size.y / 2.0f},
                           f.elevation + f.height / 2.0f, std::max(f.size.x, f.size.y), f.name};
  for (int32_t i = 0; i < project.emitterCount(); ++i) {
    const Source& e = project.emitter(i);
    if (e.id == id) return ElementAnchor{e.pos, e.height, 2.0f, e.name};
  }
  for (int32_t i = 0; i < project.receiverCount(); ++i) {
    const Receiver& r = project.receiver(i);
    if (r.id == id)
      return ElementAnchor{{r.position.x, r.position.y}, r.position.z, 2.0f, r.name};
  }
  for (const PlanNote& n : project.notes)
    if (n.id == id) return ElementAnchor{n.pos, 0.4f, 2.0f, n.text};
  for (const PlanDimension& d : project.dimensions)
    if (d.id == id)
      return ElementAnchor{middle(d.a, d.b), 0.4f, distance(d.a, d.b),
                           formatLength(distance(d.a, d.b))};
  return std::nullopt;
}

}  // namespace pelk
