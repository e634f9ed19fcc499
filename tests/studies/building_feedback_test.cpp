#include "studies/building_feedback.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <functional>
#include <limits>

namespace pelk {
namespace {

using nlohmann::json;

const glm::dvec3 kLow{1.0, 1.0, -1.0};
const glm::dvec3 kHigh{5.0, 3.0, 3.0};

// One wall and one object inside the box (1, 1, -1)..(5, 3, 3), all in exact binary values.
Project roomProject() {
  Project p;
  Wall wall;
  wall.id = "w1";
  wall.a = {2.0f, 2.0f};
  wall.b = {4.0f, 2.0f};
  wall.thickness = 0.25f;
  wall.height = 2.5f;
  wall.material = 1;
  p.walls = {wall};
  FurnitureObject box;
  box.id = "f1";
  box.name = "Box";
  box.pos = {1.5f, 1.25f};
  box.size = {0.5f, 0.5f};
  box.height = 1.0f;
  p.furniture = {box};
  p.primarySource.id = "a";
  p.primarySource.pos = {3.0f, 2.5f};
  return p;
}

template <typename F>
std::string failureOf(F&& f) {
  try {
    f();
    return "";
  } catch (const std::exception& error) {
    return error.what();
  }
}

TEST(LocalRegion, BoxMustBeFiniteOrderedAndWithin1000m) {
  const Project empty;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    glm::dvec3 low, high;
    bool valid;
  };
  const Case cases[] = {
      {"flat on z", {0, 0, 1}, {1, 1, 1}, false},
      {"reversed", {1, 0, 0}, {0, 1, 1}, false},
      {"not a number", {0, nan, 0}, {1, 1, 1}, false},
      {"beyond 1000 m", {0, 0, 0}, {1, 1000.000001, 1}, false},
      {"1000 m exactly", {-1000, -1000, -1000}, {1000, 1000, 1000}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.valid) {
      EXPECT_NO_THROW(describeLocalRegion(empty, c.low, c.high));
    } else {
      EXPECT_THROW(describeLocalRegion(empty, c.low, c.high), std::invalid_argument);
    }
  }
  const HybridRegion nothing = describeLocalRegion(empty, {0, 0, 0}, {1, 1, 1});
  EXPECT_EQ(nothing.geometryState, "[]");
  EXPECT_TRUE(nothing.walls.empty() && nothing.furniture.empty() && nothing.sourceMembers.empty());
}

TEST(LocalRegion, GeometryTextOfWallsAndObjects) {
  Project p = roomProject();
  const HybridRegion region = describeLocalRegion(p, kLow, kHigh);
  EXPECT_EQ(region.walls, std::vector<std::string>{"w1"});
  EXPECT_EQ(region.furniture, std::vector<std::string>{"f1"});
  EXPECT_EQ(region.low, kLow);
  EXPECT_EQ(region.geometryState,
            R"([["wall","w1",[2.0,2.0,4.0,2.0],0.25,2.5,1,false,false,[],[]],)"
            R"(["object","f1",[1.5,1.25,0.5,0.5],1.0,0.0,2.0,0.00800000037997961,false]])");

  p.walls[0].continuousAssembly = true;
  p.walls[0].assemblyPriority = 3;
  p.furniture[0].yaw = 90.0f;
  Opening door;
  door.id = "o1";
  door.wall = "w1";
  door.width = 0.5f;
  door.height = 2.0f;
  p.openings = {door};
  const json text = json::parse(describeLocalRegion(p, kLow, kHigh).geometryState);
  EXPECT_EQ(text[0].back(), json::parse(R"(["assemblyPriority",3])"));
  EXPECT_EQ(text[0][9], json::parse(R"([["o1",0.5,0.5,0.0,2.0,false,true]])"));
  EXPECT_EQ(text[1].back(), json::parse(R"({"yaw":90.0})"));
  p.walls[0].assemblyPriority = 1;
  EXPECT_EQ(json::parse(describeLocalRegion(p, kLow, kHigh).geometryState)[0].size(), 10u);
}

TEST(LocalRegion, TouchingCrossingAndIgnoredStructures) {
  const Project p = roomProject();
  const std::string crossing =
      "A structure crosses the local radiation region; enlarge the study or move it";
  // The wall ends at x = 4; a box from there only touches it.
  EXPECT_TRUE(describeLocalRegion(p, {4.0, 1.0, -1.0}, {6.0, 3.0, 3.0}).walls.empty());
  // Reaching exactly to the wall's end while overlapping it is a crossing.
  EXPECT_EQ(failureOf([&] { describeLocalRegion(p, {2.0, 1.0, -1.0}, {5.0, 3.0, 3.0}); }),
            crossing);
  // A box that does not reach below the floor cuts every wall it overlaps.
  EXPECT_EQ(failureOf([&] { describeLocalRegion(p, {1.0, 1.0, 0.5}, {5.0, 3.0, 3.0}); }),
            crossing);
  // The object from y = 1.25 to 1.75 crosses a box starting at y = 1.5.
  EXPECT_EQ(failureOf([&] { describeLocalRegion(p, {1.0, 1.5, -1.0}, {5.0, 3.0, 3.0}); }),
            crossing);
  Project ghost = p;
  ghost.furniture[0].fieldEnabled = false;
  EXPECT_TRUE(describeLocalRegion(ghost, {1.0, 1.5, -1.0}, {5.0, 3.0, 3.0}).furniture.empty());

  Project floored = p;
  floored.horizontalSurfaces = true;
  EXPECT_EQ(failureOf([&] { describeLocalRegion(floored, kLow, kHigh); }),
            "A floor or ceiling crosses the local radiation region");
  EXPECT_NO_THROW(describeLocalRegion(floored, {1.0, 1.0, 0.25}, {1.4, 1.2, 2.0}));
}

TEST(FeedbackFingerprint, ListsElementsByIdentifierWithTheirValues) {
  Project p = roomProject();
  Wall second = p.walls[0];
  second.id = "a-wall";
  second.a = {2.0f, 2.5f};
  second.b = {4.0f, 2.5f};
  p.walls.push_back(second);
  p.furniture[0].yaw = -45.0f;
  p.furniture[0].volumeMaterial = VolumeMaterial{};
  const json fingerprint = json::parse(feedbackFingerprint(p));
  EXPECT_EQ(fingerprint["@model"], "Pelk specular feedback v1");
  EXPECT_EQ(fingerprint["walls"].begin().key(), "a-wall");  // byte order, not project order
  EXPECT_EQ(fingerprint["walls"]["w1"],
            json::parse("[2.0,2.0,4.0,2.0,0.25,2.5,1,false,1,false,[]]"));
  EXPECT_EQ(fingerprint["objects"]["f1"][10], json::parse(R"({"yaw":-45.0})"));
  EXPECT_TRUE(fingerprint["objects"]["f1"][11].contains("epsilon"));
  EXPECT_EQ(fingerprint["openings"], json::object());
  EXPECT_EQ(fingerprint["horizontal"], json::parse("[false,0.0,0.0,10.0,8.0,2.700000047683716,2,0]"));
  EXPECT_EQ(fingerprint["reflections"], true);
  EXPECT_EQ(fingerprint["clutter"], false);
  // Names and door swings take no part.
  Project renamed = p;
  renamed.furniture[0].name = "Other";
  EXPECT_EQ(feedbackFingerprint(renamed), feedbackFingerprint(p));
}

// Owner "a" with member "b" (disabled) in the box, with a matching source state.
Project groupProject() {
  Project p = roomProject();
  p.walls.clear();
  Source b = p.primarySource;
  b.id = "b";
  b.pos = {3.5f, 2.75f};
  b.enabled = false;
  p.extraSources = {b};
  HybridRegion region = describeLocalRegion(p, kLow, kHigh);
  region.sourceMembers = {"a", "b"};
  region.sourceState = sourceStateText(p, region.sourceMembers);
  p.primarySource.localRegion = std::make_shared<const HybridRegion>(region);
  return p;
}

void editRegion(Project& p, const std::function<void(HybridRegion&)>& edit) {
  HybridRegion region = *p.primarySource.localRegion;
  edit(region);
  p.primarySource.localRegion = std::make_shared<const HybridRegion>(region);
}

TEST(CapturedGroups, Rules) {
  EXPECT_EQ(sourceStateText(groupProject(), {"b"}),
            R"([["b",3.5,2.75,1.2000000476837158,2.4000000953674316,0.0,0.0,0.0,90.0]])");
  struct Case {
    const char* name;
    std::function<void(Project&)> edit;
    const char* failure;
  };
  const Case cases[] = {
      {"valid group", [](Project&) {}, ""},
      {"binding without members",
       [](Project& p) { editRegion(p, [](HybridRegion& r) { r.sourceMembers.clear(); }); },
       "Invalid captured source binding"},
      {"owner not a member",
       [](Project& p) { editRegion(p, [](HybridRegion& r) { r.sourceMembers = {"b"}; }); },
       "Invalid captured source group"},
      {"owner twice",
       [](Project& p) { editRegion(p, [](HybridRegion& r) { r.sourceMembers = {"a", "a"}; }); },
       "Invalid captured source group"},
      {"nine members",
       [](Project& p) {
         editRegion(p, [](HybridRegion& r) { r.sourceMembers.resize(9, "b"); });
       },
       "Invalid captured source group"},
      {"missing member",
       [](Project& p) { editRegion(p, [](HybridRegion& r) { r.sourceMembers = {"a", "zz"}; }); },
       "Captured source is missing: remove or rebuild the group pattern"},
      {"member on the boundary", [](Project& p) { p.extraSources[0].pos.y = 3.0f; },
       "Captured group member lies outside its local region"},
      {"second carrier", [](Project& p) { p.extraSources[0].frequency = 5.0f; },
       "Captured group requires one continuous carrier"},
      {"pulsed member", [](Project& p) { p.extraSources[0].fieldPulseCycles = 1.0f; },
       "Captured group requires one continuous carrier"},
      {"enabled member", [](Project& p) { p.extraSources[0].enabled = true; },
       "Group members must stay disabled: remove the owner's captured pattern first"},
      {"moved member", [](Project& p) { p.extraSources[0].pos.x = 3.75f; },
       "Local sources changed: remove or rebuild the captured group pattern"},
      {"overlapping groups",
       [](Project& p) {
         Source c = p.extraSources[0];
         c.id = "c";
         HybridRegion region = *p.primarySource.localRegion;
         region.sourceMembers = {"c", "b"};
         c.localRegion = std::make_shared<const HybridRegion>(region);
         p.extraSources.push_back(c);
       },
       "Captured source groups must not overlap"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Project p = groupProject();
    c.edit(p);
    EXPECT_EQ(failureOf([&] { validateCapturedGroups(p); }), c.failure);
  }
}

TEST(CapturedGroups, ReleaseEnablesMembersAndDropsTheRegion) {
  Project p = groupProject();
  releaseCapturedGroup(p, "a");
  EXPECT_TRUE(p.extraSources[0].enabled);
  EXPECT_FALSE(p.primarySource.localRegion);
  EXPECT_FALSE(p.primarySource.radiationPattern);
  EXPECT_NO_THROW(validateCapturedGroups(p));

  Project missing = groupProject();
  editRegion(missing, [](HybridRegion& r) { r.sourceMembers = {"a", "b", "zz"}; });
  EXPECT_THROW(releaseCapturedGroup(missing, "a"), std::runtime_error);
  EXPECT_FALSE(missing.extraSources[0].enabled);  // unchanged
  EXPECT_TRUE(missing.primarySource.localRegion);
  EXPECT_THROW(releaseCapturedGroup(p, "nobody"), std::runtime_error);
}

}  // namespace
}  // namespace pelk
