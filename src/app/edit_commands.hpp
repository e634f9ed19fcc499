#pragma once
#include <cstdint>

#include "model/elements.hpp"

namespace pelk {

struct App;

inline constexpr const char* kLockedElementStatus =
    "This element is locked. Unlock it in the scene selector first.";

// Over the App's records (src/app/record_command_forwards.cpp).
void changed(App& app);
void undo(App& app);
void redo(App& app);
// Assembly preset 0 (homogeneous), 1 or 2 on the wall of that identifier, as one undoable edit.
void applyAssemblyPreset(App& app, const Wall& wall, int32_t preset);

}  // namespace pelk
