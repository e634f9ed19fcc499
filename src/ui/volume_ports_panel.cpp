// The "Local source coupling" section of the Local 3D window: the current-mode matrix of the
// local volume's sources, the steady-state coupled currents it gives with series loads, and its
// CSV table.
#include <imgui.h>

#include <algorithm>
#include <exception>
#include <source_location>

#include "app/app_volume_ports.hpp"
#include "app/error_report.hpp"
#include "app/local_volume_state.hpp"
#include "app/study_figures.hpp"
#include "i18n/translation.hpp"
#include "interface/skin.hpp"
#include "ui/csv_save_button.hpp"
#include "ui/volume_ports_panel.hpp"
#include "ui/widgets/controls.hpp"
#include "ui/widgets/item_record.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/wrappers.hpp"

namespace pelk {
namespace {

// Draws the coupling section anew each frame from the local volume's state and stops early where
// nothing further can be shown: header closed, measurement running, or no complete matrix yet.
// Starting a measurement and applying currents go through the commands, while progress, cancelling
// and the CSV save go through the volume ports functions. The controls share one status text,
// which a refused apply also writes to. The matrix has to settle before currents can be applied
// from it.
const ImVec4 kProvisionalColour{1.0f, 0.65f, 0.3f, 1.0f};
constexpr float kReceiverColumnPx = 110.0f;
constexpr float kModeColumnPx = 120.0f;
constexpr float kTableExtraPx = 28.0f;

void impedanceTable(const CurrentModeMeasurement& m) {
  const int n = int(m.modeLengths.size());
  // A horizontally scrolling table needs a height of its own. This one is a header line, a line
  // per source and a fixed extra: with two sources, three text lines plus 28 pixels.
  const float height = float(n + 1) * ImGui::GetTextLineHeightWithSpacing() + kTableExtraPx;
  const ImVec2 corner = ImGui::GetCursorScreenPos();
  const ImVec2 end(corner.x + ImGui::GetContentRegionAvail().x, corner.y + height);
  // Recorded in the section's window: a scrolling table draws into a child window of its own.
  recordItemAt("##local-impedance", "", ImGui::GetID("##local-impedance"), corner, end);
  // BeginTable returns false when the table is clipped away, and EndTable must then not be called,
  // hence the return.
  if (!ImGui::BeginTable("##local-impedance", n + 1,
                         ImGuiTableFlags_RowBg | ImGuiTableFlags_Borders | ImGuiTableFlags_ScrollX,
                         ImVec2(0.0f, height)))
    return;
  ImGui::TableSetupColumn(translate("Receiver / driven"), ImGuiTableColumnFlags_WidthFixed,
                          kReceiverColumnPx);
  for (int d = 0; d < n; ++d)
    ImGui::TableSetupColumn(formatTranslated("Source %d", d + 1).c_str(),
                            ImGuiTableColumnFlags_WidthFixed, kModeColumnPx);
  ImGui::TableHeadersRow();
  for (int r = 0; r < n; ++r) {
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    textTranslated("Source %d", r + 1);
    for (int d = 0; d < n; ++d) {
      ImGui::TableNextColumn();
      // The matrix is stored row by row, receiver first, and must hold n * n entries. With three
      // sources, receiver 2 driven by source 3 is r = 1, d = 2, so entry 5.
      const std::complex<double>& z = m.impedance[size_t(r * n + d)];
      ImGui::Text("%.4g %+.4gi", z.real(), z.imag());
    }
  }
  ImGui::EndTable();
}

}  // namespace

void volumePortControls(LocalVolumeState& localVolume, const PortsSectionCommands& commands) {
  LocalVolumeState& v = localVolume;
  SourceCouplingState& c = v.coupling;
  // A one-shot request: it must act before the header is drawn, and clearing it lets the user
  // close the section again afterwards.
  if (c.openRequest) {
    ImGui::SetNextItemOpen(true);
    c.openRequest = false;
  }
  if (!ui::CollapsingHeader("Local source coupling")) return;
  const CurrentModeMeasurement& m = c.currentModes;
  {
    // The scope ends before the cancel button, which has to stay usable while the study runs.
    ui::Disabled busy(v.constructing || commands.shared.studyRunning());
    if (actionButton("Measure current-mode coupling")) commands.beginPorts();
  }
  // While the measurement's batch holds it, only its published figures are read.
  const bool measuring = volumePortsRunning(v);
  // Kept for the whole draw, so the frame in which Cancel is pressed still returns before the
  // results.
  if (measuring) {
    const StudyFigures figures = volumePortsFigures(v);
    ImGui::ProgressBar(float(figures.progress), ImVec2(-FLT_MIN, 0.0f),
                       translate("Maximum measurement budget"));
    textTranslated("Driving mode %u / %zu", unsigned(figures.first), std::size_t(figures.second));
    if (actionButton("Cancel coupling measurement"))
      cancelVolumePorts(localVolume, "Coupling measurement cancelled.");
  }
  if (!c.currentModeStatus.empty()) wrappedText(translate(c.currentModeStatus.c_str()));
  // Complete does not mean settled: a run that reached its time limit passes here and is shown
  // with the warning below.
  if (measuring || !m.complete) return;
  if (!m.allSettled) {
    ui::StyleColors orange(ImGuiCol_Text, readableColor(kProvisionalColour));
    wrappedText(translate("Time limit reached before settling: matrix remains provisional."));
  }
  // The maximum of an empty range cannot be dereferenced, so no residuals count as zero. The value
  // is a fraction: 0.02 is shown as 2%.
  const double worst = m.modeResidual.empty()
                           ? 0.0
                           : *std::max_element(m.modeResidual.begin(), m.modeResidual.end());
  textTranslated("Worst unexplained AC signal %.4g%%", worst * 100.0);
  textTranslated("Reciprocity mismatch: %.4g%%", m.reciprocityError() * 100.0);
  impedanceTable(m);
  // Cleared only once the table has been drawn, so a request made earlier waits for the results.
  if (c.scrollRequest) {
    ImGui::SetScrollHereY(0.8f);
    c.scrollRequest = false;
  }
  {
    ui::Disabled unsettled(!m.allSettled || v.constructing || commands.shared.studyRunning());
    const ImGuiSliderFlags clamp = ImGuiSliderFlags_AlwaysClamp;
    // Always clamping also covers typed values, which ImGui would otherwise accept outside the
    // range. The series resistance therefore stays at 1 ohm or more.
    ui::DragFloat("Source 1 peak voltage / V", &c.sourceVoltage, 0.01f, 0.001f, 10.0f, "%.3f",
                  clamp);
    ui::DragFloat("Series resistance per mode / ohm", &c.seriesLoad[0], 1.0f, 1.0f, 10000.0f,
                  "%.1f", clamp);
    ui::DragFloat("Series reactance per mode / ohm", &c.seriesLoad[1], 1.0f, -10000.0f, 10000.0f,
                  "%.1f", clamp);
    if (actionButton("Apply steady-state coupled currents")) {
      try {
        // The status line has already been drawn above, so a refusal caught here appears on the
        // next frame.
        commands.applyCoupledCurrents();
      } catch (const std::exception& failure) {
        c.currentModeStatus = reportError(failure.what(), std::source_location::current());
      }
    }
  }
  // These figures belong to the last apply. Editing the voltage or loads above leaves them as they
  // are until the button is pressed again.
  if (c.appliedCurrents) {
    const ModeNetworkSolution& s = *c.appliedCurrents;
    textTranslated("Last applied: %.6g W accepted | %.6g W in series loads", s.networkPower,
                   s.loadPower);
    for (size_t i = 0; i < s.currents.size(); ++i)
      textTranslated("Source %zu: %.6g %+.6gi A", i + 1, s.currents[i].real(),
                     s.currents[i].imag());
  }
  csvSaveButton(
      commands.shared.chooseFile, "Export coupling matrix / CSV", "volume-current-modes.csv", "CSV",
      [&localVolume](const std::filesystem::path& path) { saveCurrentModesCsv(localVolume, path); },
      c.currentModeStatus);
}

}  // namespace pelk
