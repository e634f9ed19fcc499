// The simulation controls bar at the bottom of the main window: a reception error with its retry,
// one control row chosen by what the views show, and the status line.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "app/app_edit.hpp"
#include "app/combined_field_state.hpp"
#include "app/coverage_contrast.hpp"
#include "app/coverage_state.hpp"
#include "app/document_state.hpp"
#include "app/guided_field_state.hpp"
#include "app/main_window_state.hpp"
#include "app/plan_view_state.hpp"
#include "app/radio_map_view_state.hpp"
#include "app/scene_view_state.hpp"
#include "app/view_settings.hpp"
#include "app/wave_field_state.hpp"
#include "app/workspace_state.hpp"
#include "field2d/pulse_time.hpp"
#include "i18n/labels.hpp"
#include "i18n/translation.hpp"
#include "interface/skin.hpp"
#include "model/antenna_pattern.hpp"
#include "model/elements.hpp"
#include "model/physical_constants.hpp"
#include "model/project.hpp"
#include "model/selection_edit.hpp"
#include "radio/ray_paths.hpp"
#include "radio/reception.hpp"
#include "render/renderer.hpp"
#include "studies/exchange_slice.hpp"
#include "ui/main_views.hpp"
#include "ui/selection_fields.hpp"
#include "ui/view_panels.hpp"
#include "ui/volume_panels.hpp"
#include "ui/widgets/controls.hpp"
#include "ui/widgets/icons.hpp"
#include "ui/widgets/imgui_access.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/wrappers.hpp"

namespace pelk {

namespace {

// Draws the bar that steers playback and shows readings for the current view. simulationControls
// picks one row by priority, and the plain playback row then goes on either to the field solver's
// text or to the RF settings with their popups. Project values are edited through beginEdit,
// changed and, for single switches, commitEdit, while view settings are written directly. The
// popups for structures and antennas work on a copy of the project and put it back only when a
// widget reports a change. Several controls also record their screen position in the main window's
// barAnchors just after they are drawn.
constexpr const char* kStructuresPopup = "Structures and furniture / RF paths##settings";
constexpr const char* kAntennaPopup = "Antenna polarization / RF paths##settings";
constexpr const char* kContrastPopup = "Coverage contrast##settings";
constexpr const char* kSurfaceMaterials[] = {"Plasterboard", "Brick", "Concrete",
                                             "Glass",        "Wood",  "Ideal metal (PEC)"};
// The order matters: contrastPopup turns the index into a resolution as 256 shifted left by it, so
// 0, 1 and 2 give 256, 512 and 1024.
constexpr const char* kMapDetails[] = {"Preview / 256", "Balanced / 512", "High / 1024"};
constexpr int kLegendSwatches = 120;
// The two ends of the colour ramp used by legendSwatches. They stay fixed while the display range
// in the view settings moves.
constexpr float kLegendLowDbm = -95.0f;
constexpr float kLegendHighDbm = -30.0f;
constexpr unsigned kFrontsPerEmitter = 8;

// A point in screen coordinates, offset from the upper left corner of the item drawn last. It has
// to be called before another item is drawn, or it measures that one instead.
glm::vec2 itemCorner(float dx, float dy) {
  const ImVec2 min = ImGui::GetItemRectMin();
  return {min.x + dx, min.y + dy};
}

void colouredText(ImVec4 colour, const char* english) {
  ui::StyleColors text(ImGuiCol_Text, readableColor(colour));
  wrappedText(translate(english));
}

// Sets a process-wide flag for a scope, also when an exception passes.
class FlagScope {
 public:
  // The old value is read before the body overwrites the flag, so nested scopes restore correctly.
  // The flag is held by reference and must outlive the scope.
  FlagScope(bool& flag, bool value) : flag_(flag), saved_(flag) { flag_ = value; }
  ~FlagScope() { flag_ = saved_; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  bool& flag_;
  bool saved_;
};

// A settings popup of the bar: a fresh size each time it opens, labels above their widgets.
class SettingsPopup {
 public:
  // The popup is only begun here, not opened: a button elsewhere calls OpenPopup with the same
  // name constant. The size counts only for the frame in which the popup appears, so a resize by
  // the user lasts until it closes.
  explicit SettingsPopup(const char* name) {
    ImGui::SetNextWindowSize(ImVec2(560.0f, 480.0f), ImGuiCond_Appearing);
    popupWidth(name);
    open_ = ImGui::BeginPopup(translateLabel(name));
    // Labels are stacked only while the popup is open; a closed popup leaves the flag alone for
    // the rest of the bar.
    if (open_) stacked_.emplace(stackedLabels, true);
  }
  ~SettingsPopup() {
    // The label flag is put back before the popup ends. EndPopup may be called only if BeginPopup
    // returned true, hence the test.
    stacked_.reset();
    if (open_) ImGui::EndPopup();
  }
  SettingsPopup(const SettingsPopup&) = delete;
  SettingsPopup& operator=(const SettingsPopup&) = delete;
  explicit operator bool() const { return open_; }

 private:
  bool open_ = false;
  std::optional<FlagScope> stacked_;
};

// A project switch changed as one undo step.
void switchEdit(const SimulationControlsRecords& r, const char* label, bool Project::*member) {
  // The widget works on a local value, so the project still holds the old one when beginEdit opens
  // the undo step. Unlike applyCopy, this commits at once, because a switch is finished with a
  // single click.
  bool value = r.document.project.*member;
  if (!toggleSwitch(label, &value)) return;
  beginEdit(r.document);
  r.document.project.*member = value;
  changed(r.document, r.mainWindow, r.coverage);
  commitEdit(r.document);
}

// A changed copy replaces the project; the end of the gesture commits the edit.
void applyCopy(const SimulationControlsRecords& r, Project&& copy) {
  // Called on each frame of a drag that changes a value, so it must not commit: that would make
  // one undo step per frame. The copy is moved from and must not be used afterwards.
  beginEdit(r.document);
  r.document.project = std::move(copy);
  changed(r.document, r.mainWindow, r.coverage);
}

// Slightly more than the strip itself, which is 120 swatches of 2 px, or 240 px; the remaining 5
// px separate it from the text that follows.
constexpr float kLegendWidth = 245.0f;

// Stays on the line of the item before when `width` more fits there.
void continueLine(float width) {
  // The free width can be asked for only once the cursor is on the old line, so the line is
  // continued first and broken again if the item does not fit.
  ImGui::SameLine();
  if (width > availableWidth()) ImGui::NewLine();
}

// One row of swatches, 2 px each, coloured at the value of swatch k on the fixed legend scale.
template <typename ValueAt>
void legendSwatches(ValueAt valueAt) {
  ImDrawList* drawList = ImGui::GetWindowDrawList();
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // The divisor is one less than the number of swatches so that both ends are reached: swatch 0
  // asks for the value at 0 and swatch 119 for the value at 1.
  for (int k = 0; k < kLegendSwatches; ++k) {
    const float x = at.x + 2.0f * float(k);
    drawList->AddRectFilled(ImVec2(x, at.y + 3.0f), ImVec2(x + 2.0f, at.y + 13.0f),
                            colorRamp(valueAt(float(k) / float(kLegendSwatches - 1)), 255,
                                      kLegendLowDbm, kLegendHighDbm));
  }
  // Draw list shapes take no room in the layout. This empty item reserves it, and the caller's
  // text then continues on the same line.
  ImGui::Dummy(ImVec2(kLegendWidth, 17.0f));
  ImGui::SameLine();
}

void radioMapRow(const SimulationControlsRecords& r) {
  radioMapFeedback({r.radioMap, r.document, r.viewSettings, r.renderer, r.mainWindow, r.plan,
                    r.coverage, r.sceneView, r.video});
  ImGui::TextUnformatted(translate("Estimated reception / dBm"));
  const RadioMapSettings& map = r.viewSettings.radioMapSettings;
  // The threshold displays have one number to tell and need no colour scale; only the full map
  // gets the swatches. There the text gives the low end, the middle and the high end, for example
  // -90 / -60 / -30 dBm.
  if (map.display == RadioMapDisplay::weakAreas) {
    textTranslated("Weak areas: below %.0f dBm", map.thresholdDbm);
  } else if (map.display != RadioMapDisplay::fullMap) {
    textTranslated("Coverage boundary: %.0f dBm", map.thresholdDbm);
  } else {
    const float low = r.viewSettings.coverageLowDbm;
    const float high = r.viewSettings.coverageHighDbm;
    legendSwatches([&](float f) { return low + (high - low) * f; });
    ImGui::TextUnformatted(
        fmt::format("{:.0f} / {:.0f} / {:.0f} dBm", low, (low + high) / 2.0f, high).c_str());
  }
}

// The held slice's display choices, its reading and its legend.
// The file keeps these choices with the field they were made for: they are written with the
// next field, not marked as changes of their own.
void combinedFieldDisplayRow(const SimulationControlsRecords& r) {
  // The slice is dereferenced without a test, so this may be called only while one is held;
  // combinedFieldRow checks that.
  ExchangeSliceSettings& s = r.localVolume.sliceSettings;
  const ExchangeSlice& slice = *r.localVolume.slice;
  const char* modes[] = {"Signal strength", "Wave oscillation", "Average energy flow"};
  ImGui::SetNextItemWidth(230.0f);
  ui::Combo("Combined field display", &s.mode, modes, 3);
  if (s.mode == SliceMode::waveOscillation) {
    ImGui::SameLine();
    toggleSwitch("Animate phase", &s.animate);
    ImGui::SameLine();
    const char* components[] = {"Ex", "Ey", "Ez"};
    ImGui::SetNextItemWidth(140.0f);
    ui::Combo("Electric component", &s.component, components, 3);
  }
  // A slice with a single layer is named as horizontal whatever its plane field says; only with
  // more layers does the plane decide between the three names.
  const bool horizontal = slice.layers == 1 || slice.plane == SlicePlane::xy;
  const char* plane = horizontal                      ? "XY / height"
                      : slice.plane == SlicePlane::xz ? "XZ / Y"
                                                      : "YZ / X";
  textTranslated("%s %.3f m | peak %.4g V/m | %u / %u samples", translate(plane),
                 slice.sectionPosition(), slice.peak, unsigned(slice.resolved),
                 unsigned(slice.fields.size()));
  // Choosing oscillation is not enough for the signed colours: the slice must also resolve the
  // phase. Otherwise the key describes magnitude, and a note says why the chosen mode is not
  // shown.
  const bool wave = s.mode == SliceMode::waveOscillation && slice.phaseResolved();
  wrappedText(translate(wave ? "Blue: negative / amber: positive | harmonic phase"
                             : "Dark: low / gold: high | 40 dB range"));
  if (s.mode == SliceMode::waveOscillation && !wave)
    wrappedText(translate(
        "Showing magnitude: reduce slice width or increase samples for harmonic waves."));
  if (s.mode == SliceMode::energyFlow)
    helpNote("Arrows: average energy direction",
             "Arrows show direction, not power magnitude; projected on the 2D section and full "
             "vector in 3D.");
  if (ui::TreeNode("Field status and guidance")) {
    exchangeSliceStatus(r.localVolume, r.document);
    ImGui::TreePop();
  }
  helpNote("Hatching / crosses: unavailable",
           "Only saved regions and the solved transmitter are included. Harmonic phase animation "
           "does not show transient travel time.");
}

void combinedFieldRow(const SimulationControlsRecords& r) {
  // A held slice gets its display controls. Without one the row explains the state and offers two
  // ways on: the controls that make a result, or back to the RF view.
  if (r.localVolume.slice) {
    combinedFieldDisplayRow(r);
    return;
  }
  colouredText(ImVec4(1.0f, 0.77f, 0.4f, 1.0f), "COMBINED FIELD - NO CURRENT RESULT");
  exchangeSliceStatus(r.localVolume, r.document);
  if (actionButton("Open coupled-field controls")) r.commands.openExchangeControls();
  ImGui::SameLine();
  if (actionButton("Return to RF view")) {
    // Leaving the combined field also asks the plan to fit again and sets the camera distance to
    // 20, so both views start from a known framing.
    setCombinedFieldActive(r.localVolume, false);
    r.plan.fitPlanRequested = true;
    r.renderer.camera.distance = 20.0f;
  }
}

void structuresPopup(const SimulationControlsRecords& r) {
  SettingsPopup popup(kStructuresPopup);
  if (!popup) return;
  // This switch writes to the project directly and commits its own step. It has to come before the
  // copy below is taken; a copy made earlier would carry the old value and undo the switch when
  // applied.
  switchEdit(r, "Furniture attenuation / RF paths", &Project::rfClutter);
  if (r.document.project.rfClutter)
    helpNote("Furniture absorption only",
             "Straight-ray absorption and surface loss in enabled objects. Metal blocks crossed "
             "paths. No furniture diffraction or reflected paths.");
  // The widgets edit this copy, so an entry that turns out unusable never reaches the project. A
  // minimum x of 5 against a maximum x of 5, for instance, fails the strict comparison at the end
  // and the copy is dropped.
  Project copy = r.document.project;
  bool changed = toggleSwitch("Include floor and ceiling", &copy.horizontalSurfaces);
  // The results are joined with |= and not ||, which would stop at the first change and leave the
  // remaining widgets undrawn for that frame.
  changed |= ui::SliderFloat("Ceiling height / m", &copy.surfaceHeight, 0.2f, 10.0f, "%.3f");
  changed |= ui::DragFloat2("Footprint minimum", &copy.surfaceMin.x, 0.05f, -100.0f, 100.0f,
                            "%.3f");
  changed |= ui::DragFloat2("Footprint maximum", &copy.surfaceMax.x, 0.05f, -100.0f, 100.0f,
                            "%.3f");
  changed |= ui::Combo("Floor material", &copy.floorMaterial, kSurfaceMaterials, 6);
  changed |= ui::Combo("Ceiling material", &copy.ceilingMaterial, kSurfaceMaterials, 6);
  helpNote("One floor / ceiling bounce",
           "Single specular RF bounce from a rectangular surface. Local 3D studies reconstruct "
           "these floors/ceilings as material half-spaces.");
  // A footprint without extent is no surface: it is not taken.
  if (changed && copy.surfaceMax.x > copy.surfaceMin.x && copy.surfaceMax.y > copy.surfaceMin.y)
    applyCopy(r, std::move(copy));
}

// Looks at all emitters, not just the selected one, because the polarized paths switch it locks
// applies to the whole project.
bool anyEmitterHasPattern(const Project& project) {
  for (int32_t i = 0; i < project.emitterCount(); ++i)
    if (project.emitter(i).radiationPattern) return true;
  return false;
}

void coherenceNotes(const SimulationControlsRecords& r, const Project& copy) {
  const bool coherentMode = copy.polarizedAntennas && !copy.rfClutter;
  // Takes the edited copy, so the text follows a switch changed in this same frame. Phases are
  // summed only with polarized antennas and without furniture attenuation.
  ImGui::TextUnformatted(translate(coherentMode
                                       ? "Coherent paths; independent transmitters add as powers."
                                       : "Enable oriented dipoles and disable RF clutter to use "
                                         "coherent mode."));
  if (!coherentMode) return;
  // Starts far above any real wavelength and shrinks to the shortest among the transmitting
  // emitters. With none transmitting it stays huge, and the note about fringes does not appear.
  float wavelength = 1e9f;
  for (int32_t e : transmittingEmitters(copy, true))
    wavelength = std::min(wavelength, freeSpaceWavelengthM(copy.emitter(e).frequency));
  const std::array<float, 4>& bounds = r.renderer.coverageBounds;
  // The longer side of the map over its pixel count, with at least 1 as divisor. A map 20 m wide
  // at 512 pixels has pixels of about 0.039 m; at 2.4 GHz a quarter wavelength is about 0.031 m,
  // so the note appears.
  const float pixel = std::max(bounds[2] - bounds[0], bounds[3] - bounds[1]) /
                      float(std::max(r.renderer.coverageResolution, 1));
  if (pixel > 0.25f * wavelength)
    helpNote("Map may miss narrow fringes",
             "Coverage pixels may miss narrow interference fringes at this carrier. Receiver "
             "values are evaluated at the exact position; the map is a sampled preview.");
}

// Returns true only when the pattern was removed from the copy. After that the emitter and pattern
// references may no longer be valid, so nothing here reads them once the release is done. The
// caller must ensure that the emitter has a pattern.
bool patternNotes(Project& copy, Source& emitter) {
  const AntennaPattern& pattern = *emitter.radiationPattern;
  helpNote("Imported antenna pattern",
           "World-axis antenna pattern. Feed power, efficiency and losses scale its normalized "
           "shape. Carrier is fixed; TX dipole orientation is inactive.");
  const AntennaPatternData& data = pattern.data;
  if (!data.kind.empty() || !data.label.empty() || !data.reference.empty()) {
    // Kind and label are joined by a dash only if both are present: "Measured" and "A" give
    // "Measured - A", while a label alone stands without a dash. The kind is translated, the label
    // is shown as it was supplied.
    std::string declared = data.kind.empty() ? std::string() : translate(data.kind.c_str());
    if (!data.label.empty()) declared += (declared.empty() ? "" : " - ") + data.label;
    textTranslated("Declared data: %s", declared.c_str());
    if (!data.reference.empty()) textTranslated("Reference: %s", data.reference.c_str());
    ImGui::TextUnformatted(translate("Declaration supplied by file; not a calibration certificate."));
  }
  textTranslated("Minimum launch distance %.3f m", pattern.minimumDistance);
  // One member or none is no combination, so the count is shown from two sources upwards.
  if (emitter.localRegion && emitter.localRegion->sourceMembers.size() >= 2)
    textTranslated("Combined pattern: %zu [[source|sources]]",
                   emitter.localRegion->sourceMembers.size());
  if (!actionButton("Remove antenna pattern")) return false;
  releaseCapturedGroup(copy, emitter.id);
  return true;
}

bool dipoleControls(const char* prefix, bool& halfWave, float& azimuth, float& elevation,
                    bool locked) {
  // The prefix goes into every label, which also keeps the TX and RX widgets apart, since ImGui
  // identifies widgets by their labels.
  const std::string name(prefix);
  ui::Disabled fixedByPattern(locked);
  bool changed = toggleSwitch((name + " half-wave dipole").c_str(), &halfWave);
  changed |= ui::SliderFloat((name + " azimuth").c_str(), &azimuth, -180.0f, 180.0f, "%.1f deg");
  changed |= ui::SliderFloat((name + " elevation").c_str(), &elevation, -90.0f, 90.0f, "%.1f deg");
  return changed;
}

void antennaPopup(const SimulationControlsRecords& r) {
  SettingsPopup popup(kAntennaPopup);
  if (!popup) return;
  if (actionButton("Import antenna pattern...")) r.commands.importPattern();
  {
    // An imported pattern on any emitter locks this switch. The scope ends right after it, so the
    // controls below stay usable.
    ui::Disabled patternDecides(anyEmitterHasPattern(r.document.project));
    switchEdit(r, "Polarized antenna paths", &Project::polarizedAntennas);
  }
  // Taken after the switch above has written to the project, so that the copy includes it. The
  // emitter and receiver references below point into this copy and are of no use once it is moved
  // away.
  Project copy = r.document.project;
  Source& emitter = copy.selectedEmitter();
  Receiver& receiver = copy.currentReceiver;
  bool changed = toggleSwitch("Coherent narrowband interference", &copy.coherentPaths);
  if (copy.coherentPaths) coherenceNotes(r, copy);
  const bool hasPattern = emitter.radiationPattern != nullptr;
  // The pattern is shown only when there is one, as patternNotes dereferences it. A removal counts
  // as a change and is applied with the rest of the copy.
  if (hasPattern && patternNotes(copy, emitter)) changed = true;
  // The release may have replaced the emitter: look it up again.
  Source& tx = copy.selectedEmitter();
  // The lock is tested on the emitter as it is now: if its pattern was removed a moment ago, its
  // dipole controls are available in this same frame. The receiver's are not locked at all.
  changed |= dipoleControls("TX", tx.halfWaveDipole, tx.antennaAzimuth, tx.antennaElevation,
                            tx.radiationPattern != nullptr);
  changed |= dipoleControls("RX", receiver.halfWaveDipole, receiver.azimuth, receiver.elevation,
                            false);
  changed |= ui::SliderFloat("TX radiation efficiency", &tx.radiationEfficiency, 0.001f, 1.0f,
                             "%.3f");
  changed |= ui::SliderFloat("RX radiation efficiency", &receiver.efficiency, 0.001f, 1.0f, "%.3f");
  changed |= ui::SliderFloat("TX feed loss", &tx.feedLossDb, 0.0f, 60.0f, "%.2f dB");
  changed |= ui::SliderFloat("RX feed loss", &receiver.lossDb, 0.0f, 60.0f, "%.2f dB");
  if (ui::TreeNode("Radio and antenna impedance")) {
    changed |= antennaPortEditor("Transmitter", tx.port);
    changed |= antennaPortEditor("Receiver", receiver.port);
    helpNote("Carrier-specific impedance",
             "Impedances are specified at this carrier. Enabled: TX power is available radio "
             "power before feed loss; RX power is delivered to the load. Enter only cable/other "
             "loss in feed loss to avoid counting mismatch twice. No near-field mutual coupling "
             "or feedline resonances.");
    ImGui::TreePop();
  }
  // All widgets of this popup feed one flag, and the copy is moved at most once per frame. No
  // later line may use the copy or the references into it.
  if (changed) applyCopy(r, std::move(copy));
  helpNote("Far-field antenna model",
           "Far-field short or half-wave dipole patterns. RF source power is before TX feed loss; "
           "received power includes RX loss. Feed loss includes cable and mismatch. Efficiencies "
           "and losses also apply in isotropic RF mode, but not the 2D field solver. Wall "
           "transmission preserves TE/TM phase within each polarized path; layers use isotropic "
           "permittivity. Optional narrowband phase sum uses straight rays and slab transfer "
           "phase; no lateral refraction or mutual coupling.");
}

void contrastPopup(const SimulationControlsRecords& r) {
  SettingsPopup popup(kContrastPopup);
  if (!popup) return;
  const int side = r.renderer.coverageResolution;
  // A resolution other than 1024 or 512 is shown as the first entry.
  int detail = side == 1024 ? 2 : side == 512 ? 1 : 0;
  if (workspaceChanged(r.document, ui::Combo("Map detail", &detail, kMapDetails, 3))) {
    setCoverageResolution(r.renderer, 256 << detail);
    // A new resolution needs new powers, so the coverage is marked for recalculation. The contrast
    // changes further down only colour the existing powers again.
    r.coverage.fieldDirty = true;
  }
  ViewSettings& view = r.viewSettings;
  bool recolour = ui::DragFloatRange2("Display / dBm", &view.coverageLowDbm, &view.coverageHighDbm,
                                      0.5f, -160.0f, 60.0f, "Low %.1f", "High %.1f");
  if (actionButton("Fit visible power range")) {
    // No range may be found, and then the limits stay as they are and nothing is coloured again.
    if (const auto range = visiblePowerRange(r.coverage.coveragePowers)) {
      view.coverageLowDbm = range->low;
      view.coverageHighDbm = range->high;
      recolour = true;
    }
  }
  if (actionButton("Reset contrast")) {
    view.coverageLowDbm = kDefaultCoverageLowDbm;
    view.coverageHighDbm = kDefaultCoverageHighDbm;
    recolour = true;
  }
  if (workspaceChanged(r.document, recolour)) {
    // Keeps the range at least 1 dB wide, because later uses would have no span to spread colours
    // over: low and high both at -60 become -60 and -59.
    view.coverageHighDbm = std::max(view.coverageHighDbm, view.coverageLowDbm + 1.0f);
    uploadCoveragePreview(r.coverage, r.viewSettings, r.renderer);
  }
  helpNote("Display contrast only",
           "Display range only. Receiver powers and propagation remain unchanged. The same scale "
           "is used in 2D, 3D and video exports.");
}

// Reads the first path without a test, so the caller must make sure that there is one.
void receiverLine(const SimulationControlsRecords& r) {
  const Project& project = r.document.project;
  const std::vector<RadioPath>& paths = r.coverage.receiverPaths;
  const glm::vec3& at = project.currentReceiver.position;
  const float coverage = combinedReceivedPower(project, {at.x, at.y}, at.z);
  // The stored wish for coherent paths can stay on while the project is not in a state that allows
  // them, so both are required before phases are summed.
  const bool coherent = project.coherentPaths && project.coherentPolarizedPaths();
  // The first path is the direct one in this reading. With no second path there is nothing to sum,
  // and a word takes the place of the number.
  const std::string secondary =
      paths.size() < 2 ? std::string(translate("none"))
                       : fmt::format("{:.1f} dBm", sumPathPower(paths, true, coherent));
  const std::string reading =
      formatTranslated("Selected direct %.1f dBm  |  Secondary %s  |  Coverage %.1f dBm",
                       paths.front().power, secondary.c_str(), coverage);
  // The text is formatted first because its width decides whether it shares the line with the
  // switch before it.
  continueLine(textWidth(reading));
  ImGui::TextUnformatted(reading.c_str());
  ImGui::SameLine();
  if (actionButton("Inspect paths")) r.coverage.receiverPathsOpen = true;
  r.mainWindow.barAnchors.inspectPathsButton = itemCorner(40.0f, 12.0f);
}

void rfSettings(const SimulationControlsRecords& r) {
  if (r.mainWindow.advancedMode) {
    if (actionButton("Structures and furniture / RF paths")) ui::OpenPopup(kStructuresPopup);
    ImGui::SameLine();
    if (actionButton("Antenna polarization / RF paths")) ui::OpenPopup(kAntennaPopup);
  }
  // The popups are drawn on every frame, outside the test for advanced mode, because the buttons
  // only request their opening. A closed popup returns at once.
  structuresPopup(r);
  antennaPopup(r);
  // On a wide window the switches, the reading and the legend share lines, so that the footer
  // leaves the views their height; each goes to a line of its own when it does not fit.
  ImGui::SameLine();
  switchEdit(r, "Reflections / diffraction", &Project::reflections);
  r.mainWindow.barAnchors.reflectionsSwitch = itemCorner(12.0f, 12.0f);
  if (!r.coverage.receiverPaths.empty()) receiverLine(r);
  ImGui::SameLine();
  if (actionButton("Coverage contrast")) ui::OpenPopup(kContrastPopup);
  contrastPopup(r);
  const ViewSettings& view = r.viewSettings;
  const float low = view.coverageLowDbm;
  const float high = view.coverageHighDbm;
  const std::string scale = formatTranslated(
      "%.0f                 %.0f                  %.0f dBm    |    Slice %.2f m", low,
      (low + high) / 2.0f, high,
      view.heightSlice ? view.sliceHeight : r.document.project.currentReceiver.position.z);
  continueLine(kLegendWidth + ImGui::GetStyle().ItemSpacing.x + textWidth(scale));
  // The strip always shows the whole ramp, while the numbers below it come from the display range.
  // Changing the contrast therefore alters the numbers and not the strip.
  legendSwatches([](float f) { return kLegendLowDbm + (kLegendHighDbm - kLegendLowDbm) * f; });
  ImGui::TextUnformatted(scale.c_str());
}

void fieldLines(const SimulationControlsRecords& r) {
  const FieldSettings& field = r.viewSettings.fieldSettings;
  if (field.electromagnetic) {
    // The extended form counts only together with the convolution one; the extended flag alone
    // still reads as the split layer.
    const char* boundary = field.convolutionPml && field.extendedCpml ? "extended CPML"
                           : field.convolutionPml                     ? "CPML"
                                                                      : "split PML";
    textTranslated("Solver: electromagnetic %s / %s",
                   field.transverseElectric ? "TEz (Hz)" : "TMz (Ez)", translate(boundary));
  } else {
    ImGui::TextUnformatted(translate("Solver: scalar waves / sponge"));
  }
  colouredText(ImVec4(0.23f, 0.95f, 0.83f, 1.0f),
               field.calibratedLine ? "WAVE FIELD | Ez in V/m | 2D electric line current"
               : field.monochrome   ? "WAVE FIELD | Light + / Dark - | amplitude is not dBm"
                                    : "WAVE FIELD | Cyan + / Rose - | amplitude is not dBm");
  // Two times are shown: what the solver has computed, as steps times step length, and what the
  // clock asks for. They differ while the solver is behind.
  const FieldStepper& solver = r.renderer.field;
  textTranslated("Slice %.2f m | wavelength %.2f m | simulated %.2f ns / requested %.2f ns",
                 r.document.project.currentReceiver.position.z, solver.study.wavelength,
                 double(solver.stepCount) * double(solver.study.dt), r.waveField.fieldTime);
}

// An object counts only if it takes part in the field and has a volume material; one that is
// switched off for the field brings up no note.
bool tensorObjectsInField(const Project& project) {
  for (const FurnitureObject& object : project.furniture)
    if (object.fieldEnabled && object.volumeMaterial) return true;
  return false;
}

void playbackRow(const SimulationControlsRecords& r) {
  ViewSettings& view = r.viewSettings;
  // The clock serves two kinds of playback. In the field modes it runs without an end, while a
  // pulse has a fixed duration and can repeat; the controls below differ by this flag.
  const bool fieldModes = view.field || view.architecturalVolume;
  // The part after ### alone identifies the button in ImGui, so it remains the same widget while
  // its text changes between play and pause.
  const char* play = fieldModes
                         ? (r.waveField.fieldPlaying ? "Pause field###play" : "Play field###play")
                         : (r.waveField.fieldPlaying ? "Pause pulse###play" : "Play pulse###play");
  if (iconButton(play, r.waveField.fieldPlaying ? Icon::Pause : Icon::Play,
                 ImVec2(140.0f, 29.0f))) {
    // Play after the pulse ended starts it again.
    if (!fieldModes && !r.waveField.fieldPlaying &&
        r.waveField.fieldTime >= r.waveField.pulseDuration)
      r.waveField.fieldTime = 0.0f;
    r.waveField.fieldPlaying = !r.waveField.fieldPlaying;
  }
  ImGui::SameLine();
  // In the field modes the range grows in steps of 60 ns as the clock runs.
  const float longest = fieldModes
                            ? std::max(std::ceil(r.waveField.fieldTime / 60.0f) * 60.0f, 60.0f)
                            : r.waveField.pulseDuration;
  ImGui::SetNextItemWidth(260.0f);
  ui::SliderFloat(view.field ? "Simulation / ns" : "Physical time / ns", &r.waveField.fieldTime,
                  0.0f, longest, "%.1f");
  ImGui::SameLine();
  ImGui::SetNextItemWidth(120.0f);
  workspaceChanged(
      r.document, ui::SliderFloat("ns / second", &r.waveField.playbackSpeed, 0.25f, 40.0f, "%.2f"));
  ImGui::SameLine();
  {
    // Path trails and repetition have meaning only for a pulse. They are disabled in the field
    // modes and not hidden, so the row keeps its layout.
    ui::Disabled pulseOnly(fieldModes);
    workspaceChanged(r.document, toggleSwitch("All path trails", &r.waveField.allPathTrails));
  }
  ImGui::SameLine();
  if (iconButton("Restart", Icon::Restart)) {
    r.waveField.fieldTime = 0.0f;
    // Setting the clock back does not rewind the solver, which keeps its own step count. It is
    // reset too, but only when its field is the one on view.
    if (view.field) r.renderer.field.reset();
  }
  r.mainWindow.barAnchors.restartButton = itemCorner(15.0f, 10.0f);
  ImGui::SameLine();
  if (actionButton("+1 ns")) {
    // A single step pauses playback, so that the time reached stays on screen. The field clock
    // simply gains 1 ns, while a pulse goes through pulseTime, which is given the duration and the
    // repeat setting.
    r.waveField.fieldPlaying = false;
    r.waveField.fieldTime = fieldModes ? r.waveField.fieldTime + 1.0f
                                       : pulseTime(r.waveField.fieldTime + 1.0f,
                                                   r.waveField.pulseDuration, view.repeat);
  }
  r.mainWindow.barAnchors.stepButton = itemCorner(15.0f, 10.0f);
  ImGui::SameLine();
  {
    ui::Disabled pulseOnly(fieldModes);
    workspaceChanged(r.document, toggleSwitch("Repeat pulse", &view.repeat));
  }
  r.mainWindow.barAnchors.repeatSwitch = itemCorner(12.0f, 12.0f);
  if (!fieldModes) {
    ImGui::SameLine();
    // There is no separate flag for the train: an interval of 0 means off. Switching it on sets 8
    // ns, so an interval chosen earlier is not brought back.
    bool train = view.pulseIntervalNs > 0.0f;
    if (workspaceChanged(r.document, toggleSwitch("Pulse train", &train)))
      view.pulseIntervalNs = train ? 8.0f : 0.0f;
    if (train) {
      ImGui::SameLine();
      ImGui::SetNextItemWidth(210.0f);
      workspaceChanged(r.document, ui::SliderFloat("Interval / ns", &view.pulseIntervalNs, 1.0f,
                                                   120.0f, "%.1f", ImGuiSliderFlags_Logarithmic));
      const std::string fronts =
          formatTranslated("%u [[front|fronts]] / emitter max", kFrontsPerEmitter);
      continueLine(textWidth(fronts));
      ImGui::TextUnformatted(fronts.c_str());
    }
  }
  if (view.architecturalVolume)
    wrappedText(translate("Path strength / continuous visual fronts"));
  if (tensorObjectsInField(r.document.project))
    colouredText(ImVec4(1.0f, 0.75f, 0.35f, 1.0f),
                 "Tensor objects: this building view uses scalar proxies. Full material physics "
                 "is in Local 3D.");
  // The solver's text and the RF settings exclude each other. The building volume has no solver
  // text of its own and so shows the RF settings.
  if (view.field) {
    fieldLines(r);
  } else {
    rfSettings(r);
  }
}

// A guided run goes on with its window closed; the rest of the window is disabled while it
// runs, so the way back to it and its cancel is here.
void guidedRunButton(const SimulationControlsRecords& r) {
  const GuidedFieldState& g = r.guidedField;
  // Nothing is shown without a run, nor while the guide's window is open, since the window is then
  // the way to the run.
  if (g.stage == GuideStage::idle || g.open) return;
  if (actionButton("Visualize waves here")) r.commands.openGuide();
  ImGui::SameLine();
  if (g.status.empty()) return;
  ImGui::TextUnformatted(translate(g.status.c_str()));
  // Leaves the cursor on the line, so the status text of the caller follows the button. The early
  // return above does so as well.
  ImGui::SameLine();
}

void statusLine(const SimulationControlsRecords& r) {
  guidedRunButton(r);
  // The saved slice is tested first, in keeping with its place before the playback row in
  // simulationControls, so its text wins even if the field view is also set.
  if (r.localVolume.sliceSettings.active) {
    ImGui::TextUnformatted(translate("Saved combined field"));
    return;
  }
  if (r.viewSettings.field) {
    const int32_t cells = r.renderer.field.study.cells;
    textTranslated("Field %d x %d | %s", cells, cells, translate(r.mainWindow.status.c_str()));
    return;
  }
  // The reception, 3D view and radio map failures are already on screen.
  if (r.mainWindow.status.empty() || r.mainWindow.status == r.coverage.receptionError ||
      r.mainWindow.status == r.sceneView.sceneRenderError ||
      r.mainWindow.status == r.radioMap.radioMapErrorText)
    return;
  wrappedText(translate(r.mainWindow.status.c_str()));
}

}  // namespace

void simulationControls(const SimulationControlsRecords& r) {
  ui::Child child("Simulation controls");
  // Makes the toggles of this bar compact; the flag gets its former value back when the bar has
  // been drawn.
  FlagScope compact(compactToggles, true);
  {
    // This scope covers the error, its retry and the control row, but closes before the status
    // line. The button that leads back to a guided run sits there and must work while the other
    // actions are disabled.
    ui::Disabled busy(r.commands.actionsDisabled());
    if (!r.coverage.receptionError.empty()) {
      wrappedText(translate(r.coverage.receptionError.c_str()));
      ui::StyleVars flat(ImGuiStyleVar_FramePadding,
                         ImVec2(ImGui::GetStyle().FramePadding.x, 0.0f));
      // The retry calculates nothing here; it marks the coverage as out of date, just as a new map
      // detail does.
      if (ui::Button("Retry reception calculation")) r.coverage.fieldDirty = true;
    }
    // Exactly one row is drawn, and the first match wins: radio map, live volume, saved slice,
    // then playback. More than one of these states may be set at once, so the order is part of the
    // behaviour.
    if (r.viewSettings.radioMap) {
      radioMapRow(r);
    } else if (r.liveFieldDisplay.volumetric) {
      localVolumePlayback(r.localVolumeView, false);
    } else if (r.localVolume.sliceSettings.active) {
      combinedFieldRow(r);
    } else {
      playbackRow(r);
    }
  }
  statusLine(r);
  const ImGuiStyle& style = ImGui::GetStyle();
  // Measured after the last line, so that it covers wrapped text, an error and lines that did not
  // fit beside each other. The cursor gives the height of the content; padding, spacing and 12 px
  // more are added below it.
  r.mainWindow.controlsHeight =
      ImGui::GetCursorPosY() + style.WindowPadding.y + style.ItemSpacing.y + 12.0f;
}

}  // namespace pelk
