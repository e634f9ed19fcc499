// The scattering section's App side without a solve: the evaluations against the engine's own
// functions, the objects kept from captures, and the refusals of a capture's start.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <string>

#include "app/app.hpp"
#include "app/app_fixtures.hpp"
#include "app/app_local_volume.hpp"
#include "app/app_volume_scattering.hpp"
#include "app/app_volume_scattering_evaluations.hpp"
#include "studies/scattering_fixtures.hpp"
#include "studies/scattering_study.hpp"
#include "volume/material_signature.hpp"

namespace pelk {
namespace {

using Complex = std::complex<double>;
using namespace test;

// These values are exact in single precision, so the position comes back unchanged from the
// project. The receiver's 1.2 is not, hence its detour through a float vector.
const glm::dvec3 kEmitter(0.5, 1.0, 1.5);
// As the project stores it, in single precision.
const glm::dvec3 kReceiver(glm::vec3(5.0f, 3.5f, 1.2f));
const Complex kA(0.08, 0.03);

// The height is stored apart from the plan position and becomes the third coordinate.
glm::dvec3 emitterAt(const Project& p) {
  return {p.primarySource.pos.x, p.primarySource.pos.y, p.primarySource.height};
}

// Places the cube's centre at the given distance from the emitter. The direction is normalized, so
// its length does not matter, and half of kCubeM is taken off each coordinate because a cube is
// placed by its corner.
FurnitureObject cubeAlong(const std::string& id, const glm::dvec3& direction, double distance) {
  return cube(id, kEmitter + distance * glm::normalize(direction) - 0.5 * double(kCubeM));
}

double distance(const ComplexVector& a, const ComplexVector& b) {
  double s = 0.0;
  // std::norm of a complex number is its squared magnitude, so the root is taken once, after the
  // sum. A difference of (3i, 4, 0) gives 5.
  for (int i = 0; i < 3; ++i) s += std::norm(a[i] - b[i]);
  return std::sqrt(s);
}

double norm(const ComplexVector& v) { return distance(v, ComplexVector{}); }

// An App whose project holds the emitter, a receiver and one cube, with the cube's response as
// the current capture, lit from the emitter.
struct CapturedCube {
  App app;
  FurnitureObject box = cubeAlong("box", {1.0, 0.35, -0.1}, 3.0);
  // A reference into app, which must therefore stay declared before it.
  ScatteringStudyState& panel = app.localVolume.scatteringStudy;

  CapturedCube() {
    Project project = scatterProject(kEmitter);
    project.furniture.push_back(box);
    project.hasReceiver = true;
    project.currentReceiver.position = glm::vec3(kReceiver);
    app.document.project = project;
    // Cube centre minus emitter points from the emitter towards the cube, the way the wave
    // travels. Later tests follow the same sign when they pass an incidence.
    const ScatteringResponse r =
        scattererResponse(project, box, cubeCentre(box) - emitterAt(project), kA);
    // The study gets the same incidence and polarizations as the response, so the two agree as
    // they would after a real capture.
    app.localVolume.scattering->direction = r.incidence;
    app.localVolume.scattering->polarizations = r.polarizations;
    panel.response = r;
  }
};

TEST(VolumeScatteringEvaluations, LinkIsTheEngineLinkAndScrollsOnlyWhenFirstShown) {
  for (const bool walls : {false, true}) {
    SCOPED_TRACE(walls);
    CapturedCube c;
    c.panel.linkThroughWalls = walls;
    evaluateScatteringLink(c.app.localVolume, c.app.document);
    ASSERT_TRUE(c.panel.linkResult) << c.panel.linkStatus;
    // The engine is called with the same project, response and background as the panel uses, so
    // the results are compared for exact equality without a tolerance.
    const ScatteringLinkResult want =
        scatteringLink(c.app.document.project, 0, *c.panel.response, kReceiver,
                       scatteringBackground(walls));
    EXPECT_EQ(c.panel.linkResult->background, want.background);
    EXPECT_EQ(c.panel.linkResult->total.electric, want.total.electric);
    EXPECT_EQ(c.panel.linkResult->scattered.electric, want.scattered.electric);
    // Two zero fields would also be equal; this makes sure that there is something to compare.
    EXPECT_GT(norm(want.scattered.electric), 0.0);
    EXPECT_TRUE(c.panel.scrollToResults);
    // Cleared by hand, so that a second evaluation which scrolled again would be noticed.
    c.panel.scrollToResults = false;
    evaluateScatteringLink(c.app.localVolume, c.app.document);  // replaces a shown result
    EXPECT_TRUE(c.panel.linkResult);
    EXPECT_FALSE(c.panel.scrollToResults);
  }
}

TEST(VolumeScatteringEvaluations, ReceiverFieldFollowsThePolarizationControls) {
  struct Case {
    float mix, phase, amplitude;
    Complex c0, c1;  // expected weights of e0 and e1
  };
  // The weights are cos(mix) for e0 and sin(mix) turned by the phase for e1, both times the
  // amplitude. For mix 90, phase 90 and amplitude 2 that gives 0 and 2i; for mix 45 and phase 180
  // it gives 0.707 and -0.707.
  const Case cases[] = {
      {0.0f, 0.0f, 1.0f, 1.0, 0.0},
      {90.0f, 90.0f, 2.0f, 0.0, Complex(0.0, 2.0)},
      {45.0f, 180.0f, 1.0f, std::sqrt(0.5), -std::sqrt(0.5)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.mix);
    CapturedCube c;
    c.panel.mix = k.mix;
    c.panel.relativePhase = k.phase;
    c.panel.amplitude = k.amplitude;
    const ScatteringResponse& r = *c.panel.response;
    const ScatteringIncidence incidence = scatteringPreviewIncidence(
        r, r.incidence, r.polarizations, k.mix, k.phase, k.amplitude);
    ComplexVector want{};
    for (int i = 0; i < 3; ++i)
      want[i] = k.c0 * r.polarizations[0][i] + k.c1 * r.polarizations[1][i];
    // Removes what lies along the direction of travel, as the incidence field is expected to be
    // transverse.
    want = transverse(want, r.incidence);
    // The controls are single-precision degrees, so the sine and cosine carry rounding errors; the
    // tolerance grows with the amplitude as they do.
    EXPECT_LT(distance(incidence.field, want), 1e-6 * k.amplitude);
    EXPECT_EQ(incidence.position, r.phaseCenter);
    EXPECT_EQ(incidence.frequency, r.frequency);

    evaluateScatteringReceiver(c.app.localVolume, c.app.document);
    ASSERT_TRUE(c.panel.receiverResult) << c.panel.receiverStatus;
    // The engine gets the incidence checked above, while the evaluation builds its own from the
    // panel's controls. Exact equality shows that both arrive at the same one.
    const ScatteredReceiverField engine =
        r.farReceiverField(c.app.document.project, incidence, kReceiver);
    EXPECT_EQ(c.panel.receiverResult->field.electric, engine.field.electric);
    EXPECT_GT(norm(engine.field.electric), 0.0);
    EXPECT_TRUE(c.panel.scrollToResults);
  }
}

TEST(VolumeScatteringEvaluations, WithoutACaptureTheOldResultsAndMessagesGo) {
  CapturedCube c;
  evaluateScatteringLink(c.app.localVolume, c.app.document);
  evaluateScatteringReceiver(c.app.localVolume, c.app.document);
  ASSERT_TRUE(c.panel.linkResult && c.panel.receiverResult);
  c.panel.response.reset();
  c.panel.scrollToResults = false;
  // Old messages are planted in both statuses, because without a capture the evaluations must
  // clear the texts as well as the results.
  c.panel.linkStatus = c.panel.receiverStatus = "earlier failure";
  evaluateScatteringLink(c.app.localVolume, c.app.document);
  evaluateScatteringReceiver(c.app.localVolume, c.app.document);
  EXPECT_FALSE(c.panel.linkResult);
  EXPECT_FALSE(c.panel.receiverResult);
  EXPECT_EQ(c.panel.linkStatus, "");
  EXPECT_EQ(c.panel.receiverStatus, "");
  EXPECT_FALSE(c.panel.scrollToResults);
}

TEST(VolumeScatteringEvaluations, MissingEmitterReceiverAndStaleCaptureEndInTheirTexts) {
  struct Case {
    const char* what;
    void (*edit)(Project&);
    const char* linkStatus;
    const char* receiverStatus;
  };
  const Case cases[] = {
      {"no emitter",
       [](Project& p) {
         // Clearing the flag removes just the primary source; the extra ones have to go too before
         // the project is without an emitter.
         p.hasEmitter = false;
         p.extraSources.clear();
       },
       "Place an emitter first.", ""},
      {"no receiver", [](Project& p) { p.hasReceiver = false; }, "Place a receiver first.",
       "Place a receiver first."},
      {"moved cube", [](Project& p) { p.furniture[0].pos.x += 0.2f; },
       "Scattering response is stale after a local geometry/material change",
       "Scattering response is stale after a local geometry/material change"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    CapturedCube c;
    // Both results exist before the edit, so the checks below show that a failed evaluation
    // removes the old link result and does not leave it standing.
    evaluateScatteringLink(c.app.localVolume, c.app.document);
    evaluateScatteringReceiver(c.app.localVolume, c.app.document);
    k.edit(c.app.document.project);
    evaluateScatteringLink(c.app.localVolume, c.app.document);
    evaluateScatteringReceiver(c.app.localVolume, c.app.document);
    EXPECT_FALSE(c.panel.linkResult);
    EXPECT_NE(c.panel.linkStatus.find(k.linkStatus), std::string::npos) << c.panel.linkStatus;
    // An empty text is found in any string, so for the case without an emitter this check says
    // nothing and the next one decides.
    EXPECT_NE(c.panel.receiverStatus.find(k.receiverStatus), std::string::npos)
        << c.panel.receiverStatus;
    // The receiver field takes its incident wave from the panel's controls, not from an emitter.
    // It therefore still has a result when the emitter is missing, and none in the other two
    // cases.
    EXPECT_EQ(c.panel.receiverResult.has_value(), std::string(k.receiverStatus).empty());
  }
}

// Two cubes each captured from the emitter and from the other.
void keepPair(CapturedCube& c) {
  Project& project = c.app.document.project;
  const FurnitureObject other = cubeAlong("two", {0.2, 1.0, -0.02}, 4.5);
  // The second cube joins the project before any response is made, so that all four are computed
  // for the project holding both.
  project.furniture.push_back(other);
  const FurnitureObject cubes[] = {c.box, other};
  for (int k = 0; k < 2; ++k) {
    // With two cubes, 1 - k is the index of the other one.
    const glm::dvec3 centre = cubeCentre(cubes[k]), far = cubeCentre(cubes[1 - k]);
    ScatteringObject o;
    o.responses.push_back(scattererResponse(project, cubes[k], centre - emitterAt(project), kA));
    // Centre minus far points from the other cube to this one: the direction in which a wave
    // scattered by the other arrives. The response before it covers the wave straight from the
    // emitter.
    o.responses.push_back(scattererResponse(project, cubes[k], centre - far, kA));
    c.panel.objects.push_back(o);
  }
}

TEST(VolumeScatteringEvaluations, NetworkIsTheEngineNetworkWithoutACurrentCapture) {
  CapturedCube c;
  keepPair(c);
  // The network works from the kept objects alone, so the missing current capture must not stop
  // it.
  c.panel.response.reset();
  // Set on purpose: the evaluation must scroll to the objects and withdraw the earlier request to
  // scroll to the results.
  c.panel.scrollToResults = true;
  evaluateScatteringNetwork(c.app.localVolume, c.app.document);
  ASSERT_TRUE(c.panel.networkResult) << c.panel.networkStatus;
  const ScatteringNetworkResult want =
      scatteringNetwork(c.app.document.project, 0, c.panel.objects, kReceiver,
                        ScatteringBackground::freeSpace);
  EXPECT_EQ(c.panel.networkResult->total.electric, want.total.electric);
  // The same number of iterations shows that the solution was reached in the same way, not just
  // that the totals agree.
  EXPECT_EQ(c.panel.networkResult->iterations, want.iterations);
  EXPECT_TRUE(c.panel.scrollToObjects);
  EXPECT_FALSE(c.panel.scrollToResults);

  // Without an emitter the engine is not asked and the old result goes.
  c.app.document.project.hasEmitter = false;
  evaluateScatteringNetwork(c.app.localVolume, c.app.document);
  EXPECT_FALSE(c.panel.networkResult);
  EXPECT_NE(c.panel.networkStatus.find("Place an emitter first."), std::string::npos);
}

// A study as a finished capture of the current response leaves it: complete, resolved, with the
// loss model of a small lossy grid.
void finishStudy(App& app) {
  ScatteringStudy& s = *app.localVolume.scattering;
  // The response is dereferenced here, so a current capture must be set before this is called.
  const ScatteringResponse& r = *app.localVolume.scatteringStudy.response;
  s.grid = makeVolumeGrid({6, 6, 6}, {0.01f, 0.01f, 0.01f}, 1.0f, false, 0);
  // The index is x + 6 * (y + 6 * z), with x running fastest. Cell (2, 2, 2) is 2 + 6 * 14 = 86,
  // inside the grid and away from its faces. Its three conductivities differ, so the axes can be
  // told apart.
  s.grid.cells[2 + 6 * (2 + 6 * 2)].sigma = {0.2f, 0.4f, 0.1f};
  s.illuminations[0].frequency = kScatterGHz;
  s.direction = r.incidence;
  s.polarizations = r.polarizations;
  s.phaseCenter = r.phaseCenter;
  s.complete = s.resolved = true;
}

// The response of the current cube under another incidence becomes the current capture.
void captureFrom(CapturedCube& c, const glm::dvec3& incidence) {
  c.panel.response = scattererResponse(c.app.document.project, c.box, incidence, kA);
  // Has to come after the new response is set, since the study copies its incidence, polarizations
  // and phase centre.
  finishStudy(c.app);
}

TEST(VolumeScatteringKeep, IncidencesCollectInOneObjectUpToEight) {
  CapturedCube c;
  finishStudy(c.app);
  keepScatteringCapture(c.app.localVolume, c.app.document);
  keepScatteringCapture(c.app.localVolume, c.app.document);  // the same incidence again replaces it
  ASSERT_EQ(c.panel.objects.size(), 1u) << c.app.localVolume.scatteringStudy.status;
  EXPECT_EQ(c.panel.objects[0].responses.size(), 1u);
  EXPECT_EQ(c.panel.objects[0].captures.size(), 1u);
  // Seven further incidences join the one from the emitter, which makes eight, the most an object
  // holds.
  for (int k = 1; k < 8; ++k) {
    captureFrom(c, {1.0, 0.1 * k, -0.2});
    keepScatteringCapture(c.app.localVolume, c.app.document);
  }
  EXPECT_EQ(c.panel.objects[0].responses.size(), 8u);
  EXPECT_EQ(c.app.localVolume.scatteringStudy.status, "");
  // A ninth, different incidence: it must be refused with a message and leave the eight in place.
  captureFrom(c, {1.0, -0.5, 0.3});
  keepScatteringCapture(c.app.localVolume, c.app.document);
  EXPECT_EQ(c.panel.objects[0].responses.size(), 8u);
  EXPECT_NE(c.app.localVolume.scatteringStudy.status.find(
                "Each object supports up to eight incoming captures"),
            std::string::npos);
  // A kept incidence is still replaced when the object is full.
  c.app.localVolume.scatteringStudy.status.clear();
  // This is the incidence kept for k = 3. There it was computed as 0.1 * 3, which in double
  // precision is not exactly 0.3, so matching must allow for rounding.
  captureFrom(c, {1.0, 0.3, -0.2});
  keepScatteringCapture(c.app.localVolume, c.app.document);
  EXPECT_EQ(c.app.localVolume.scatteringStudy.status, "");
  EXPECT_EQ(c.panel.objects[0].responses.size(), 8u);
}

TEST(VolumeScatteringKeep, ANinthObjectIsRefusedAndAMovedObjectStartsAgain) {
  CapturedCube c;
  Project& project = c.app.document.project;
  for (int k = 0; k < 9; ++k) {
    const FurnitureObject f = cubeAlong("box" + std::to_string(k), {1.0, 0.3 * k, 0.0}, 3.0);
    // Each round leaves a single cube in the project. The objects saved earlier stay although
    // their cubes are gone, so eight of them collect and the one for k = 8 is refused.
    project.furniture = {f};
    // captureFrom takes its response from c.box, which must therefore follow the cube now in the
    // project.
    c.box = f;
    captureFrom(c, cubeCentre(f) - kEmitter);
    keepScatteringCapture(c.app.localVolume, c.app.document);
  }
  EXPECT_EQ(c.panel.objects.size(), 8u);
  EXPECT_NE(
      c.app.localVolume.scatteringStudy.status.find("Up to eight saved objects are supported"),
      std::string::npos);

  // The last kept cube, moved: same structures, another region, so its object holds the new
  // capture alone.
  c.app.localVolume.scatteringStudy.status.clear();
  // The direction is that of k = 7, since 0.3 * 7 = 2.1, but the distance is 3.5 and not 3.0. The
  // id matches an object already saved, so the limit of eight does not refuse it.
  project.furniture = {cubeAlong("box7", {1.0, 2.1, 0.0}, 3.5)};
  c.box = project.furniture[0];
  captureFrom(c, {1.0, 0.2, 0.0});
  keepScatteringCapture(c.app.localVolume, c.app.document);
  EXPECT_EQ(c.app.localVolume.scatteringStudy.status, "");
  ASSERT_EQ(c.panel.objects.size(), 8u);
  EXPECT_EQ(c.panel.objects[7].responses.size(), 1u);
  // The phase centre is that of the moved cube, so the one response left is the new one and not
  // the old.
  EXPECT_EQ(c.panel.objects[7].responses[0].phaseCenter, c.panel.response->phaseCenter);

  // A response made stale by an edit is refused and nothing is kept.
  project.furniture[0].pos.y += 0.1f;
  keepScatteringCapture(c.app.localVolume, c.app.document);
  EXPECT_NE(c.app.localVolume.scatteringStudy.status.find("stale"), std::string::npos);
  EXPECT_EQ(c.panel.objects[7].responses.size(), 1u);
}

TEST(VolumeScatteringBegin, RefusalsLeaveTheStudyIdle) {
  struct Case {
    const char* what;
    bool cpml;
    bool emitter;
    bool fromTransmitter;
    int32_t savedObject;
    const char* status;
    // True by default, so the last row alone has to state it. Each row breaks one condition, which
    // makes clear which refusal is being tested.
    bool material = true;
  };
  const Case cases[] = {
      {"split absorber", false, true, false, -1, kScatteringNeedsCpml},
      {"no emitter", true, false, false, -1, kPlaceEmitterFirst},
      {"no emitter, transmitter", true, false, true, -1, kPlaceEmitterFirst},
      {"unknown object", true, true, false, 0, "Unknown saved object"},
      {"nothing to scatter", true, true, false, -1, kScatteringNeedsMaterial, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    App app;
    app.document.project = scatterProject(kEmitter);
    app.document.project.hasEmitter = k.emitter;
    LocalVolumeState& v = app.localVolume;
    v.scene.grid = makeVolumeGrid({24, 24, 24}, {0.01f, 0.01f, 0.01f}, 1.0f, false, 6);
    v.scene.grid.cpml = k.cpml;
    // One source is present in every case, so that a scene without any cannot be the reason for
    // the refusal.
    v.scene.grid.sources.push_back(VolumeSource{});
    v.scene.hasMaterial = k.material;
    v.ready = true;
    // For the unknown object the index is 0 while nothing has been saved, so even the first
    // position is out of range. The other rows pass -1 and choose no saved object.
    beginVolumeScattering(app, k.fromTransmitter, k.savedObject);
    EXPECT_FALSE(v.scattering->active());
    EXPECT_NE(v.scatteringStudy.status.find(k.status), std::string::npos)
        << v.scatteringStudy.status;
    // A refusal opens the section as well as setting the text; the silent cases below do neither.
    EXPECT_TRUE(v.scatteringStudy.openSection);
  }
  // Not ready, or ready while the radiation measurement runs: nothing happens, nothing is said.
  App idle;
  beginVolumeScattering(idle, false, -1);
  EXPECT_EQ(idle.localVolume.scatteringStudy.status, "");
  EXPECT_FALSE(idle.localVolume.scatteringStudy.openSection);
  idle.localVolume.ready = true;
  // The volume now counts as ready, so the running measurement is all that holds the capture back.
  idle.localVolume.radiationStudy.measurement = std::make_shared<RadiationMeasurement>();
  idle.localVolume.radiationStudy.measurement->running = true;
  beginVolumeScattering(idle, false, -1);
  EXPECT_EQ(idle.localVolume.scatteringStudy.status, "");
  EXPECT_FALSE(idle.localVolume.scatteringStudy.openSection);
}

TEST(VolumeScatteringKeep, ARebuildKeepsTheObjectsAReplacedWorkspaceDropsThem) {
  CapturedCube c;
  keepPair(c);
  // An old message is planted to show that a rebuild clears it along with the current response,
  // while the two kept objects remain.
  c.panel.networkStatus = "earlier";
  resetVolumeStudies(c.app.localVolume);  // what every new build does first
  EXPECT_EQ(c.panel.objects.size(), 2u);
  EXPECT_FALSE(c.panel.response);
  EXPECT_EQ(c.panel.networkStatus, "");
  // Resetting the whole volume goes further and drops the kept objects too.
  resetLocalVolume(c.app.localVolume);
  EXPECT_TRUE(c.panel.objects.empty());
}

}  // namespace
}  // namespace pelk
