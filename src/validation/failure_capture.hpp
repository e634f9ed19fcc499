#pragma once
// The failure captures of the validation runs: each checks a condition and, when it is false,
// first leaves an image of the window's back buffer and a description, complete and closed,
// then throws.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace pelk {

struct App;

// "validation/ui-failure.bmp", "validation/ui-failure.txt" with `uiFailureState`, then throws
// "UI frame " + frame + ": " + message.
void dumpUiFailure(App& app, int32_t frame, bool condition, std::string_view message);

// The one line of "ui-failure.txt": frame, reflections flag, path count, receiver, the 2D
// field's simulated and requested times, the simulated cursor and the reflections switch point.
std::string uiFailureState(App& app, int32_t frame);

// The renderer's offscreen scene image as a 32-bit top-down BMP whose header carries the size
// the texture really has.
void saveExportFrameBmp(App& app, const std::filesystem::path& path);

}  // namespace pelk
