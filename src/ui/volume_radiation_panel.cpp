// The "Exterior radiation" section of the Local 3D window: the closed-surface measurement, its
// figures and cuts, the full-sphere pattern with its transfer, and the CSV saves.
#include <imgui.h>

#include <algorithm>
#include <exception>
#include <functional>
#include <source_location>

#include "app/app_volume_radiation.hpp"
#include "app/error_report.hpp"
#include "app/local_volume_state.hpp"
#include "app/study_figures.hpp"
#include "i18n/labels.hpp"
#include "i18n/translation.hpp"
#include "interface/skin.hpp"
#include "ui/widgets/controls.hpp"
#include "ui/widgets/item_record.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/wrappers.hpp"
#include "ui/csv_save_button.hpp"
#include "ui/volume_radiation_panel.hpp"

namespace pelk {
namespace {

// Draws the closed-surface radiation study in the order it is worked through: checks and start
// button, building feedback, progress, figures, two cut plots, then the full-sphere pattern and
// the CSV saves. Everything after the status line waits for a complete measurement that has its
// cuts. Building and applying a pattern are wrapped so that a refusal becomes the section's status
// text. The record being measured may be in use by a batch of steps, so progress is read from
// copied figures and the record's results only after the run.
constexpr float kCutPlotHeightPx = 90.0f;
constexpr float kCutFloorDb = -60.0f;

// A cut in dB over the full width, -60 to 0, drawn without hover so it reads like a figure.
void cutPlot(const char* id, const std::vector<float>& values, const char* overlay) {
  // The lower limit keeps the plot's width positive in a very narrow window.
  const float width = std::max(ImGui::GetContentRegionAvail().x, 16.0f);
  const ImVec2 low = ImGui::GetCursorScreenPos();
  const ImVec2 high(low.x + width, low.y + kCutPlotHeightPx);
  // Drawing into the draw list does not move the layout, so the dummy item reserves the space. The
  // corner has to be read before it, because the dummy advances the cursor.
  ImGui::Dummy(ImVec2(width, kCutPlotHeightPx));
  recordItem(id, "");
  ImDrawList* draw = ImGui::GetWindowDrawList();
  draw->AddRectFilled(low, high, ImGui::GetColorU32(ImGuiCol_FrameBg));
  const ImU32 line = ImGui::GetColorU32(ImGuiCol_PlotLines);
  // Starting at 1 draws nothing for an empty or single-value cut, and so the division by size - 1
  // below is never by zero.
  for (size_t i = 1; i < values.size(); ++i) {
    const auto at = [&](size_t k) {
      const float x = low.x + width * float(k) / float(values.size() - 1);
      // Dividing by the negative floor turns dB into a distance from the top: 0 dB gives 0, -15 dB
      // gives 0.25 or 22.5 pixels down, and -60 dB or lower sits on the bottom edge.
      const float t = std::clamp(values[k] / kCutFloorDb, 0.0f, 1.0f);
      return ImVec2(x, low.y + kCutPlotHeightPx * t);
    };
    draw->AddLine(at(i - 1), at(i), line, 1.5f);
  }
  const char* text = translate(overlay);
  const ImVec2 size = ImGui::CalcTextSize(text);
  draw->AddText(ImVec2(low.x + (width - size.x) * 0.5f, low.y + 2.0f),
                ImGui::GetColorU32(ImGuiCol_Text), text);
}

}  // namespace

void volumeRadiationControls(LocalVolumeState& localVolume,
                             const RadiationSectionCommands& commands) {
  LocalVolumeState& v = localVolume;
  if (v.radiationStudy.openHeader) {
    ImGui::SetNextItemOpen(true);
    v.radiationStudy.openHeader = false;
  }
  if (!ui::CollapsingHeader("Exterior radiation")) return;
  // The status line is drawn before the buttons that use this wrapper, so a failure's text shows
  // on the next frame.
  const auto reported = [&v](const std::function<void()>& action) {
    try {
      action();
    } catch (const std::exception& failure) {
      v.radiationStudy.status = reportError(failure.what(), std::source_location::current());
    }
  };
  {
    // A running movie export also blocks a new measurement here.
    ui::Disabled busy(v.constructing || v.exporting || commands.shared.studyRunning());
    toggleSwitch("Check measurement surface", &v.radiationStudy.checkSurface);
    toggleSwitch("Check enclosed energy balance", &v.radiationStudy.checkEnergy);
    if (actionButton("Measure closed-surface radiation")) commands.beginRadiation();
  }
  // Called outside the busy scope above, so that scope does not grey the feedback controls.
  volumeFeedbackControls(localVolume, commands.feedback);
  // Read after the start button, since starting a measurement may put a new record in place. It is
  // null while there is none.
  const RadiationMeasurement* m = v.radiationStudy.measurement.get();
  if (volumeRadiationRunning(localVolume)) {
    // A batch of steps may hold the record: the figures are copied when it was queued.
    const StudyFigures shown =
        studyFigures(*v.studyBatch, m, [m] { return measurementFigures(*m); });
    ImGui::ProgressBar(float(shown.progress), ImVec2(-FLT_MIN, 0.0f),
                       translate("Maximum measurement budget"));
    textTranslated("%.1f / 128 carrier periods | %u settling [[comparison|comparisons]]",
                   shown.first, unsigned(shown.second));
    if (actionButton("Cancel radiation measurement")) cancelVolumeRadiation(localVolume);
  }
  if (!v.radiationStudy.status.empty()) wrappedText(translate(v.radiationStudy.status.c_str()));
  // The pattern controls and CSV saves below are also behind this test, so they need a complete
  // measurement with its cuts.
  if (!m || volumeRadiationRunning(localVolume) || !m->complete || v.radiationStudy.cutXY.empty())
    return;
  textTranslated("Unexplained AC signal %.4g%%", m->fitResidual * 100.0);
  textTranslated("Radiated power %.6g W | late-window drift %.3f%%", m->outwardPower,
                 m->surfaceChange * 100.0);
  if (m->surfacesCompared) {
    textTranslated("Surface sampling: field %.3f%% | power %.3f%%", m->checkFarFieldSpread * 100.0,
                   m->checkPowerSpread * 100.0);
    textTranslated("Surface placement: field %.3f%% | power %.3f%%",
                   m->insetFarFieldSpread * 100.0, m->insetPowerSpread * 100.0);
    wrappedText(translate("26 directions tested; material and grid errors unverified."));
  }
  // Supplied and absorbed power come from the measurement, the outgoing power from the balance
  // result. The error text is shown only when there is no such result.
  if (v.radiationStudy.energyAvailable) {
    const GlobalEnergyResult& e = v.radiationStudy.energy;
    textTranslated("Supplied %.6g W | absorbed %.6g W | outgoing %.6g W", m->sourceWork,
                   m->materialLoss, e.powers[1]);
    // The balance is a fraction: 0.012 is shown as 1.200%.
    textTranslated("Enclosed energy balance: %s (difference %.3f%%)",
                   translate(e.passed ? "passed" : "unresolved"), e.balance * 100.0);
    textTranslated("Power sampling %.3f%% | placement %.3f%%", e.quadratureSpread * 100.0,
                   e.placementSpread * 100.0);
    wrappedText(translate("Local study only; surroundings unverified."));
  } else if (!v.radiationStudy.energyError.empty()) {
    wrappedText(
        formatTranslated("Energy balance unavailable: %s", v.radiationStudy.energyError.c_str()));
  }
  // An unsettled result is still shown and can still be saved; the warning only marks it. The push
  // and pop must stay paired, so no return may come between them.
  if (!m->settled) {
    ImGui::PushStyleColor(ImGuiCol_Text, readableColor(ImVec4(1.0f, 0.65f, 0.3f, 1.0f)));
    wrappedText(translate("Time limit reached before settling: result remains provisional."));
    ImGui::PopStyleColor();
  }
  textTranslated("Field at %.3f m; shared peak normalization, -60 dB floor",
                 v.radiationStudy.cutRadius);
  cutPlot("##volume-xy", v.radiationStudy.cutXY, "Horizontal XY: 0 to 360 degrees");
  cutPlot("##volume-xz", v.radiationStudy.cutXZ, "Vertical XZ: 0 to 360 degrees");
  // Placed after both plots, so their lower end lands at 80% of the window's height.
  if (v.radiationStudy.scrollToCuts) {
    ImGui::SetScrollHereY(0.8f);
    v.radiationStudy.scrollToCuts = false;
  }
  if (actionButton("Build full-sphere complex pattern")) reported(commands.buildRadiationPattern);
  // Tested after the button, so a pattern already stored when the command returns is drawn in the
  // same frame.
  if (v.radiationStudy.pattern) {
    const PatternCapture& p = *v.radiationStudy.pattern;
    textTranslated("Sphere power %.6g W | angular refinement %.3f%%", p.power,
                   p.angularError * 100.0);
    textTranslated("Difference from closed-surface flux %.3f%%", p.fluxError * 100.0);
    wrappedText(translate("Pattern at the current frequency; grid accuracy checked separately."));
    // Two or more sources are treated as one coherent group. That changes the note and the
    // button's label; the command called is the same.
    const bool group = v.scene.sourceIds.size() >= 2;
    if (group)
      helpNote("Group becomes one RF emitter",
               "The coherent group becomes one RF emitter with its measured radiated power. Other "
               "included emitters are disabled; removing the pattern restores them.");
    {
      // A group takes its measured power, as the note says, so the switch offers it no choice.
      ui::Disabled forGroup(group);
      toggleSwitch("Use captured radiated power", &v.radiationStudy.useCapturedPower);
    }
    if (actionButton(group ? "Use coherent group as one RF source"
                           : "Use pattern for selected RF emitter"))
      reported(commands.applyRadiationPattern);
  }
  const FileChooser& choose = commands.shared.chooseFile;
  const auto saveCuts = [&localVolume](const std::filesystem::path& path) {
    saveRadiationCutsCsv(localVolume, path);
  };
  // The saves share the section's status text, so a later message replaces an earlier one.
  csvSaveButton(choose, "Export finite-distance cuts / CSV", "volume-radiation.csv", "CSV",
                saveCuts, v.radiationStudy.status);
  csvSaveButton(choose, "Export far-field cuts / CSV", "volume-farfield.csv", "CSV",
                commands.saveFarFieldCsv, v.radiationStudy.status);
  csvSaveButton(choose, "Export full-sphere pattern / CSV", "volume-full-sphere.csv", "CSV",
                commands.saveFullSphereCsv, v.radiationStudy.status);
}

}  // namespace pelk
