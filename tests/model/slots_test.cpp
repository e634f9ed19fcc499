/*
 * Covers how a project stores its emitters and receivers, one inline slot followed by an extra
 * list, and the queries built on that: activation, transmitting emitters, element limits and the
 * flat element list. Index 0 means the inline slot and index i means entry i - 1 of the list,
 * whichever accessor is used. The has flags decide whether the slot counts, because the slot
 * object itself exists either way. The last test checks the segment and range helpers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "model/plan_math.hpp"
#include "model/project.hpp"

namespace pelk {
namespace {

Receiver namedReceiver(const char* id) {
  Receiver r;
  r.id = id;
  return r;
}

// On and visible by default, so a test only spells out the flag it turns off.
Source namedSource(const char* id, bool enabled = true, bool visible = true) {
  Source s;
  s.id = id;
  s.enabled = enabled;
  s.visible = visible;
  return s;
}

template <typename Element>
Element withId(const char* id) {
  Element element;
  element.id = id;
  return element;
}

// Reads through receiver(i), so the inline slot comes first and the order is the one callers see.
std::vector<std::string> receiverOrder(const Project& p) {
  std::vector<std::string> ids;
  for (int32_t i = 0; i < p.receiverCount(); ++i) ids.push_back(p.receiver(i).id);
  return ids;
}

TEST(ProjectSlots, IndexZeroIsTheInlineSlot) {
  Project p;
  p.extraSources = {namedSource("s1"), namedSource("s2")};
  EXPECT_EQ(p.emitterCount(), 3);
  EXPECT_EQ(&p.emitter(0), &p.primarySource);
  // Addresses are compared to show that the accessor returns the stored object and not a copy;
  // index 2 is extra entry 1.
  EXPECT_EQ(&p.emitter(2), &p.extraSources[1]);
  EXPECT_THROW(p.emitter(3), std::out_of_range);
  EXPECT_THROW(p.emitter(-1), std::out_of_range);
  EXPECT_THROW(p.receiver(-1), std::out_of_range);
  EXPECT_THROW(p.receiver(1), std::out_of_range);
  p.activeEmitter = 2;
  EXPECT_EQ(p.selectedEmitter().id, "s2");

  // With the flag off the count is 0, yet emitter(0) does not throw. Loops must therefore run to
  // emitterCount() and not rely on an exception.
  p.hasEmitter = false;
  p.extraSources.clear();
  EXPECT_EQ(p.emitterCount(), 0);
  EXPECT_EQ(&p.emitter(0), &p.primarySource);  // the placeholder stays reachable
}

TEST(ProjectSlots, ActivatingAReceiverSwapsItIntoTheSlot) {
  Project p;
  p.currentReceiver = namedReceiver("R0");
  p.extraReceivers = {namedReceiver("R1"), namedReceiver("R2")};
  // Both calls change nothing: 0 is already in the slot, and -1 is ignored here although
  // receiver(-1) throws.
  p.activateReceiver(0);
  p.activateReceiver(-1);
  EXPECT_EQ(receiverOrder(p), (std::vector<std::string>{"R0", "R1", "R2"}));
  // A swap, not a rotation: R0 takes the place R2 had and R1 keeps its index. Indices held from
  // before the call may now mean another receiver.
  p.activateReceiver(2);
  EXPECT_EQ(receiverOrder(p), (std::vector<std::string>{"R2", "R1", "R0"}));
  // The index is checked before anything moves, so the order is intact after the exception.
  EXPECT_THROW(p.activateReceiver(3), std::out_of_range);
  EXPECT_EQ(receiverOrder(p), (std::vector<std::string>{"R2", "R1", "R0"}));
}

// The second argument picks the list: true for radio, false for waves. Radio needs an enabled
// emitter; waves need it visible as well, so emitter 1 can appear in the first list but not in the
// second. The view mode then decides whether each list holds just the active emitter or all that
// qualify.
TEST(ProjectSlots, TransmittingEmittersFollowTheViewMode) {
  struct Case {
    const char* name;
    EmitterView view;
    int32_t active;
    std::vector<int32_t> radio;
    std::vector<int32_t> waves;
  };
  // Emitters: 0 on, 1 on but invisible, 2 disabled, 3 on.
  const Case cases[] = {
      {"active only", EmitterView::activeOnly, 0, {0}, {0}},
      {"all waves, active radio", EmitterView::allWaves, 0, {0}, {0, 3}},
      {"all everywhere", EmitterView::all, 0, {0, 1, 3}, {0, 3}},
      {"invisible active emitter", EmitterView::activeOnly, 1, {1}, {}},
      {"disabled active emitter", EmitterView::allWaves, 2, {}, {0, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Project p;
    p.extraSources = {namedSource("s1", true, false), namedSource("s2", false), namedSource("s3")};
    p.emitterView = c.view;
    p.activeEmitter = c.active;
    EXPECT_EQ(transmittingEmitters(p, true), c.radio);
    EXPECT_EQ(transmittingEmitters(p, false), c.waves);
  }
  Project none = blankProject();
  // Enabling the placeholder is not enough; hasEmitter is still false, and that keeps it out of
  // the list.
  none.primarySource.enabled = true;
  EXPECT_TRUE(transmittingEmitters(none, true).empty());
}

TEST(ProjectSlots, SingleEmitterProjectHoldsOneEmitterInThePrimarySlot) {
  Project p;
  p.extraSources = {namedSource("s1"), namedSource("s2")};
  p.activeEmitter = 1;
  p.emitterView = EmitterView::all;
  // The index is chosen freely and need not be the active emitter, which is 1 here. The chosen
  // source moves to index 0, so the active index and the view mode are reset to match a list of
  // one.
  const Project single = singleEmitterProject(p, 2);
  EXPECT_EQ(single.primarySource.id, "s2");
  EXPECT_TRUE(single.extraSources.empty());
  EXPECT_EQ(single.activeEmitter, 0);
  EXPECT_EQ(single.emitterView, EmitterView::activeOnly);
  EXPECT_TRUE(single.hasEmitter);
  EXPECT_THROW(singleEmitterProject(p, 3), std::out_of_range);
  EXPECT_THROW(singleEmitterProject(p, -1), std::out_of_range);
}

TEST(ProjectSlots, ProjectQueries) {
  Project p;
  p.activeEmitter = 1;
  EXPECT_FLOAT_EQ(p.waveOpacity(false, 0), 1.0f);
  // Dimming applies only when the first argument is true and the index is not the active one.
  EXPECT_FLOAT_EQ(p.waveOpacity(true, 0), 0.45f);
  EXPECT_FLOAT_EQ(p.waveOpacity(true, 1), 1.0f);

  p.coherentPaths = true;
  EXPECT_FALSE(p.coherentPolarizedPaths());
  p.polarizedAntennas = true;
  EXPECT_TRUE(p.coherentPolarizedPaths());
  // Coherent polarized paths need both switches on and clutter off; this third flag overrides the
  // other two.
  p.rfClutter = true;
  EXPECT_FALSE(p.coherentPolarizedPaths());

  EXPECT_FALSE(p.hasDispersiveLayers());
  p.walls.resize(2);
  // The dispersive layer is the second one of the second wall, so a search that stopped at the
  // first wall or the first layer would miss it.
  p.walls[1].layers.resize(2);
  EXPECT_FALSE(p.hasDispersiveLayers());
  p.walls[1].layers[1].debyeDelta = 0.5f;
  EXPECT_TRUE(p.hasDispersiveLayers());
}

TEST(ProjectSlots, CanAddElementUpToEachLimit) {
  Project p = blankProject();
  EXPECT_TRUE(canAddElement(p, ElementKind::emitter));
  EXPECT_TRUE(canAddElement(p, ElementKind::receiver));
  p.hasEmitter = true;
  // The inline slot counts towards the limit: 1 + 7 = 8 emitters is full. In the same way 1 + 254
  // receivers leave room for one more, and 1 + 255 = 256 do not.
  p.extraSources.resize(7);
  EXPECT_FALSE(canAddElement(p, ElementKind::emitter));
  p.hasReceiver = true;
  p.extraReceivers.resize(254);
  EXPECT_TRUE(canAddElement(p, ElementKind::receiver));
  p.extraReceivers.resize(255);
  EXPECT_FALSE(canAddElement(p, ElementKind::receiver));
  p.walls.resize(127);
  EXPECT_TRUE(canAddElement(p, ElementKind::wall));
  p.walls.resize(128);
  EXPECT_FALSE(canAddElement(p, ElementKind::wall));
  p.openings.resize(128);
  EXPECT_FALSE(canAddElement(p, ElementKind::opening));
  p.furniture.resize(255);
  EXPECT_TRUE(canAddElement(p, ElementKind::furniture));
  // Both lists are empty here, so the refusal comes from the kind and not from a limit being
  // reached.
  EXPECT_FALSE(canAddElement(p, ElementKind::note));
  EXPECT_FALSE(canAddElement(p, ElementKind::dimension));
}

// Each kind is listed in storage order, and the inline emitter and receiver come before their
// extras.
TEST(ProjectSlots, ElementListInKindAndStorageOrder) {
  Project p;
  p.walls = {withId<Wall>("w1"), withId<Wall>("w2")};
  p.openings = {withId<Opening>("o1")};
  p.furniture = {withId<FurnitureObject>("f1")};
  p.extraSources = {namedSource("s1")};
  p.extraReceivers = {namedReceiver("r1")};
  p.notes = {withId<PlanNote>("n1")};
  p.dimensions = {withId<PlanDimension>("d1")};
  const std::vector<ElementRef> expected = {
      {ElementKind::wall, "w1"},       {ElementKind::wall, "w2"},
      {ElementKind::opening, "o1"},    {ElementKind::furniture, "f1"},
      {ElementKind::emitter, "primary"}, {ElementKind::emitter, "s1"},
      {ElementKind::receiver, "receiver"}, {ElementKind::receiver, "r1"},
      {ElementKind::note, "n1"},       {ElementKind::dimension, "d1"},
  };
  EXPECT_EQ(elementList(p), expected);
  p.hasReceiver = false;
  // The flag takes out the inline receiver and this takes out the extra one, so ten entries become
  // eight.
  p.extraReceivers.clear();
  EXPECT_EQ(elementList(p).size(), expected.size() - 2);
}

TEST(PlanMath, SegmentHelpers) {
  const PlanPoint a{0.0f, 0.0f};
  const PlanPoint b{4.0f, 0.0f};
  EXPECT_FLOAT_EQ(segmentParameter({1.0f, 3.0f}, a, b), 0.25f);
  // The projection falls at 9 / 4 = 2.25 and is clamped to the end of the segment.
  EXPECT_FLOAT_EQ(segmentParameter({9.0f, 1.0f}, a, b), 1.0f);
  EXPECT_FLOAT_EQ(segmentParameter({-2.0f, 1.0f}, a, b), 0.0f);
  EXPECT_FLOAT_EQ(distanceToSegment({1.0f, 3.0f}, a, b), 3.0f);
  // Past the end, the distance is to b itself: 3 across and 4 up give 5, not the 4 to the endless
  // line.
  EXPECT_FLOAT_EQ(distanceToSegment({7.0f, 4.0f}, a, b), 5.0f);
  // Both ends coincide, so the squared length is zero and cannot be divided by; the segment counts
  // as a point.
  EXPECT_FLOAT_EQ(distanceToSegment({3.0f, 4.0f}, a, a), 5.0f);  // degenerate segment

  EXPECT_TRUE(finiteInRange(1.0f, 1.0f, 2.0f));
  EXPECT_TRUE(finiteInRange(2.0f, 1.0f, 2.0f));
  // The next float above 2 is already outside, so the bounds are inclusive but have no tolerance.
  EXPECT_FALSE(finiteInRange(std::nextafter(2.0f, 3.0f), 1.0f, 2.0f));
  EXPECT_FALSE(finiteInRange(std::numeric_limits<float>::quiet_NaN(), -1e30f, 1e30f));
  // Infinity passes a plain comparison against an infinite bound, so finiteness has to be tested
  // separately.
  EXPECT_FALSE(finiteInRange(std::numeric_limits<float>::infinity(), 0.0f,
                             std::numeric_limits<float>::infinity()));
}

}  // namespace
}  // namespace pelk
