/*
 * Checks the text drawn around an exported video frame: a title, a clock, and a bottom band made
 * of a legend kind and up to four lines. Each case starts from a fresh job, changes a few display
 * or project settings, and compares the resulting strings exactly. The wording depends on the
 * interface language, so a test selects its language before asking for captions.
 */
#include "app/export_captions.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "app/app_fixtures.hpp"

namespace pelk {
namespace {

using testing::InterfaceLanguage;
using testing::kEnglish;

// The clock's label follows the display: the age of a single pulse, the playback time of repeating
// pulses, or the simulation time of a field. The time 12.345f is stored slightly above 12.345, so
// two decimals give 12.35 in each case.
TEST(ExportCaptions, TitleAndClockNameWhatTheFrameShows) {
  InterfaceLanguage english{kEnglish};
  VideoExportJob job;
  job.project.name = "Flat 4";
  struct Case {
    const char* name;
    std::function<void(VideoExportJob&)> set;
    const char* title;
    const char* time;
  };
  const Case cases[] = {
      {"a pulse on the plan", [](VideoExportJob&) {}, "Flat 4  |  2D propagation",
       "Pulse age: 12.35 ns"},
      {"pulses repeating in the 3D view",
       [](VideoExportJob& j) {
         j.threeD = true;
         j.view.pulseIntervalNs = 5.0f;
       },
       "Flat 4  |  3D propagation", "Playback: 12.35 ns"},
      {"the wave field", [](VideoExportJob& j) { j.view.field = true; },
       "Flat 4  |  2D propagation", "Simulation time: 12.35 ns"},
      {"the architectural field", [](VideoExportJob& j) { j.view.architecturalVolume = true; },
       "Flat 4  |  2D propagation", "Simulation time: 12.35 ns"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The copy keeps one case's settings out of the next.
    VideoExportJob j = job;
    c.set(j);
    const ExportCaptions captions = exportCaptions(j, 12.345f, 0.125f);
    EXPECT_EQ(captions.title, c.title);
    EXPECT_EQ(captions.time, c.time);
  }
}

// A new project's default name is titled in the interface language; a user's name as typed.
TEST(ExportCaptions, TheTitleNamesAnUntitledProjectInTheInterfaceLanguage) {
  testing::InterfaceLanguage french{testing::kFrench};
  VideoExportJob job;
  // The job's project name is left untouched here, which is what selects the translated title.
  EXPECT_EQ(exportCaptions(job, 0.0f, 0.125f).title, "Projet sans titre  |  Propagation 2D");
  // Typing the English word must not be mistaken for the default name, so it stays as it is while
  // the rest of the title is still French.
  job.project.name = "Untitled";
  EXPECT_EQ(exportCaptions(job, 0.0f, 0.125f).title, "Untitled  |  Propagation 2D");
}

TEST(ExportCaptions, BottomBandFollowsTheDisplayAndTheProject) {
  InterfaceLanguage english{kEnglish};
  Project twoEmitters = testing::testPlan();
  // The second emitter is a plain copy of the first, because the captions under test depend on
  // there being more than one, not on how they differ.
  twoEmitters.extraSources.push_back(twoEmitters.primarySource);
  Project screened = testing::testPlan();
  screened.walls[0].rfOpaqueScreen = true;
  // An empty upper or lower means that the legend has no text of its own there, as with the
  // coverage bar. The two field displays leave the coverage and wave lines empty instead.
  struct Case {
    const char* name;
    std::function<void(VideoExportJob&)> set;
    ExportLegend legend;
    const char* upper;
    const char* lower;
    const char* coverageLine;
    const char* waveLine;
  };
  // The coverage bar prints its low end, middle and high end. The middle of -95 and -30 is -62.5
  // and appears as -62; for -80 and -40 it is exactly -60. Cases that capture by reference use the
  // two projects above, which must outlive this table.
  const Case cases[] = {
      {"coverage and fronts", [](VideoExportJob&) {}, ExportLegend::coverageBar, "",
       "-95                 -62                  -30 dBm",
       "Average coverage: direct + one reflection",
       "Single-bounce fronts + receiver trails | Approximate model"},
      {"two emitters without coverage",
       [&](VideoExportJob& j) {
         // Coverage has to be off for the emitter colours to appear; while it is on, the bar takes
         // their place.
         j.coverage = false;
         j.project = twoEmitters;
       },
       ExportLegend::emitterColours, "Color identifies each emitter", "Brightness shows strength",
       "Coverage map hidden", "Synchronized independent sources | Approximate model"},
      {"a screen, waves hidden",
       [&](VideoExportJob& j) {
         j.coverage = false;
         j.project = screened;
         // Hiding the waves changes only the last line; the legend still explains the wave
         // colours, with the screen's top diffraction in place of the reflected wave.
         j.view.visible = false;
       },
       ExportLegend::waveColours, "Gold: direct / Orange: loss", "Purple: top diffraction",
       "Coverage map hidden", "Wave animation hidden | Average coverage only"},
      {"clean fronts without reflections",
       [](VideoExportJob& j) {
         j.coverage = false;
         j.project.reflections = false;
         j.view.clean = true;
       },
       ExportLegend::waveColours, "Gold: direct / Orange: loss", "Cyan: reflected wave",
       "Coverage map hidden", "Single-bounce fronts | Orange: >1 dB transmission loss"},
      {"coherent narrowband paths, numbers follow the range",
       [](VideoExportJob& j) {
         j.project.coherentPaths = j.project.polarizedAntennas = true;
         j.view.coverageLowDbm = -80.0f;
         j.view.coverageHighDbm = -40.0f;
       },
       ExportLegend::coverageBar, "", "-80                 -60                  -40 dBm",
       "Narrowband coherent path interference",
       "Single-bounce fronts + receiver trails | Approximate model"},
      {"all emitters everywhere, direct only",
       [](VideoExportJob& j) {
         j.project.emitterView = EmitterView::all;
         // Reflections are off as well, yet the line for combined power is expected: showing all
         // emitters takes precedence over describing the paths.
         j.project.reflections = false;
       },
       ExportLegend::coverageBar, "", "-95                 -62                  -30 dBm",
       "Combined RF power: all enabled emitters",
       "Single-bounce fronts + receiver trails | Approximate model"},
      {"the electromagnetic wave field",
       [](VideoExportJob& j) {
         // Coverage stays on in this job, so the case also shows that a field display replaces the
         // coverage bar and its lines.
         j.view.field = true;
         j.view.fieldSettings.electromagnetic = true;
         j.view.fieldSettings.calibratedLine = true;
       },
       ExportLegend::waveField, "WAVE FIELD (approx.) | Cyan + / Rose - | Not RF power",
       "TMz electric field / PML | Effective wavelength 0.125 m | Slice 1.20 m | Ez: V/m / 2D "
       "electric line current",
       "", ""},
      {"the architectural field in 3D",
       [](VideoExportJob& j) {
         j.threeD = true;
         j.view.architecturalVolume = true;
       },
       ExportLegend::architecturalField, "ARCHITECTURAL FIELD / path approximation",
       "Brightness: path strength / enlarged visual wave spacing / not RF phase", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VideoExportJob job;
    job.project = testing::testPlan();
    c.set(job);
    // The time is not compared in this test. The wavelength is, through the 0.125 m in the
    // electromagnetic field's line.
    const ExportCaptions captions = exportCaptions(job, 0.0f, 0.125f);
    EXPECT_EQ(captions.legend, c.legend);
    EXPECT_EQ(captions.upper, c.upper);
    EXPECT_EQ(captions.lower, c.lower);
    EXPECT_EQ(captions.coverageLine, c.coverageLine);
    EXPECT_EQ(captions.waveLine, c.waveLine);
  }
}

}  // namespace
}  // namespace pelk
