#pragma once
// What the finite-wall, scattering, wavefront and coupled-region topics share: their fixture
// pieces, the waits for the local build and the studies they step, and the button clicks.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/elements.hpp"
#include "validation/validation_run.hpp"

namespace pelk {

struct App;
struct ExchangeSlice;

// The workspace as compact text, to compare a save with its reopening.
std::string compactWorkspaceText(const App& app);

// The held combined field is shown as current, not as a historical one.
bool combinedFieldShownAsCurrent(App& app);

// The combined field's samples that its mask marks available, counted again from the mask.
std::uint64_t availableSliceSamples(const ExchangeSlice& slice);

// A copy of the primary emitter appended to the further emitters, turned to azimuth 90 and
// elevation 0.
void addRemoteCopy(App& app, std::string id, std::string name, PlanPoint at);

// A dielectric box of epsilon 3 and 0.003 S/m with its corner at `corner`.
FurnitureObject lossySpecimen(std::string id, std::string name, PlanPoint corner, float size,
                              float height);

// The whole study record with radius 8 mm, current moment 1e-4, the absorber on and, when
// `interfacePoles`, smoothed interfaces with local poles; every other switch off.
void writeCoupledSettings(App& app, int32_t resolution, float span, bool interfacePoles);

// The current receiver's plan position, and its height when given.
void moveReceiverTo(App& app, PlanPoint at, float height = -1.0f);

// Holds the frame while the local volume builds; the window's poll installs the scene.
bool holdWhileBuilding(App& app, FrameHold& hold, std::int32_t& frame);

// The wait for a built scene that a later frame clicks in: holds while it builds, checks it is
// ready (failing with `failed` + the window's status), stops its playback and holds two passes.
bool holdForReadyScene(App& app, FrameHold& hold, std::int32_t& frame, std::string_view failed);

// Holds the frame while a study's harmonic solve runs: on a software device a solve of a
// 129-cell grid takes many minutes, so its bound is an hour, within the run's own hold limit
// ("--validation-hold-limit=").
bool holdWhileSolving(FrameHold& hold, std::int32_t& frame, bool waiting, std::string_view what);

// Holds the frame for two passes, so that two frames draw what the step before it changed.
bool threePassWait(std::int32_t& frame);

// A press at a button's recorded point (its corner plus (12, 10) px) in `first`, the release in
// the next frame.
void clickAt(App& app, std::int32_t frame, std::int32_t first, const std::array<float, 2>& point);

}  // namespace pelk
