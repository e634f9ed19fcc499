/*
 * Pins the default values of the plan records, then checks what copying, moving and automatic
 * renaming do to a project. The defaults are compared as literals, so changing one in the model
 * means changing it here as well. The sharing tests compare pointer addresses, because equal
 * contents would not show whether a copy still refers to the same object.
 */
#include "model/project.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "model/furniture_catalogue.hpp"
#include "model/test_pattern.hpp"

namespace pelk {
namespace {

// The emitter and the receiver live in slots inside the project itself, so a default project
// counts one of each without anything in the extra lists.
TEST(ProjectRecords, DefaultProjectHasOneEmitterAndOneReceiver) {
  const Project p;
  EXPECT_EQ(p.name, "Untitled project");
  EXPECT_TRUE(p.hasEmitter);
  EXPECT_TRUE(p.hasReceiver);
  EXPECT_EQ(p.emitterCount(), 1);
  EXPECT_EQ(p.receiverCount(), 1);

  const Source& s = p.primarySource;
  EXPECT_EQ(s.id, "primary");
  EXPECT_EQ(s.name, "Router 1");
  EXPECT_EQ(s.pos, PlanPoint(2.0f, 2.0f));
  EXPECT_FLOAT_EQ(s.height, 1.2f);
  EXPECT_FLOAT_EQ(s.power, 20.0f);
  EXPECT_FLOAT_EQ(s.frequency, 2.4f);
  EXPECT_TRUE(s.enabled);
  EXPECT_TRUE(s.visible);
  EXPECT_FLOAT_EQ(s.lineCurrentAmp, 0.01f);
  EXPECT_FLOAT_EQ(s.antennaElevation, 90.0f);
  EXPECT_FALSE(s.port.enabled);
  EXPECT_FLOAT_EQ(s.port.antennaResistance, 50.0f);
  EXPECT_FLOAT_EQ(s.port.radioResistance, 50.0f);
  // Null pointers stand for an emitter with no pattern and no region of its own; code that reads
  // either has to allow for that.
  EXPECT_EQ(s.radiationPattern, nullptr);
  EXPECT_EQ(s.localRegion, nullptr);

  const Receiver& r = p.currentReceiver;
  EXPECT_EQ(r.id, "receiver");
  EXPECT_EQ(r.name, "Receiver");
  EXPECT_EQ(r.position, glm::vec3(7.0f, 5.0f, 1.2f));
  EXPECT_FLOAT_EQ(r.elevation, 90.0f);

  EXPECT_FLOAT_EQ(p.grid, 0.5f);
  EXPECT_TRUE(p.reflections);
  EXPECT_EQ(p.surfaceMin, PlanPoint(0.0f, 0.0f));
  EXPECT_EQ(p.surfaceMax, PlanPoint(10.0f, 8.0f));
  EXPECT_FLOAT_EQ(p.surfaceHeight, 2.7f);
  EXPECT_EQ(p.floorMaterial, 2);
  EXPECT_EQ(p.ceilingMaterial, 0);
}

// Absence is told by the flags and counts, not by the slots: emitter(0) still returns the primary
// slot at a count of 0, and the slot keeps its id. It is also disabled and invisible, so code that
// looks only at the source does not take it for a live one.
TEST(ProjectRecords, BlankProjectKeepsPlaceholderSlots) {
  const Project p = blankProject();
  EXPECT_FALSE(p.hasEmitter);
  EXPECT_FALSE(p.hasReceiver);
  EXPECT_EQ(p.emitterCount(), 0);
  EXPECT_EQ(p.receiverCount(), 0);
  EXPECT_FALSE(p.primarySource.enabled);
  EXPECT_FALSE(p.primarySource.visible);
  EXPECT_EQ(p.primarySource.id, "primary");
  EXPECT_EQ(p.currentReceiver.id, "receiver");
  EXPECT_EQ(&p.emitter(0), &p.primarySource);
}

TEST(ProjectRecords, ElementDefaults) {
  const Wall w;
  EXPECT_FLOAT_EQ(w.thickness, 0.18f);
  EXPECT_FLOAT_EQ(w.height, 2.7f);
  EXPECT_EQ(w.assemblyPriority, 1);
  const Opening o;
  EXPECT_FLOAT_EQ(o.center, 0.5f);
  EXPECT_FLOAT_EQ(o.width, 0.9f);
  EXPECT_FLOAT_EQ(o.height, 2.05f);
  EXPECT_TRUE(o.open);
  const FurnitureObject f;
  EXPECT_FLOAT_EQ(f.height, 0.7f);
  EXPECT_FLOAT_EQ(f.epsilon, 2.0f);
  EXPECT_FLOAT_EQ(f.sigma, 0.008f);
  EXPECT_TRUE(f.fieldEnabled);
  EXPECT_FALSE(f.volumeMaterial.has_value());
  const VolumeMaterial m;
  EXPECT_EQ(m.epsilon.values, glm::vec3(2.0f, 2.0f, 2.0f));
  EXPECT_EQ(m.conductivity.values, glm::vec3(0.0f));
  EXPECT_EQ(m.susceptibility.axis, glm::vec3(0.0f, 0.0f, 1.0f));
  EXPECT_FLOAT_EQ(m.tauNs, 0.05f);
}

// Pattern and region are held by shared pointer, so a copied project points at the same objects; a
// change made through one would show in both. The furniture list is copied by value along with its
// optional material.
TEST(ProjectRecords, CopiesShareImmutablePatternAndRegion) {
  Project original;
  auto region = std::make_shared<HybridRegion>();
  region->walls = {"w1"};
  original.primarySource.localRegion = region;
  original.primarySource.radiationPattern = testPattern();
  original.furniture.push_back({});
  original.furniture[0].volumeMaterial = VolumeMaterial{};

  const Project copy = original;
  EXPECT_EQ(copy.primarySource.localRegion.get(), region.get());
  EXPECT_EQ(copy.primarySource.radiationPattern.get(),
            original.primarySource.radiationPattern.get());
  EXPECT_TRUE(copy.furniture[0].volumeMaterial.has_value());

  Project moved = std::move(original);
  EXPECT_EQ(moved.primarySource.localRegion.get(), region.get());
  // A moved-from vector is empty by the standard. If Project lost its move constructor, std::move
  // would quietly copy and this list would still hold its element.
  EXPECT_TRUE(original.furniture.empty());  // NOLINT(bugprone-use-after-move)
}

// Plays the part of the translator. The pointer refers to one static buffer and holds its text
// only until the next call, so the caller must copy the result first. The cast to unsigned char is
// needed because toupper is undefined for negative values other than EOF.
const char* toUpper(const char* text) {
  static std::string buffer;
  buffer = text;
  for (char& c : buffer) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return buffer.c_str();
}

TEST(ProjectRecords, AutomaticFurnitureNamesFollowTheKind) {
  struct Case {
    const char* name;
    bool automaticName;
    int32_t appearance;
    const char* expected;
  };
  // Kinds 0 to 42 yield a name; -1 and 43 fall outside and leave the old name alone, as does a
  // cleared automaticName.
  const Case cases[] = {
      {"kind 0 is an obstacle", true, 0, "OBSTACLE"},
      {"catalogue kind", true, 2, "SOFA"},
      {"last kind", true, 42, "SHOE CABINET"},
      {"user name stays", false, 2, "my couch"},
      {"kind beyond the catalogue", true, 43, "my couch"},
      {"negative kind", true, -1, "my couch"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Project p;
    FurnitureObject object;
    object.name = "my couch";
    object.automaticName = c.automaticName;
    object.appearance = c.appearance;
    // Two equal objects show that the whole list is refreshed and that equal kinds get equal
    // names, with no number added.
    p.furniture = {object, object};
    p.refreshAutomaticNames(toUpper);
    EXPECT_EQ(p.furniture[0].name, c.expected);
    EXPECT_EQ(p.furniture[1].name, c.expected);
  }
  // The catalogue calls kind 0 "Auto" while its automatic name is the obstacle text, so a plain
  // table lookup would not be enough for that kind.
  EXPECT_STREQ(kFurnitureKinds[0].name, "Auto");
  EXPECT_STREQ(kFurnitureKinds[28].name, "Wall-mounted kitchen cabinet");
}

}  // namespace
}  // namespace pelk
