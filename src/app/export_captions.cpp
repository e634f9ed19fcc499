/*
 * Builds the texts of one exported video frame from the frozen job, the time shown and the
 * wavelength. exportCaptions fills title and time for every layout, then tries three bottom bands
 * in order: the 3D architectural volume, the wave field, and the plain view with its coverage bar
 * or colour legend. The first two return early and leave the middle column empty, so the helpers
 * that choose its two lines serve the plain view alone.
 */
#include "app/export_captions.hpp"

#include <fmt/printf.h>

#include <algorithm>

#include "i18n/project_name.hpp"
#include "i18n/translation.hpp"
#include "platform/utf8.hpp"

namespace pelk {
namespace {

bool anyScreen(const Project& project) {
  return std::any_of(project.walls.begin(), project.walls.end(),
                     [](const Wall& w) { return w.rfOpaqueScreen; });
}

// A format key translated, filled, then the result translated again, at most `limit` bytes.
template <typename... Args>
std::string formatted(std::size_t limit, const char* format, Args... args) {
  const std::string text = fmt::sprintf(translate(format), args...);
  // The cut comes after the second translation, so a translated text longer than its key still
  // keeps to the limit.
  return cutUtf8(translate(text.c_str()), limit);
}

// The first matching case wins, so the order ranks the captions. With all emitters combined, a
// screen goes unmentioned; a screen without reflections falls through to "direct only".
const char* coverageLine(const VideoExportJob& job) {
  const Project& p = job.project;
  if (!job.coverage) return "Coverage map hidden";
  if (p.coherentPaths && p.polarizedAntennas && !p.rfClutter)
    return "Narrowband coherent path interference";
  if (p.emitterView == EmitterView::all) return "Combined RF power: all enabled emitters";
  if (anyScreen(p) && p.reflections) return "RF coverage includes top diffraction";
  if (p.reflections) return "Average coverage: direct + one reflection";
  return "Average coverage: direct only";
}

// Here a screen outranks the emitter count: a project with a screen and two emitters gets the
// screen line.
const char* waveLine(const VideoExportJob& job) {
  if (!job.view.visible) return "Wave animation hidden | Average coverage only";
  if (anyScreen(job.project)) return "Thin opaque screen | Single-edge approximation";
  if (job.project.emitterCount() >= 2) return "Synchronized independent sources | Approximate model";
  if (job.view.clean) return "Single-bounce fronts | Orange: >1 dB transmission loss";
  return "Single-bounce fronts + receiver trails | Approximate model";
}

}  // namespace

ExportCaptions exportCaptions(const VideoExportJob& job, float displayedNs, float fieldWavelength) {
  const ViewSettings& view = job.view;
  ExportCaptions c;
  c.title = cutUtf8(fmt::sprintf("%s  |  %s", shownProjectName(job.project),
                                 translate(job.threeD ? "3D propagation" : "2D propagation")),
                    255);
  // The field and the volume outrank the pulse interval; only without them does an interval above
  // zero turn "Pulse age" into "Playback".
  const char* clock = view.field || view.architecturalVolume ? "Simulation time: %.2f ns"
                      : view.pulseIntervalNs > 0.0f        ? "Playback: %.2f ns"
                                                           : "Pulse age: %.2f ns";
  c.time = formatted(79, clock, double(displayedNs));

  if (view.architecturalVolume && job.threeD) {
    c.legend = ExportLegend::architecturalField;
    c.upper = translate("ARCHITECTURAL FIELD / path approximation");
    c.lower = translate("Brightness: path strength / enlarged visual wave spacing / not RF phase");
    return c;
  }
  if (view.field) {
    const FieldSettings& f = view.fieldSettings;
    c.legend = ExportLegend::waveField;
    c.upper = translate(f.monochrome ? "WAVE FIELD (approx.) | Light + / Dark - | Not RF power"
                                     : "WAVE FIELD (approx.) | Cyan + / Rose - | Not RF power");
    // `transverseElectric` counts only for an electromagnetic field; a scalar one ignores it.
    const char* mode = !f.electromagnetic       ? "Scalar waves"
                       : f.transverseElectric ? "TEz magnetic field / PML"
                                              : "TMz electric field / PML";
    // A calibrated line outranks the physical frequency, so with both set the note gives the V/m
    // unit.
    const char* note = f.calibratedLine      ? "Ez: V/m / 2D electric line current"
                       : f.physicalFrequency ? "Actual GHz / cropped study / uncalibrated"
                                             : "Illustrative frequency / uncalibrated";
    // `formatted` translates the format and the finished text but not its arguments, so mode and
    // note are translated here.
    c.lower = formatted(219, "%s | Effective wavelength %.3f m | Slice %.2f m | %s",
                        translate(mode), double(fieldWavelength),
                        double(job.project.currentReceiver.position.z), translate(note));
    return c;
  }
  if (job.coverage) {
    c.legend = ExportLegend::coverageBar;
    const float low = view.coverageLowDbm;
    const float high = view.coverageHighDbm;
    // The middle number is the midpoint of the range: -90 and -30 give -90, -60 and -30. `upper`
    // stays empty in this case.
    c.lower = cutUtf8(fmt::sprintf(translate("%.0f                 %.0f                  %.0f dBm"),
                                   double(low), double((low + high) * 0.5f), double(high)),
                      95);
  } else if (job.project.emitterCount() >= 2) {
    c.legend = ExportLegend::emitterColours;
    c.upper = translate("Color identifies each emitter");
    c.lower = translate("Brightness shows strength");
  } else {
    c.legend = ExportLegend::waveColours;
    c.upper = translate("Gold: direct / Orange: loss");
    c.lower = translate(anyScreen(job.project) ? "Purple: top diffraction" : "Cyan: reflected wave");
  }
  c.coverageLine = translate(coverageLine(job));
  c.waveLine = translate(waveLine(job));
  return c;
}

}  // namespace pelk
