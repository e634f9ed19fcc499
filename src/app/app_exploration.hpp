#pragma once
#include "app/exploration_state.hpp"
#include "render/compute_engine.hpp"

namespace pelk {

struct App;

// The "Explore and improve" studies. Validates and queues a study; throws the refusal's sentence.
void startExploration(App& app, ExplorationStudy kind);
void cancelExploration(App& app);

// An exploration, an export, the guided field, a study or a lesson runs: no exploration study
// may start.
bool explorationBusy(const App& app);

// A text that names the GPU engine, or its twin naming the CPU while `engine` is the CPU engine.
const char* engineText(ComputeEngine engine, const char* gpuText);

// What the study buttons call: a refusal becomes the window's status line.
void explorationAction(App& app, ExplorationStudy kind);

}  // namespace pelk
