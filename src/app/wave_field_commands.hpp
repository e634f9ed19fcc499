#pragma once
#include <string>

namespace pelk {

struct App;

// The main 2D wave field's commands that reach beyond its record (src/app/app_wave_field.cpp,
// app_convergence.cpp, app_scattering.cpp).
void setContinuousField(App& app, bool enabled);
void refine2DFieldStructures(App& app);
void beginConvergence(App& app);
void beginScattering(App& app, bool allEmitters, bool wholeScene);
// Why a measurement of that mode cannot start now, empty when it can.
std::string scatteringStartRefusal(const App& app, bool allEmitters, bool wholeScene);

}  // namespace pelk
