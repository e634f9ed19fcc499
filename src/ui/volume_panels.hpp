#pragma once
#include <filesystem>
#include <functional>
#include <span>
#include <vector>

#include "app/document_state.hpp"
#include "app/local_volume_state.hpp"
#include "ui/csv_save_button.hpp"

namespace pelk {

struct App;

// What every study section of the Local 3D window asks of the program: the busy rules, read when
// a section is drawn, and the file dialog. Each section's own commands, those that reach beyond
// the local volume, are its own record beside its draw function (src/ui/volume_*_panel.hpp),
// holding these. A command's refusal is its exception; the section shows it in its status.
struct VolumePanelCommands {
  std::function<bool()> studyRunning;       // a running study or export refuses a rebuild
  std::function<bool()> studyBesideBuild;   // a study other than the local build runs
  FileChooser chooseFile;
};

// The commands bound to the App's (src/ui/local_volume_window.cpp).
VolumePanelCommands volumePanelCommands(App& app);

// A section bound to the App: it draws the section with the commands it holds.
using VolumeSectionDraw =
    std::function<void(LocalVolumeState& localVolume, const DocumentState& document)>;

// One study's section of the Local 3D window, named by its row of the study table, with the
// function that binds its commands to the App.
struct VolumeSection {
  const char* study;
  VolumeSectionDraw (*bind)(App& app);
};

// The sections in the window's order (src/ui/volume_sections.cpp).
std::span<const VolumeSection> volumeSections();
// Every section in the window's order, each bound to the App as it draws: a closed window binds
// nothing.
void drawBoundVolumeSections(App& app, LocalVolumeState& localVolume, const DocumentState& document);

// The combined field's slice: its sampling progress or status, what it holds and its transmitter.
void exchangeSliceStatus(LocalVolumeState& localVolume, const DocumentState& document);

}  // namespace pelk
