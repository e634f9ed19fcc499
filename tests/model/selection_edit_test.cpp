/*
 * Tests moving, duplicating and removing a set of selected elements, and the helpers that find a
 * place for a copied opening or wall. editedSelection takes the project, the ids, an offset and a
 * mode, and returns an edited project or nothing when the edit cannot be done. The source project
 * stays as it was, which lets one source serve several cases. Ids of new elements come back
 * through the created list.
 */
#include "model/selection_edit.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "builders.hpp"

namespace pelk {
namespace {

// The centre is a fraction of the wall length from 0 to 1, while the width is in metres; the
// expected values below convert between the two.
Opening openingOn(const char* id, const char* wall, float center, float width = 0.9f) {
  Opening opening;
  opening.id = id;
  opening.wall = wall;
  opening.center = center;
  opening.width = width;
  return opening;
}

// The name repeats the id, so a test can tell which source a copy came from after the copy has
// been given a new id.
Source emitterOf(const char* id, PlanPoint pos) {
  Source source;
  source.id = id;
  source.name = id;
  source.pos = pos;
  return source;
}

std::vector<ElementRef> refs(std::initializer_list<const char*> ids) {
  std::vector<ElementRef> list;
  for (const char* id : ids) list.push_back({ElementKind::wall, id});  // membership is by id
  return list;
}

TEST(EditedSelection, MoveStretchesSharedEndsAndSlidesOpenings) {
  Project source;
  source.walls = {test::wall("w1", {0, 0}, {4, 0}), test::wall("w2", {4, 0}, {4, 3}),
                  test::wall("w3", {0, 3}, {4, 3})};
  source.openings = {openingOn("d1", "w2", 0.5f), openingOn("d3", "w3", 0.5f)};
  std::vector<ElementRef> created;

  // w1 moves by the full offset. d3 can only slide along its wall, so the -1 across it is dropped
  // and 0.5 / 4 = 0.125 is added to its centre.
  const auto moved = editedSelection(source, refs({"w1", "d3"}), {0.5f, -1.0f},
                                     SelectionEditMode::move, created);
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->walls[0].a, PlanPoint(0.5f, -1.0f));
  EXPECT_EQ(moved->walls[0].b, PlanPoint(4.5f, -1.0f));
  EXPECT_EQ(moved->walls[1].a, PlanPoint(4.5f, -1.0f));  // the shared end follows
  // Only the end that touched w1 moves. The corner at (4, 3) stays, and w3, which meets w2 there,
  // stays with it.
  EXPECT_EQ(moved->walls[1].b, PlanPoint(4.0f, 3.0f));
  EXPECT_EQ(moved->walls[2].a, PlanPoint(0.0f, 3.0f));
  // The fraction is kept though w2 grows from 3 m to about 4.03 m, so the door stays in the
  // middle.
  EXPECT_FLOAT_EQ(moved->openings[0].center, 0.5f);  // unselected, on a stretched wall
  EXPECT_FLOAT_EQ(moved->openings[1].center, 0.625f);  // slid by 0.5 m along its 4 m wall
  EXPECT_TRUE(created.empty());

  // A selected opening without its wall cannot move.
  source.openings[1].wall = "gone";
  EXPECT_FALSE(editedSelection(source, refs({"d3"}), {0.5f, 0.0f}, SelectionEditMode::move,
                               created));
}

TEST(EditedSelection, DuplicateCopiesWithFreshIdentifiersInKindOrder) {
  Project source;
  source.walls = {test::wall("w1", {0, 0}, {4, 0}), test::wall("w2", {0, 2}, {4, 2})};
  source.openings = {openingOn("d1", "w1", 0.25f), openingOn("d2", "w2", 0.25f)};
  source.primarySource = emitterOf("e1", {1, 1});
  source.primarySource.localRegion = std::make_shared<HybridRegion>();
  PlanNote note;
  note.id = "n1";
  note.text = "Kitchen";
  note.room = true;
  source.notes = {note};
  std::vector<ElementRef> created;

  // Four ids are selected but five elements are created: d1 is copied along with its wall w1
  // although it was not chosen.
  const auto copied = editedSelection(source, refs({"w1", "d2", "e1", "n1"}), {1.0f, 0.0f},
                                      SelectionEditMode::duplicate, created);
  ASSERT_TRUE(copied);
  ASSERT_EQ(created.size(), 5u);
  // Follows the kinds, not the order of selection; the two openings appear in the order they have
  // in the project.
  const ElementKind order[] = {ElementKind::wall, ElementKind::opening, ElementKind::opening,
                               ElementKind::emitter, ElementKind::note};
  for (size_t i = 0; i < created.size(); ++i) {
    EXPECT_EQ(created[i].kind, order[i]) << i;
    EXPECT_EQ(created[i].id.size(), 36u) << i;
  }
  ASSERT_EQ(copied->walls.size(), 3u);
  EXPECT_EQ(copied->walls[2].a, PlanPoint(1.0f, 0.0f));
  // The door of the copied wall rides on the copy; the other stays on its wall, shifted along it.
  EXPECT_EQ(copied->openings[2].wall, created[0].id);
  // The copied wall is as long as the original, so the fraction carries over unchanged.
  EXPECT_FLOAT_EQ(copied->openings[2].center, 0.25f);
  EXPECT_EQ(copied->openings[3].wall, "w2");
  // d2's wall was not copied, so the 1 m offset becomes a shift along the 4 m wall: 0.25 + 1 / 4 =
  // 0.5.
  EXPECT_FLOAT_EQ(copied->openings[3].center, 0.5f);
  // The primary slot is still taken by the original, so the copy goes to the extra list. It starts
  // without a local region.
  ASSERT_EQ(copied->extraSources.size(), 1u);
  EXPECT_EQ(copied->extraSources[0].name, "e1");
  EXPECT_FALSE(copied->extraSources[0].localRegion);
  EXPECT_TRUE(copied->primarySource.localRegion);  // the original keeps its region
  EXPECT_TRUE(copied->notes[1].room);
  EXPECT_EQ(copied->notes[1].text, "Kitchen");
}

TEST(EditedSelection, RemoveRebuildsTheEmitterAndReceiverSlots) {
  Project source;
  source.walls = {test::wall("w1", {0, 0}, {4, 0})};
  source.openings = {openingOn("d1", "w1", 0.5f)};
  source.primarySource = emitterOf("e0", {1, 1});
  source.extraSources = {emitterOf("e1", {2, 1}), emitterOf("e2", {3, 1})};
  // Index 2 is e2. After a removal the index has to be worked out again, since the emitters behind
  // a removed one move up.
  source.activeEmitter = 2;
  source.currentReceiver.id = "r0";
  Receiver r1;
  r1.id = "r1";
  source.extraReceivers = {r1};
  std::vector<ElementRef> created;

  struct Case {
    const char* name;
    std::vector<ElementRef> selection;
    int32_t emitters, active;
    const char* primary;
    int32_t receivers;
  };
  // Removing e0 lifts e1 into the primary slot, and the active index follows e2 from 2 to 1.
  // Removing e2 itself drops the index to 0. With nothing left, the slot gets its placeholder id
  // back and both counts are 0.
  const Case cases[] = {
      {"active one kept", refs({"e0"}), 2, 1, "e1", 2},
      {"active one removed", refs({"e2", "r0"}), 2, 0, "e0", 1},
      {"all emitters", refs({"e0", "e1", "e2", "r0", "r1"}), 0, 0, "primary", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto removed = editedSelection(source, c.selection, {0, 0}, SelectionEditMode::remove,
                                         created);
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->emitterCount(), c.emitters);
    EXPECT_EQ(removed->activeEmitter, c.active);
    EXPECT_EQ(removed->primarySource.id, c.primary);
    EXPECT_EQ(removed->receiverCount(), c.receivers);
  }
  const auto none = editedSelection(source, refs({"e0", "e1", "e2"}), {0, 0},
                                    SelectionEditMode::remove, created);
  // The emptied slot must also be disabled and invisible, or code that reads primarySource
  // directly would still see an emitter.
  EXPECT_FALSE(none->hasEmitter);
  EXPECT_FALSE(none->primarySource.enabled);
  EXPECT_FALSE(none->primarySource.visible);

  const auto wallGone = editedSelection(source, refs({"w1"}), {0, 0}, SelectionEditMode::remove,
                                        created);
  EXPECT_TRUE(wallGone->walls.empty());
  EXPECT_TRUE(wallGone->openings.empty());  // the door goes with its wall
}

TEST(OpeningCopyCenter, NearestFreeGapOrNone) {
  struct Case {
    const char* name;
    float wallLength;
    std::vector<Opening> openings;
    bool fits;
    float center;
  };
  const Case cases[] = {
      {"2 m wall: both gaps too short", 2.0f, {openingOn("d", "w", 0.5f)}, false, 0.0f},
      {"4 m wall: equal gaps, the first wins", 4.0f, {openingOn("d", "w", 0.5f)}, true, 0.2625f},
      // Gaps [0, 1] and [3.5, 6] fit; the one between the doors is 0.5 m long.
      {"nearest gap beside a neighbour",
       6.0f,
       {openingOn("d", "w", 0.25f), openingOn("e", "w", 0.5f)},
       true,
       0.55f / 6.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Project project;
    project.walls = {test::wall("w", {0, 0}, {c.wallLength, 0})};
    project.openings = c.openings;
    const auto center = openingCopyCenter(project, project.openings[0]);
    // A fatal check, because the centre is read only when there is one.
    ASSERT_EQ(center.has_value(), c.fits);
    if (c.fits) {
      EXPECT_NEAR(*center, c.center, 1e-6f);
    }
  }
}

// A wall along +x has its left normal along +y, so the copy goes that way first. The right side is
// tried only if the left would put an end outside the allowed range.
TEST(WallCopyShift, LeftNormalThenRightThenRefused) {
  Wall wall = test::wall("w", {0, 0}, {4, 0});
  wall.thickness = 0.4f;
  EXPECT_EQ(*wallCopyShift(wall), PlanPoint(0.0f, 0.6f));
  wall.thickness = 0.1f;
  EXPECT_EQ(*wallCopyShift(wall), PlanPoint(0.0f, 0.5f));  // never closer than half a metre
  wall.a.y = wall.b.y = 99.8f;
  // At y = 99.8 a shift of 0.5 would reach 100.3, which is refused; the other side gives 99.3.
  EXPECT_EQ(*wallCopyShift(wall), PlanPoint(0.0f, -0.5f));
  Wall across = test::wall("x", {-99.9f, 0}, {99.9f, 0});
  across.a = {0.0f, -99.8f};
  across.b = {0.0f, 99.8f};  // the normal runs along x; both sides fit
  EXPECT_TRUE(wallCopyShift(across));
  Wall corner = test::wall("c", {-99.8f, 99.8f}, {99.8f, -99.8f});
  corner.a = {99.8f, -99.8f};
  corner.b = {-99.8f, 99.8f};
  // The wall runs corner to corner, so a shift of at least 0.5 across it moves each coordinate by
  // at least 0.35. One side pushes an end to y = -100.15, the other to x = 100.15, so neither
  // fits.
  EXPECT_FALSE(wallCopyShift(corner));
}

}  // namespace
}  // namespace pelk
