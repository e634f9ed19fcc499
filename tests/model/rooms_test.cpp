/*
 * Checks which plan elements belong to a room, how a room is labelled, and how a room is selected.
 * The fixture builds one project, analyses it once into a PlanGeometry, and the tests ask about
 * its rooms by index. Translation is passed in as a function from English text to text, so labels
 * can be checked both unchanged and in French.
 */
#include "model/rooms.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace pelk {
namespace {

const char* sameText(const char* english) { return english; }

// Matches only the exact prefix with its trailing space; other text passes through, so a test can
// see which part of a label was sent for translation.
const char* french(const char* english) {
  return std::strcmp(english, "Room ") == 0 ? "Pièce " : english;
}

// Two 4 x 4 m rooms side by side; w1 is the wall between them, with a door.
class TwoRooms : public ::testing::Test {
 protected:
  // The order of the wall() calls fixes the ids w0 to w6 that the door and the expected lists
  // refer to. A fatal assertion here keeps the test body from running, so the tests can index the
  // two rooms freely.
  void SetUp() override {
    wall({0, 0}, {4, 0});
    wall({4, 0}, {4, 4});  // shared
    wall({4, 4}, {0, 4});
    wall({0, 4}, {0, 0});
    wall({4, 0}, {8, 0});
    wall({8, 0}, {8, 4});
    wall({8, 4}, {4, 4});
    Opening door;
    door.id = "door";
    door.wall = "w1";
    project.openings.push_back(door);

    FurnitureObject table;
    table.id = "table";
    table.pos = {1.0f, 1.0f};
    table.size = {1.0f, 0.5f};
    project.furniture.push_back(table);
    project.primarySource.pos = {2.0f, 2.0f};
    project.currentReceiver.position = {6.0f, 2.0f, 1.2f};

    note("kitchen", "Kitchen", {1.0f, 3.0f}, true);
    note("pantry", "Pantry", {3.0f, 3.0f}, true);  // a second room note in the same room
    note("label", "Label", {6.0f, 3.0f}, false);   // not a room note
    dimension("inside", {1.0f, 2.0f}, {3.0f, 2.0f});
    // Ends at x = 10, beyond both rooms, so it belongs to neither; "inside" has both ends in the
    // left room.
    dimension("leaving", {1.0f, 1.5f}, {10.0f, 1.5f});

    geometry = analyzePlan(project);
    ASSERT_EQ(geometry.rooms.size(), 2u);
    ASSERT_EQ(geometry.roomAt({2.0f, 2.0f}), 0);  // the left room comes first
  }

  void wall(PlanPoint a, PlanPoint b) {
    Wall w;
    // Taken before push_back, so the number equals the index of the wall in project.walls.
    w.id = "w" + std::to_string(project.walls.size());
    w.a = a;
    w.b = b;
    // Half of this lies on each side of the centre line, so a 4 m square leaves 3.8 x 3.8 = 14.44
    // m2 inside, the area in the labels.
    w.thickness = 0.2f;
    project.walls.push_back(w);
  }

  void note(const char* id, const char* text, PlanPoint pos, bool room) {
    project.notes.push_back({id, text, pos, room});
  }

  void dimension(const char* id, PlanPoint a, PlanPoint b) {
    project.dimensions.push_back({id, a, b, 0.0f});
  }

  Project project;
  PlanGeometry geometry;
};

// The lists are compared as vectors, so the order counts: by kind first, then by position in the
// project.
std::vector<ElementRef> refs(std::initializer_list<std::pair<ElementKind, const char*>> list) {
  std::vector<ElementRef> out;
  for (const auto& [kind, id] : list) out.push_back({kind, id});
  return out;
}

TEST_F(TwoRooms, SharedWallsAndTheirDoorsFollowIncludeShared) {
  using K = ElementKind;
  // Without shared elements w1 is left out and its door with it; with them, both rooms list the
  // wall and the door.
  EXPECT_EQ(roomElements(project, geometry, 0, false),
            refs({{K::wall, "w0"}, {K::wall, "w2"}, {K::wall, "w3"}, {K::furniture, "table"},
                  {K::emitter, "primary"}, {K::note, "kitchen"}, {K::note, "pantry"},
                  {K::dimension, "inside"}}));
  EXPECT_EQ(roomElements(project, geometry, 0, true),
            refs({{K::wall, "w0"}, {K::wall, "w1"}, {K::wall, "w2"}, {K::wall, "w3"},
                  {K::opening, "door"}, {K::furniture, "table"}, {K::emitter, "primary"},
                  {K::note, "kitchen"}, {K::note, "pantry"}, {K::dimension, "inside"}}));
  EXPECT_EQ(roomElements(project, geometry, 1, false),
            refs({{K::wall, "w4"}, {K::wall, "w5"}, {K::wall, "w6"}, {K::receiver, "receiver"},
                  {K::note, "label"}}));
  EXPECT_EQ(roomElements(project, geometry, 1, true),
            refs({{K::wall, "w1"}, {K::wall, "w4"}, {K::wall, "w5"}, {K::wall, "w6"},
                  {K::opening, "door"}, {K::receiver, "receiver"}, {K::note, "label"}}));
  // An index outside the rooms, on either side, gives an empty list and does not throw.
  EXPECT_TRUE(roomElements(project, geometry, 2, true).empty());
  EXPECT_TRUE(roomElements(project, geometry, -1, true).empty());
}

TEST_F(TwoRooms, LabelsTakeTheFirstRoomNoteElseTheNumberedName) {
  // "Kitchen" is stored before "Pantry" and wins. The right room has just a plain note, so it
  // falls back to its index plus one.
  EXPECT_EQ(roomLabel(project, geometry.rooms[0], 0, sameText), "Kitchen\n14.44 m2");
  EXPECT_EQ(roomLabel(project, geometry.rooms[1], 1, french), "Pièce 2\n14.44 m2");
}

TEST(RoomLabel, AreaLineInMetricAndImperial) {
  struct Case {
    const char* name;
    bool imperial;
    double area;
    const char* label;
  };
  const Case cases[] = {
      {"metric", false, 10.0, "Room 1\n10.00 m2"},
      {"imperial", true, 10.0, "Room 1\n107.64 ft2"},
      {"rounded", false, 2.345678, "Room 1\n2.35 m2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Project project;
    project.imperial = c.imperial;
    PlanRoom room;
    room.area = c.area;
    EXPECT_EQ(roomLabel(project, room, 0, sameText), c.label);
  }
}

TEST(RoomDisplayName, OnlyTheDefaultOfTheSameIndexIsTranslated) {
  RoomCoverage row;
  row.name = "Room 2";
  // "Room 2" is the default for index 1. At index 0 the default would be "Room 1", so the same
  // text counts as a given name and stays as it is.
  EXPECT_EQ(roomDisplayName(row, 1, french), "Pièce 2");
  EXPECT_EQ(roomDisplayName(row, 0, french), "Room 2");
  row.name = "Kitchen";
  EXPECT_EQ(roomDisplayName(row, 0, french), "Kitchen");
}

TEST_F(TwoRooms, SelectRoomTakesTheRoomsOwnElements) {
  PlanGeometryCache cache;
  RoomSelection selection;
  // The cache starts out empty and is filled by the call. The selection gets the bare name without
  // the area line, leaves out shared walls, and keeps a snapshot of the project.
  ASSERT_TRUE(selectRoom(selection, cache, project, 0, sameText));
  EXPECT_TRUE(cache.valid);
  EXPECT_EQ(selection.label, "Kitchen");
  EXPECT_EQ(selection.elements, roomElements(project, geometry, 0, false));
  ASSERT_TRUE(selection.snapshot.has_value());
  EXPECT_EQ(selection.snapshot->walls.size(), project.walls.size());

  // A failed selection empties the elements but leaves the earlier label and snapshot, so a caller
  // must go by the return value and not by the label.
  EXPECT_FALSE(selectRoom(selection, cache, project, 2, sameText));
  EXPECT_TRUE(selection.elements.empty());
  EXPECT_EQ(selection.label, "Kitchen");
  EXPECT_TRUE(selection.snapshot.has_value());
}

}  // namespace
}  // namespace pelk
