#pragma once
#include <filesystem>
#include <cstdint>
#include <functional>
#include <span>

#include "app/document_state.hpp"
#include "app/local_volume_state.hpp"
#include "ui/csv_save_button.hpp"

namespace pelk {

struct App;

// What the study sections of the Local 3D window ask of the program: the busy rules, read when
// a section is drawn, the file dialog and the study commands that reach beyond the local volume.
// A command's refusal is its exception; the section shows it in its status.
struct VolumePanelCommands {
  std::function<bool()> studyRunning;       // a running study or export refuses a rebuild
  std::function<bool()> studyBesideBuild;   // a study other than the local build runs
  FileChooser chooseFile;
  std::function<void(bool fartherBoundary)> beginAccuracy;
  std::function<void()> beginTransient;
  std::function<void()> beginRadiation;
  std::function<void()> buildRadiationPattern;
  std::function<void()> applyRadiationPattern;
  std::function<void(const std::filesystem::path&)> saveFarFieldCsv;
  std::function<void(const std::filesystem::path&)> saveFullSphereCsv;
  std::function<void()> beginPorts;
  std::function<void()> applyCoupledCurrents;
  std::function<void()> beginReceive;
  std::function<void()> applyReceiveLoads;
  std::function<void()> beginFeedback;
  std::function<void()> applyBuildingFeedback;
  std::function<void()> beginFeedbackAudit;
  std::function<void(bool fromTransmitter, int32_t savedObject)> beginScattering;
  std::function<void()> refineScatteringAngles;
  std::function<void()> beginWavefront;
  std::function<void()> keepExchangeRegion;
  std::function<void()> clearExchangeRegions;
  std::function<void()> beginExchange;
  std::function<void()> beginExchangeAudit;
  std::function<void()> evaluateExchangeReceiver;
  std::function<void()> cancelExchangeStudies;
  std::function<void()> exchangeSliceWindow;  // the combined-field slice, drawn in the section
  std::function<void(const std::filesystem::path&)> beginExport;
};

// The commands bound to the App's (src/ui/local_volume_window.cpp).
VolumePanelCommands volumePanelCommands(App& app);

// One study's section of the Local 3D window, named by its row of the study table: the function
// that draws it and the one that binds the commands it calls to the App.
struct VolumeSection {
  const char* study;
  // Null for a study drawn inside another's section.
  void (*draw)(LocalVolumeState& localVolume, const DocumentState& document,
               const VolumePanelCommands& commands);
  void (*bind)(VolumePanelCommands& commands, App& app);
};

// The sections in the window's order (src/ui/volume_sections.cpp).
std::span<const VolumeSection> volumeSections();

// The sections, each drawn in the current window.
void volumeAccuracyControls(LocalVolumeState& localVolume, const VolumePanelCommands& commands);
void volumeTransientControls(LocalVolumeState& localVolume, const VolumePanelCommands& commands);
void volumeRadiationControls(LocalVolumeState& localVolume, const VolumePanelCommands& commands);
void volumePortControls(LocalVolumeState& localVolume, const VolumePanelCommands& commands);
void volumeReceiveControls(LocalVolumeState& localVolume, const VolumePanelCommands& commands);
// The building-feedback half of the "Exterior radiation" section.
void volumeFeedbackControls(LocalVolumeState& localVolume, const VolumePanelCommands& commands);
// The scattering capture with its objects and evaluations.
void volumeScatteringControls(LocalVolumeState& localVolume, const DocumentState& document,
                              const VolumePanelCommands& commands);
void volumeWavefrontControls(LocalVolumeState& localVolume, const DocumentState& document,
                             const VolumePanelCommands& commands);
void volumeExchangeControls(LocalVolumeState& localVolume, const VolumePanelCommands& commands);
void volumeMovieControls(LocalVolumeState& localVolume, const VolumePanelCommands& commands);

// The combined field's slice: its sampling progress or status, what it holds and its transmitter.
void exchangeSliceStatus(LocalVolumeState& localVolume, const DocumentState& document);

}  // namespace pelk
