// The "Incoming waves and receiving modes" section of the Local 3D window: up to eight incoming
// plane waves, the open-circuit voltages they induce on the emitters' current modes, the passive
// loads that close those modes, and the CSV table.
#include <imgui.h>

#include <exception>
#include <source_location>

#include "app/app_volume_receive.hpp"
#include "app/local_volume_state.hpp"
#include "app/error_report.hpp"
#include "app/study_figures.hpp"
#include "i18n/translation.hpp"
#include "interface/skin.hpp"
#include "ui/csv_save_button.hpp"
#include "ui/volume_receive_panel.hpp"
#include "ui/widgets/controls.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/wrappers.hpp"

namespace pelk {
namespace {

// Draws the receiving section: the editable waves, the start button, progress, then the induced
// voltages and the power in the passive loads. Editing a wave leaves a finished measurement in
// place and only changes the status to say that it is out of date. The loads also need the settled
// matrix of the source coupling section, whose state is read here. The field preview button comes
// before the test for finished results, so it can be reached while a measurement runs.
const ImVec4 kProvisionalColour{1.0f, 0.65f, 0.3f, 1.0f};
// The logarithmic scale suits a range of six decades, 0.0001 to 100. It needs the lower end above
// zero, and clamping holds typed values to it.
constexpr ImGuiSliderFlags kStrengthFlags =
    ImGuiSliderFlags_AlwaysClamp | ImGuiSliderFlags_Logarithmic;

bool strengthField(const char* label, float* strength) {
  return ui::DragFloat(label, strength, 0.01f, 0.0001f, 100.0f, "%.4g", kStrengthFlags);
}

// The controls of a further wave; true when one changed. `remove` is set by its button.
bool extraWaveControls(IncidentWaveSettings& w, bool& remove) {
  bool changed = false;
  // Each call stands on the right of |= so that it runs regardless of the earlier answers. A
  // short-circuiting || would stop drawing the remaining controls once one had changed.
  changed |= ui::SliderFloat("Azimuth", &w.azimuthDeg, -180.0f, 180.0f, "%.3f");
  changed |= ui::SliderFloat("Elevation", &w.elevationDeg, -90.0f, 90.0f, "%.3f");
  changed |= ui::SliderFloat("Polarization", &w.polarizationDeg, -180.0f, 180.0f, "%.3f");
  changed |= ui::SliderFloat("Ellipticity", &w.ellipticityDeg, -45.0f, 45.0f, "%.1f");
  changed |= strengthField("Field strength / V per m", &w.strength);
  changed |= ui::SliderFloat("Phase / degrees", &w.phaseDeg, -180.0f, 180.0f, "%.3f");
  // The press is only reported, because w is an element of the caller's vector and erasing it here
  // would leave the reference dangling.
  remove = actionButton("Remove wave");
  return changed || remove;
}

// The first wave's controls; true when one changed or a preset was pressed.
bool firstWaveControls(ReceivingState& r) {
  IncidentWaveSettings& w = r.incidentWave;
  bool changed = false;
  changed |= ui::SliderFloat("Propagation azimuth / degrees", &w.azimuthDeg, -180.0f, 180.0f,
                             "%.1f");
  changed |= ui::SliderFloat("Propagation elevation / degrees", &w.elevationDeg, -90.0f, 90.0f,
                             "%.1f");
  changed |= ui::SliderFloat("Electric polarization / degrees", &w.polarizationDeg, -180.0f,
                             180.0f, "%.1f");
  changed |= ui::SliderFloat("Ellipticity / degrees", &w.ellipticityDeg, -45.0f, 45.0f, "%.1f");
  // The presets set the ellipticity alone: 0 here, +45 and -45 for the two circular senses.
  // Direction, strength and phase keep their values.
  if (actionButton("Linear")) {
    w.ellipticityDeg = 0.0f;
    changed = true;
  }
  ImGui::SameLine();
  // Read between SameLine and the button, where the cursor is the button's top-left corner. The
  // anchor lies 20 by 10 pixels inside it, in screen coordinates.
  const ImVec2 corner = ImGui::GetCursorScreenPos();
  r.circularButtonAnchor = {corner.x + 20.0f, corner.y + 10.0f};
  if (actionButton("Circular +")) {
    w.ellipticityDeg = 45.0f;
    changed = true;
  }
  ImGui::SameLine();
  if (actionButton("Circular -")) {
    w.ellipticityDeg = -45.0f;
    changed = true;
  }
  helpNote("0: linear / +/-45: circular",
           "0 is linear; +/-45 is circular with opposite rotation. Field strength keeps incident "
           "intensity fixed as ellipticity changes.");
  changed |= strengthField("Incident field strength / V per m", &w.strength);
  changed |= ui::SliderFloat("Incident phase / degrees", &w.phaseDeg, -180.0f, 180.0f, "%.1f");
  return changed;
}

// The further waves; true when one changed, was added or was removed.
bool extraWavesControls(std::vector<IncidentWaveSettings>& waves) {
  bool changed = false;
  // The index advances only when nothing was removed, because erasing moves the next wave into the
  // same place. Removing i = 1 of three leaves the old i = 2 at 1, and the loop draws it next.
  for (size_t i = 0; i < waves.size();) {
    // The ID is the position, not the wave, so after a removal the following wave takes over the
    // open or closed state of that position. The labels start at 2 because the first wave is kept
    // outside this vector.
    ui::IdScope id{int(i)};
    bool remove = false;
    if (ui::TreeNode(formatTranslated("Incoming wave %zu", i + 2).c_str())) {
      changed |= extraWaveControls(waves[i], remove);
      // TreePop belongs only to a node that is open, so it stays inside the condition.
      ImGui::TreePop();
    }
    if (remove)
      waves.erase(waves.begin() + std::ptrdiff_t(i));
    else
      ++i;
  }
  // Checked after the removals, so a place freed in this frame can be filled at once. The first
  // wave is not counted in this size.
  ui::Disabled full(waves.size() >= kMaxExtraIncidentWaves);
  if (actionButton("Add incoming wave")) {
    // Fields not named here take the defaults of IncidentWaveSettings.
    waves.push_back({.azimuthDeg = 90.0f, .polarizationDeg = 90.0f, .strength = 0.5f});
    changed = true;
  }
  return changed;
}

}  // namespace

void volumeReceiveControls(LocalVolumeState& localVolume, const ReceiveSectionCommands& commands) {
  LocalVolumeState& v = localVolume;
  ReceivingState& r = v.receiving;
  if (r.openRequest) {
    ImGui::SetNextItemOpen(true);
    r.openRequest = false;
  }
  if (!ui::CollapsingHeader("Incoming waves and receiving modes")) return;
  // Acts just below the header, so the top of the section lands at a tenth of the window's height.
  // While the section is closed the request waits.
  if (r.scrollRequest) {
    ImGui::SetScrollHereY(0.1f);
    r.scrollRequest = false;
  }
  const ReceiveMeasurement& m = r.receive;
  {
    ui::Disabled busy(v.constructing || commands.shared.studyRunning());
    bool changed = firstWaveControls(r);
    changed |= extraWavesControls(r.extraWaves);
    // Without a complete measurement there is nothing to go out of date, so the status is left
    // alone. The old voltages stay on show until a new measurement replaces them.
    if (changed && !volumeReceiveRunning(localVolume) && m.complete)
      r.receiveStatus = "Controls changed. Measure again to update the frozen field and receiving "
                        "results.";
    wrappedText(translate("Up to 8 waves at the emitter frequency."));
    if (actionButton("Measure receiving response")) commands.beginReceive();
  }
  helpNote("Passive modes, not device feeds",
           "Uses each emitter's position and axis as a passive receiving current mode. "
           "Polarization 0 is horizontal; 90 is vertical relative to propagation. With "
           "exp(+i omega t), positive ellipticity rotates from the major axis toward minus "
           "(propagation cross major) as time increases. The frozen local volume needs an air "
           "margin around every structure and mode. These are generalized modes, not calibrated "
           "device feeds.");
  // A batch of the measurement's steps may hold it: its progress is then a copy.
  const bool measuring = volumeReceiveRunning(localVolume);
  if (measuring) {
    // The progress is the one figure this bar needs, so the fallback fills in nothing else.
    const StudyFigures shown =
        studyFigures(*v.studyBatch, &m, [&m] { return StudyFigures{receiveProgress(m)}; });
    ImGui::ProgressBar(float(shown.progress), ImVec2(-FLT_MIN, 0.0f),
                       translate("Maximum receiving budget"));
    if (actionButton("Cancel receiving measurement"))
      cancelVolumeReceive(localVolume, "Receiving measurement cancelled.");
  }
  if (!r.receiveStatus.empty()) wrappedText(translate(r.receiveStatus.c_str()));
  if (v.receiving.incomingWaveView) {
    if (actionButton("Show field preview")) v.scrollToTop = true;
    helpNote("Total or scattered field",
             "Total field includes the incident wave throughout the viewport. Scattered field "
             "removes it, exposing the material and induced-current response. Play continues the "
             "preview after measurement; measured voltages stay frozen.");
  }
  // The running state was read before the cancel button, so the frame of a cancel still ends here.
  if (measuring || !m.complete) return;
  textTranslated("Unexplained AC signal %.4g%%", m.residualRatio * 100.0);
  textTranslated("Receiving drift %.4g%%", m.responseChange * 100.0);
  if (!m.settled) {
    ui::StyleColors orange(ImGuiCol_Text, readableColor(kProvisionalColour));
    wrappedText(translate("Time limit reached: receiving voltages remain provisional."));
  }
  for (size_t i = 0; i < m.voltages.size(); ++i)
    textTranslated("Mode %zu: %.6g %+.6gi V", i + 1, m.voltages[i].real(), m.voltages[i].imag());
  {
    const CurrentModeMeasurement& modes = v.coupling.currentModes;
    // Loads need two settled measurements: these voltages and the source coupling matrix. With the
    // voltages settled but no matrix measured, the button stays grey.
    ui::Disabled unready(v.constructing || commands.shared.studyRunning() || !m.settled ||
                         !modes.complete || !modes.allSettled);
    if (actionButton("Apply passive receiving loads")) {
      try {
        // The status was drawn higher up, so a refusal shows on the next frame.
        commands.applyReceiveLoads();
      } catch (const std::exception& failure) {
        r.receiveStatus = reportError(failure.what(), std::source_location::current());
      }
    }
  }
  helpNote("Requires source-coupling matrix",
           "Uses the resistance and reactance in Local source coupling. Measure that matrix "
           "first; no external voltage source is applied here.");
  if (r.receiveLoads) textTranslated("Power absorbed by loads: %.6g W", r.receiveLoads->loadPower);
  // Outside the greyed scope, so provisional voltages can be exported too.
  csvSaveButton(
      commands.shared.chooseFile, "Export receiving response / CSV", "volume-receive.csv",
      "CSV files",
      [&localVolume](const std::filesystem::path& path) { saveReceiveCsv(localVolume, path); },
      r.receiveStatus);
}

}  // namespace pelk
