// The Waves tab of the sidebar: cards that edit the App's view settings, the 2D field's settings
// and, as project edits, the active emitter's field source. Also "3D appearance", which the 3D
// tools window shares.
#include "app/app_edit.hpp"
#include "app/app_scattering.hpp"
#include "app/combined_field_state.hpp"
#include "app/document_state.hpp"
#include "app/edit_commands.hpp"
#include "app/inspector_state.hpp"
#include "app/local_volume_state.hpp"
#include "app/main_window_state.hpp"
#include "app/plan_editing.hpp"
#include "app/plan_view_state.hpp"
#include "app/view_mode.hpp"
#include "app/view_settings.hpp"
#include "app/wave_field_state.hpp"
#include "app/workspace_state.hpp"
#include "field2d/scattering_study.hpp"
#include "i18n/labels.hpp"
#include "i18n/translation.hpp"
#include "interface/skin.hpp"
#include "model/elements.hpp"
#include "model/physical_constants.hpp"
#include "render/renderer.hpp"
#include "ui/display_settings.hpp"
#include "ui/main_window.hpp"
#include "ui/radio_map_ui.hpp"
#include "ui/view_panels.hpp"
#include "ui/widgets/cards.hpp"
#include "ui/widgets/controls.hpp"
#include "ui/widgets/item_record.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/wrappers.hpp"
#include <imgui.h>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>

namespace pelk {
namespace {

// The positions are the numbers that waveDisplayOf returns and chooseWaveDisplay tests, so
// reordering the names means changing both functions.
constexpr const char* kWaveDisplays[] = {"Wave fronts", "Continuous field",
                                         "Local volumetric field", "Architectural field",
                                         "Progressive 3D radio map"};
constexpr const char* kVolumeDetails[] = {"Low", "Medium", "High", "Very high"};
// The first four names run parallel to kQualityCells. The fifth has no cell count: it stands for a
// resolution that matches none of them.
constexpr const char* kFieldQualities[] = {"Preview / 256", "Balanced / 384", "High / 768",
                                           "Expert / 1024", "Custom / refined"};
constexpr int32_t kQualityCells[] = {256, 384, 768, 1024};
// The combo is bound directly to a WallAppearance, so the names have to follow the order of that
// enum.
constexpr const char* kWallModes[] = {"Full height", "Automatic fade", "Automatic cutaway",
                                      "All walls lowered"};
constexpr const char* kWaveStyles[] = {"Clarity", "Presentation"};
constexpr const char* kScenePalettes[] = {"Neutral", "Warm", "Cool"};
constexpr float kNarrowFieldPx = 110.0f;
constexpr float kMinParticleSliderPx = 80.0f;
constexpr float kParticleValuePx = 86.0f;
const ImVec4 kPausedColour{1.0f, 0.55f, 0.30f, 1.0f};
const ImVec4 kThinColour{1.0f, 0.70f, 0.30f, 1.0f};

// The split view counts too, since it also shows the scene; controls that matter only in 3D are
// hidden by this test.
bool showsScene(const DisplaySettingsRecords& r) {
  return r.mainWindow.viewMode == ViewMode::scene || r.mainWindow.viewMode == ViewMode::split;
}

// The three 2D scattering measurements. One that cannot start is disabled, its reason under it
// (once for buttons in a row that share it); while one runs, its progress.
void scatteringButtons(const DisplaySettingsRecords& r, ImVec2 size) {
  struct Mode {
    const char* label;
    bool allEmitters, wholeScene;
  };
  constexpr Mode modes[] = {{"Measure selected wall R / T / A", false, false},
                            {"Measure coherent emitters / closed flux", true, false},
                            {"Measure all structures / closed flux", true, true}};
  // All three reasons are fetched before anything is drawn, because each row compares its reason
  // with that of the next row.
  std::string refusals[3];
  for (int i = 0; i < 3; ++i)
    refusals[i] = r.commands.scatteringRefusal(modes[i].allEmitters, modes[i].wholeScene);
  for (int i = 0; i < 3; ++i) {
    {
      // The inner block ends the disabled state right after the button, so the reason below is
      // drawn outside it.
      const ui::Disabled cannot(!refusals[i].empty());
      if (actionButton(modes[i].label, size))
        r.commands.beginScattering(modes[i].allEmitters, modes[i].wholeScene);
    }
    // A reason is held back while the next one is equal: for A, A, B, the text appears after the
    // second and third buttons. Testing i == 2 first also keeps refusals[i + 1] inside the array.
    if (!refusals[i].empty() && (i == 2 || refusals[i + 1] != refusals[i]))
      ImGui::TextDisabled("%s", translate(refusals[i].c_str()));
  }
  const FieldScatteringState& running = r.waveField.fieldScattering;
  if (running.running)
    ImGui::ProgressBar(float(scatteringProgress(r.waveField, r.renderer)), size,
                       translate(running.runIndex == 1 ? "Wall run" : "Reference run"));
}

void warningText(ImVec4 colour, const std::string& text) {
  ui::StyleColors c(ImGuiCol_Text, readableColor(colour));
  wrappedText(text);
}

// The value the "Wave display" combo shows.
int waveDisplayOf(const DisplaySettingsRecords& r) {
  const ViewSettings& v = r.viewSettings;
  // The order is a priority for when several flags are set: the radio map hides the rest, and the
  // volumetric display comes before the continuous field. With no flag set, the wave fronts are
  // shown.
  if (v.radioMap) return 4;
  if (r.liveFieldDisplay.volumetric) return 2;
  if (v.field) return 1;
  if (v.architecturalVolume) return 3;
  return 0;
}

// Makes the displays exclusive by deriving each flag from the one chosen number, so setting one
// clears the others. The view mode and the playback state are then adjusted to what the new
// display needs.
void chooseWaveDisplay(const DisplaySettingsRecords& r, int b) {
  ViewSettings& v = r.viewSettings;
  setCombinedFieldActive(r.localVolume, false);
  v.radioMap = b == 4;
  v.architecturalVolume = b == 3;
  r.liveFieldDisplay.volumetric = b == 2;
  // The volumetric display swaps the local 3D panel for its own and goes to the split view. It
  // plays only if a live field is already active; for the other displays, local volume playback
  // stops.
  if (b == 2) {
    r.volumetricOpen = true;
    r.local3DOpen = false;
    r.mainWindow.viewMode = ViewMode::split;
    r.localVolume.playing = r.localVolume.liveFieldActive;
  } else {
    r.localVolume.playing = false;
  }
  // Called for each choice, with true only for 1, so that choosing another display also requests
  // the continuous field off.
  r.commands.setContinuousField(b == 1);
  if (b == 3) {
    // Only a plan view is replaced, because it has no scene to draw the volume in; a split view
    // already has one and is left alone. The field clock then starts from zero.
    if (r.mainWindow.viewMode == ViewMode::plan) r.mainWindow.viewMode = ViewMode::scene;
    r.waveField.fieldTime = 0.0f;
    r.waveField.fieldPlaying = true;
  }
  if (b == 4) {
    if (r.mainWindow.viewMode == ViewMode::plan) r.mainWindow.viewMode = ViewMode::split;
    r.waveField.fieldPlaying = false;
  }
}

void displayCard(const DisplaySettingsRecords& r) {
  ViewSettings& v = r.viewSettings;
  wrappedText(translate("Wave display"));
  // The combo works on a local number derived from the flags. Nothing is stored until
  // chooseWaveDisplay translates a new choice back into them.
  int shown = waveDisplayOf(r);
  ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x - 14.0f);
  if (ui::Combo("##waveDisplay", &shown, kWaveDisplays, 5)) chooseWaveDisplay(r, shown);
  // Created after the combo and alive to the end of the function, so it locks the animation switch
  // while the display itself can still be changed.
  ui::Disabled still(v.field || v.radioMap);
  workspaceChanged(r.document, toggleSwitch("Animation", &v.visible));
}

void particlesCard(const DisplaySettingsRecords& r) {
  ViewSettings& v = r.viewSettings;
  // Lives to the end of the function, so the whole card is greyed out while the continuous field
  // is shown.
  ui::Disabled field(v.field);
  if (showsScene(r)) workspaceChanged(r.document, particleSizeControl(v.particleSize));
  workspaceChanged(r.document, particleDensityControl(v.density));
  if (ui::CollapsingHeader("Advanced settings"))
    workspaceChanged(r.document, ui::SliderFloat("Trail / ns", &v.trailNs, 0.5f, 6.0f, "%.1f",
                                                 ImGuiSliderFlags_AlwaysClamp));
}

void architecturalCard(const DisplaySettingsRecords& r) {
  ViewSettings& v = r.viewSettings;
  {
    // Used for its greyed look on the caption; the block ends it before the sliders, which must
    // stay usable.
    ui::Disabled caption;
    wrappedText(translate("Path approximation / visual waves"));
  }
  workspaceChanged(r.document,
                   ui::SliderFloat("Visual spacing", &v.volumeWaveSpacing, kMinWaveSpacingM,
                                   kMaxWaveSpacingM, "%.1f m", ImGuiSliderFlags_AlwaysClamp));
  workspaceChanged(r.document, ui::SliderFloat("Volume opacity", &v.architecturalOpacity, 0.0f,
                                               1.0f, "%.2f", ImGuiSliderFlags_AlwaysClamp));
  workspaceChanged(r.document,
                   ui::Combo("Volume detail", &v.architecturalDetail, kVolumeDetails, 4));
}

// An edit of the active emitter in one frame of a drag; the gesture's end commits it.
template <typename Write>
void emitterEdit(const DisplaySettingsRecords& r, bool changed, Write write) {
  // The edit is opened before the write and announced after it. A drag that changes the value in
  // 30 frames writes 30 times, but the commit below happens once, when the widget is released.
  if (changed) {
    beginEdit(r.document);
    write(r.document.project.selectedEmitter());
    // The namespace is spelled out because the parameter named changed hides the function of that
    // name.
    pelk::changed(r.document, r.mainWindow, r.coverage);
  }
  // This asks about the last submitted widget, so emitterEdit must directly follow the slider it
  // serves. It stands outside the changed test because the release often comes in a frame without
  // a new value.
  if (ImGui::IsItemDeactivatedAfterEdit()) commitEdit(r.document);
}

// The clock and the stepper are reset together, so that the displayed time does not run on from a
// field that has been cleared.
void restartField(const DisplaySettingsRecords& r) {
  r.waveField.fieldTime = 0.0f;
  r.renderer.field.reset();
}

void electromagneticSwitches(const DisplaySettingsRecords& r, FieldSettings& s) {
  const FieldStudy& study = r.renderer.field.study;
  {
    // A calibrated line current excludes TEz, since switching it on clears that setting; the lock
    // keeps the two from being combined here.
    ui::Disabled calibrated(s.calibratedLine);
    workspaceChanged(r.document, toggleSwitch("TEz polarization (Hz)", &s.transverseElectric));
  }
  // The second test limits this to the moment of switching on. The contrast of 2 is therefore a
  // starting value that the user can change afterwards, and switching off restores neither
  // setting.
  if (workspaceChanged(r.document, toggleSwitch("Calibrated 2D line current", &s.calibratedLine)) &&
      s.calibratedLine) {
    s.transverseElectric = false;
    s.contrast = 2.0f;
  }
  workspaceChanged(r.document, toggleSwitch("Convolutional absorber (CPML)", &s.convolutionPml));
  // Hiding the extended switch does not clear its flag, which is why the absorber limit in
  // fieldSettingsCard tests both flags.
  if (s.convolutionPml) {
    workspaceChanged(r.document, toggleSwitch("Extended 2D absorber", &s.extendedCpml));
    if (s.extendedCpml)
      helpNote("Extended boundary absorber",
               "Uses at least 24 absorbing cells per side. Improves settled shallow-angle waves "
               "in the reference cases; startup transients and nearby evanescent fields can "
               "persist.");
    else
      helpNote("Absorbs outgoing waves",
               "Improves grazing-wave absorption in the reference cases. Increase absorber width "
               "if boundary returns remain visible.");
  }
  // Interface averaging is offered for TEz only. TreePop belongs inside the branch, as it may be
  // called only when TreeNode has returned true.
  if (s.transverseElectric && ui::TreeNode("Dielectric interface refinement")) {
    workspaceChanged(r.document, toggleSwitch("Planar interface averaging", &s.smoothInterfaces));
    helpNote("Experimental interface model",
             "Experimental: averages lossless planar boundaries using normal and tangential "
             "dielectric response. Corners, conductive and dispersive cells retain the standard "
             "treatment. Compare grid resolutions.");
    if (s.smoothInterfaces)
      textTranslated("Averaged cells: %d; fallback cells: %d", study.interfaceCells,
                     study.fallbackCells);
    ImGui::TreePop();
  }
  // This flag belongs to the wave field state, not to the view settings, so it is not reported as
  // a workspace change.
  toggleSwitch("Energy flow and balance", &r.waveField.energyDiagnosticsOpen);
}

void studyRegionSwitches(const DisplaySettingsRecords& r, FieldSettings& s) {
  const FieldStepper& field = r.renderer.field;
  if (workspaceChanged(r.document,
                       toggleSwitch("Physical GHz / local study", &s.physicalFrequency)) &&
      s.physicalFrequency) {
    // Caps the source radius at an eighth of the free-space wavelength of emitter 0: 2.4 GHz is
    // about 0.125 m, so at most about 0.016 m. A smaller radius is kept, and a zero, negative or
    // non-finite frequency leaves it untouched.
    const float ghz = r.document.project.emitter(0).frequency;
    if (ghz > 0.0f && std::isfinite(ghz))
      s.sourceRadius = std::min(s.sourceRadius, freeSpaceWavelengthM(ghz) * 0.125f);
  }
  // In physical mode the crop switch is hidden, and fieldSettingsCard shows its own width slider
  // instead. Both sliders edit physicalSpan but with different upper limits, 10 m here and 3 m
  // there.
  if (!s.physicalFrequency) {
    // Switching the crop on copies the wavelength the field is running with into the settings, so
    // that a smaller region does not change it. Without a configured field there is nothing to
    // copy.
    if (workspaceChanged(r.document, toggleSwitch("Crop local refinement study", &s.localStudy)) &&
        s.localStudy && field.configured)
      s.wavelength = field.study.wavelength;
    if (s.localStudy) {
      workspaceChanged(r.document, ui::SliderFloat("Local width / m", &s.physicalSpan, 0.1f, 10.0f,
                                                   "%.2f", ImGuiSliderFlags_AlwaysClamp));
      helpNote("Local crop only",
               "Keeps the current illustrative wavelength when enabled. Omitted surroundings and "
               "exterior sources are not injected into this local study.");
    }
  }
  if (s.physicalFrequency || s.localStudy)
    workspaceChanged(r.document, toggleSwitch("Center study at receiver", &s.studyAtReceiver));
}

// Draws the solver controls from two sources: the settings being edited, and the study of the
// running field, which gives feedback. Results that describe a field are shown only once it is
// configured. The order matters, as the solver type is settled before the controls that depend on
// it.
void fieldSettingsCard(const DisplaySettingsRecords& r) {
  FieldSettings& s = r.viewSettings.fieldSettings;
  const FieldStepper& field = r.renderer.field;
  const FieldStudy& study = field.study;
  helpNote("Continuous field",
           "Colors or light/dark tones show opposite phases. Choose a frequency mode below.");
  const bool dispersive = r.document.project.hasDispersiveLayers();
  const bool forced = dispersive || s.calibratedLine;
  // Set on each draw rather than on a change, because a dispersive layer can arrive through a
  // project edit. The switch below is then locked, but still shows the true state.
  if (forced) s.electromagnetic = true;
  {
    ui::Disabled fixed(forced);
    // Only a switch made by hand restarts the field here; the forced setting above does not pass
    // through this branch.
    if (workspaceChanged(r.document, toggleSwitch("Electromagnetic solver", &s.electromagnetic)))
      restartField(r);
  }
  if (dispersive) wrappedText(translate("Dispersive layers require electromagnetic mode."));
  if (s.electromagnetic)
    helpNote("Uncalibrated field amplitude",
             "Explicit electric/magnetic fields with an absorbing boundary. TMz shows Ez; TEz "
             "shows Hz. Amplitude is not calibrated field strength.");

  // Index 4 is kept when no preset matches: 768 cells select entry 2, while 500 select the custom
  // entry.
  int quality = 4;
  for (int i = 0; i < 4; ++i)
    if (s.resolution == kQualityCells[i]) quality = i;
  ImGui::SetNextItemWidth(kNarrowFieldPx);
  // Picking the custom entry by hand changes no resolution, so if the current one equals a preset,
  // the combo shows that preset again in the next frame.
  if (workspaceChanged(r.document, ui::Combo("Field quality", &quality, kFieldQualities, 5)) &&
      quality < 4)
    s.resolution = kQualityCells[quality];
  const int32_t bytes = fieldTextureBytesPerCell(dispersive, study.debyePoles,
                                                 study.tensorCoupling, s.convolutionPml);
  wrappedText(formatTranslated("Field textures: %.1f MiB", fieldTextureMiB(bytes, s.resolution)));
  helpNote("Field quality",
           "Higher quality is slower. Edits restart the field. Compare at the same effective "
           "wavelength. Texture memory excludes scene, CPU and driver memory; export may double "
           "it.");
  workspaceChanged(r.document,
                   toggleSwitch("Layer resolution overlay", &r.waveField.resolutionOverlay));
  if (r.waveField.resolutionOverlay)
    helpNote("Amber: under-resolved layers",
             "2D amber outlines: a layer spans fewer than 3 cells. Hidden or above-slice walls are "
             "excluded. This is a warning, not an accuracy guarantee.");
  if (s.electromagnetic) electromagneticSwitches(r, s);
  studyRegionSwitches(r, s);

  if (s.electromagnetic) {
    // The extended absorber needs 24 cells per side, so its lowest fraction depends on the grid:
    // 24 / 256 = 0.094, while 24 / 384 = 0.0625 is raised to the general floor of 0.08. Treating a
    // resolution below 1 as 1 avoids division by zero.
    float lowest = 0.08f;
    if (s.convolutionPml && s.extendedCpml)
      lowest = std::max(24.0f / float(std::max(s.resolution, 1)), 0.08f);
    // Lifts a stored value that became too small when the resolution or absorber changed, before
    // the slider shows it. The slider's upper end also follows the floor: at 64 cells the floor is
    // 0.375, above the usual 0.24, and the range would otherwise be reversed.
    s.pmlFraction = std::max(s.pmlFraction, lowest);
    workspaceChanged(
        r.document, ui::SliderFloat("Absorber fraction", &s.pmlFraction, lowest,
                                    std::max(lowest, 0.24f), "%.2f", ImGuiSliderFlags_AlwaysClamp));
  }
  if (s.physicalFrequency) {
    workspaceChanged(r.document, ui::SliderFloat("Study width / m", &s.physicalSpan, 0.1f, 3.0f,
                                                 "%.2f", ImGuiSliderFlags_AlwaysClamp));
    helpNote("Physical GHz; local crop only",
             "A cropped region around the selected emitter uses actual GHz frequencies. Fields "
             "remain uncalibrated; omitted surroundings are not modeled.");
    if (field.configured && !study.bandwidthResolved)
      warningText(kPausedColour,
                  formatTranslated("Paused: needs at least %d cells", study.bandwidthCells));
  }
  if (field.configured && study.pulsed)
    helpNote("Pulse bandwidth sampling",
             "Pulse sampling includes carrier + 4 / duration. Spectral tails and boundary errors "
             "still require convergence checks.");
  workspaceChanged(r.document, ui::SliderFloat("Source radius / m", &s.sourceRadius, 0.005f, 0.5f,
                                               "%.3f", ImGuiSliderFlags_AlwaysClamp));
  // The radius should cover two of the larger cell steps: with cells of 0.02 m, a radius below
  // 0.04 m brings up the hint.
  if (field.configured && s.sourceRadius < 2.0f * std::max(study.dx, study.dy))
    wrappedText(translate("Source is poorly resolved. Increase quality or radius."));

  const ImVec2 fullWidth(-1.0f, 0.0f);
  scatteringButtons(r, fullWidth);
  if (actionButton("Compare sampled field: 256 / 768", fullWidth)) r.commands.beginConvergence();
  workspaceChanged(r.document,
                   toggleSwitch("Independent frequency ratios", &s.independentFrequencies));

  // Guards each selectedEmitter call below, so a project without emitters shows only the global
  // controls.
  const bool emitter = r.document.project.hasEmitter;
  if (s.calibratedLine && emitter) {
    // The widget edits a copy, so the project stays untouched until emitterEdit has opened the
    // edit. Capturing the copy by reference is enough, because the write runs before emitterEdit
    // returns.
    float current = r.document.project.selectedEmitter().lineCurrentAmp;
    const bool changed =
        ui::DragFloat("Selected line current / A peak", &current, 0.0001f, 0.000001f, 100.0f,
                      "%.6f", ImGuiSliderFlags_Logarithmic | ImGuiSliderFlags_AlwaysClamp);
    emitterEdit(r, changed, [&](Source& e) { e.lineCurrentAmp = current; });
    helpNote("Line current / V/m",
             "Infinite vertical electric current with a Gaussian cross section. Ez is V/m; RF "
             "power does not set this source. This 2D source radiates power per unit length.");
  }
  if (emitter) {
    float phase = r.document.project.selectedEmitter().fieldPhase;
    const bool phaseChanged = ui::SliderFloat("Emitter phase / deg", &phase, -180.0f, 180.0f,
                                              "%.0f", ImGuiSliderFlags_AlwaysClamp);
    emitterEdit(r, phaseChanged, [&](Source& e) { e.fieldPhase = phase; });
    float cycles = r.document.project.selectedEmitter().fieldPulseCycles;
    const bool cyclesChanged = ui::SliderFloat("Emitter pulse cycles", &cycles, 0.0f, 20.0f,
                                               "%.1f", ImGuiSliderFlags_AlwaysClamp);
    emitterEdit(r, cyclesChanged, [&](Source& e) { e.fieldPulseCycles = cycles; });
  }
  workspaceChanged(r.document, ui::SliderFloat("Global pulse fallback", &s.pulseCycles, 0.0f, 20.0f,
                                               "%.1f", ImGuiSliderFlags_AlwaysClamp));
  if (s.physicalFrequency)
    helpNote("Physical GHz frequency",
             "Physical mode uses actual emitter GHz settings. Phase and pulse are saved with the "
             "project; global controls are session settings.");
  else
    helpNote("Illustrative wavelength",
             "Frequency ratios use each emitter's GHz setting relative to emitter 1; absolute "
             "wavelength remains illustrative. Emitter phase and pulse are saved with the project; "
             "global controls are session settings.");

  {
    // In physical mode the wavelength follows from the emitters' GHz values, so the illustrative
    // one is shown but locked.
    ui::Disabled physical(s.physicalFrequency);
    workspaceChanged(r.document, ui::SliderFloat("Wavelength / m", &s.wavelength, 0.5f, 4.0f,
                                                 "%.2f", ImGuiSliderFlags_AlwaysClamp));
  }
  {
    // The narrower width holds for the widgets up to the matching PopItemWidth; without that call,
    // ImGui would carry it over to later controls.
    ImGui::PushItemWidth(kNarrowFieldPx);
    workspaceChanged(r.document,
                     ui::SliderFloat("Contrast", &s.contrast, 0.1f, 80.0f, "%.2f",
                                     ImGuiSliderFlags_Logarithmic | ImGuiSliderFlags_AlwaysClamp));
    workspaceChanged(r.document, ui::SliderFloat("Band width", &s.bandWidth, 0.25f, 1.5f, "%.2f",
                                                 ImGuiSliderFlags_AlwaysClamp));
    workspaceChanged(r.document, toggleSwitch("Monochrome ripples", &s.monochrome));
    {
      ui::Disabled mono(s.monochrome);
      workspaceChanged(r.document, ui::SliderFloat("Saturation", &s.saturation, 0.0f, 1.0f, "%.2f",
                                                   ImGuiSliderFlags_AlwaysClamp));
    }
    workspaceChanged(r.document, ui::SliderFloat("3D opacity", &s.opacity, 0.15f, 1.0f, "%.2f",
                                                 ImGuiSliderFlags_AlwaysClamp));
    workspaceChanged(r.document, toggleSwitch("Selected emitter only", &s.selectedOnly));
    workspaceChanged(r.document, toggleSwitch("Alternate source phase", &s.alternatePhase));
    workspaceChanged(r.document, toggleSwitch("Raised 3D surface", &s.raised));
    if (s.raised)
      workspaceChanged(r.document, ui::SliderFloat("Relief / m", &s.relief, 0.0f, 1.0f, "%.2f",
                                                   ImGuiSliderFlags_AlwaysClamp));
    ImGui::PopItemWidth();
  }
  if (actionButton("Clear field")) restartField(r);
  if (field.configured)
    textTranslated("Grid %d x %d / wavelength %.2f m", study.cells, study.cells,
                   double(study.wavelength));
  workspaceChanged(r.document,
                   toggleSwitch("Require sampled thin structures", &s.requireResolvedStructures));
  if (actionButton("Refine thin structures")) r.commands.refineStructures();
  // This warning needs the requirement switched on, while the amber one below depends on the cell
  // counts alone. Both can therefore appear together, one saying that the field is paused and the
  // other that detail is limited.
  if (s.requireResolvedStructures && field.configured && !study.thinResolved)
    warningText(kPausedColour,
                formatTranslated("Paused: thin structures need %d cells per side", study.thinCells));
  if (field.configured && study.cells < study.thinCells) {
    warningText(kThinColour, translate("Thin geometry: grid detail limited"));
    ImGui::TextDisabled("%s", formatTranslated("Required grid: %d per side", study.thinCells).c_str());
    helpNote("Thin geometry",
             "Layers, closed leaves and furniture need three cells across each tested thickness. "
             "This is a geometric sampling guide, not an accuracy guarantee. Use a smaller local "
             "study when it exceeds GPU limits.");
  }
  helpNote("Sources projected into slice",
           "Sources are projected into this slice. Relative mode uses power; calibrated mode uses "
           "current. Height, source view, wave visibility and RF reflection toggles do not "
           "control this solver. Frequency ratios and physical mode are explicit options.");
}

void waveAppearanceCard(const DisplaySettingsRecords& r) {
  ViewSettings& v = r.viewSettings;
  // As in the particles card, the lock covers everything that follows while the continuous field
  // is shown.
  ui::Disabled field(v.field);
  // These options concern the drawn wave fronts, so they disappear for the architectural volume;
  // the emitter focus and the front filters below remain.
  if (!v.architecturalVolume) {
    workspaceChanged(r.document, toggleSwitch("Wall contacts", &v.contacts));
    workspaceChanged(r.document, toggleSwitch("Wave legend", &v.legend));
    workspaceChanged(r.document, toggleSwitch("Continuous bands", &v.bands));
    if (v.bands && showsScene(r))
      workspaceChanged(r.document, ui::SliderFloat("Vertical spacing", &v.verticalSpacing, 0.05f,
                                                   0.75f, "%.2f m", ImGuiSliderFlags_AlwaysClamp));
    // Runs when the clean view is switched either way. A pending edit is committed first, then the
    // plan's drag, wall chain and measurement are dropped and the tool goes back to 0, so that no
    // half-finished gesture continues in the changed view.
    if (workspaceChanged(r.document, toggleSwitch("Clean simulation view", &v.clean))) {
      commitEdit(r.document);
      r.plan.canvasDrag = PlanDrag::none;
      r.plan.wallChainActive = false;
      r.plan.measureStarted = false;
      r.plan.tool = 0;
    }
  }
  workspaceChanged(r.document, toggleSwitch("Focus selected emitter", &v.isolate));
  if (v.isolate)
    helpNote("Emitter isolation", "Other emitters stay at 45% wave opacity. Coverage is unchanged.");
  workspaceChanged(r.document, toggleSwitch("Direct fronts", &v.direct));
  workspaceChanged(r.document, toggleSwitch("Reflected fronts", &v.reflected));
}

}  // namespace

// Starts from the full set and subtracts what is not used. Without dispersion, tensor update or
// CPML it is 120 + 144 - 64 - 80 = 120 bytes; with two poles and both options, 32 * 2 + 136 + 144
// = 344. A pole count below 1 counts as 1.
int32_t fieldTextureBytesPerCell(bool dispersive, int32_t poles, bool tensorUpdate, bool cpml) {
  int32_t bytes = dispersive ? 32 * std::max(1, poles) + 136 : 120;
  bytes += 144;
  if (!tensorUpdate) bytes -= 64;
  if (!cpml) bytes -= 80;
  return bytes;
}

// The grid is square, so the cells count twice: 120 bytes at 256 cells make 7.5 MiB. Converting
// before multiplying matters, since 344 bytes at 4096 cells would overflow 32 bits.
double fieldTextureMiB(int32_t bytesPerCell, int32_t cells) {
  return double(bytesPerCell) * double(cells) * double(cells) / 1048576.0;
}

// Draws three buttons as one selector and returns true only if a different level was picked;
// clicking the current level changes nothing.
bool particleDensityControl(ParticleDensity& density) {
  static constexpr const char* kLevels[] = {"Low", "Medium", "High"};
  wrappedText(translate("Density"));
  ui::IdScope scope("particle_density");
  const ImGuiStyle& style = ImGui::GetStyle();
  // Three equal buttons share the row after a margin and two gaps: 314 px with a spacing of 8
  // gives (314 - 14 - 16) / 3 - 1, about 93.7 px each.
  const float width =
      (ImGui::GetContentRegionAvail().x - 14.0f - 2.0f * style.ItemSpacing.x) / 3.0f - 1.0f;
  bool changed = false;
  for (const ParticleDensity value :
       {ParticleDensity::low, ParticleDensity::medium, ParticleDensity::high}) {
    if (value != ParticleDensity::low) ImGui::SameLine();
    // The names are indexed by the enum value minus one, so the levels must be numbered 1 to 3 in
    // this order.
    const char* label = kLevels[int32_t(value) - 1];
    const ImVec2 size = wrappedButtonSize(label, ImVec2(width, 36.0f), 0.0f);
    bool clicked;
    {
      ui::StyleColors colours;
      // The button's own label is made transparent because ImGui would not wrap it; the visible
      // text is drawn by hand below. The colours must be restored before that, or the drawn text
      // would be transparent too.
      colours.push(ImGuiCol_Button,
                   style.Colors[value == density ? ImGuiCol_HeaderActive : ImGuiCol_Button])
          .push(ImGuiCol_Text, ImVec4(0.0f, 0.0f, 0.0f, 0.0f));
      clicked = ImGui::Button(label, size);
    }
    const std::string_view shown = visiblePart(translateLabel(label));
    recordItem(label, shown);
    // These calls describe the last submitted item, so no other widget may come between the button
    // and them.
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    const float wrap = std::max(max.x - min.x - 2.0f * style.FramePadding.x, 1.0f);
    const ImVec2 text = wrappedTextSize(shown, wrap);
    const ImVec4 clip(min.x, min.y, max.x, max.y);
    // Centres the wrapped text in the button: 60 px of text in a width of 94 starts 17 px from the
    // left edge. The clip rectangle keeps long translations inside.
    addWrappedText(ImGui::GetWindowDrawList(),
                   ImVec2(min.x + (max.x - min.x - text.x) / 2.0f,
                          min.y + (max.y - min.y - text.y) / 2.0f),
                   ImGui::GetColorU32(ImGuiCol_Text), shown, wrap, &clip);
    auditLabelWidth(std::min(textWidth(shown), wrap) + 2.0f * style.FramePadding.x);
    if (clicked && density != value) {
      density = value;
      changed = true;
    }
  }
  return changed;
}

// A slider and a number field edit the same value, and both pass through one final check. The
// slider handles the input, while its look is painted over it.
bool particleSizeControl(float& size) {
  wrappedText(translate("Size"));
  ui::IdScope scope("particle_size");
  // Leaves 114 px of the row for the number field and its gap, but never shrinks the slider below
  // its minimum, even in a very narrow sidebar.
  const float width = std::max(ImGui::GetContentRegionAvail().x - 114.0f, kMinParticleSliderPx);
  ImGui::SetNextItemWidth(width);
  // The library's own widgets: the wrappers would widen them to the stacked-label layout.
  bool changed = ImGui::SliderFloat("##slider", &size, kMinParticleSize, kMaxParticleSize, "",
                                    ImGuiSliderFlags_AlwaysClamp);
  recordItem("##slider", "");
  const ImVec2 min = ImGui::GetItemRectMin();
  const ImVec2 max = ImGui::GetItemRectMax();
  ImDrawList* drawList = ImGui::GetWindowDrawList();
  const float mid = (min.y + max.y) / 2.0f;
  // Painting uses a limited copy, so an out-of-range or non-finite stored size cannot put the knob
  // outside the track, and the setting itself is not altered by drawing.
  const float shown = std::isfinite(size) ? std::clamp(size, kMinParticleSize, kMaxParticleSize)
                                          : kMinParticleSize;
  // Maps 0.25 to the left end of the track and 3.0 to the right, so it has to be changed together
  // with the size limits. On a slider 220 px wide, 1.625 lies halfway and puts the knob 110 px in.
  const float grab = min.x + 10.0f + (max.x - min.x - 20.0f) * (shown - 0.25f) / 2.75f;
  // The order is the layering: the background hides the library's slider, then come the full
  // track, the filled part and the knob on top.
  drawList->AddRectFilled(min, max, ImGui::GetColorU32(ImGuiCol_ChildBg));
  drawList->AddLine(ImVec2(min.x + 10.0f, mid), ImVec2(max.x - 10.0f, mid),
                    ImGui::GetColorU32(ImGuiCol_FrameBg), 7.0f);
  drawList->AddLine(ImVec2(min.x + 10.0f, mid), ImVec2(grab, mid),
                    ImGui::GetColorU32(ImGuiCol_SliderGrab), 7.0f);
  drawList->AddCircleFilled(ImVec2(grab, mid), 10.0f,
                            ImGui::GetColorU32(ImGuiCol_SliderGrabActive));
  ImGui::SameLine();
  ImGui::SetNextItemWidth(kParticleValuePx);
  // Typed numbers are not limited by this widget, unlike the slider, so the check below does it
  // for both. A non-finite entry becomes 0.5, since clamping cannot repair NaN.
  changed |= ImGui::InputFloat("##value", &size, 0.0f, 0.0f, "%.2f");
  recordItem("##value", "");
  if (changed)
    size = std::isfinite(size) ? std::clamp(size, kMinParticleSize, kMaxParticleSize) : 0.5f;
  return changed;
}

// Reads one mode out of three flags, with full lowering taking precedence. Lowered front walls
// without the revealed interior still count as full height.
WallAppearance wallAppearance(const ViewSettings& v) {
  if (v.cutaway) return WallAppearance::allLowered;
  if (v.revealInterior && v.rendering.lowerFrontWalls) return WallAppearance::automaticCutaway;
  if (v.revealInterior) return WallAppearance::automaticFade;
  return WallAppearance::fullHeight;
}

// The inverse of wallAppearance. It writes all three flags each time, so nothing is left over from
// the previous mode: the automatic cutaway gives false, true, true.
void setWallAppearance(ViewSettings& v, WallAppearance walls) {
  v.cutaway = walls == WallAppearance::allLowered;
  v.revealInterior =
      walls == WallAppearance::automaticFade || walls == WallAppearance::automaticCutaway;
  v.rendering.lowerFrontWalls = walls == WallAppearance::automaticCutaway;
}

// Only reports whether something changed and leaves recording it to the caller, which lets another
// window share these controls.
bool appearanceControls(ViewSettings& viewSettings) {
  ViewSettings& v = viewSettings;
  RenderingSettings& rendering = v.rendering;
  WallAppearance walls = wallAppearance(v);
  bool changed = ui::Combo("Walls##appearance", &walls, kWallModes, 4);
  if (changed) setWallAppearance(v, walls);
  // Brings a stored style into range before the combo uses it as an index into two names. The
  // correction itself is not reported as a change.
  rendering.style = std::clamp(rendering.style, WaveStyle::clarity, WaveStyle::presentation);
  // Joining with |= draws each control even after an earlier one has changed; with || the rest
  // would be skipped for that frame.
  changed |= ui::Combo("Wave style", &rendering.style, kWaveStyles, 2);
  v.scenePalette = std::clamp(v.scenePalette, ScenePalette::neutral, ScenePalette::cool);
  changed |= ui::Combo("Scene palette", &v.scenePalette, kScenePalettes, 3);
  changed |= toggleSwitch("Detailed materials", &rendering.materials);
  changed |= toggleSwitch("Ambient depth (SSAO)", &v.ambient);
  if (v.ambient)
    changed |= ui::SliderFloat("Depth", &rendering.depth, 0.0f, 1.0f, "%.2f",
                               ImGuiSliderFlags_AlwaysClamp);
  return changed;
}

// Stacks the cards of the tab. The display choice comes first because it can change the flags that
// the tests below read through the same reference, so the matching cards appear in the same frame.
void displaySettings(const DisplaySettingsRecords& r) {
  ViewSettings& v = r.viewSettings;
  if (cardHeader("Display", 14, true, &r.inspector.displayCardPoint)) displayCard(r);
  // The mode is tested before the header is drawn, so an unsuitable card vanishes altogether
  // instead of staying as an empty heading.
  if (!v.radioMap && !v.architecturalVolume &&
      cardHeader("Particles", 12, true, &r.inspector.particlesCardPoint))
    particlesCard(r);
  if (v.radioMap && cardHeader("3D radio map", 15, true)) radioMapControls(r.radioMapPanel);
  if (v.architecturalVolume && cardHeader("Architectural field", 15, true)) architecturalCard(r);
  if (v.field && cardHeader("Field settings", 25, false)) fieldSettingsCard(r);
  if (cardHeader("Wave appearance", 4, false)) waveAppearanceCard(r);
  // Wraps the shared controls so that a change made here is recorded in the workspace.
  if (showsScene(r) && cardHeader("3D appearance", 15, false))
    workspaceChanged(r.document, appearanceControls(r.viewSettings));
  helpNote("Display layers", "Visibility does not change physics.");
  // Called once after the last header and the closing note, outside the conditions, so it runs
  // whichever cards are open.
  endCard();
}

}  // namespace pelk
