#pragma once
// Stand-ins of later topics that are not App methods; see pending_panels.cpp.

namespace pelk {

struct App;
struct ImpedancePort;

inline constexpr const char* kNotInBuild2DField =
    "The 2D wave field is not available in this build.";

// In place of configuring the main 2D wave field (FieldGpu::configure): there is no field engine,
// so it refuses, and the frame's field step switches the field off with its message.
bool configureMainFieldPending(App& app);
// In place of the impedance port editor: its title only; it changes nothing.
bool antennaPortEditor(const char* title, ImpedancePort& port);

}  // namespace pelk
