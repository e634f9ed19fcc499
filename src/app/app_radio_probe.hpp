#pragma once
#include <string>

#include "radio/radio_map_settings.hpp"

namespace pelk {

struct DocumentState;
struct MainWindowState;
struct Project;
struct RadioMapViewState;
struct Renderer;
struct ViewSettings;

// The map's cache key of the project and settings, then "|x|y|height", each printed with six
// decimals: it changes with the radio content, the settings that restart the map and the point.
std::string radioProbeKey(const Project& project, const RadioMapSettings& settings, float x,
                          float y, float height);

// The map grid at the settings' detail (not the preview); throws std::invalid_argument
// "Invalid saved radio map settings" for settings that fail their validity test.
RadioMapGrid radioProbeGrid(const Project& project, const RadioMapSettings& settings);

// Brings the probe's values up to date; `force` skips the 50 ms throttle. Throws
// std::invalid_argument "Invalid saved radio map settings" when it must recompute with
// settings that fail their validity test; a failed read of the map becomes the status line.
void refreshRadioProbe(RadioMapViewState& radioMap, MainWindowState& mainWindow, Renderer& renderer,
                       const DocumentState& document, const ViewSettings& viewSettings,
                       bool force);

}  // namespace pelk
