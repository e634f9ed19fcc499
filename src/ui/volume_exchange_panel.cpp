// The "Coupled regions / full field" section of the Local 3D window: saving built volumes as
// regions, solving them together, the coupled receiver and the energy audit.
#include <imgui.h>

#include <cfloat>
#include <cmath>

#include "i18n/translation.hpp"
#include "studies/exchange_jobs.hpp"
#include "studies/field_exchange.hpp"
#include "studies/full_field_exchange.hpp"
#include "ui/widgets/controls.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/wrappers.hpp"
#include "ui/volume_exchange_panel.hpp"

namespace pelk {
namespace {

// Where the scripted interface run clicks a button: its top-left corner and a little inside.
void keepButtonPoint(std::array<float, 2>& point) {
  // This reads the rectangle of the last item submitted, so it must directly follow the button it
  // is meant for. A corner at (100, 200) gives the point (112, 210).
  const ImVec2 corner = ImGui::GetItemRectMin();
  point = {corner.x + 12.0f, corner.y + 10.0f};
}

}  // namespace

// Draws the steps in working order: save regions, solve, then evaluate or audit. The work itself
// goes through the commands; this function reads the study's state and stores button positions and
// used-up requests.
void volumeExchangeControls(LocalVolumeState& localVolume,
                            const ExchangeSectionCommands& commands) {
  LocalVolumeState& v = localVolume;
  // Used up before the header, since it sets the state of the next item. The scroll request below
  // waits until the section is open.
  if (v.exchangeStudy.revealControls) {
    ImGui::SetNextItemOpen(true);
    v.exchangeStudy.revealControls = false;
  }
  if (!ui::CollapsingHeader("Coupled regions / full field")) return;
  if (v.exchangeStudy.scrollToControls) {
    ImGui::SetScrollHereY(0.0f);
    v.exchangeStudy.scrollToControls = false;
  }
  helpNote("Save 2-4 regions, then solve",
           "Save separate local volumes around two to four objects, then solve their mutual "
           "interaction. Uses the curved-wave transmitter selected above. Saved volumes last for "
           "this session.");
  // The reference is bound once and read to the end of the function, so the commands called in
  // between must leave this object alive.
  const FullFieldExchange& x = *v.exchangeStudy.exchange;
  // One flag covers a competing study, the exchange solve and the audit. It is taken before the
  // buttons, so a press in this frame does not change which of them are disabled.
  const bool busy =
      commands.shared.studyBesideBuild() || x.active() || v.exchangeStudy.audit->active();
  {
    ui::Disabled disabled(busy);
    // The press is kept in a variable so that the button's position is recorded while it is still
    // the last item, before the command runs.
    const bool keep = actionButton("Save local region");
    keepButtonPoint(v.exchangeStudy.buttonPoints[0]);
    if (keep) commands.keepExchangeRegion();
    ImGui::SameLine();
    if (actionButton("Clear coupled regions")) commands.clearExchangeRegions();
    // The size is read on each pass, after the two commands above, so a list changed by a press is
    // shown as it now stands. Numbering starts at 1 for the user.
    for (std::size_t i = 0; i < v.exchangeStudy.regions.size(); ++i) {
      const std::array<int32_t, 3>& n = v.exchangeStudy.regions[i]->grid.size;
      wrappedText(formatTranslated("Region %u: %d x %d x %d cells", unsigned(i + 1), n[0], n[1],
                                   n[2]));
    }
    // Coupling needs at least two regions. The guard adds to the busy one and ends with the same
    // block.
    ui::Disabled tooFew(v.exchangeStudy.regions.size() < 2);
    const bool solve = actionButton("Solve coupled regions");
    keepButtonPoint(v.exchangeStudy.buttonPoints[1]);
    if (solve) commands.beginExchange();
  }
  if (x.active()) {
    // The counter starts at zero while solving, so the first pass reads "Iteration 1". The
    // converged line below prints the counter as it is.
    textTranslated("Iteration %u", unsigned(x.iteration + 1));
    if (x.preparing())
      ImGui::TextUnformatted(translate("Preparing incoming fields..."));
    else
      ImGui::ProgressBar(float(x.regionProgress()), ImVec2(-FLT_MIN, 0.0f));
  }
  // The state pointer is tested as well as the active flag, because it is dereferenced here.
  if (v.exchangeStudy.audit->active() && v.exchangeStudy.audit->state) {
    const VolumeExchangeAuditJob::State& s = *v.exchangeStudy.audit->state;
    // A total of zero gives an empty bar and avoids a division by zero. Converting to double first
    // keeps the fraction: 30 of 120 gives 0.25, where whole-number division would give 0.
    const float fraction = s.total ? float(double(s.progress.load()) / double(s.total)) : 0.0f;
    ImGui::ProgressBar(fraction, ImVec2(-FLT_MIN, 0.0f), translate("Energy audit"));
  }
  // One button serves both the solve and the audit, and it stands outside the disabled block so
  // that it works while they run.
  if (x.active() || v.exchangeStudy.audit->active())
    if (actionButton("Cancel coupled study")) commands.cancelExchangeStudies();
  // Both flags are needed, since a solve can be complete without having converged; the receiver
  // and the audit then stay disabled.
  const bool converged = x.complete && x.converged;
  if (converged)
    textTranslated("%u [[iteration|iterations]] | field update %.5f%% | absorbed %.6g W",
                   unsigned(x.iteration), x.fieldUpdate * 100.0, x.absorbedPower());
  {
    ui::Disabled disabled(busy || !converged);
    const bool evaluate = actionButton("Evaluate coupled receiver");
    keepButtonPoint(v.exchangeStudy.buttonPoints[2]);
    if (evaluate) commands.evaluateExchangeReceiver();
    const bool audit = actionButton("Audit coupled energy");
    keepButtonPoint(v.exchangeStudy.buttonPoints[3]);
    if (audit) commands.beginExchangeAudit();
  }
  // Called on each frame in which the section is open, whether or not a solve has converged.
  commands.exchangeSliceWindow();
  if (v.exchangeStudy.receiverField) {
    const std::array<double, 3>& p = v.exchangeStudy.receiverPoint;
    textTranslated("Coherent total %.6g V/m at %.3f, %.3f, %.3f m",
                   exchangeVectorNorm(v.exchangeStudy.receiverField->electric), p[0], p[1], p[2]);
  }
  if (v.exchangeStudy.energy)
    textTranslated("Energy residual + allowance %.3f%% | sampling %.3f%% / %.3f%%",
                   v.exchangeStudy.energy->balance * 100.0,
                   v.exchangeStudy.energy->quadratureSpread * 100.0,
                   v.exchangeStudy.energy->placementSpread * 100.0);
  if (!v.exchangeStudy.status.empty()) wrappedText(translate(v.exchangeStudy.status.c_str()));
  helpNote("Saved materials; vacuum between",
           "Full electric and magnetic fields include reactive coupling and scattering from saved "
           "materials. The space between regions is vacuum; unsaved structures and other "
           "transmitters are excluded. Unresolved illumination or surface sampling is refused. "
           "These are snapshot measurements.");
}

}  // namespace pelk
