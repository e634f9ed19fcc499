// The "Sampled field convergence" window: the running grid comparison with its progress, or the
// change of the steady field between 256 and 768 cells and how settled each run was.
#include "ui/convergence_ui.hpp"

#include <algorithm>
#include <cmath>

#include "i18n/translation.hpp"
#include "ui/widgets/cards.hpp"
#include "ui/widgets/controls.hpp"
#include "ui/widgets/icons.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/wrappers.hpp"

namespace pelk {
namespace {

// A fraction, not a percentage: it is compared with drifts and residuals before they are
// multiplied by 100 for display, so 0.01 is the 1% that both warnings mention.
constexpr double kStillChanging = 0.01;
// At or below this fine-grid RMS a probe counts as silent, because its percentages divide by that
// RMS.
constexpr double kSilentProbe = 1e-9;

// Turns summed squares into an RMS: energy 8 over 2 samples gives 2. A window without samples
// gives 0 instead of dividing by zero.
double rms(double energy, int32_t samples) {
  return samples > 0 ? std::sqrt(energy / double(samples)) : 0.0;
}

void comparisonResults(const ConvergenceState& c) {
  if (c.overallChange.valid) {
    textTranslated("256 locations, %zu [[carrier|carriers]]: complex L2 change %.2f%%",
                   c.carriers.size(), 100.0 * c.overallChange.relativeL2);
    if (c.carriers.size() > 1) {
      for (size_t k = 0; k < c.carriers.size() && k < c.carrierChanges.size(); ++k) {
        if (c.carrierChanges[k].valid)
          textTranslated("%.6g GHz: change %.2f%%; drift %.2f%%", c.carriers[k],
                         100.0 * c.carrierChanges[k].relativeL2, 100.0 * c.carrierDrifts[k].relativeL2);
        else
          textTranslated("%.6g GHz: insufficient signal", c.carriers[k]);
      }
    }
    textTranslated("Maximum / peak field %.2f%%; late-window drift %.2f%%",
                   100.0 * c.overallChange.relativeMaximum, 100.0 * c.fineDrift.relativeL2);
    textTranslated("Coarse-grid late-window drift %.2f%%", 100.0 * c.coarseDrift.relativeL2);
    // The worst drift decides, not the average: with 0.3% on both grids and 2% on one valid
    // carrier, the advice to extend the study still appears.
    double drift = std::max(c.coarseDrift.relativeL2, c.fineDrift.relativeL2);
    for (const ConvergenceComparison& d : c.carrierDrifts) {
      if (d.valid) drift = std::max(drift, d.relativeL2);
    }
    if (drift > kStillChanging) textTranslated("Signal still changing (>1%%). Extend the study.");
  } else {
    wrappedText(translate("Insufficient distributed signal for relative comparison."));
  }
  const double residual = std::max(0.0, *std::max_element(c.residuals.begin(), c.residuals.end()));
  const double condition = std::max(0.0, *std::max_element(c.conditions.begin(), c.conditions.end()));
  textTranslated("Unexplained AC signal %.3f%% | fit condition %.3g", 100.0 * residual, condition);
  if (residual > kStillChanging)
    textTranslated("Residual signal >1%%: comparison remains uncertain.");
  // The indices of probeEnergy are grid (0 coarse, 1 fine), window (0 early, 1 late) and probe.
  // The grids are compared in their late windows; the drift compares both windows of the fine
  // grid.
  for (size_t p = 0; p < 2; ++p) {
    const double coarse = rms(c.probeEnergy[0][1][p], c.sampleCounts[0][1]);
    const double fine = rms(c.probeEnergy[1][1][p], c.sampleCounts[1][1]);
    const double fineEarly = rms(c.probeEnergy[1][0][p], c.sampleCounts[1][0]);
    textTranslated("Probe %c: RMS %.6g -> %.6g", p == 0 ? 'A' : 'B', coarse, fine);
    // Both percentages are relative to the late fine value: coarse 0.8, fine 1.0 and early 0.95
    // give a change of 20% and a drift of 5%.
    if (fine > kSilentProbe)
      textTranslated("Change %.2f%%; late-window drift %.2f%%", 100.0 * std::abs(fine - coarse) / fine,
                     100.0 * std::abs(fine - fineEarly) / fine);
    else
      wrappedText(translate("Insufficient signal for a relative comparison."));
  }
}

}  // namespace

void convergenceWindow(ConvergenceState& c, double comparisonTimeNs) {
  if (!c.windowOpen) return;
  // Size and position apply on first use only, so a window the user has moved stays put. On a
  // display 1920 wide it starts at x = 1330; on narrow ones x stays at least 400.
  ImGui::SetNextWindowSize(ImVec2(570.0f, 480.0f), ImGuiCond_FirstUseEver);
  // Over the views, clear of the sidebar's buttons that start the measurements.
  ImGui::SetNextWindowPos(ImVec2(std::max(ImGui::GetIO().DisplaySize.x - 570.0f - 20.0f, 400.0f), 80.0f),
                          ImGuiCond_FirstUseEver);
  {
    ui::Window window("Sampled field convergence", &c.windowOpen);
    if (window) {
      CompactStyleScope compact;
      // The status is a translation key, so code that sets it stores the English text, as the
      // cancel branch does.
      wrappedText(translate(c.status.c_str()));
      if (c.running) {
        textTranslated("Grid %d: %.1f / %.1f ns", c.settings.resolution, comparisonTimeNs,
                       kComparisonRunPeriods * c.longestPeriod);
        if (iconButton("Cancel comparison", actionIcon("Cancel comparison"))) {
          c.running = false;
          c.status = "Cancelled.";
        }
      } else if (c.complete) {
        comparisonResults(c);
      }
      helpNote("Sampled convergence check",
               "Compares complex scalar fields on a fixed 16 by 16 interior sampling grid and two "
               "probe RMS values over the final four periods. Phase errors are included. PML is "
               "excluded. Two resolutions and sparse samples cannot certify unsampled thin "
               "structures or continuum accuracy. Independent carriers are fitted jointly; "
               "inseparable frequencies are rejected.");
    }
  }
  // This must come after the window has had its chance to clear windowOpen. The next call returns
  // at the top while the window is closed, so a run not stopped here would keep its running flag.
  if (!c.windowOpen) c.running = false;  // closing cancels
}

}  // namespace pelk
