// The two windows that explain the fields of the controls bar: the energy balance of the 2D
// electromagnetic field and the combined field of coupled regions.
#include "ui/field_windows.hpp"

#include "app/energy_readout.hpp"
#include "app/view_settings.hpp"
#include "app/wave_field_state.hpp"
#include "field2d/field_study.hpp"
#include "i18n/translation.hpp"
#include "ui/widgets/cards.hpp"
#include "ui/widgets/controls.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/wrappers.hpp"

namespace pelk {

// Draws the two field windows, each while its flag in WaveFieldState is set; the address of that
// flag goes to the window, as ImGui's close box needs. The energy window turns the stored tiles
// and history into a readout each time it is drawn and prints it without changing the field. The
// combined window computes nothing itself and calls back to its caller for the solver controls and
// for the slice.
void energyDiagnosticsWindow(WaveFieldState& waveField, const ViewSettings& viewSettings,
                             const FieldStudy& study) {
  if (!waveField.energyDiagnosticsOpen) return;
  ImGui::SetNextWindowSize(ImVec2(440.0f, 320.0f), ImGuiCond_FirstUseEver);
  ui::Window window("Energy diagnostics", &waveField.energyDiagnosticsOpen);
  if (!window) return;
  const FieldSettings& field = viewSettings.fieldSettings;
  // Tested only after the window has begun, so the hint appears inside it. Both conditions matter:
  // a field that is shown but not electromagnetic gets the hint too.
  if (!viewSettings.field || !field.electromagnetic) {
    wrappedText(translate("Enable the corresponding field mode to use these controls."));
    return;
  }
  CompactStyleScope compact;
  const bool calibrated = study.calibratedLine;
  // The same `calibrated` value picks the units of the readout and the wording of the note below,
  // so the numbers and their explanation agree.
  const EnergyReadout readout =
      energyReadout(waveField.energyTiles, waveField.energyHistory, calibrated);
  helpNote("Energy units",
           calibrated ? "Amber arrows show mean energy flow. SI values are per vertical meter of "
                        "the infinite line-current model."
                      : "Amber arrows show mean energy flow. Values use normalized field units.");
  if (study.debyePoles > 0)
    helpNote("Dispersive energy",
             "Includes polarization storage and relaxation loss; interface quadrature remains "
             "approximate.");
  // Stored energy has a unit of its own; loss, flux, source work and residual share the rate unit,
  // so those four can be compared directly.
  const char* energyUnit = translate(readout.energyUnit);
  const char* rateUnit = translate(readout.rateUnit);
  textTranslated("Mean stored energy: %.6g %s", readout.storedEnergy, energyUnit);
  textTranslated("Mean material loss: %.6g %s", readout.materialLoss, rateUnit);
  textTranslated("Mean outward flux: %.6g %s", readout.outwardFlux, rateUnit);
  textTranslated("Mean source work: %.6g %s", readout.sourceWork, rateUnit);
  // The residual is optional. Without one, its line and the averaging window are left out instead
  // of being shown as zero.
  if (readout.balanceResidual) {
    textTranslated("Balance residual: %.6g %s", *readout.balanceResidual, rateUnit);
    textTranslated("Averaging window: %.2f ns", readout.windowNs);
  }
  helpNote("Approximate energy balance",
           "Interior control region excludes the absorbing boundary. Centered E/H and sampled "
           "rates give an approximate energy balance, not an exact discrete conservation test. "
           "A growing residual calls for convergence checks.");
}

void combinedFieldWindow(WaveFieldState& waveField, const std::function<void()>& openExchange,
                         const std::function<void()>& sliceWindow) {
  if (!waveField.combinedFieldOpen) return;
  ImGui::SetNextWindowSize(ImVec2(620.0f, 760.0f), ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowPos(ImVec2(760.0f, 60.0f), ImGuiCond_FirstUseEver);
  ui::Window window("Combined-field view", &waveField.combinedFieldOpen);
  if (!window) return;
  CompactStyleScope compact;
  // The callback runs inside this window's frame, and the slice below is still drawn in that same
  // frame.
  if (actionButton("Open coupled solver")) openExchange();
  wrappedText(translate("Saved solution / edit geometry in 2D"));
  sliceWindow();
}

}  // namespace pelk
