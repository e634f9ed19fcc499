// The "Radiation accuracy" and "Pulse boundary sensitivity" sections of the Local 3D window: the
// grid comparison of the radiation result and the pulse comparison of the boundaries, their
// progress, figures and saves.
#include <imgui.h>

#include <exception>
#include <functional>
#include <source_location>
#include <string>
#include <vector>

#include "app/app_study_csv.hpp"
#include "app/app_volume_accuracy.hpp"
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
#include "ui/volume_accuracy_panel.hpp"

namespace pelk {
namespace {

// The amber text colour for the unresolved boundary notice. It goes through readableColor before
// it is pushed, so what reaches the screen can differ from these numbers.
const ImVec4 kBoundaryWarning(1.0f, 0.73f, 0.35f, 1.0f);

// Prints the figures of a finished grid comparison. The ratios are stored as fractions and shown
// as percentages, so a farFieldDifference of 0.0125 reads 1.250%. The caller passes finiteDipoles
// from the built settings, because the antenna dimensions mean something only for a finite dipole.
void gridComparisonFigures(const GridComparison& g, bool finiteDipoles) {
  wrappedText(formatTranslated("%s | %d to %d cells per axis",
                               translate(g.boundaryMode ? "Boundary padding" : "Grid refinement"),
                               g.initialResolution, int(g.secondResolution)));
  wrappedText(formatTranslated("Study span: %.3f to %.3f m", g.firstSpan, g.secondSpan));
  // Lengths and gaps are held in metres and shown in millimetres: 0.0125 prints as 12.50. The two
  // runs are printed as a pair so that a changed antenna can be told from a changed field.
  if (finiteDipoles)
    wrappedText(formatTranslated("Antenna length / gap: %.2f / %.2f to %.2f / %.2f mm",
                                 g.runs[0].dipole[0] * 1000.0, g.runs[0].dipole[2] * 1000.0,
                                 g.runs[1].dipole[0] * 1000.0, g.runs[1].dipole[2] * 1000.0));
  wrappedText(formatTranslated("Complex far-field difference: %.3f%%", g.farFieldDifference * 100.0));
  wrappedText(formatTranslated("Interior field difference: %.3f%% (%zu [[probe|probes]])",
                               g.interiorDifference * 100.0, size_t(g.probeCount)));
  wrappedText(formatTranslated("Radiated power difference: %.3f%%", g.powerDifference * 100.0));
  wrappedText(formatTranslated("Radiated power: %.6g to %.6g W", g.firstPower, g.secondPower));
  wrappedText(formatTranslated("Unexplained AC: %.3f%% to %.3f%%", g.firstFitResidual * 100.0,
                               g.secondFitResidual * 100.0));
}

// Prints the three runs of a finished pulse comparison and the two changes between them. The
// values are read straight from p, so the caller must not come here while a batch still holds the
// comparison.
void pulseComparisonFigures(const PulseComparison& p) {
  static const char* const kKinds[] = {"domain size", "absorber thickness", "observation time"};
  const bool timeMode = p.mode == PulseComparisonMode::ObservationTime;
  // Both helpers turn a stored fraction into a percentage: an aggregate of 0.004 gives 0.4.
  const auto percent = [](const PulseTraceComparison& c) { return c.aggregate * 100.0; };
  const auto worst = [](const PulseTraceComparison& c) { return c.worstProbe * 100.0; };
  // The cast to unsigned and the remainder keep the index within the three names whatever the mode
  // holds; a value of 4 would pick the second name.
  wrappedText(formatTranslated("Result: %s", translate(kKinds[uint32_t(p.mode) % 3])));
  wrappedText(formatTranslated("%d -> %d -> %d cells | %zu fixed [[probe|probes]]",
                               p.runResolution[0], p.runResolution[1], p.runResolution[2],
                               size_t(p.probeCount)));
  wrappedText(formatTranslated("Absorber cells: %d / %d / %d", p.runAbsorberCells[0],
                               p.runAbsorberCells[1], p.runAbsorberCells[2]));
  wrappedText(formatTranslated("Observation: %.3f / %.3f / %.3f ns", p.runDuration[0],
                               p.runDuration[1], p.runDuration[2]));
  // With a longer observation the figure measures the signal in the added window and not a
  // difference of waveforms, so it has its own label. It also uses significant digits, which keep
  // a very small share from printing as zero.
  wrappedText(formatTranslated(timeMode ? "Added-window signal: %.4g%% -> %.4g%%"
                                        : "Waveform change: %.3f%% -> %.3f%%",
                               percent(p.comparisons[0]), percent(p.comparisons[1])));
  wrappedText(formatTranslated("Worst observed probe: %.4g%% -> %.4g%%", worst(p.comparisons[0]),
                               worst(p.comparisons[1])));
  // Probes with too little signal are counted apart, since a small change at them would say
  // nothing about sensitivity. One such probe in either comparison is enough to show the line.
  if (p.comparisons[0].unassessedProbes || p.comparisons[1].unassessedProbes)
    wrappedText(formatTranslated("Insufficient signal: %zu / %zu probes; sensitivity unknown.",
                                 size_t(p.comparisons[0].unassessedProbes),
                                 size_t(p.comparisons[1].unassessedProbes)));
  // The late window ends where the first run's observation ends. In time mode the late figures are
  // left out, and the added-window line above takes their place.
  if (!timeMode) {
    wrappedText(formatTranslated("Late window: %.3f to %.3f ns", p.lateStart, p.runDuration[0]));
    wrappedText(formatTranslated("Late waveform change: %.4g%% -> %.4g%%",
                                 percent(p.lateComparisons[0]), percent(p.lateComparisons[1])));
    wrappedText(formatTranslated("Worst late probe: %.4g%% -> %.4g%%", worst(p.lateComparisons[0]),
                                 worst(p.lateComparisons[1])));
    if (p.lateComparisons[0].unassessedProbes || p.lateComparisons[1].unassessedProbes)
      wrappedText(formatTranslated(
          "Late signal insufficient at %zu / %zu probes; their late sensitivity is unknown, not "
          "zero.",
          size_t(p.lateComparisons[0].unassessedProbes),
          size_t(p.lateComparisons[1].unassessedProbes)));
  }
  // A small sampled change is worded as a limited result, because it covers the probes of this one
  // kind of comparison and leaves the grid unproven.
  wrappedText(translate(p.sampledSensitivitySmall()
                            ? "Sampled change <1% and decreasing. Grid and boundaries still need "
                              "checks."
                            : "Result not converged. Extend the comparison."));
  // This notice is independent of the verdict above and can follow the favourable one. The colour
  // pushed here has to be popped in the same branch, or it would tint everything drawn afterwards.
  if (p.boundaryChecksRequired()) {
    ImGui::PushStyleColor(ImGuiCol_Text, readableColor(kBoundaryWarning));
    wrappedText(translate("Boundary materials unresolved. Check boundary placement and accuracy."));
    ImGui::PopStyleColor();
  }
  // The face summaries are worked out only while the node is open. TreePop belongs inside the
  // branch, because a closed TreeNode pushes nothing.
  if (ui::TreeNode("Boundary faces for each comparison run")) {
    for (size_t k = 0; k < 3; ++k) {
      const BoundaryFaceSummary s = summarizeBoundaryFaces(p.runBoundaryFaces[k]);
      wrappedText(formatTranslated(
          "Run %zu: %u [[face|faces]] with normal changes; %u directional; %u dispersive; %u metal",
          k + 1, s.changing, s.directional, s.dispersive, s.metal));
    }
    ImGui::TreePop();
  }
}

}  // namespace

// Draws the section afresh each frame from the state. The requests openAccuracy and
// scrollToAccuracy are set elsewhere and used up here, so each acts once.
void volumeAccuracyControls(LocalVolumeState& localVolume,
                            const AccuracySectionCommands& commands) {
  LocalVolumeState& v = localVolume;
  VolumeAccuracyState& a = v.accuracy;
  const GridComparison& g = a.gridComparison;
  // The open request must come before the header, as it applies to the next item. Clearing it at
  // once lets the user close the section again afterwards.
  if (a.openAccuracy) {
    ImGui::SetNextItemOpen(true);
    a.openAccuracy = false;
  }
  if (!ui::CollapsingHeader("Radiation accuracy")) return;
  // This request is read after the header test, so it stays pending while the section is closed.
  // The ratio 0.15 puts this point 15% of the way down the visible window.
  if (a.scrollToAccuracy) {
    ImGui::SetScrollHereY(0.15f);
    a.scrollToAccuracy = false;
  }
  {
    // The guard disables the items drawn until the end of this block, so the cancel button further
    // down stays usable during a run.
    ui::Disabled busy(v.constructing || commands.shared.studyRunning());
    // The flag chooses the kind of study: false refines the grid, true moves the boundary farther
    // out.
    if (actionButton("Compare with finer grid")) commands.beginAccuracy(false);
    if (actionButton("Compare with farther boundary")) commands.beginAccuracy(true);
  }
  helpNote("Sampled grid sensitivity",
           "Compare two grids using the same frozen scene. Check field stability and material "
           "sampling before interpreting differences.");
  if (g.running) {
    // A batch of the run's steps may hold its measurement: the progress is then a copy.
    const StudyFigures shown = studyFigures(*v.studyBatch, &g.measurement,
                                            [&g] { return StudyFigures{g.progress()}; });
    // A width of -FLT_MIN stretches the bar to the right edge, and a height of 0 takes the
    // default.
    ImGui::ProgressBar(float(shown.progress), ImVec2(-FLT_MIN, 0.0f));
    recordItem("grid_comparison_progress", "");
    if (actionButton("Cancel grid comparison")) cancelVolumeAccuracy(localVolume);
  }
  if (!a.accuracyStatus.empty()) wrappedText(translate(a.accuracyStatus.c_str()));
  // Neither the figures nor the save button appear before the comparison is complete; the status
  // line above still explains a run that ended early.
  if (!g.complete) return;
  gridComparisonFigures(g, v.builtSettings.finiteDipoles);
  const auto saveComparison = [&localVolume](const std::filesystem::path& path) {
    saveGridComparisonCsv(localVolume, path);
  };
  // The save shares accuracyStatus with the comparison. That line has already been drawn this
  // frame, so a message put there by the button shows from the next one.
  fileSaveButton(commands.shared.chooseFile, "Save grid comparison CSV", "Pelk-grid-comparison.csv",
                 "CSV data", "*.csv", "csv", saveComparison, a.accuracyStatus);
}

// Draws the pulse section in the same way, with its own open and scroll requests. The order
// matters: settings first, then progress, and the stored comparison only when no run is active.
void volumeTransientControls(LocalVolumeState& localVolume,
                             const TransientSectionCommands& commands) {
  VolumeAccuracyState& a = localVolume.accuracy;
  const PulseComparison& p = a.pulseComparison;
  if (a.openPulse) {
    ImGui::SetNextItemOpen(true);
    a.openPulse = false;
  }
  if (!ui::CollapsingHeader("Pulse boundary sensitivity")) return;
  if (a.scrollToPulse) {
    ImGui::SetScrollHereY(0.1f);
    a.scrollToPulse = false;
  }
  {
    ui::Disabled busy(commands.shared.studyRunning());
    static const char* const kKinds[] = {"Domain size", "Absorber thickness", "Observation time"};
    // The names stand in the same order as those pulseComparisonFigures picks by mode; change both
    // lists together.
    ui::Combo("Comparison", &a.pulseKind, kKinds, 3);
    // AlwaysClamp also holds typed values to the range: entering 50 gives 30.
    ui::SliderFloat("Observation / ns", &a.pulseObservation, 0.5f, 30.0f, "%.2f",
                    ImGuiSliderFlags_AlwaysClamp);
    // What the comparison would refuse, and where to change it, before the press.
    const std::vector<std::string> needs = pulseComparisonNeeds(localVolume);
    for (const std::string& need : needs) wrappedText(translate(need.c_str()));
    // This guard nests in the busy one, so the button is live only when no study runs and the list
    // of needs is empty.
    ui::Disabled refused(!needs.empty());
    if (actionButton("Compare pulse boundaries")) commands.beginTransient();
  }
  helpNote("Finite-pulse sensitivity study",
           "Compare finite pulses at unchanged spacing. New structures or sources invalidate a "
           "boundary-only comparison.");
  helpNote("Compare absorber or duration",
           "Absorber mode doubles thickness twice, growing outward to keep its inner surface fixed "
           "(48 absorber cells maximum). Time mode permits cropped structures and uses T, 2T and "
           "4T on the same grid; added-window values measure sampled E-squared signal, not "
           "physical energy or a bound on later responses.");
  // While the comparison's batch holds it, only its published figures are read.
  const bool comparing = volumeTransientRunning(localVolume);
  // The answer is taken once, before the cancel button. After a press it stays true for the rest
  // of this frame, and the stored comparison is left unread until the next.
  const StudyFigures figures = comparing ? volumeTransientFigures(localVolume) : StudyFigures{};
  if (comparing) {
    ImGui::ProgressBar(float(figures.progress), ImVec2(-FLT_MIN, 0.0f));
    recordItem("pulse_comparison_progress", "");
    if (actionButton("Cancel pulse comparison")) cancelVolumeTransient(localVolume);
  }
  if (!a.pulseStatus.empty()) wrappedText(translate(a.pulseStatus.c_str()));
  if (!comparing && !p.complete) return;
  // During a run the count comes from the published figures, afterwards from the stored list, so
  // the cropping notice is visible in both phases.
  const std::size_t cropped = comparing ? std::size_t(figures.first) : p.clippedEntities.size();
  if (cropped != 0)
    wrappedText(formatTranslated("Cropped structures: %zu. Boundary accuracy remains unverified.",
                                 cropped));
  // Past this point p is complete and no batch holds it, which pulseComparisonFigures and the
  // report rely on.
  if (comparing || !p.complete) return;
  pulseComparisonFigures(p);
  const auto saveReport = [&localVolume](const std::filesystem::path& path) {
    saveVolumeTransientReport(localVolume, path);
  };
  fileSaveButton(commands.shared.chooseFile, "Save pulse comparison report",
                 "Pelk-pulse-comparison.json", "JSON report", "*.json", "json", saveReport,
                 a.pulseStatus);
}

}  // namespace pelk
