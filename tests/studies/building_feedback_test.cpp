/*
 * Checks how a captured radiation pattern is tied to the building and sources it was computed
 * from. A region's box is turned into a text of the structures inside it, the sources into a
 * second text and the whole building into a fingerprint; validation later rebuilds these and
 * compares them with the stored ones. Transfer writes pattern, region and texts onto the active
 * emitter and disables the other members, and release undoes the grouping. The project builders
 * below feed one another, and each table row breaks one rule and expects its exact sentence.
 */
#include "studies/building_feedback.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <functional>
#include <limits>

#include "builders.hpp"
#include "files/project_fixture.hpp"
#include "message_of.hpp"
#include "model/selection_edit.hpp"
#include "studies/project_validation.hpp"
#include "model/antenna_pattern.hpp"

namespace pelk {
namespace {

using nlohmann::json;

// The box starts at z = -1 because a structure standing on the floor must lie wholly inside; a box
// that starts above the floor would cut it.
const glm::dvec3 kLow{1.0, 1.0, -1.0};
const glm::dvec3 kHigh{5.0, 3.0, 3.0};

// One wall and one object inside the box (1, 1, -1)..(5, 3, 3), all in exact binary values.
Project roomProject() {
  // The wall runs along y = 2 from x = 2 to 4. The object's position is its low corner, so it
  // covers x 1.5 to 2.0 and y 1.25 to 1.75. Both stay clear of the box faces.
  Project p = test::planOf({test::wall("w1", {2.0f, 2.0f}, {4.0f, 2.0f},
                                       {.thickness = 0.25f, .height = 2.5f, .material = 1})},
                           {3.0f, 2.5f});
  p.furniture = {test::box("f1", {1.5f, 1.25f}, {0.5f, 0.5f}, {.height = 1.0f})};
  p.furniture[0].name = "Box";
  p.primarySource.id = "a";
  return p;
}

// The limit applies to each coordinate, not to the extent: a box from -1000 to 1000 is 2000 m wide
// and still valid. NaN needs its own row because comparisons with it are false, so a check written
// as low >= high would let it through.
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
  // A box with nothing in it is valid and yields an empty JSON list, not an empty string. The
  // members stay empty as well; describing a region covers geometry only, and the caller adds the
  // sources.
  const HybridRegion nothing = describeLocalRegion(empty, {0, 0, 0}, {1, 1, 1});
  EXPECT_EQ(nothing.geometryState, "[]");
  EXPECT_TRUE(nothing.walls.empty() && nothing.furniture.empty() && nothing.sourceMembers.empty());
}

// The text is compared byte for byte, so entry order and number format are part of the contract.
// Floats are written after widening to double, which is why 0.008f appears as 0.00800000037997961;
// another rounding would make stored regions look changed.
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
  // The priority is appended as a named pair at the end only when it differs from 1, so the ten
  // fixed entries keep their places. The openings sit at index 9.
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
  // Back at priority 1 the extra entry disappears and the wall has its ten fixed entries again.
  p.walls[0].assemblyPriority = 1;
  EXPECT_EQ(json::parse(describeLocalRegion(p, kLow, kHigh).geometryState)[0].size(), 10u);
}

// A structure may lie inside the box, lie outside it or share a face with it, but may not be cut
// by it. Inside means strictly inside, so a wall that ends on the box face while overlapping the
// interior is refused.
TEST(LocalRegion, TouchingCrossingAndIgnoredStructures) {
  const Project p = roomProject();
  const std::string crossing =
      "A structure crosses the local radiation region; enlarge the study or move it";
  // The wall ends at x = 4; a box from there only touches it.
  EXPECT_TRUE(describeLocalRegion(p, {4.0, 1.0, -1.0}, {6.0, 3.0, 3.0}).walls.empty());
  // Reaching exactly to the wall's end while overlapping it is a crossing.
  EXPECT_EQ(messageOf([&] {
              // The object ends at x = 2 and merely touches this box, so the wall starting at x =
              // 2 is what causes the refusal.
              describeLocalRegion(p, {2.0, 1.0, -1.0}, {5.0, 3.0, 3.0});
            }),
            crossing);
  // A box that does not reach below the floor cuts every wall it overlaps.
  EXPECT_EQ(messageOf([&] { describeLocalRegion(p, {1.0, 1.0, 0.5}, {5.0, 3.0, 3.0}); }), crossing);
  // The object from y = 1.25 to 1.75 crosses a box starting at y = 1.5.
  EXPECT_EQ(messageOf([&] {
              // The wall covers y 1.875 to 2.125 and fits into this box, which leaves the object
              // as the cause.
              describeLocalRegion(p, {1.0, 1.5, -1.0}, {5.0, 3.0, 3.0});
            }),
            crossing);
  Project ghost = p;
  // An object switched off for the field is neither listed nor able to cross the box.
  ghost.furniture[0].fieldEnabled = false;
  EXPECT_TRUE(describeLocalRegion(ghost, {1.0, 1.5, -1.0}, {5.0, 3.0, 3.0}).furniture.empty());

  Project floored = p;
  // With horizontal surfaces on, a box from z = -1 to 3 contains both floor and ceiling and is
  // refused even though the walls fit.
  floored.horizontalSurfaces = true;
  EXPECT_EQ(messageOf([&] { describeLocalRegion(floored, kLow, kHigh); }),
            "A floor or ceiling crosses the local radiation region");
  // This box stays between floor and ceiling, and its plan ends at x = 1.4 and y = 1.2, short of
  // the object at 1.5 and 1.25, so no other rule interferes.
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
  // The yaw and the volume material are both set so that their order after the ten fixed object
  // entries is checked: yaw at index 10, material at index 11.
  p.furniture[0].volumeMaterial = VolumeMaterial{};
  const json fingerprint = json::parse(feedbackFingerprint(p));
  EXPECT_EQ(fingerprint["@model"], "Pelk specular feedback v1");
  EXPECT_EQ(fingerprint["walls"].begin().key(), "a-wall");  // byte order, not project order
  EXPECT_EQ(fingerprint["walls"]["w1"],
            json::parse("[2.0,2.0,4.0,2.0,0.25,2.5,1,false,1,false,[]]"));
  EXPECT_EQ(fingerprint["objects"]["f1"][10], json::parse(R"({"yaw":-45.0})"));
  EXPECT_TRUE(fingerprint["objects"]["f1"][11].contains("epsilon"));
  EXPECT_EQ(fingerprint["openings"], json::object());
  // The horizontal entry is written even while the surfaces are off, with false in front; the
  // height is 2.7f widened to double.
  EXPECT_EQ(fingerprint["horizontal"], json::parse("[false,0.0,0.0,10.0,8.0,2.700000047683716,2,0]"));
  EXPECT_EQ(fingerprint["reflections"], true);
  EXPECT_EQ(fingerprint["clutter"], false);
  // Names and door swings take no part.
  Project renamed = p;
  renamed.furniture[0].name = "Other";
  // Renaming an object must not invalidate a pattern that is already captured.
  EXPECT_EQ(feedbackFingerprint(renamed), feedbackFingerprint(p));
}

// Owner "a" with member "b" (disabled) in the box, with a matching source state.
Project groupProject() {
  Project p = roomProject();
  // Without the wall, a test can add one of its own and know that it is the only change.
  p.walls.clear();
  Source b = p.primarySource;
  b.id = "b";
  b.pos = {3.5f, 2.75f};
  b.enabled = false;
  p.extraSources = {b};
  HybridRegion region = describeLocalRegion(p, kLow, kHigh);
  region.sourceMembers = {"a", "b"};
  // The source text is taken last, after b has its final position and the members are set; it is
  // what later reveals a moved member.
  region.sourceState = sourceStateText(p, region.sourceMembers);
  p.primarySource.localRegion = std::make_shared<const HybridRegion>(region);
  return p;
}

void editRegion(Project& p, const std::function<void(HybridRegion&)>& edit) {
  // The region is shared and const, so it is copied, edited and put back under a new pointer.
  // Other projects holding the old pointer keep their region unchanged.
  HybridRegion region = *p.primarySource.localRegion;
  edit(region);
  p.primarySource.localRegion = std::make_shared<const HybridRegion>(region);
}

TEST(CapturedGroups, Rules) {
  // Only the requested identifiers are listed, here b without its owner, and the numbers are again
  // floats widened to double.
  EXPECT_EQ(sourceStateText(groupProject(), {"b"}),
            R"([["b",3.5,2.75,1.2000000476837158,2.4000000953674316,0.0,0.0,0.0,90.0]])");
  struct Case {
    const char* name;
    std::function<void(Project&)> edit;
    const char* failure;
  };
  // Several rows break more than one rule, and the expected sentence fixes which is reported
  // first. Moving b to y = 3.0 also changes the source text, yet the boundary sentence wins, so
  // the specific checks have to come before the comparison of texts. It also shows that a member
  // on the box face counts as outside.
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
         // Source b now belongs to the groups of both a and c. The copied source text still
         // describes a and b, so it does not fit c's members either; the overlap has to be
         // reported ahead of that mismatch.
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
    // An empty sentence stands for a project that is accepted.
    EXPECT_EQ(messageOf([&] { validateCapturedGroups(p); }), c.failure);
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
  // The unknown member comes last, after two that exist. Release therefore has to find every
  // member before it enables the first, or b would be left enabled when the exception leaves.
  editRegion(missing, [](HybridRegion& r) { r.sourceMembers = {"a", "b", "zz"}; });
  EXPECT_THROW(releaseCapturedGroup(missing, "a"), std::runtime_error);
  EXPECT_FALSE(missing.extraSources[0].enabled);  // unchanged
  EXPECT_TRUE(missing.primarySource.localRegion);
  // An identifier that belongs to no source is an error, not a release of nothing.
  EXPECT_THROW(releaseCapturedGroup(p, "nobody"), std::runtime_error);
}

// The group of groupProject with its pattern: what a transfer leaves behind.
Project capturedProject() {
  Project p = groupProject();
  // Transfer switches polarized antennas on, so the project does the same to be in the state a
  // transfer leaves.
  p.polarizedAntennas = true;
  p.primarySource.radiationPattern = test::patternAt(p.primarySource);
  return p;
}

TEST(LocalRegionRule, RegionMustStillDescribeTheProject) {
  struct Case {
    const char* name;
    std::function<void(Project&)> edit;
    const char* failure;
  };
  const Case cases[] = {
      {"as captured", [](Project&) {}, ""},
      {"object moved inside the box", [](Project& p) { p.furniture[0].pos.x = 1.25f; },
       "Local geometry changed: remove or rebuild the captured RF pattern"},
      {"wall added in the box",
       [](Project& p) {
         Wall wall;
         wall.id = "w2";
         wall.a = {2.0f, 1.5f};
         wall.b = {2.5f, 1.5f};
         p.walls = {wall};
       },
       "Local geometry changed: remove or rebuild the captured RF pattern"},
      {"fingerprinted building changed",
       [](Project& p) {
         // The fingerprint is stored first and the reflections are switched off afterwards, so the
         // two disagree. The box's geometry text does not change here; only the stored fingerprint
         // can reveal the edit. In the other rows it is empty, and an empty one is not compared.
         editRegion(p, [&](HybridRegion& r) { r.environmentState = feedbackFingerprint(p); });
         p.reflections = false;
       },
       "Building geometry or materials changed: remove or rebuild the feedback RF pattern"},
      {"phase centre outside",
       [](Project& p) {
         AntennaPatternData data = p.primarySource.radiationPattern->data;
         // The top of the box is z = 3, so a phase centre exactly on the face already counts as
         // outside.
         data.phaseCenter.z = 3.0;
         p.primarySource.radiationPattern = std::make_shared<const AntennaPattern>(std::move(data), 5.0);
       },
       "Captured source phase center must be inside its local region"},
      {"short launch range",
       [](Project& p) {
         AntennaPatternData data = p.primarySource.radiationPattern->data;
         // The pattern is immutable, so a new one is built from copied data. Only the launch range
         // differs, 3.0 instead of the 5.0 used in the row above, which is too short to enclose
         // the structures around the source.
         p.primarySource.radiationPattern = std::make_shared<const AntennaPattern>(std::move(data), 3.0);
       },
       "Pattern launch range must enclose its local structures"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Project p = capturedProject();
    c.edit(p);
    EXPECT_EQ(messageOf([&] { validateLocalRegion(p, p.primarySource); }), c.failure);
  }
  Project moved = capturedProject();
  // A shift of a tenth of a millimetre is already refused: the pattern holds for the place where
  // it was captured.
  moved.primarySource.height += 0.0001f;
  EXPECT_EQ(messageOf([&] { validateLocalRegion(moved, moved.primarySource); }),
            "A coupled local source must stay at its captured phase center");
  // The whole-project validation has to accept what a transfer leaves behind, not just the rule
  // for the region.
  EXPECT_NO_THROW(validateProject(capturedProject()));
}

// The study project of a transfer: "a" (active) and "b" enabled in the box.
Project studyProject() {
  Project p = roomProject();
  Source b = p.primarySource;
  b.id = "b";
  b.pos = {3.5f, 2.75f};
  p.extraSources = {b};
  return p;
}

TEST(FeedbackTransfer, PutsThePatternAndGroupOnTheActiveEmitter) {
  const Project study = studyProject();
  const auto pattern = test::patternAt(study.primarySource);
  Project target = study;
  // Power and efficiency differ from the study here, and the transfer still succeeds: they are not
  // among the source values that must match.
  target.primarySource.power = 12.0f;
  target.primarySource.radiationEfficiency = 0.5f;

  // The last two arguments are whether to preserve absolute power and whether the transfer is
  // coherent. With both off, the building is not fingerprinted and coherent paths stay off.
  transferFeedbackPattern(target, study, {"a"}, kLow, kHigh, pattern, false, false);
  EXPECT_EQ(target.primarySource.radiationPattern, pattern);
  ASSERT_TRUE(target.primarySource.localRegion);
  EXPECT_EQ(target.primarySource.localRegion->sourceMembers, std::vector<std::string>{"a"});
  EXPECT_EQ(target.primarySource.localRegion->sourceState, sourceStateText(study, {"a"}));
  EXPECT_TRUE(target.primarySource.localRegion->environmentState.empty());
  EXPECT_EQ(target.primarySource.power, 12.0f);  // one member, power not preserved: kept
  EXPECT_EQ(target.primarySource.radiationEfficiency, 0.5f);
  // Source b is not a member here, so it keeps radiating on its own.
  EXPECT_TRUE(target.extraSources[0].enabled);
  EXPECT_TRUE(target.polarizedAntennas);
  EXPECT_FALSE(target.coherentPaths);

  Project group = study;
  group.primarySource.port.enabled = true;
  transferFeedbackPattern(group, study, {"a", "b"}, kLow, kHigh, pattern, false, false);
  EXPECT_FALSE(group.extraSources[0].enabled);
  // A group stands for several sources: the pattern's own power replaces the link budget.
  EXPECT_EQ(group.primarySource.power,
            static_cast<float>(10.0 * std::log10(pattern->power / 0.001)));
  // The level is in dBm, so a pattern power of 1 W gives 10 log10(1 / 0.001) = 30. Efficiency goes
  // to 1 and the port is switched off so that neither alters that level again.
  EXPECT_EQ(group.primarySource.radiationEfficiency, 1.0f);
  EXPECT_FALSE(group.primarySource.port.enabled);
  // Repeating it, coherently, onto the result is accepted although "b" is now disabled.
  Project again = group;
  transferFeedbackPattern(again, study, {"a", "b"}, kLow, kHigh, pattern, true, true);
  EXPECT_TRUE(again.coherentPaths);
  // A coherent transfer also stores the study's building fingerprint, so a later change anywhere
  // in the building is noticed, not only one inside the box.
  EXPECT_EQ(again.primarySource.localRegion->environmentState, feedbackFingerprint(study));
}

TEST(FeedbackTransfer, RefusalsLeaveTheTargetUnchanged) {
  const Project study = studyProject();
  const auto pattern = test::patternAt(study.primarySource);
  struct Case {
    const char* name;
    std::function<void(Project&)> editTarget;
    std::vector<std::string> members;
    bool preserve, coherent, withPattern;
    const char* failure;
  };
  const std::vector<std::string> nine(9, "a");
  const Case cases[] = {
      {"nine members", [](Project&) {}, nine, true, false, true, "No captured source group"},
      {"no pattern", [](Project&) {}, {"a"}, true, false, false, "No captured source group"},
      {"another emitter active", [](Project& t) { t.activeEmitter = 1; }, {"a"}, true, false, true,
       "Select the original study emitter before applying its pattern"},
      {"study emitter not a member", [](Project&) {}, {"b"}, true, false, true,
       "Select the original study emitter before applying its pattern"},
      {"coherent with clutter", [](Project& t) { t.rfClutter = true; }, {"a"}, true, true, true,
       "Disable empirical RF clutter before transferring a coherent feedback pattern"},
      {"coherent without absolute power", [](Project&) {}, {"a"}, false, true, true,
       "Building feedback transfer must preserve captured absolute power"},
      {"building changed", [](Project& t) { t.furniture[0].sigma = 0.01f; }, {"a"}, true, true, true,
       "Building changed since feedback converged: rebuild before transferring its pattern"},
      {"source moved", [](Project& t) { t.extraSources[0].pos.x = 3.25f; }, {"a", "b"}, true, false,
       true, "Sources changed since the study: rebuild before transferring"},
      {"member with a pattern",
       [](Project& t) { t.extraSources[0].radiationPattern = testPattern(); }, {"a", "b"}, true,
       false, true, "Remove existing patterns before transferring this source group"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Project target = study;
    c.editTarget(target);
    const Project before = target;
    EXPECT_EQ(messageOf([&] {
                // The target starts as an exact copy of the study, so the row's one edit or its
                // arguments are the reason for the refusal.
                transferFeedbackPattern(target, study, c.members, kLow, kHigh,
                                        c.withPattern ? pattern : nullptr, c.preserve, c.coherent);
              }),
              c.failure);
    // A transfer writes the owner's pattern and the members' enabled flags; both must be
    // untouched, which requires every check to run before the first write.
    EXPECT_FALSE(target.primarySource.radiationPattern);
    EXPECT_EQ(target.extraSources[0].enabled, before.extraSources[0].enabled);
  }
  Project pulsedStudy = study;
  pulsedStudy.extraSources[0].fieldPulseCycles = 2.0f;
  // The target is copied from the pulsed study, so the two agree and the refusal comes from the
  // study's own sources, not from a difference between them.
  Project target = pulsedStudy;
  EXPECT_EQ(messageOf([&] {
              transferFeedbackPattern(target, pulsedStudy, {"a", "b"}, kLow, kHigh, pattern, true,
                                      false);
            }),
            "Coherent capture requires enabled continuous sources at exactly one carrier");
}

}  // namespace
}  // namespace pelk
