// Scene-edit integrity: renames, duplicates and deletions keep the editor's invariants. Refused
// edits change nothing, each accepted edit is one undo step, undo and redo restore the whole
// project exactly, and every edited project survives a JSON round trip.
#include <string>

#include "app/document_state.hpp"
#include "app/edit_commands.hpp"
#include "app/selection_state.hpp"
#include "files/project_json.hpp"
#include "i18n/translation.hpp"
#include "model/identifiers.hpp"
#include "studies/project_validation.hpp"
#include "ui/panel_records.hpp"
#include "validation/topic_steps.hpp"
#include "validation/validation_run.hpp"

namespace pelk {
namespace {

std::string json(App& app) { return projectToJson(panelRecords(app).document.project); }
size_t undoCount(App& app) { return panelRecords(app).document.undoStack.size(); }

bool persists(const std::string& text) { return projectToJson(projectFromJson(text)) == text; }

const PlanGeometry& planGeometry(App& app) {
  const PanelRecords r = panelRecords(app);
  return refreshPlanGeometry(r.document.planGeometry, r.document.project);
}

std::string firstRoomLabel(App& app) {
  const PlanGeometry& geometry = planGeometry(app);
  expect(!geometry.rooms.empty(), "Room rename fixture has no rooms");
  return roomLabel(panelRecords(app).document.project, geometry.rooms[0], 0, translate);
}

// Undo must give `before`, redo `after`.
void expectUndoRedo(App& app, const std::string& before, const std::string& after,
                    const char* undoMessage, const char* redoMessage) {
  undo(app);
  expect(json(app) == before, undoMessage);
  redo(app);
  expect(json(app) == after, redoMessage);
}

void roomRename(App& app) {
  const PanelRecords r = panelRecords(app);
  expect(!planGeometry(app).rooms.empty(), "Room rename fixture has no rooms");
  const std::string j0 = json(app);
  expect(!renameRoom(app, 0, "   "), "Blank room name accepted");
  expect(json(app) == j0, "Rejected rename changed project");
  expect(renameRoom(app, 0, "Salon"), "Room rename failed");
  expect(firstRoomLabel(app).starts_with("Salon\n"), "Floorplan name not updated");
  const std::string j1 = json(app);
  const size_t notes = r.document.project.notes.size();
  expect(renameRoom(app, 0, "Living room"), "Second rename failed");
  expect(r.document.project.notes.size() == notes, "Room rename duplicated annotation");
  undo(app);
  expect(json(app) == j1, "Room rename undo failed");
  redo(app);
  expect(firstRoomLabel(app).starts_with("Living room\n"), "Room rename redo failed");
  expect(persists(json(app)), "Room rename serialization failed");
}

std::string firstFurnitureId(App& app) {
  return panelRecords(app).document.project.furniture.at(0).id;
}

void elementRename(App& app) {
  const PanelRecords r = panelRecords(app);
  const std::string ids[] = {firstFurnitureId(app), r.document.project.emitter(0).id,
                             r.document.project.receiver(0).id};
  const ElementKind kinds[] = {ElementKind::furniture, ElementKind::emitter, ElementKind::receiver};
  for (int i = 0; i < 3; ++i) {
    const ElementKind kind = kinds[i];
    const std::string& id = ids[i];
    const std::string jb = json(app);
    const size_t u0 = undoCount(app);
    expect(!renameElement(app, kind, id, " "), "Blank entity name accepted");
    expect(!renameElement(app, kind, "missing-id", "Name"), "Missing entity renamed");
    expect(!renameElement(app, kind, id, std::string(241, 'a')), "Overlong entity name accepted");
    expect(json(app) == jb && undoCount(app) == u0, "Rejected rename changed state");
    expect(renameElement(app, kind, id, "  Salon  "), "Entity rename failed");
    const std::string* name = findElementName(r.document.project, kind, id);
    expect(name && *name == "Salon", "Entity name not updated or trimmed");
    expect(undoCount(app) == u0 + 1, "Rename must be one undo action");
    const std::string je = json(app);
    expectUndoRedo(app, jb, je, "Entity rename undo failed", "Entity rename redo failed");
    expect(persists(je), "Entity name not saved");
  }
}

void receiverIdentity(App& app) {
  const PanelRecords r = panelRecords(app);
  Project& project = r.document.project;
  if (project.receiverCount() == 1) {
    Receiver other = project.currentReceiver;
    other.id = newUuid();
    other.name = "Other receiver";
    project.extraReceivers.push_back(other);
    discardEdit(r.document);
  }
  const std::string id = project.receiver(1).id;
  project.activateReceiver(1);
  discardEdit(r.document);
  expect(renameElement(app, ElementKind::receiver, id, "Moved receiver"),
         "Receiver rename lost identity after activation");
  expect(r.document.project.currentReceiver.id == id &&
             r.document.project.currentReceiver.name == "Moved receiver",
         "Wrong receiver renamed");
}

// The identity the App selected: the single selection's element, else the selected identifier.
std::string selectedIdentity(App& app) {
  const PanelRecords r = panelRecords(app);
  const Project& p = r.document.project;
  if (r.selection.selectedWall >= 0 && size_t(r.selection.selectedWall) < p.walls.size())
    return p.walls[size_t(r.selection.selectedWall)].id;
  if (r.selection.selectedOpening >= 0 && size_t(r.selection.selectedOpening) < p.openings.size())
    return p.openings[size_t(r.selection.selectedOpening)].id;
  if (r.selection.selectedFurniture >= 0 &&
      size_t(r.selection.selectedFurniture) < p.furniture.size())
    return p.furniture[size_t(r.selection.selectedFurniture)].id;
  if (r.selection.selectedNote >= 0 && size_t(r.selection.selectedNote) < p.notes.size())
    return p.notes[size_t(r.selection.selectedNote)].id;
  return r.selection.selectedId;
}

void elementDuplication(App& app) {
  const PanelRecords r = panelRecords(app);
  const std::string ids[] = {firstFurnitureId(app), r.document.project.emitter(0).id,
                             r.document.project.currentReceiver.id};
  const ElementKind kinds[] = {ElementKind::furniture, ElementKind::emitter, ElementKind::receiver};
  for (int i = 0; i < 3; ++i) {
    const std::string jb = json(app);
    const size_t u0 = undoCount(app);
    expect(duplicateElement(app, kinds[i], ids[i]), "Duplicate failed");
    const std::string copy = selectedIdentity(app);
    expect(copy != ids[i] && findElementName(r.document.project, kinds[i], copy),
           "Duplicate has no unique selected identity");
    expect(undoCount(app) == u0 + 1, "Duplicate must be one undo step");
    validateProject(r.document.project);
    const std::string je = json(app);
    expectUndoRedo(app, jb, je, "Duplicate undo failed", "Duplicate redo failed");
    expect(persists(je), "Duplicate persistence failed");
    undo(app);
  }
}

void structuralDuplication(App& app) {
  const PanelRecords r = panelRecords(app);
  const Project kept = r.document.project;
  Project fixture;
  fixture.hasEmitter = false;
  fixture.hasReceiver = false;
  fixture.primarySource.enabled = false;
  fixture.primarySource.visible = false;
  Wall wall;
  wall.id = newUuid();
  wall.a = {0.0f, 0.0f};
  wall.b = {8.0f, 0.0f};
  wall.thickness = 0.2f;
  wall.height = 3.0f;
  fixture.walls.push_back(wall);
  Opening door;
  door.id = newUuid();
  door.wall = wall.id;
  door.center = 0.2f;
  door.width = 0.9f;
  door.bottom = 0.0f;
  door.height = 2.05f;
  door.window = false;
  door.open = true;
  Opening window = door;
  window.id = newUuid();
  window.window = true;
  window.center = 0.7f;
  window.bottom = 1.0f;
  window.height = 1.0f;
  fixture.openings = {door, window};
  r.document.project = fixture;
  discardEdit(r.document);

  const std::pair<ElementKind, std::string> copies[] = {
      {ElementKind::wall, wall.id}, {ElementKind::opening, door.id}, {ElementKind::opening, window.id}};
  for (const auto& [kind, id] : copies) {
    const std::string jb = json(app);
    const size_t u0 = undoCount(app);
    expect(duplicateElement(app, kind, id), "Structural duplicate failed");
    validateProject(r.document.project);
    expect(undoCount(app) == u0 + 1, "Structural duplicate must be one undo step");
    const Project& p = r.document.project;
    if (kind == ElementKind::wall) {
      expect(p.walls.size() == 2 && p.openings.size() == 4, "Wall copy lost attached openings");
      expect(p.openings.back().wall == p.walls.back().id, "Copied opening has wrong host");
    } else {
      expect(p.openings.size() == 3 && p.openings.back().wall == wall.id,
             "Opening copy has wrong host");
    }
    const std::string je = json(app);
    expect(persists(je), "Structural duplicate persistence failed");
    expectUndoRedo(app, jb, je, "Structural duplicate undo failed",
                   "Structural duplicate redo failed");
    undo(app);
  }

  Opening full = door;
  full.width = 8.0f;
  full.center = 0.5f;
  r.document.project.openings = {full};
  discardEdit(r.document);
  const std::string jb = json(app);
  const size_t u0 = undoCount(app);
  expect(!duplicateElement(app, ElementKind::opening, full.id),
         "Full wall accepted overlapping copy");
  expect(json(app) == jb && undoCount(app) == u0, "Failed duplicate changed history");
  r.document.project = kept;
  discardEdit(r.document);
}

void structureDeletion(App& app) {
  const PanelRecords r = panelRecords(app);
  for (const ElementKind kind : {ElementKind::wall, ElementKind::opening}) {
    expect(!r.document.project.openings.empty(), "Structural deletion fixture needs openings");
    const Opening& first = r.document.project.openings.front();
    const std::string id = kind == ElementKind::wall ? first.wall : first.id;
    const std::string jb = json(app);
    const size_t u0 = undoCount(app);
    expect(deleteElement(app, kind, id), "Structure deletion failed");
    for (const Opening& opening : r.document.project.openings)
      expect((kind == ElementKind::wall ? opening.wall : opening.id) != id, "Opening was not deleted");
    expect(undoCount(app) == u0 + 1, "Structure deletion must be one undo step");
    validateProject(r.document.project);
    const std::string je = json(app);
    expectUndoRedo(app, jb, je, "Structure undo failed to restore openings", "Structure redo failed");
    undo(app);
  }
}

void elementDeletion(App& app) {
  const PanelRecords r = panelRecords(app);
  const std::string ids[] = {firstFurnitureId(app), r.document.project.emitter(0).id,
                             r.document.project.receiver(1).id};
  const ElementKind kinds[] = {ElementKind::furniture, ElementKind::emitter, ElementKind::receiver};
  for (int i = 0; i < 3; ++i) {
    const std::string jb = json(app);
    const size_t u0 = undoCount(app);
    expect(!deleteElement(app, kinds[i], "missing-id"), "Deleting missing entity succeeded");
    expect(deleteElement(app, kinds[i], ids[i]), "Scene deletion failed");
    expect(!findElementName(r.document.project, kinds[i], ids[i]),
           "Deleted entity remains in project");
    expect(undoCount(app) == u0 + 1, "Delete must be one undo action");
    const std::string je = json(app);
    validateProject(r.document.project);
    expectUndoRedo(app, jb, je, "Delete undo did not restore full project", "Delete redo failed");
    expect(persists(je), "Deletion persistence failed");
    undo(app);
  }
}

void lastDevices(App& app) {
  const PanelRecords r = panelRecords(app);
  for (const ElementKind kind : {ElementKind::emitter, ElementKind::receiver}) {
    auto count = [&] {
      return kind == ElementKind::emitter ? r.document.project.emitterCount()
                                          : r.document.project.receiverCount();
    };
    while (count() > 0) {
      const std::string id = kind == ElementKind::emitter ? r.document.project.primarySource.id
                                                          : r.document.project.currentReceiver.id;
      const std::string jb = json(app);
      expect(deleteElement(app, kind, id), "Delete last device failed");
      validateProject(r.document.project);
      const std::string je = json(app);
      expectUndoRedo(app, jb, je, "Undo last-device deletion failed",
                     "Redo last-device deletion failed");
    }
  }
}

}  // namespace

void runSceneEditIntegrityChecks(App& app) {
  roomRename(app);
  elementRename(app);
  receiverIdentity(app);
  elementDuplication(app);
  structuralDuplication(app);
  structureDeletion(app);
  elementDeletion(app);
  lastDevices(app);
}

}  // namespace pelk
