// Scene-edit integrity: renames, duplicates and deletions keep the editor's invariants. Refused
// edits change nothing, each accepted edit is one undo step, undo and redo restore the whole
// project exactly, and every edited project survives a JSON round trip.
#include <string>

#include "app/app.hpp"
#include "app/app_element_edit.hpp"
#include "app/app_selection_edit.hpp"
#include "app/app_undo.hpp"
#include "app/document_state.hpp"
#include "app/edit_commands.hpp"
#include "app/selection_state.hpp"
#include "files/project_json.hpp"
#include "i18n/translation.hpp"
#include "model/identifiers.hpp"
#include "studies/project_validation.hpp"
#include "validation/topic_steps.hpp"
#include "validation/validation_run.hpp"

namespace pelk {
namespace {

// Runs a fixed series of checks on the app's live project, each of which makes an edit through the
// app's own commands and compares the project's JSON text before and after it. Comparing the text
// covers whatever the serializer writes, so a check need not name the fields an edit might touch.
// Undo depth is compared too, which catches a step recorded for a refused edit. The checks hand
// the project on to one another, so their order and the undo at the end of many passes matter.
std::string json(App& app) { return projectToJson(app.document.project); }
size_t undoCount(App& app) { return app.document.undoStack.size(); }

// Reads the text into a project and writes it again; equal text means that reading lost or altered
// nothing the text holds.
bool persists(const std::string& text) { return projectToJson(projectFromJson(text)) == text; }

// Refreshes the cached geometry on every call, because the checks ask for it again after renames
// and redo.
const PlanGeometry& planGeometry(App& app) {
  return refreshPlanGeometry(app.document.planGeometry, app.document.project);
}

// The label starts with the room's name and a line break, which is why the callers test for the
// name followed by a newline and not for the whole text.
std::string firstRoomLabel(App& app) {
  const PlanGeometry& geometry = planGeometry(app);
  expect(!geometry.rooms.empty(), "Room rename fixture has no rooms");
  return roomLabel(app.document.project, geometry.rooms[0], 0, translate);
}

// Undo must give `before`, redo `after`.
void expectUndoRedo(App& app, const std::string& before, const std::string& after,
                    const char* undoMessage, const char* redoMessage) {
  // The edit under test must be the latest undo step. The project is left in the `after` state, so
  // a caller that needs the starting state has to undo once more.
  undo(app);
  expect(json(app) == before, undoMessage);
  redo(app);
  expect(json(app) == after, redoMessage);
}

void roomRename(App& app) {
  expect(!planGeometry(app).rooms.empty(), "Room rename fixture has no rooms");
  const std::string j0 = json(app);
  // Three spaces, not an empty string: a name made of blanks must be refused as well.
  expect(!renameRoom(app, 0, "   "), "Blank room name accepted");
  expect(json(app) == j0, "Rejected rename changed project");
  expect(renameRoom(app, 0, "Salon"), "Room rename failed");
  expect(firstRoomLabel(app).starts_with("Salon\n"), "Floorplan name not updated");
  const std::string j1 = json(app);
  // Counted after the first rename, which may add an annotation. The second rename must reuse that
  // one, so the count stays the same.
  const size_t notes = app.document.project.notes.size();
  expect(renameRoom(app, 0, "Living room"), "Second rename failed");
  expect(app.document.project.notes.size() == notes, "Room rename duplicated annotation");
  // One undo must lead back to the name Salon, not to the state before both renames; the two
  // renames are separate steps.
  undo(app);
  expect(json(app) == j1, "Room rename undo failed");
  redo(app);
  expect(firstRoomLabel(app).starts_with("Living room\n"), "Room rename redo failed");
  expect(persists(json(app)), "Room rename serialization failed");
}

std::string firstFurnitureId(App& app) {
  return app.document.project.furniture.at(0).id;
}

void elementRename(App& app) {
  // The identifiers are copied before the loop, so edits to the project cannot change what a pass
  // looks for.
  const std::string ids[] = {firstFurnitureId(app), app.document.project.emitter(0).id,
                             app.document.project.receiver(0).id};
  const ElementKind kinds[] = {ElementKind::furniture, ElementKind::emitter, ElementKind::receiver};
  for (int i = 0; i < 3; ++i) {
    const ElementKind kind = kinds[i];
    const std::string& id = ids[i];
    const std::string jb = json(app);
    const size_t u0 = undoCount(app);
    expect(!renameElement(app, kind, id, " "), "Blank entity name accepted");
    expect(!renameElement(app, kind, "missing-id", "Name"), "Missing entity renamed");
    expect(!renameElement(app, kind, id, std::string(241, 'a')), "Overlong entity name accepted");
    // The text shows that the project is unchanged, the depth that no empty undo step was
    // recorded.
    expect(json(app) == jb && undoCount(app) == u0, "Rejected rename changed state");
    // The surrounding blanks must be cut, so the stored name is exactly Salon. The new name stays
    // after the pass, since this loop has no final undo.
    expect(renameElement(app, kind, id, "  Salon  "), "Entity rename failed");
    const std::string* name = findElementName(app.document.project, kind, id);
    expect(name && *name == "Salon", "Entity name not updated or trimmed");
    expect(undoCount(app) == u0 + 1, "Rename must be one undo action");
    const std::string je = json(app);
    expectUndoRedo(app, jb, je, "Entity rename undo failed", "Entity rename redo failed");
    expect(persists(je), "Entity name not saved");
  }
}

void receiverIdentity(App& app) {
  Project& project = app.document.project;
  // Makes sure there is a second receiver, a copy with its own identifier. It remains in the
  // project, and elementDeletion later takes receiver 1 from it.
  if (project.receiverCount() == 1) {
    Receiver other = project.currentReceiver;
    other.id = newUuid();
    other.name = "Other receiver";
    project.extraReceivers.push_back(other);
    // The receiver was added directly and not by a command; this settles the document on the new
    // state before the next edit is made.
    discardEdit(app.document);
  }
  // Read before the activation, which moves this receiver into the current place. The rename must
  // then find it there by its identifier, whatever its index.
  const std::string id = project.receiver(1).id;
  project.activateReceiver(1);
  discardEdit(app.document);
  expect(renameElement(app, ElementKind::receiver, id, "Moved receiver"),
         "Receiver rename lost identity after activation");
  expect(app.document.project.currentReceiver.id == id &&
             app.document.project.currentReceiver.name == "Moved receiver",
         "Wrong receiver renamed");
}

// The identity the App selected: the single selection's element, else the selected identifier.
std::string selectedIdentity(App& app) {
  // Tries the indexed selections first, each with a bounds check, so -1 or an index past the end
  // falls through to the next kind. Emitters and receivers have no index here and are found
  // through the selected identifier.
  const Project& p = app.document.project;
  if (app.selection.selectedWall >= 0 && size_t(app.selection.selectedWall) < p.walls.size())
    return p.walls[size_t(app.selection.selectedWall)].id;
  if (app.selection.selectedOpening >= 0 && size_t(app.selection.selectedOpening) < p.openings.size())
    return p.openings[size_t(app.selection.selectedOpening)].id;
  if (app.selection.selectedFurniture >= 0 &&
      size_t(app.selection.selectedFurniture) < p.furniture.size())
    return p.furniture[size_t(app.selection.selectedFurniture)].id;
  if (app.selection.selectedNote >= 0 && size_t(app.selection.selectedNote) < p.notes.size())
    return p.notes[size_t(app.selection.selectedNote)].id;
  return app.selection.selectedId;
}

void elementDuplication(App& app) {
  const std::string ids[] = {firstFurnitureId(app), app.document.project.emitter(0).id,
                             app.document.project.currentReceiver.id};
  const ElementKind kinds[] = {ElementKind::furniture, ElementKind::emitter, ElementKind::receiver};
  for (int i = 0; i < 3; ++i) {
    const std::string jb = json(app);
    const size_t u0 = undoCount(app);
    expect(duplicateElement(app, kinds[i], ids[i]), "Duplicate failed");
    const std::string copy = selectedIdentity(app);
    // The selection must have moved to the copy, and the copy must exist under an identifier of
    // its own.
    expect(copy != ids[i] && findElementName(app.document.project, kinds[i], copy),
           "Duplicate has no unique selected identity");
    expect(undoCount(app) == u0 + 1, "Duplicate must be one undo step");
    validateProject(app.document.project);
    const std::string je = json(app);
    expectUndoRedo(app, jb, je, "Duplicate undo failed", "Duplicate redo failed");
    expect(persists(je), "Duplicate persistence failed");
    // The redo check left the copy in place; this removes it, so the next pass and the later
    // checks start from the same project.
    undo(app);
  }
}

void structuralDuplication(App& app) {
  // The fixture replaces the whole project, so the original is set aside here and put back at the
  // end.
  const Project kept = app.document.project;
  Project fixture;
  // A plan of walls and openings alone: both devices are switched off, so the validation below
  // sees a project without them.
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
  // The centre is a fraction of the wall's length: 0.2 of 8 m is 1.6 m, so the 0.9 m door covers
  // 1.15 to 2.05 m.
  door.center = 0.2f;
  door.width = 0.9f;
  door.bottom = 0.0f;
  door.height = 2.05f;
  door.window = false;
  door.open = true;
  // Takes the host wall and the width from the door. Its centre at 0.7 is 5.6 m, so it covers 5.15
  // to 6.05 m, and 3.1 m stay free between the two openings for a copy.
  Opening window = door;
  window.id = newUuid();
  window.window = true;
  window.center = 0.7f;
  window.bottom = 1.0f;
  window.height = 1.0f;
  fixture.openings = {door, window};
  app.document.project = fixture;
  discardEdit(app.document);

  const std::pair<ElementKind, std::string> copies[] = {
      {ElementKind::wall, wall.id}, {ElementKind::opening, door.id}, {ElementKind::opening, window.id}};
  for (const auto& [kind, id] : copies) {
    const std::string jb = json(app);
    const size_t u0 = undoCount(app);
    expect(duplicateElement(app, kind, id), "Structural duplicate failed");
    validateProject(app.document.project);
    expect(undoCount(app) == u0 + 1, "Structural duplicate must be one undo step");
    const Project& p = app.document.project;
    if (kind == ElementKind::wall) {
      // Copying the wall copies its two openings as well, which makes four, and the new ones must
      // refer to the new wall and not to the original.
      expect(p.walls.size() == 2 && p.openings.size() == 4, "Wall copy lost attached openings");
      expect(p.openings.back().wall == p.walls.back().id, "Copied opening has wrong host");
    } else {
      // A copied opening stays in the same wall, so the count goes from two to three and the host
      // does not change.
      expect(p.openings.size() == 3 && p.openings.back().wall == wall.id,
             "Opening copy has wrong host");
    }
    const std::string je = json(app);
    expect(persists(je), "Structural duplicate persistence failed");
    expectUndoRedo(app, jb, je, "Structural duplicate undo failed",
                   "Structural duplicate redo failed");
    // The counts above assume one wall and two openings at the start of each pass, so the copy is
    // taken out again.
    undo(app);
  }

  // Centred at 4 m and 8 m wide, this opening covers the wall from 0 to 8 m. No place is left for
  // a copy, so the command must refuse and leave both project and history alone.
  Opening full = door;
  full.width = 8.0f;
  full.center = 0.5f;
  app.document.project.openings = {full};
  discardEdit(app.document);
  const std::string jb = json(app);
  const size_t u0 = undoCount(app);
  expect(!duplicateElement(app, ElementKind::opening, full.id),
         "Full wall accepted overlapping copy");
  expect(json(app) == jb && undoCount(app) == u0, "Failed duplicate changed history");
  app.document.project = kept;
  discardEdit(app.document);
}

void structureDeletion(App& app) {
  for (const ElementKind kind : {ElementKind::wall, ElementKind::opening}) {
    expect(!app.document.project.openings.empty(), "Structural deletion fixture needs openings");
    const Opening& first = app.document.project.openings.front();
    // A copy of the identifier, not a reference: `first` points into the opening list, which the
    // deletion changes.
    const std::string id = kind == ElementKind::wall ? first.wall : first.id;
    const std::string jb = json(app);
    const size_t u0 = undoCount(app);
    expect(deleteElement(app, kind, id), "Structure deletion failed");
    // For a wall no opening may still name it as host; for an opening its own identifier must be
    // gone. The same loop covers both.
    for (const Opening& opening : app.document.project.openings)
      expect((kind == ElementKind::wall ? opening.wall : opening.id) != id, "Opening was not deleted");
    expect(undoCount(app) == u0 + 1, "Structure deletion must be one undo step");
    validateProject(app.document.project);
    const std::string je = json(app);
    expectUndoRedo(app, jb, je, "Structure undo failed to restore openings", "Structure redo failed");
    // Brings the wall's openings back, which the second pass needs to have one to delete.
    undo(app);
  }
}

void elementDeletion(App& app) {
  const std::string ids[] = {firstFurnitureId(app), app.document.project.emitter(0).id,
                             app.document.project.receiver(1).id};
  // The receiver deleted here is the one at index 1, so the project must hold at least two, as
  // receiverIdentity leaves it.
  const ElementKind kinds[] = {ElementKind::furniture, ElementKind::emitter, ElementKind::receiver};
  for (int i = 0; i < 3; ++i) {
    const std::string jb = json(app);
    const size_t u0 = undoCount(app);
    // This refused call comes after the depth was read, so the check for exactly one new step also
    // shows that it recorded none.
    expect(!deleteElement(app, kinds[i], "missing-id"), "Deleting missing entity succeeded");
    expect(deleteElement(app, kinds[i], ids[i]), "Scene deletion failed");
    expect(!findElementName(app.document.project, kinds[i], ids[i]),
           "Deleted entity remains in project");
    expect(undoCount(app) == u0 + 1, "Delete must be one undo action");
    const std::string je = json(app);
    validateProject(app.document.project);
    expectUndoRedo(app, jb, je, "Delete undo did not restore full project", "Delete redo failed");
    expect(persists(je), "Deletion persistence failed");
    undo(app);
  }
}

void lastDevices(App& app) {
  for (const ElementKind kind : {ElementKind::emitter, ElementKind::receiver}) {
    auto count = [&] {
      return kind == ElementKind::emitter ? app.document.project.emitterCount()
                                          : app.document.project.receiverCount();
    };
    // There is no final undo here: the redo inside the helper leaves the device deleted, which is
    // what lets the count reach zero.
    while (count() > 0) {
      // Read anew on each turn, because once the primary device is deleted another one can take
      // its place under a different identifier.
      const std::string id = kind == ElementKind::emitter ? app.document.project.primarySource.id
                                                          : app.document.project.currentReceiver.id;
      const std::string jb = json(app);
      expect(deleteElement(app, kind, id), "Delete last device failed");
      // Also runs after the last device of a kind has gone, so a project without emitters or
      // receivers has to pass validation.
      validateProject(app.document.project);
      const std::string je = json(app);
      expectUndoRedo(app, jb, je, "Undo last-device deletion failed",
                     "Redo last-device deletion failed");
    }
  }
}

}  // namespace

// receiverIdentity must come before elementDeletion, which needs a second receiver. lastDevices
// comes at the end because it leaves the project with no emitter and no receiver, and the other
// checks read both.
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
