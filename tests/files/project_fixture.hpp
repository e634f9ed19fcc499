#pragma once
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

#include "model/project.hpp"
#include "model/test_pattern.hpp"
#include "files/project_json.hpp"
#include "studies/building_feedback.hpp"

namespace pelk::test {

// A short dipole pattern on the emitter's carrier, centred on it, launched from 5 m.
inline std::shared_ptr<const AntennaPattern> patternAt(const Source& source) {
  AntennaPatternData data = shortDipolePatternData(source.frequency);
  data.phaseCenter = {source.pos.x, source.pos.y, source.height};
  return std::make_shared<const AntennaPattern>(std::move(data), 5.0);
}

// A captured region of the box around `source`, as the project describes it now.
inline std::shared_ptr<const HybridRegion> regionAround(const Project& project, const Source& source,
                                                        glm::dvec3 low, glm::dvec3 high,
                                                        bool ownGroup) {
  HybridRegion region = describeLocalRegion(project, low, high);
  if (ownGroup) {
    region.sourceMembers = {source.id};
    region.sourceState = sourceStateText(project, region.sourceMembers);
    region.environmentState = feedbackFingerprint(project);
  }
  return std::make_shared<const HybridRegion>(std::move(region));
}

// A project with every kind of element and record, the optional members away from their
// defaults, and values that are not short decimals in single precision: eight emitters with
// patterns, two of them with local regions (one a captured group with a building fingerprint).
inline Project richProject() {
  Project p;
  p.name = "Étage 2 \"nord\"";
  p.imperial = true;
  p.reflections = false;
  p.polarizedAntennas = true;
  p.coherentPaths = true;
  p.grid = 0.35f;
  p.horizontalSurfaces = true;
  p.surfaceMin = {-1.5f, -0.25f};
  p.surfaceMax = {12.3f, 9.1f};
  p.surfaceHeight = 2.65f;
  p.floorMaterial = 5;
  p.ceilingMaterial = 1;

  Wall outer;
  outer.id = "w-outer";
  outer.a = {0.0f, 0.0f};
  outer.b = {10.0f, 0.0f};
  outer.thickness = 0.3f;
  outer.height = 2.7f;
  outer.material = 2;
  outer.continuousAssembly = true;
  outer.assemblyPriority = 7;
  for (float t : {0.1f, 0.1f, 0.1f}) {
    WallLayer layer;
    layer.thickness = t;
    layer.epsilon = 4.3f;
    layer.sigma = 0.017f;
    layer.reference = "Béton";
    layer.debyeDelta = 1.5f;
    layer.debyeTauNs = 0.11f;
    layer.epsilonX = 3.1f;
    layer.epsilonY = 5.2f;
    layer.tensorAngle = 33.3f;
    outer.layers.push_back(layer);
  }
  Wall screen;
  screen.id = "w-screen";
  screen.a = {6.0f, 0.0f};
  screen.b = {6.0f, 8.0f};
  screen.thickness = 0.05f;
  screen.height = 1.7f;
  screen.material = 0;
  screen.rfOpaqueScreen = true;
  p.walls = {outer, screen};

  Opening door;
  door.id = "o-door";
  door.wall = "w-outer";
  door.center = 0.3f;
  door.width = 0.93f;
  door.flip = true;
  door.reverseSwing = true;
  Opening window;
  window.id = "o-window";
  window.wall = "w-outer";
  window.center = 0.7f;
  window.width = 1.2f;
  window.bottom = 0.9f;
  window.height = 1.3f;
  window.window = true;
  window.open = false;
  p.openings = {door, window};

  FurnitureObject sofa;
  sofa.id = "f-sofa";
  sofa.name = "Sofa";
  sofa.pos = {1.1f, 5.6f};
  sofa.size = {2.8f, 1.0f};
  sofa.height = 0.8f;
  sofa.epsilon = 2.7f;
  sofa.sigma = 0.003f;
  sofa.yaw = 12.5f;
  sofa.elevation = 0.1f;
  sofa.appearance = 3;
  sofa.automaticName = true;
  VolumeMaterial material;
  material.epsilon = {{2.1f, 3.3f, 4.7f}, {0.0f, 0.6f, 0.8f}, 41.0f};
  material.conductivity = {{0.01f, 0.02f, 0.03f}, {1.0f, 0.0f, 0.0f}, -12.0f};
  material.susceptibility = {{0.5f, 0.0f, 1.25f}, {0.0f, 0.0f, 1.0f}, 0.0f};
  material.tauNs = 0.07f;
  sofa.volumeMaterial = material;
  FurnitureObject cabinet;
  cabinet.id = "f-cabinet";
  cabinet.name = "Armoire métallique";
  cabinet.pos = {8.0f, 6.5f};
  cabinet.size = {0.6f, 0.45f};
  cabinet.height = 1.9f;
  cabinet.perfectConductor = true;
  cabinet.fieldEnabled = false;
  FurnitureObject shelf;  // floats inside the primary emitter's local region
  shelf.id = "f-shelf";
  shelf.name = "Shelf";
  shelf.pos = {2.3f, 3.4f};
  shelf.size = {0.2f, 0.2f};
  shelf.height = 0.2f;
  shelf.elevation = 1.3f;
  p.furniture = {sofa, cabinet, shelf};

  p.notes = {{"n-1", "Séjour", {2.0f, 6.0f}, true}, {"n-2", "Cable entry", {9.5f, 0.4f}, false}};
  p.dimensions = {{"d-1", {0.0f, -0.5f}, {10.0f, -0.5f}, 0.4f}};
  p.lockedElements = {"w-outer", "f-sofa"};

  p.primarySource.id = "router-a";
  p.primarySource.name = "Routeur salon";
  p.primarySource.pos = {2.2f, 3.3f};
  p.primarySource.power = 17.5f;
  p.primarySource.frequency = 5.18f;
  p.primarySource.port = {true, 73.0f, 42.5f, 50.0f, -3.25f};
  p.primarySource.fieldPhase = 45.0f;
  p.primarySource.fieldPulseCycles = 0.0f;  // a captured group needs a continuous carrier
  p.primarySource.lineCurrentAmp = 0.02f;
  p.primarySource.antennaAzimuth = -30.0f;
  p.primarySource.antennaElevation = 60.0f;
  p.primarySource.halfWaveDipole = true;
  p.primarySource.radiationEfficiency = 0.8f;
  p.primarySource.feedLossDb = 1.5f;
  for (int i = 1; i < kMaxEmitters; ++i) {
    Source extra;
    extra.id = "router-" + std::to_string(i);
    extra.name = "Router " + std::to_string(i + 1);
    extra.pos = {1.0f + 1.1f * static_cast<float>(i), 7.0f};
    extra.color = i % 8;
    extra.enabled = i % 2 == 0;
    extra.visible = i % 3 != 0;
    extra.fieldPulseCycles = i == 1 ? 2.5f : 0.0f;
    p.extraSources.push_back(extra);
  }
  p.activeEmitter = 3;
  p.emitterView = EmitterView::all;

  p.currentReceiver.id = "rx-main";
  p.currentReceiver.name = "Bureau";
  p.currentReceiver.position = {7.3f, 5.1f, 0.9f};
  p.currentReceiver.azimuth = 15.0f;
  p.currentReceiver.elevation = -20.0f;
  p.currentReceiver.halfWaveDipole = true;
  p.currentReceiver.efficiency = 0.7f;
  p.currentReceiver.lossDb = 2.25f;
  p.currentReceiver.port = {false, 36.5f, 21.0f, 75.0f, 0.0f};
  Receiver second;
  second.id = "rx-2";
  second.name = "Chambre";
  second.position = {8.5f, 2.5f, 1.1f};
  second.port.enabled = true;
  p.extraReceivers = {second};

  for (int i = 0; i < p.emitterCount(); ++i) p.emitter(i).radiationPattern = patternAt(p.emitter(i));
  Source& owner = p.primarySource;
  owner.localRegion = regionAround(p, owner, {1.7, 2.8, 0.7}, {2.7, 3.8, 1.7}, true);
  Source& plain = p.extraSources[1];
  plain.localRegion = regionAround(p, plain, {2.9, 6.7, 1.0}, {3.5, 7.3, 1.4}, false);
  return p;
}

// The same without local regions, for edits of the building that a captured region would refuse.
inline Project richProjectWithoutRegions() {
  Project p = richProject();
  for (int i = 0; i < p.emitterCount(); ++i) p.emitter(i).localRegion.reset();
  return p;
}

// The message of the exception that reading `doc` throws, or "" when it loads.
inline std::string readFailure(const nlohmann::json& doc) {
  try {
    projectFromJson(doc.dump());
    return "";
  } catch (const std::exception& error) {
    return error.what();
  }
}

// An empty `expected` means the document loads; otherwise its message begins with `expected`.
inline void expectReadOutcome(const nlohmann::json& doc, const std::string& expected) {
  const std::string failure = readFailure(doc);
  if (expected.empty())
    EXPECT_EQ(failure, "");
  else
    EXPECT_EQ(failure.rfind(expected, 0), 0u) << failure;
}

}  // namespace pelk::test
