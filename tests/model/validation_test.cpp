/*
 * Runs validateProject on small projects and compares the message it throws with the exact
 * sentence expected, where an empty string stands for acceptance. A table starts each case from
 * the same valid project, lets a lambda change it and checks the result, so a failing case points
 * at that change. Values are placed on a limit and one float beyond it, which pins down both the
 * number and whether the limit itself is allowed. Further tests cover captured local regions and
 * the impedance port, whose validate method is called directly.
 */
#include "studies/project_validation.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>

#include "builders.hpp"
#include "message_of.hpp"
#include "model/test_pattern.hpp"

namespace pelk {
namespace {

// "" when the project passes, else the message of the first violated rule.
std::string validationMessage(const Project& project) {
  // The whole sentence is returned, so rewording a rule in the validator also means changing its
  // text in the tests below.
  return messageOf<std::runtime_error>([&] { validateProject(project); });
}

// Next representable float upwards: above(100.0f) is about 100.0000076. A case using it fails if
// the limit is loosened by even one step, while a neighbouring case on the limit itself shows that
// the comparison is inclusive.
float above(float x) { return std::nextafter(x, std::numeric_limits<float>::infinity()); }
// Moves towards minus infinity, not towards zero: below(-100.0f) is about -100.0000076 and so
// outside a -100 limit, while below(0.1f) is slightly smaller than 0.1.
float below(float x) { return std::nextafter(x, -std::numeric_limits<float>::infinity()); }
// One byte per character, so n is the exact length that the limits on ids, names and texts are
// counted in.
std::string bytes(size_t n) { return std::string(n, 'x'); }
// NaN compares false with every number, so a check written as "below the minimum or above the
// maximum" would let it through. The cases using it make sure that it is refused.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The centre is a fraction of the wall's length, not metres: 0.25 on the 4 m wall w1 lies 1 m from
// its start. Width, height and bottom keep their defaults, and the fit and overlap cases below
// depend on that default width being more than 0.8 m and at most 1 m.
Opening makeDoor(std::string id, std::string wall, float center) {
  Opening door;
  door.id = std::move(id);
  door.wall = std::move(wall);
  door.center = center;
  return door;
}

// Only the thickness varies between layers, so the cases on layer sums turn on thickness alone.
WallLayer makeLayer(float thickness) { return test::layer(thickness, 2.5f, 0.015f); }

// One element of every kind, two emitters and two receivers: a valid project that each case
// breaks in one place.
Project richProject() {
  // The default Project already brings an emitter with id "primary" and a receiver with id
  // "receiver"; the cases on duplicate ids rely on both names. Cases also index element 0 of these
  // lists directly, so no list filled here may be left empty.
  Project p;
  // w1 is 4 m long and w2 3 m, meeting at the origin. Their thickness has to stay at 0.18, because
  // the single-layer cases add one 0.18 layer and expect the sum rule to stay silent.
  p.walls = {test::wall("w1", {0.0f, 0.0f}, {4.0f, 0.0f}),
             test::wall("w2", {0.0f, 0.0f}, {0.0f, 3.0f})};
  p.openings = {makeDoor("d1", "w1", 0.25f)};
  FurnitureObject table;
  table.id = "f1";
  // The height keeps its default. The cases at elevation 9.3 and 9.31 bracket the limit of 10 only
  // while that height lies between 0.69 and 0.7.
  table.pos = {1.0f, 1.0f};
  table.size = {0.6f, 0.6f};
  p.furniture = {table};
  p.notes = {PlanNote{"n1", "Kitchen", {2.0f, 2.0f}, true}};
  p.dimensions = {PlanDimension{"m1", {0.0f, 0.0f}, {4.0f, 0.0f}, 0.5f}};
  // Needs an id of its own, as emitters may not share one. Together with the primary source this
  // makes two emitters, with valid indices 0 and 1.
  Source second;
  second.id = "s2";
  second.name = "Router 2";
  second.pos = {5.0f, 5.0f};
  p.extraSources = {second};
  Receiver other;
  other.id = "r2";
  other.name = "Office";
  p.extraReceivers = {other};
  return p;
}

// Also the baseline for the table below: if the rich project did not pass by itself, a message
// there could come from the starting point instead of from the change.
TEST(ProjectValidation, DefaultBlankAndRichProjectsPass) {
  EXPECT_EQ(validationMessage(Project{}), "");
  EXPECT_EQ(validationMessage(blankProject()), "");
  EXPECT_EQ(validationMessage(richProject()), "");
}

// The sentences are named first because many cases share them. One sentence often covers several
// conditions, as with the receiver's name, id, position and antenna settings, so the choice of
// value in a case, not the text alone, shows which condition is tested.
TEST(ProjectValidation, EachRuleAtItsBoundaries) {
  const std::string annotations = "Too many plan annotations.";
  const std::string identity = "Invalid annotation identity.";
  const std::string note = "Invalid plan note.";
  const std::string dimension = "Invalid dimension.";
  const std::string receiverList = "Invalid receiver list.";
  const std::string receiver = "Invalid receiver name, identity, position, or antenna settings.";
  const std::string impedance = "Invalid passive antenna/radio impedance";
  const std::string emitterList = "Invalid emitter list or display mode (maximum eight sources).";
  const std::string emptyList =
      "An empty emitter list cannot transmit or contain additional sources.";
  const std::string emitter = "Invalid emitter identity or radio settings.";
  const std::string antenna = "Invalid antenna orientation.";
  const std::string orientation = "Invalid receiver orientation.";
  const std::string surfaces = "Invalid floor/ceiling footprint or material.";
  const std::string projectName = "Project name must be at most 120 bytes.";
  const std::string waveform = "Invalid source waveform";
  const std::string limits = "Project exceeds prototype entity limits.";
  const std::string entityId = "Missing or duplicate entity ID.";
  const std::string wall = "Invalid wall geometry or material.";
  const std::string layer = "Invalid wall layer.";
  const std::string layerSum = "Wall layers must sum to wall thickness.";
  const std::string opening = "Invalid opening.";
  const std::string fit = "Opening must fit inside host wall.";
  const std::string overlap = "Overlapping or stacked openings are not supported yet.";
  const std::string furniture = "Invalid furniture.";
  const std::string slots = "Invalid source, probe, or grid.";

  // An empty message means that the changed project must still pass. The name is used only in the
  // failure trace.
  struct Case {
    const char* name;
    std::function<void(Project&)> change;
    std::string message;
  };
  const Case cases[] = {
      // Annotations.
      {"1000 notes", [](Project& p) {
         // Starts at 1 because note n1 exists: ids n2 to n1000 add 999 notes and make exactly
         // 1000. The project also holds one dimension, so passing here shows that the limit
         // applies to each list and not to their total.
         for (int i = 1; i < 1000; ++i) p.notes.push_back({"n" + std::to_string(i + 1), "t", {}, false});
       }, ""},
      {"1001 dimensions", [](Project& p) {
         // The existing dimension m1 plus these 1000 make 1001, one over the limit.
         for (int i = 0; i < 1000; ++i)
           p.dimensions.push_back({"d" + std::to_string(i), {0.0f, 0.0f}, {1.0f, 0.0f}, 0.0f});
       }, annotations},
      {"duplicate note id", [](Project& p) { p.notes.push_back(p.notes[0]); }, identity},
      {"note and dimension share an id", [](Project& p) { p.dimensions[0].id = "n1"; }, identity},
      {"note id of 128 bytes", [](Project& p) { p.notes[0].id = bytes(128); }, ""},
      {"note id of 129 bytes", [](Project& p) { p.notes[0].id = bytes(129); }, identity},
      {"empty note id", [](Project& p) { p.notes[0].id.clear(); }, identity},
      {"note at x 100", [](Project& p) { p.notes[0].pos.x = 100.0f; }, ""},
      {"note beyond x 100", [](Project& p) { p.notes[0].pos.x = above(100.0f); }, note},
      {"note at NaN", [](Project& p) { p.notes[0].pos.y = kNaN; }, note},
      {"note text of 240 bytes", [](Project& p) { p.notes[0].text = bytes(240); }, ""},
      {"note text of 241 bytes", [](Project& p) { p.notes[0].text = bytes(241); }, note},
      {"empty note text", [](Project& p) { p.notes[0].text.clear(); }, note},
      {"dimension 0.001 long", [](Project& p) { p.dimensions[0].b = {0.001f, 0.0f}; }, ""},
      {"dimension shorter than 0.001", [](Project& p) { p.dimensions[0].b = {0.0009f, 0.0f}; }, dimension},
      {"dimension end beyond -100", [](Project& p) { p.dimensions[0].a.y = below(-100.0f); }, dimension},
      {"dimension offset 10", [](Project& p) { p.dimensions[0].offset = -10.0f; }, ""},
      {"dimension offset beyond 10", [](Project& p) { p.dimensions[0].offset = above(10.0f); }, dimension},
      // Captured groups (their own rules are tested with the building feedback).
      {"region with a source state but no members", [](Project& p) {
         // The primary source has no pattern either, yet the binding message is expected. The
         // rules for captured groups therefore have to run before the emitter rule that a region
         // requires its pattern.
         auto region = std::make_shared<HybridRegion>();
         region->sourceState = "state";
         p.primarySource.localRegion = region;
       }, "Invalid captured source binding"},
      {"captured group with its owner outside the box", [](Project& p) {
         // The default region has an empty box, so the primary source that owns it cannot lie
         // inside. Naming "primary" as a member gets past the binding rule of the case above.
         auto region = std::make_shared<HybridRegion>();
         region->sourceMembers = {"primary"};
         p.primarySource.localRegion = region;
       }, "Captured group member lies outside its local region"},
      // Receivers.
      {"256 receivers", [](Project& p) {
         // The current receiver and r2 count too, so 254 more, r3 to r256, make 256. In the next
         // case resize adds identical default receivers, and the list message expected there shows
         // that the count is judged before duplicate ids.
         for (int i = 0; i < 254; ++i) {
           Receiver r;
           r.id = "r" + std::to_string(i + 3);
           p.extraReceivers.push_back(r);
         }
       }, ""},
      {"257 receivers", [](Project& p) { p.extraReceivers.resize(256); }, receiverList},
      {"further receivers without a receiver", [](Project& p) { p.hasReceiver = false; }, receiverList},
      {"duplicate receiver id", [](Project& p) { p.extraReceivers[0].id = "receiver"; }, receiver},
      {"receiver id of 129 bytes", [](Project& p) { p.extraReceivers[0].id = bytes(129); }, receiver},
      {"receiver name of 240 bytes", [](Project& p) { p.extraReceivers[0].name = bytes(240); }, ""},
      {"receiver name of 241 bytes", [](Project& p) { p.extraReceivers[0].name = bytes(241); }, receiver},
      {"receiver at height 0.1", [](Project& p) { p.extraReceivers[0].position.z = 0.1f; }, ""},
      {"receiver below height 0.1", [](Project& p) { p.extraReceivers[0].position.z = below(0.1f); }, receiver},
      {"receiver efficiency below 0.001", [](Project& p) { p.extraReceivers[0].efficiency = below(0.001f); }, receiver},
      {"receiver loss beyond 60", [](Project& p) { p.extraReceivers[0].lossDb = above(60.0f); }, receiver},
      {"current receiver orientation", [](Project& p) { p.currentReceiver.elevation = above(90.0f); }, receiver},
      {"no receiver, bad orientation", [](Project& p) {
         // The further receivers must go first, or the list rule would answer instead. The unused
         // current receiver is still checked, but its bad elevation now gives the orientation
         // sentence and not the general receiver one.
         p.extraReceivers.clear();
         p.hasReceiver = false;
         p.currentReceiver.elevation = above(90.0f);
       }, orientation},
      // Impedance ports, checked whether or not they are enabled.
      {"resistance 0.1", [](Project& p) { p.extraReceivers[0].port.radioResistance = 0.1f; }, ""},
      {"resistance below 0.1", [](Project& p) { p.extraReceivers[0].port.radioResistance = below(0.1f); }, impedance},
      {"reactance -10000", [](Project& p) { p.primarySource.port.antennaReactance = -10000.0f; }, ""},
      {"reactance below -10000", [](Project& p) { p.extraSources[0].port.antennaReactance = below(-10000.0f); }, impedance},
      {"placeholder receiver port", [](Project& p) {
         // With no receiver present the port of the unused slot is still checked, so a NaN cannot
         // stay hidden there and surface once a receiver is added.
         p.extraReceivers.clear();
         p.hasReceiver = false;
         p.currentReceiver.port.antennaResistance = kNaN;
       }, impedance},
      // Emitter list.
      {"eight emitters", [](Project& p) {
         // Primary, s2 and the copies s3 to s8 make eight. The copies differ only in id, so
         // emitters sharing a position and a name are accepted.
         for (int i = 0; i < 6; ++i) {
           Source s = p.extraSources[0];
           s.id = "s" + std::to_string(i + 3);
           p.extraSources.push_back(s);
         }
         // Index 7 is the last one with eight emitters. The case below on the unchanged project,
         // with two emitters, already refuses index 2.
         p.activeEmitter = 7;
         p.emitterView = EmitterView::all;
       }, ""},
      {"nine emitters", [](Project& p) { p.extraSources.resize(8); }, emitterList},
      {"active emitter beyond the list", [](Project& p) { p.activeEmitter = 2; }, emitterList},
      {"negative active emitter", [](Project& p) { p.activeEmitter = -1; }, emitterList},
      {"emitter view 3", [](Project& p) { p.emitterView = EmitterView(3); }, emitterList},
      {"negative emitter view", [](Project& p) { p.emitterView = EmitterView(-1); }, emitterList},
      {"no emitter, active emitter 1", [](Project& p) {
         // An empty list admits no active index other than 0, and this is reported by the list
         // rule, ahead of the sentence about empty lists.
         p = blankProject();
         p.activeEmitter = 1;
       }, emitterList},
      {"no emitter, placeholder enabled", [](Project& p) {
         // The primary source stays in the project as a placeholder when there is no emitter. It
         // may not be enabled, since it would then transmit from an empty list.
         p = blankProject();
         p.primarySource.enabled = true;
       }, emptyList},
      {"no emitter, further source", [](Project& p) { p.hasEmitter = false; }, emptyList},
      // Emitters.
      {"region without pattern", [](Project& p) {
         p.extraSources[0].localRegion = std::make_shared<HybridRegion>();
       }, "A local radiation region requires its captured pattern"},
      {"pattern without polarized paths", [](Project& p) {
         // The rich project leaves polarized paths off, which is enough for the refusal whatever
         // the pattern's frequency.
         p.extraSources[0].radiationPattern = testPattern();
       }, "Antenna patterns require polarized paths at the captured carrier"},
      {"pattern at the emitter's carrier", [](Project& p) {
         // The pattern takes its carrier from the emitter itself, so the two agree exactly and the
         // case does not depend on the default frequency.
         p.polarizedAntennas = true;
         p.extraSources[0].radiationPattern = testPattern(p.extraSources[0].frequency);
       }, ""},
      {"pattern just off the carrier", [](Project& p) {
         // Polarized paths are on, so only the carrier can be at fault. The offset is relative:
         // for an emitter at 2.4 GHz it would be 4.8 kHz. The permitted deviation must therefore
         // be smaller than two parts in a million.
         p.polarizedAntennas = true;
         p.extraSources[0].radiationPattern =
             testPattern(double(p.extraSources[0].frequency) * (1.0 + 2e-6));
       }, "Antenna patterns require polarized paths at the captured carrier"},
      {"duplicate emitter id", [](Project& p) { p.extraSources[0].id = "primary"; }, emitter},
      {"emitter shares a wall id", [](Project& p) { p.extraSources[0].id = "w1"; }, ""},
      {"emitter shares a receiver id", [](Project& p) { p.extraSources[0].id = "receiver"; }, ""},
      {"emitter name of 80 bytes", [](Project& p) { p.extraSources[0].name = bytes(80); }, ""},
      {"emitter name of 81 bytes", [](Project& p) { p.extraSources[0].name = bytes(81); }, emitter},
      {"colour 8", [](Project& p) { p.extraSources[0].color = 8; }, emitter},
      {"negative colour", [](Project& p) { p.extraSources[0].color = -1; }, emitter},
      {"frequency 7", [](Project& p) { p.extraSources[0].frequency = 7.0f; }, ""},
      {"frequency beyond 7", [](Project& p) { p.extraSources[0].frequency = above(7.0f); }, emitter},
      {"power beyond 40", [](Project& p) { p.extraSources[0].power = above(40.0f); }, emitter},
      {"emitter below height 0.1", [](Project& p) { p.extraSources[0].height = below(0.1f); }, emitter},
      {"azimuth 180", [](Project& p) { p.extraSources[0].antennaAzimuth = 180.0f; }, ""},
      {"azimuth beyond 180", [](Project& p) { p.extraSources[0].antennaAzimuth = above(180.0f); }, antenna},
      {"efficiency below 0.001", [](Project& p) { p.extraSources[0].radiationEfficiency = below(0.001f); }, antenna},
      {"feed loss beyond 60", [](Project& p) { p.primarySource.feedLossDb = above(60.0f); }, antenna},
      // Floor and ceiling.
      {"ceiling at 0.2", [](Project& p) { p.surfaceHeight = 0.2f; }, ""},
      {"ceiling below 0.2", [](Project& p) { p.surfaceHeight = below(0.2f); }, surfaces},
      {"empty footprint", [](Project& p) { p.surfaceMax.y = p.surfaceMin.y; }, surfaces},
      {"footprint from -100", [](Project& p) { p.surfaceMin = {-100.0f, -100.0f}; }, ""},
      {"footprint beyond -100", [](Project& p) { p.surfaceMin.x = below(-100.0f); }, surfaces},
      {"floor metal", [](Project& p) { p.floorMaterial = 5; }, ""},
      {"floor material 6", [](Project& p) { p.floorMaterial = 6; }, surfaces},
      {"negative ceiling material", [](Project& p) { p.ceilingMaterial = -1; }, surfaces},
      {"project name of 120 bytes", [](Project& p) { p.name = bytes(120); }, ""},
      {"project name of 121 bytes", [](Project& p) { p.name = bytes(121); }, projectName},
      // Waveforms.
      {"phase beyond 180", [](Project& p) { p.extraSources[0].fieldPhase = above(180.0f); }, waveform},
      {"100 pulse cycles", [](Project& p) { p.primarySource.fieldPulseCycles = 100.0f; }, ""},
      {"line current 1e-6", [](Project& p) { p.primarySource.lineCurrentAmp = 1e-6f; }, ""},
      {"line current below 1e-6", [](Project& p) { p.primarySource.lineCurrentAmp = below(1e-6f); }, waveform},
      // Element limits and identifiers.
      {"129 walls", [](Project& p) { p.walls.resize(129); }, limits},
      {"empty wall id", [](Project& p) { p.walls[1].id.clear(); }, entityId},
      {"wall and object share an id", [](Project& p) { p.furniture[0].id = "w2"; }, entityId},
      {"opening and wall share an id", [](Project& p) { p.openings[0].id = "w1"; }, entityId},
      // Walls.
      {"wall 0.05 long", [](Project& p) { p.walls[1].b = {0.0f, 0.05f}; }, ""},
      {"wall 0.049 long", [](Project& p) { p.walls[1].b = {0.0f, 0.049f}; }, wall},
      {"wall thickness 0.03", [](Project& p) { p.walls[1].thickness = 0.03f; }, ""},
      {"wall thinner than 0.03", [](Project& p) { p.walls[1].thickness = below(0.03f); }, wall},
      {"wall material 5", [](Project& p) { p.walls[1].material = 5; }, wall},
      {"wall end beyond 100", [](Project& p) { p.walls[1].b.y = above(100.0f); }, wall},
      {"priority 100", [](Project& p) { p.walls[1].assemblyPriority = 100; }, ""},
      {"priority 0", [](Project& p) { p.walls[1].assemblyPriority = 0; }, "Wall junction priority must be between 1 and 100."},
      {"nine layers", [](Project& p) { p.walls[1].layers.assign(9, makeLayer(0.02f)); }, "At most eight wall layers are supported."},
      {"layers summing within 1e-4", [](Project& p) {
         // 0.1 + 0.10005 is 0.20005, off by 0.00005 and so inside the tolerance of 0.0001. Exact
         // equality would be too strict for sums of floats.
         p.walls[1].thickness = 0.2f;
         p.walls[1].layers = {makeLayer(0.1f), makeLayer(0.10005f)};
       }, ""},
      {"layers summing beyond 1e-4", [](Project& p) {
         // 0.1 + 0.1002 is 0.2002, off by 0.0002 and so twice the tolerance.
         p.walls[1].thickness = 0.2f;
         p.walls[1].layers = {makeLayer(0.1f), makeLayer(0.1002f)};
       }, layerSum},
      {"layer epsilonX 0", [](Project& p) {
         // One layer as thick as the wall satisfies the sum rule, which leaves the changed
         // property as the only thing that can decide the result. The layer cases that follow use
         // the same setup.
         p.walls[1].layers = {makeLayer(0.18f)};
         p.walls[1].layers[0].epsilonX = 0.0f;
       }, ""},
      {"layer epsilonX 0.5", [](Project& p) {
         p.walls[1].layers = {makeLayer(0.18f)};
         p.walls[1].layers[0].epsilonY = 0.5f;
       }, layer},
      {"layer reference of 161 bytes", [](Project& p) {
         p.walls[1].layers = {makeLayer(0.18f)};
         p.walls[1].layers[0].reference = bytes(161);
       }, layer},
      {"layer relaxation time 0", [](Project& p) {
         // The relaxation time has to be positive even if nothing else in the layer is changed.
         p.walls[1].layers = {makeLayer(0.18f)};
         p.walls[1].layers[0].debyeTauNs = 0.0f;
       }, layer},
      // Openings.
      {"opening on a missing wall", [](Project& p) { p.openings[0].wall = "w9"; }, opening},
      {"opening width below 0.1", [](Project& p) { p.openings[0].width = below(0.1f); }, opening},
      {"door filling a 1 m wall", [](Project& p) {
         // On a 1 m wall the centre 0.5 leaves 0.5 m to either side, just enough for the default
         // door. An opening may thus reach the ends of its wall.
         p.walls[0].b = {1.0f, 0.0f};
         p.openings[0].center = 0.5f;
       }, ""},
      {"door off the end of a 1 m wall", [](Project& p) {
         // The centre is now 0.4 m from the start of the wall, less than half the door's width, so
         // the door sticks out by its near edge.
         p.walls[0].b = {1.0f, 0.0f};
         p.openings[0].center = 0.4f;
       }, fit},
      {"door taller than its wall", [](Project& p) { p.openings[0].bottom = 0.7f; }, fit},
      {"doors 1 m apart", [](Project& p) { p.openings.push_back(makeDoor("d2", "w1", 0.5f)); }, ""},
      {"doors 0.8 m apart", [](Project& p) { p.openings.push_back(makeDoor("d2", "w1", 0.45f)); }, overlap},
      {"doors 0.8 m apart on different walls", [](Project& p) {
         // Lengthening w2 to 4 m puts its door at 0.45 * 4 = 1.8 m, where it fits, and repeats the
         // positions of the refused case above. It passes because overlap is judged only between
         // openings on the same wall.
         p.walls[1].b = {0.0f, 4.0f};
         p.openings.push_back(makeDoor("d2", "w2", 0.45f));
       }, ""},
      // Furniture.
      {"object reaching height 10", [](Project& p) { p.furniture[0].elevation = 9.3f; }, ""},
      {"object beyond height 10", [](Project& p) { p.furniture[0].elevation = 9.31f; }, furniture},
      {"object width 0.05", [](Project& p) { p.furniture[0].size.x = 0.05f; }, ""},
      {"object narrower than 0.05", [](Project& p) { p.furniture[0].size.x = below(0.05f); }, furniture},
      {"object epsilon 100", [](Project& p) { p.furniture[0].epsilon = 100.0f; }, ""},
      {"object epsilon beyond 100", [](Project& p) { p.furniture[0].epsilon = above(100.0f); }, furniture},
      {"object sigma beyond 10", [](Project& p) { p.furniture[0].sigma = above(10.0f); }, furniture},
      {"yaw 360", [](Project& p) { p.furniture[0].yaw = -360.0f; }, ""},
      {"yaw beyond 360", [](Project& p) { p.furniture[0].yaw = above(360.0f); }, "Furniture rotation must be between -360 and 360 degrees."},
      {"appearance 42", [](Project& p) { p.furniture[0].appearance = 42; }, ""},
      {"appearance 43", [](Project& p) { p.furniture[0].appearance = 43; }, "Choose a furniture appearance from the list."},
      {"negative appearance", [](Project& p) { p.furniture[0].appearance = -1; }, "Choose a furniture appearance from the list."},
      {"volume material", [](Project& p) { p.furniture[0].volumeMaterial = VolumeMaterial{}; }, ""},
      {"passive range of a volume material", [](Project& p) {
         // The default material passes in the case above, so the 0.5 is what is refused: a
         // principal permittivity may not be below 1.
         p.furniture[0].volumeMaterial = VolumeMaterial{};
         p.furniture[0].volumeMaterial->epsilon.values.x = 0.5f;
       },
       "Directional material principal value is outside its passive range"},
      // Slots, whatever the presence flags say.
      {"grid 0.1", [](Project& p) { p.grid = 0.1f; }, ""},
      {"grid 0.05", [](Project& p) { p.grid = 0.05f; }, slots},
      {"grid NaN", [](Project& p) { p.grid = kNaN; }, slots},
      {"placeholder emitter off the plan", [](Project& p) {
         // The blank project has no emitter, but the position of its placeholder is still held to
         // the plan's limit of 100.
         p = blankProject();
         p.primarySource.pos.x = above(100.0f);
       }, slots},
      {"placeholder receiver below 0.1", [](Project& p) {
         // The same minimum height as for a receiver in use, reported with the sentence for slots
         // because the receiver is absent.
         p = blankProject();
         p.currentReceiver.position.z = below(0.1f);
       }, slots},
      {"placeholder receiver off the plan", [](Project& p) {
         p = blankProject();
         p.currentReceiver.position.y = below(-100.0f);
       }, slots},
      {"placeholder emitter at 7.5 GHz", [](Project& p) {
         // An emitter in use would get the emitter sentence for this frequency. With the list
         // empty the slot rule is the one that catches it.
         p = blankProject();
         p.primarySource.frequency = 7.5f;
       }, slots},
      // Order: the first violated rule decides.
      {"grid and name both wrong", [](Project& p) {
         // Both values are refused on their own in cases above. Expecting the name's sentence
         // fixes that the name is checked before the grid.
         p.grid = 0.05f;
         p.name = bytes(121);
       }, projectName},
      {"note and wall both wrong", [](Project& p) {
         // Likewise the note's sentence has to win over the missing wall id, so annotations are
         // checked before building elements. Moving rules around in the validator breaks these two
         // cases.
         p.walls[0].id.clear();
         p.notes[0].text.clear();
       }, note},
  };
  for (const auto& c : cases) {
    // Adds the case name to a failure inside the loop, which would otherwise report the same
    // source line for the whole table.
    SCOPED_TRACE(c.name);
    // A fresh project for each case keeps one change from leaking into the next.
    Project p = richProject();
    c.change(p);
    // EXPECT, not ASSERT, so the remaining cases still run after a mismatch.
    EXPECT_EQ(validationMessage(p), c.message);
  }
}

// Uses the default project, with its one emitter, and changes the region between two validations
// to show which of two region rules is reported first.
TEST(ProjectValidation, LocalRegionsAreCheckedAgainstTheProject) {
  Project p;
  // Without polarized paths the pattern set below would be refused first and the region's own
  // rules would not be reached.
  p.polarizedAntennas = true;
  auto region = std::make_shared<HybridRegion>();
  // The project shares this region object instead of holding a copy, so the change made through
  // the local pointer below is seen by the second validation.
  p.primarySource.localRegion = region;
  p.primarySource.radiationPattern = testPattern();
  EXPECT_EQ(validationMessage(p), "Invalid local radiation region");  // an empty box
  // The box is still empty, yet a different message is expected: the comparison with the
  // building's state comes before the check of the box.
  region->environmentState = "feedback";
  EXPECT_EQ(validationMessage(p),
            "Building geometry or materials changed: remove or rebuild the feedback RF pattern");
}

// Calls the port's own validate, without a project around it, so no other rule can answer first.
TEST(ImpedancePortValidation, ChecksEveryValueWhetherEnabledOrNot) {
  struct Case {
    const char* name;
    std::function<void(ImpedancePort&)> change;
    bool valid;
  };
  const Case cases[] = {
      {"defaults", [](ImpedancePort&) {}, true},
      {"limits", [](ImpedancePort& port) {
         // Resistances range from 0.1 to 10000 and reactances from -10000 to 10000. Four values
         // sit on a limit at once, so acceptance shows that these ends are included.
         port.antennaResistance = 10000.0f;
         port.radioResistance = 0.1f;
         port.antennaReactance = 10000.0f;
         port.radioReactance = -10000.0f;
       }, true},
      {"antenna resistance beyond 10000", [](ImpedancePort& port) { port.antennaResistance = above(10000.0f); }, false},
      {"radio reactance infinite", [](ImpedancePort& port) {
         // Infinity is refused like a number beyond the range, here with the port left at its
         // default enabled state.
         port.radioReactance = std::numeric_limits<float>::infinity();
       }, false},
      {"enabled with zero resistance", [](ImpedancePort& port) {
         // Zero lies below the minimum resistance of 0.1, and enabling the port does not change
         // the outcome.
         port.enabled = true;
         port.radioResistance = 0.0f;
       }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ImpedancePort port;
    c.change(port);
    if (c.valid) {
      EXPECT_NO_THROW(port.validate());
    } else {
      // Written out instead of EXPECT_THROW because the text matters as well as the type. An
      // exception of another type is not caught here and fails the test through the framework.
      try {
        port.validate();
        // Reached only when validate returns normally, which for this case is the failure.
        ADD_FAILURE() << "accepted";
      } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Invalid passive antenna/radio impedance");
      }
    }
  }
}

}  // namespace
}  // namespace pelk
