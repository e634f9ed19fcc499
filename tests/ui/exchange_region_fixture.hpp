#pragma once
// Built local volumes saved as coupled regions without a build, and a converged exchange over
// them, for the tests of what the App does with coupled regions.
#include <glm/vec3.hpp>

#include "app/app.hpp"
#include "studies/exchange_fixtures.hpp"
#include "studies/exchange_regions.hpp"
#include "studies/full_field_exchange.hpp"
#include "volume/volume_grid.hpp"

namespace pelk::testing {

// 48 cells of 2^-7 m: every box corner is exact in single and double precision.
inline constexpr float kCellM = 0.0078125f;
inline constexpr double kSide = 47.0 * 0.0078125;

// A built local volume without the build: the fixture grid of `cells` a side with its block of
// 12 cells in the middle and one current source, its corner at `origin`, built from the current
// plan.
inline void installBuiltVolume(App& app, const glm::dvec3& origin, float cellM = kCellM,
                               int32_t cells = 48) {
  LocalVolumeState& v = app.localVolume;
  v.scene.grid = test::blockGrid(cells / 2 - 6, cells / 2 + 5, cells, cellM);
  v.scene.grid.sources.push_back(VolumeSource{});
  v.scene.hasMaterial = true;
  v.scene.origin = {float(origin.x), float(origin.y), float(origin.z)};
  v.sceneProject = app.document.project;
  v.ready = true;
}

// A converged exchange of two captured absorbers lit by the plan's emitter, as a solve leaves it.
inline void installConvergedExchange(App& app, const glm::dvec3& a, const glm::dvec3& b) {
  LocalVolumeState& v = app.localVolume;
  FullFieldExchange& x = *v.exchangeStudy.exchange;
  x.reset();
  x.transmitter = app.document.project.emitter(0);
  x.previousCaptures = {test::absorberCapture(a, 12), test::absorberCapture(b, 12)};
  x.absorbed = {1e-4, 2e-4};
  x.iteration = 4;
  x.fieldUpdate = 2e-4;
  x.complete = x.converged = true;
  v.exchangeStudy.sourceId = x.transmitter.id;
  v.exchangeStudy.sourceState = transmitterFingerprint(x.transmitter);
}

}  // namespace pelk::testing
