// The "Explore and improve" window: header, study progress, status, the tool selector and the
// tab of the chosen tool.
#include <algorithm>
#include <exception>
#include <source_location>
#include <string_view>

#include "app/app_busy.hpp"
#include "app/app_exploration.hpp"
#include "app/error_report.hpp"
#include "app/exploration_state.hpp"
#include "app/exploration_view_state.hpp"
#include "app/lessons_state.hpp"
#include "app/main_window_state.hpp"
#include "app/plan_view_state.hpp"
#include "app/video_export_window_state.hpp"
#include "i18n/labels.hpp"
#include "i18n/translation.hpp"
#include "interface/skin.hpp"
#include "render/renderer.hpp"
#include "ui/exploration_panels.hpp"
#include "ui/floating_windows.hpp"
#include "ui/widgets/controls.hpp"
#include "ui/widgets/icons.hpp"
#include "ui/widgets/item_record.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/wrappers.hpp"

namespace pelk {
namespace {

constexpr const char* kWindowTitle = "Explore and improve";
// Below this width the tools become a drop-down list. The window's first size of 1030 px is
// already below it, so the row appears only after widening.
constexpr float kNarrowWindowPx = 1150.0f;
constexpr float kHelpNoteWidthPx = 700.0f;
constexpr float kToolHeightPx = 24.0f;

struct Tool {
  const char* name;
  const char* label;  // the same with an identifier of its own in both languages
  float width;        // px in the row of tools
};
// The order must match the values of `ExplorationTab`, because the selector turns an index into a
// tab by a cast. ImGui takes the identifier from the part after ###, so translating the visible
// part leaves it unchanged.
constexpr Tool kTools[] = {
    {"Compare", "Compare###explore_tool_0", 125.0f},
    {"Walkthrough", "Walkthrough###explore_tool_1", 125.0f},
    {"Learn physics", "Learn physics###explore_tool_2", 125.0f},
    {"Uncertainty", "Uncertainty###explore_tool_3", 125.0f},
    {"Router placement", "Router placement###explore_tool_4", 145.0f},
    {"Rooms & report", "Rooms & report###explore_tool_5", 125.0f},
};

// Returns source text for the caller to translate. Compare, uncertainty and placement share the
// default line.
const char* headerLine(ExplorationTab tab) {
  switch (tab) {
    case ExplorationTab::lessons: return "GPU wave lessons | enlarged teaching wavelength";
    case ExplorationTab::rooms: return "Best available emitter";
    case ExplorationTab::walkthrough: return "Walking receiver · sampled signal";
    default: return "GPU RF coverage | selected transmitter | dBm";
  }
}

// `substr` stops at the end of a short text, so a text shorter than the prefix simply compares
// unequal.
bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// Modes begun in the previous tool end here, so they cannot carry on under another tab. Clicking
// the tool already chosen in the row runs this too, and drops the comparison captures.
void chooseTool(const ExplorationWindowRecords& r, ExplorationTab tab) {
  ExplorationState& s = r.exploration;
  s.tab = tab;
  s.drawingRoute = s.addingTargets = s.walking = false;
  clearComparisonCaptures(r.explorationView);
}

void toolSelector(const ExplorationWindowRecords& r) {
  ExplorationState& s = r.exploration;
  if (ImGui::GetWindowWidth() < kNarrowWindowPx) {
    const char* names[std::size(kTools)];
    for (std::size_t i = 0; i < std::size(kTools); ++i) names[i] = kTools[i].name;
    // The list works on a clamped copy: a stored tab out of range still gives a valid entry, and
    // the state changes only through `chooseTool`.
    int tab = std::clamp(int(s.tab), 0, int(std::size(kTools)) - 1);
    if (ui::Combo("Tool", &tab, names, int(std::size(kTools)))) chooseTool(r, ExplorationTab(tab));
    return;
  }
  for (std::size_t i = 0; i < std::size(kTools); ++i) {
    if (i > 0) ImGui::SameLine();
    const char* shown = translateLabel(kTools[i].label);
    const bool picked = ImGui::Selectable(shown, s.tab == ExplorationTab(i), 0,
                                          ImVec2(kTools[i].width, kToolHeightPx));
    recordItem(kTools[i].label, shown);
    if (picked) chooseTool(r, ExplorationTab(i));
  }
}

// Built anew for each panel call. The context refers to the live records, so what a tab changes is
// seen by the whole window.
ExplorationTabContext tabContext(const ExplorationWindowRecords& r) {
  return {
      .exploration = r.exploration,
      .explorationView = r.explorationView,
      .document = r.document,
      .viewMode = r.mainWindow.viewMode,
      .planTool = r.plan.tool,
      .runStudy = r.commands.runStudy,
      .prepareMarking =
          [r] {
            // The callbacks capture `r` by copy, so they do not depend on the parameter's
            // lifetime, yet the references inside still reach the same state.
            preparePlanForMarking({r.mainWindow, r.plan, r.viewSettings, r.waveField, r.coverage,
                                   r.localVolume, r.document});
          },
      .drawStudyMap =
          [r](const CoverageSnapshot& snapshot, const std::vector<float>& values,
               const std::vector<std::uint8_t>& flags, int32_t slot, int32_t mode, glm::vec2 size,
               bool caption) {
            drawStudyMap(r.exploration, r.explorationView, r.renderer, snapshot, values, flags,
                         slot, mode, size, caption);
          },
      .previewCandidate = r.commands.previewCandidate,
      .applyPlacement = r.commands.applyPlacement,
      .exportReport = r.commands.exportReport,
  };
}

// Lessons get their own set of records and commands; the other tabs share the context. An unknown
// tab draws nothing.
void toolPanel(const ExplorationWindowRecords& r) {
  switch (r.exploration.tab) {
    case ExplorationTab::compare:
      comparisonPanel(tabContext(r));
      break;
    case ExplorationTab::walkthrough:
      walkthroughPanel(tabContext(r));
      break;
    case ExplorationTab::lessons:
      lessonsPanel({r.document, r.mainWindow, r.coverage, r.viewSettings, r.waveField, r.lessons,
                    r.exploration, r.video, r.renderer, r.lessonCommands});
      break;
    case ExplorationTab::uncertainty:
      uncertaintyPanel(tabContext(r));
      break;
    case ExplorationTab::placement:
      placementPanel(tabContext(r));
      break;
    case ExplorationTab::rooms:
      roomReportPanel(tabContext(r));
      break;
    default: break;
  }
}

void windowContent(const ExplorationWindowRecords& r) {
  ExplorationState& s = r.exploration;
  const ExplorationViewState& study = r.explorationView;
  // Read once, so the progress bar and the locked selector agree within a frame even if the study
  // is cancelled in between.
  const bool running = explorationRunning(study);
  {
    ui::StyleColors header(ImGuiCol_Text, readableColor(ImVec4(0.40f, 0.93f, 0.77f, 1.0f)));
    wrappedText(translate(engineText(r.renderer.computeEngine, headerLine(s.tab))));
  }
  if (s.tab != ExplorationTab::lessons && ImGui::GetWindowWidth() > kHelpNoteWidthPx)
    helpNote("Sampled RF approximation",
             "RF path approximation, separate from the local Maxwell field. Grid: 256 x 256. "
             "Narrow fading nulls may be unresolved.");
  if (running) {
    // 3 of 12 jobs gives 0.25. Without the casts, integer division would hold the bar at 0 until
    // the end.
    const float fraction = float(study.jobsDone) / float(study.jobs.size());
    // Leaves 100 px at the right for the cancel button on the same line.
    ImGui::ProgressBar(fraction, ImVec2(ImGui::GetContentRegionAvail().x - 100.0f, 0.0f));
    ImGui::SameLine();
    if (iconButton("Cancel study", actionIcon("Cancel study"))) r.commands.cancelExploration();
  }
  // Routine messages are hidden by their opening words. The test reads the untranslated status, so
  // changing those words where they are set would make the messages appear.
  if (!startsWith(s.status, "Completed.") && !startsWith(s.status, "Choose a tool."))
    wrappedText(translate(s.status.c_str()));
  ImGui::Separator();
  {
    // The tool cannot change during a study or while a lesson is active; a negative lesson index
    // means none. The inner block ends this lock before the panel is drawn.
    ui::Disabled disabled(running || r.lessons.activeLesson >= 0);
    toolSelector(r);
  }
  ImGui::Separator();
  // Stays in force to the end of the function and so covers the whole panel, also when the panel
  // throws.
  ui::Disabled disabled(r.commands.toolsRefused());
  // A failing tab must not abandon the frame. Scopes it opened have to close through destructors,
  // as `Table` does, or ImGui's begin and end calls would no longer match. The status line is
  // already drawn, so the message appears in the next frame.
  try {
    toolPanel(r);
  } catch (const std::exception& failure) {
    // A tab that fails (a study map's image, a refused result) says why in this window.
    s.status = reportError(failure.what(), std::source_location::current());
  }
}

}  // namespace

void explorationWindow(const ExplorationWindowRecords& r) {
  ExplorationState& s = r.exploration;
  // While hidden, the modes are cleared on every call, so none of them can remain active without
  // its window.
  if (!s.visible) {
    s.walking = s.drawingSearchArea = s.drawingRoute = s.addingTargets = s.markingLocations = false;
    return;
  }
  // The array holds width, height, x, y: {800, 600, 20, 40} gives an 800 by 600 window at (20,
  // 40). It is reset after use, so the user can move the window afterwards.
  if (r.explorationView.explorationPlacement) {
    const std::array<float, 4>& placement = *r.explorationView.explorationPlacement;
    ImGui::SetNextWindowSize(ImVec2(placement[0], placement[1]), ImGuiCond_Always);
    ImGui::SetNextWindowPos(ImVec2(placement[2], placement[3]), ImGuiCond_Always);
    r.explorationView.explorationPlacement.reset();
  } else if (r.explorationView.explorationWindowMoved) {
    ImGui::SetNextWindowSize(ImVec2(650.0f, 620.0f), ImGuiCond_Always);
    ImGui::SetNextWindowPos(ImVec2(15.0f, 220.0f), ImGuiCond_Always);
    r.explorationView.explorationWindowMoved = false;
  } else {
    // Applies only when ImGui has no stored size or position for this window, so a user's own
    // layout is kept.
    ImGui::SetNextWindowSize(ImVec2(1030.0f, 740.0f), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowPos(ImVec2(280.0f, 90.0f), ImGuiCond_FirstUseEver);
  }
  {
    // The close button clears `s.visible` through this pointer. The block ends the window before
    // that flag is tested below.
    ui::Window window(kWindowTitle, &s.visible);
    if (window) windowContent(r);
  }
  // What follows runs once, in the frame of closing; later calls return at the top.
  if (s.visible) return;
  // Closing the window ends what runs in it.
  if (explorationRunning(r.explorationView)) r.commands.cancelExploration();
  r.lessonCommands.endLessonSandbox();
  s.addingTargets = s.walking = s.drawingRoute = false;
}

}  // namespace pelk
