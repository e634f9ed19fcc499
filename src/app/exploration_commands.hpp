#pragma once
#include <cstdint>

namespace pelk {

struct App;
enum class ExplorationStudy : int32_t;

// The "Explore and improve" studies (src/app/app_exploration.cpp).
// Validates and queues a study; throws the refusal's sentence.
void startExploration(App& app, ExplorationStudy kind);
void cancelExploration(App& app);
// An export, the guided field, a study or a lesson runs: no exploration study may start.
bool explorationBusy(const App& app);

}  // namespace pelk
