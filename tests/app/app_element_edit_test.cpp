/*
 * Covers the commands that add, place, remove, rename, lock and resize elements of a plan. The
 * tests change an App's project through them, then check the project, the selection, the status
 * text and the size of the undo stack. A command that succeeds adds one undo step, unless nothing
 * really changed; one that is refused leaves the project and the history as they were. Where a
 * test sets up the project directly, discardEdit must follow before the command under test, or the
 * setup would count as part of the edit.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/app.hpp"
#include "app/app_element_edit.hpp"
#include "app/app_fixtures.hpp"
#include "app/app_undo.hpp"
#include "app/document_state.hpp"
#include "app/edit_commands.hpp"
#include "app/error_report.hpp"
#include "export/coverage_report.hpp"
#include "model/plan_analysis.hpp"
#include "radio/reception.hpp"

namespace pelk {
namespace {

using testing::InTemporaryFolder;
using testing::InterfaceLanguage;
using testing::kEnglish;
using testing::loadTestPlan;

// Sets only what the tests look at; the name repeats the id, and the other fields keep their
// defaults.
Source emitterAt(const char* id, PlanPoint pos) {
  Source source;
  source.id = id;
  source.name = id;
  source.pos = pos;
  return source;
}

Receiver receiverNamed(const char* id) {
  Receiver receiver;
  receiver.id = id;
  receiver.name = id;
  return receiver;
}

// The App's project, history and selection, to show that a refusal changed none of them.
struct Snapshot {
  // Records counts and the selected id, not the contents of the elements. Equality thus means that
  // nothing was added, removed or selected anew.
  explicit Snapshot(const App& app)
      : walls(app.document.project.walls.size()),
        openings(app.document.project.openings.size()),
        emitters(app.document.project.emitterCount()),
        receivers(app.document.project.receiverCount()),
        undo(app.document.undoStack.size()),
        selectedId(app.selection.selectedId),
        multi(app.selection.multiSelection.size()) {}
  // Compares the members one by one, so a field added to the struct is included by itself.
  bool operator==(const Snapshot&) const = default;
  size_t walls, openings;
  int32_t emitters, receivers;
  size_t undo;
  std::string selectedId;
  size_t multi;
};

TEST(AddEmitter, CopiesTheActiveOneBesideItAsOneUndoStep) {
  // The automatic names are compared as English text, so the language has to be set before they
  // are made.
  InterfaceLanguage english(kEnglish);
  App app;
  loadTestPlan(app);
  // Close to the upper limit in x, so that the offset of the copy runs into it.
  app.document.project.primarySource.pos = {98.5f, 3.0f};
  app.document.project.primarySource.power = 12.0f;
  discardEdit(app.document);
  addEmitter(app);
  ASSERT_EQ(app.document.project.emitterCount(), 2);
  const Source& added = app.document.project.emitter(1);
  EXPECT_EQ(added.name, "Emitter 2");
  // The copy is set one metre further in both directions: 3 + 1 = 4 in y, while 98.5 + 1 = 99.5 in
  // x is held at 99.
  EXPECT_EQ(added.pos, PlanPoint(99.0f, 4.0f));
  EXPECT_EQ(added.color, 1);
  EXPECT_EQ(added.power, 12.0f);
  // The length of a UUID in text form with its hyphens.
  EXPECT_EQ(added.id.size(), 36u);
  EXPECT_EQ(app.document.project.activeEmitter, 1);
  EXPECT_EQ(app.document.undoStack.size(), 1u);

  for (int i = 0; i < 6; ++i) addEmitter(app);
  ASSERT_EQ(app.document.project.emitterCount(), 8);
  EXPECT_EQ(app.document.project.emitter(7).name, "Emitter 8");
  // A ninth emitter is refused without an undo step: the seven steps are those that led from one
  // emitter to eight.
  addEmitter(app);
  EXPECT_EQ(app.document.project.emitterCount(), 8);
  EXPECT_EQ(app.document.undoStack.size(), 7u);

  App empty;  // no emitter: the first one is placed on the plan
  // With nothing to copy, the command only switches the plan to the placing tool. The emitter
  // itself comes with a later click, so the count stays at 0.
  addEmitter(empty);
  EXPECT_EQ(empty.plan.tool, 4);
  EXPECT_EQ(empty.document.project.emitterCount(), 0);
}

TEST(PlaceReceiver, NewReceiverBecomesCurrentAndSelected) {
  InterfaceLanguage english(kEnglish);
  App app;  // blank: no receiver
  placeReceiver(app, {3.0f, 2.0f});
  ASSERT_EQ(app.document.project.receiverCount(), 1);
  EXPECT_EQ(app.document.project.currentReceiver.name, "Receiver 1");
  // A position on the plan has only x and y; the height of 1.2 m is supplied by the command.
  EXPECT_EQ(app.document.project.currentReceiver.position, glm::vec3(3.0f, 2.0f, 1.2f));
  EXPECT_EQ(app.selection.selectedId, app.document.project.currentReceiver.id);
  const std::string first = app.document.project.currentReceiver.id;
  placeReceiver(app, {4.0f, 2.0f});
  ASSERT_EQ(app.document.project.receiverCount(), 2);
  EXPECT_EQ(app.document.project.currentReceiver.name, "Receiver 2");
  // The former current receiver moves to the further ones and keeps its id.
  EXPECT_EQ(app.document.project.extraReceivers[0].id, first);
  EXPECT_NE(app.document.project.currentReceiver.id, first);

  // Fills the project to its limit directly: the current receiver plus kMaxReceivers - 1 further
  // ones. The next placement must leave the count alone.
  app.document.project.extraReceivers.resize(kMaxReceivers - 1, receiverNamed("x"));
  placeReceiver(app, {5.0f, 2.0f});
  EXPECT_EQ(app.document.project.receiverCount(), kMaxReceivers);
}

// Each placed receiver becomes the current one, ahead of those placed before it; the report still
// numbers them as they were placed, R1 being the first.
TEST(PlaceReceiver, TheReportNumbersReceiversInTheOrderTheyWerePlaced) {
  InterfaceLanguage english(kEnglish);
  App app;  // blank: no receiver
  for (float x : {1.0f, 2.0f, 3.0f}) placeReceiver(app, {x, 2.0f});
  const Project& p = app.document.project;
  // Makes sure that the newest receiver holds the current slot. The labels below can then come out
  // as R1, R2, R3 only if the report does not start with that slot.
  ASSERT_EQ(p.currentReceiver.name, "Receiver 3");
  std::vector<std::string> labels;
  for (const ReportRow& row : receiverReportRows(p, receiversReception(p, true)))
    labels.push_back(row.label);
  EXPECT_EQ(labels, (std::vector<std::string>{"R1 | Receiver 1", "R2 | Receiver 2",
                                                "R3 | Receiver 3"}));
}

TEST(RemoveEmitter, SlotEmitterIsReplacedByTheFirstFurtherOne) {
  App app;
  loadTestPlan(app);
  // Unlike deleteElement, this command refuses to take the last emitter away.
  removeEmitter(app);  // the only one stays
  EXPECT_EQ(app.document.project.emitterCount(), 1);
  EXPECT_TRUE(app.document.undoStack.empty());

  app.document.project.extraSources = {emitterAt("e1", {1, 1}), emitterAt("e2", {2, 1})};
  discardEdit(app.document);
  removeEmitter(app);
  ASSERT_EQ(app.document.project.emitterCount(), 2);
  // The first further emitter moves into the primary slot, so the project keeps an emitter there
  // and index 0 stays valid as the active one.
  EXPECT_EQ(app.document.project.primarySource.id, "e1");
  EXPECT_EQ(app.document.project.activeEmitter, 0);
  EXPECT_EQ(app.document.undoStack.size(), 1u);
}

TEST(RemoveReceiver, LastFurtherReceiverBecomesCurrent) {
  App app;
  loadTestPlan(app);
  app.document.project.currentReceiver.id = "R0";
  app.document.project.extraReceivers = {receiverNamed("R1"), receiverNamed("R2")};
  discardEdit(app.document);
  app.selection.selectedId = "R0";
  removeReceiver(app);
  // Here the last further receiver takes over, whereas for emitters it is the first.
  EXPECT_EQ(app.document.project.currentReceiver.id, "R2");
  ASSERT_EQ(app.document.project.extraReceivers.size(), 1u);
  EXPECT_EQ(app.document.project.extraReceivers[0].id, "R1");
  // The selected id was that of the removed receiver, so it must not linger.
  EXPECT_TRUE(app.selection.selectedId.empty());

  // "R2" goes and "R1" takes over, then "R1" goes too. What remains is a placeholder with the
  // default id and position, marked as absent by hasReceiver.
  removeReceiver(app);
  removeReceiver(app);
  EXPECT_FALSE(app.document.project.hasReceiver);
  EXPECT_EQ(app.document.project.currentReceiver.id, "receiver");
  EXPECT_EQ(app.document.project.currentReceiver.position, glm::vec3(7.0f, 5.0f, 1.2f));
  EXPECT_EQ(app.document.undoStack.size(), 3u);
  // With no receiver left, the call changes nothing and records no step.
  removeReceiver(app);
  EXPECT_EQ(app.document.undoStack.size(), 3u);
}

TEST(DeleteElement, LockedWallOrLockedDoorRefusesBeforeAnyChange) {
  struct Case {
    const char* name;
    const char* locked;
  };
  // Door "d2" sits in wall "w1" and would go with it, so its lock protects the wall from deletion
  // as well.
  const Case cases[] = {{"locked wall", "w1"}, {"locked door in the wall", "d2"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    App app;
    loadTestPlan(app);
    app.document.project.lockedElements = {c.locked};
    discardEdit(app.document);
    app.selection.selectedWall = 0;
    // Taken after the setup and just before the call, so that the comparison covers the call
    // alone.
    const Snapshot before(app);
    EXPECT_FALSE(deleteElement(app, ElementKind::wall, "w1"));
    EXPECT_EQ(app.mainWindow.status, kLockedElementStatus);
    EXPECT_TRUE(Snapshot(app) == before);
    // The selection must survive too: it is cleared only once the deletion is certain.
    EXPECT_EQ(app.selection.selectedWall, 0);
  }
}

TEST(DeleteElement, WallGoesWithItsOpeningsAsOneUndoStep) {
  App app;
  loadTestPlan(app);
  app.selection.multiSelection = {{ElementKind::furniture, "f1"}};
  app.selection.selectedWall = 0;
  EXPECT_TRUE(deleteElement(app, ElementKind::wall, "w1"));
  EXPECT_EQ(app.document.project.walls.size(), 2u);
  // Both doors of the plan are hosted by "w1". Left behind, they would refer to a wall that no
  // longer exists.
  EXPECT_TRUE(app.document.project.openings.empty());
  EXPECT_EQ(app.document.undoStack.size(), 1u);
  EXPECT_EQ(app.selection.selectedWall, -1);
  // The multiple selection is emptied although it names only furniture, which was not deleted.
  EXPECT_TRUE(app.selection.multiSelection.empty());
  // One undo brings back the wall together with its doors, since they left in the same edit.
  undo(app);
  EXPECT_EQ(app.document.project.openings.size(), 2u);
}

TEST(DeleteElement, EachKindByIdentifier) {
  App app;
  loadTestPlan(app);
  PlanNote note;
  note.id = "n1";
  note.text = "Hall";
  app.document.project.notes = {note};
  app.document.project.extraSources = {emitterAt("e1", {1, 1})};
  app.document.project.extraReceivers = {receiverNamed("r1")};
  discardEdit(app.document);

  // The note exists, but notes are not deleted by this command. It answers false, as it does for
  // an unknown id.
  EXPECT_FALSE(deleteElement(app, ElementKind::note, "n1"));
  EXPECT_FALSE(deleteElement(app, ElementKind::furniture, "missing"));
  EXPECT_TRUE(app.document.undoStack.empty());

  EXPECT_TRUE(deleteElement(app, ElementKind::opening, "d2"));
  EXPECT_EQ(app.document.project.openings.size(), 1u);
  EXPECT_TRUE(deleteElement(app, ElementKind::furniture, "f1"));
  EXPECT_TRUE(app.document.project.furniture.empty());
  EXPECT_TRUE(deleteElement(app, ElementKind::receiver, "r1"));
  EXPECT_EQ(app.document.project.receiverCount(), 1);
  EXPECT_EQ(app.document.project.currentReceiver.id, "receiver");
  EXPECT_TRUE(deleteElement(app, ElementKind::emitter, "primary"));
  EXPECT_EQ(app.document.project.emitterCount(), 1);
  // "e1" has moved up into the primary slot, so the project goes on with a real emitter.
  EXPECT_EQ(app.document.project.primarySource.id, "e1");
  // One step each for the door, the furniture, the receiver and the emitter; the two refused calls
  // added none.
  EXPECT_EQ(app.document.undoStack.size(), 4u);

  // The only emitter leaves a silent, invisible placeholder.
  EXPECT_TRUE(deleteElement(app, ElementKind::emitter, "e1"));
  EXPECT_FALSE(app.document.project.hasEmitter);
  EXPECT_FALSE(app.document.project.primarySource.enabled);
  EXPECT_FALSE(app.document.project.primarySource.visible);
  EXPECT_EQ(app.document.undoStack.size(), 5u);
}

TEST(DeleteSelection, SingleSelectionByKind) {
  App app;
  loadTestPlan(app);
  app.selection.selectedFurniture = 0;
  // Pretends that the furniture is being dragged. The drag has to end with the deletion, because
  // its index would no longer point at the element.
  app.plan.canvasDrag = PlanDrag::furniture;
  deleteSelection(app);
  EXPECT_TRUE(app.document.project.furniture.empty());
  EXPECT_EQ(app.selection.selectedFurniture, -1);
  EXPECT_EQ(app.plan.canvasDrag, PlanDrag::none);

  app.selection.selectedWall = 0;
  deleteSelection(app);
  EXPECT_EQ(app.document.project.walls.size(), 2u);
  EXPECT_TRUE(app.document.project.openings.empty());

  app.selection.selectedId = "receiver";
  deleteSelection(app);
  EXPECT_FALSE(app.document.project.hasReceiver);

  app.selection.selectedId = "primary";  // a singly selected emitter stays
  deleteSelection(app);
  EXPECT_EQ(app.document.project.emitterCount(), 1);
  EXPECT_EQ(app.document.undoStack.size(), 3u);

  // A locked element is refused by the edit protocol.
  app.document.project.lockedElements = {"w2"};
  discardEdit(app.document);
  // "w1" is already gone, so index 0 now means "w2", the locked wall.
  app.selection.selectedWall = 0;
  deleteSelection(app);
  EXPECT_EQ(app.document.project.walls.size(), 2u);
  EXPECT_EQ(app.mainWindow.status, kLockedElementStatus);
  EXPECT_EQ(app.document.undoStack.size(), 3u);
}

TEST(RenameElement, TrimsLimitsAndTurnsAutomaticNamesOff) {
  App app;
  loadTestPlan(app);
  // Spaces, tabs and line ends are cut off at both ends, while the space inside the name stays.
  EXPECT_TRUE(renameElement(app, ElementKind::emitter, "primary", " \tOffice router \r\n"));
  EXPECT_EQ(app.document.project.primarySource.name, "Office router");
  EXPECT_EQ(app.document.undoStack.size(), 1u);

  struct Case {
    const char* name;
    ElementKind kind;
    const char* id;
    std::string text;
  };
  // The limits count bytes, not characters: 80 for an emitter, as the accepted name further down
  // shows, while 241 is too much for a receiver. A text of blanks is empty once trimmed.
  const Case refused[] = {
      {"blanks only", ElementKind::furniture, "f1", " \t\r\n"},
      {"81 bytes for an emitter", ElementKind::emitter, "primary", std::string(81, 'x')},
      {"241 bytes for a receiver", ElementKind::receiver, "receiver", std::string(241, 'x')},
      {"walls have no name here", ElementKind::wall, "w1", "North"},
      {"no such element", ElementKind::furniture, "nope", "Chair"},
      // A name the project file could not hold.
      {"not UTF-8", ElementKind::furniture, "f1", "Caf\xe9"},
      {"cut inside a character", ElementKind::furniture, "f1", "Caf\xc3"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(renameElement(app, c.kind, c.id, c.text));
  }
  EXPECT_TRUE(renameElement(app, ElementKind::emitter, "primary", std::string(80, 'x')));
  // The same name again still returns true, because the element has the wanted name. The result
  // alone does not tell whether an edit was made.
  EXPECT_TRUE(renameElement(app, ElementKind::emitter, "primary", std::string(80, 'x')));
  EXPECT_EQ(app.document.undoStack.size(), 2u);  // the same name again is no edit

  app.document.project.furniture[0].automaticName = true;
  discardEdit(app.document);
  EXPECT_TRUE(renameElement(app, ElementKind::furniture, "f1", "Sofa"));
  // A name given by hand must switch the flag off, or the element would still pass for one that is
  // named automatically.
  EXPECT_FALSE(app.document.project.furniture[0].automaticName);
  EXPECT_EQ(app.document.undoStack.size(), 3u);
}

// A closed 6 x 4 m room.
void loadRoom(App& app) {
  loadTestPlan(app);
  // The three walls of the test plan leave the side from (0, 4) to (0, 0) open; a room is found
  // only when the outline is closed.
  app.document.project.walls.push_back(test::wall("w4", {0, 4}, {0, 0}));
  discardEdit(app.document);
}

TEST(RenameRoom, AddsARoomNoteThenEditsIt) {
  App app;
  loadRoom(app);
  // There is a single room, at index 0. The calls after it fail on their text: blank, one byte
  // over 240, and a byte that cannot occur in UTF-8.
  EXPECT_FALSE(renameRoom(app, 1, "Hall"));
  EXPECT_FALSE(renameRoom(app, 0, "  "));
  EXPECT_FALSE(renameRoom(app, 0, std::string(241, 'k')));
  EXPECT_FALSE(renameRoom(app, 0, "Cuisine \xff"));
  EXPECT_TRUE(app.document.project.notes.empty());
  EXPECT_TRUE(renameRoom(app, 0, " Kitchen "));
  ASSERT_EQ(app.document.project.notes.size(), 1u);
  const PlanNote& note = app.document.project.notes[0];
  EXPECT_EQ(note.text, "Kitchen");
  EXPECT_TRUE(note.room);
  // The note is placed at the label point of the room, which ties the name to that room.
  EXPECT_EQ(note.pos, app.document.planGeometry.geometry.rooms[0].label);
  EXPECT_TRUE(renameRoom(app, 0, "Kitchen"));
  EXPECT_EQ(app.document.undoStack.size(), 1u);
  // The note that already names the room is edited, so a second name does not pile up on the
  // first.
  EXPECT_TRUE(renameRoom(app, 0, "Living room"));
  ASSERT_EQ(app.document.project.notes.size(), 1u);
  EXPECT_EQ(app.document.project.notes[0].text, "Living room");
  EXPECT_EQ(app.document.undoStack.size(), 2u);
}

TEST(SetElementsLocked, LockingMovesToTheEndAndUnlockingRemovesEveryCopy) {
  App app;
  loadTestPlan(app);
  setElementsLocked(app, {{ElementKind::wall, "w1"}, {ElementKind::furniture, "f1"}}, true);
  // "w1" is locked already. Locking it again adds no second entry but moves it behind "f1", and
  // that new order counts as an edit.
  setElementsLocked(app, {{ElementKind::wall, "w1"}}, true);
  EXPECT_EQ(app.document.project.lockedElements, (std::vector<std::string>{"f1", "w1"}));
  // Writes a second "f1" directly, a duplicate the lock command itself would not make. Unlocking
  // has to remove both, or the element would stay locked.
  app.document.project.lockedElements.push_back("f1");
  discardEdit(app.document);
  setElementsLocked(app, {{ElementKind::furniture, "f1"}}, false);
  EXPECT_EQ(app.document.project.lockedElements, (std::vector<std::string>{"w1"}));
  EXPECT_EQ(app.document.undoStack.size(), 3u);
}

class ResizeWall : public InTemporaryFolder {};

TEST_F(ResizeWall, JoinedEndsFollowAndBadLengthsAreRefused) {
  App app;
  loadTestPlan(app);
  // Values just outside both limits, then NaN and infinity, which must be turned away before they
  // reach the coordinates of a wall.
  for (float length : {0.04f, 100.5f, std::numeric_limits<float>::quiet_NaN(),
                       std::numeric_limits<float>::infinity()}) {
    SCOPED_TRACE(length);
    EXPECT_FALSE(resizeWall(app, app.document.project.walls[0], length));
    EXPECT_EQ(app.mainWindow.status, "Wall length must be between 0.05 and 100 m.");
  }
  EXPECT_TRUE(resizeWall(app, app.document.project.walls[0], 8.0f));
  // The start of the wall stays in place and its end moves along the wall's direction, from x = 6
  // to x = 8.
  EXPECT_EQ(app.document.project.walls[0].b, PlanPoint(8.0f, 0.0f));
  EXPECT_EQ(app.document.project.walls[1].a, PlanPoint(8.0f, 0.0f));  // w2 was joined at (6, 0)
  EXPECT_EQ(app.document.project.walls[1].b, PlanPoint(6.0f, 4.0f));
  EXPECT_EQ(app.document.undoStack.size(), 1u);

  // The doors at 0.25 and 0.75 of w1 no longer fit on a 1 m wall.
  app.mainWindow.status.clear();
  EXPECT_FALSE(resizeWall(app, app.document.project.walls[0], 1.0f));
  EXPECT_EQ(app.mainWindow.status, explainError("Opening must fit inside host wall."));
  // The length itself is allowed, so the refusal comes from validating the changed project. The
  // rollback returns to 8 m, the last accepted length.
  EXPECT_EQ(app.document.project.walls[0].b, PlanPoint(8.0f, 0.0f));
  EXPECT_EQ(app.document.undoStack.size(), 1u);

  // A locked wall that follows the end refuses the whole resize.
  app.document.project.lockedElements = {"w2"};
  discardEdit(app.document);
  // "w1" is not locked, but its end would drag the start of "w2" along and so change a locked
  // element.
  EXPECT_FALSE(resizeWall(app, app.document.project.walls[0], 7.0f));
  EXPECT_EQ(app.mainWindow.status, kLockedElementStatus);
  EXPECT_EQ(app.document.project.walls[1].a, PlanPoint(8.0f, 0.0f));

  // Inside the inspector panel the refusal waits for the panel's end.
  app.document.deferLockRollback = true;
  // The result is false at once, although the changed wall stays in the project until the rollback
  // is applied.
  EXPECT_FALSE(resizeWall(app, app.document.project.walls[0], 7.0f));
  applyDeferredRollback(app.document);
  EXPECT_EQ(app.document.project.walls[0].b, PlanPoint(8.0f, 0.0f));
  EXPECT_EQ(app.document.undoStack.size(), 1u);
}

}  // namespace
}  // namespace pelk
