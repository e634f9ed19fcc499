// The sample library window with its drawn preview, and the activity chooser.
#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include <algorithm>
#include <array>
#include <string>

#include "app/app_busy.hpp"
#include "app/document_state.hpp"
#include "app/main_window_state.hpp"
#include "app/sample_library_state.hpp"
#include "i18n/translation.hpp"
#include "interface/skin.hpp"
#include "model/furniture_geometry.hpp"
#include "model/project.hpp"
#include "radio/coverage_snapshot.hpp"
#include "ui/floating_windows.hpp"
#include "ui/sample_library.hpp"
#include "ui/widgets/controls.hpp"
#include "ui/widgets/icons.hpp"
#include "ui/widgets/item_record.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/wrappers.hpp"

namespace pelk {

namespace {

// Lets the user browse samples beside a drawn preview, and offers a chooser of activities to start
// with. The list stores the picked index in selectedSample and loads its project, and the pane
// then draws that project in the same frame because it runs after the list. The preview works
// directly from a Project, fitting its plan into a box of fixed height. Opening samples or
// projects and starting activities is left to the command callbacks. The order of the categories
// here is the order of the headings, and a sample whose category is not among them is not listed.
constexpr std::array<const char*, 6> kSampleCategories = {"Homes",    "Comparisons", "Radio",
                                                          "Waves",    "Features",
                                                          "New in 1.2"};

// Returns untranslated text that the caller passes through translate. Modes not named here get the
// last line.
const char* modeText(const std::string& mode) {
  if (mode == "wave") return "Teaching wavelength / 2D field";
  if (mode == "guide" || mode == "local-volume") return "Physical GHz / local Maxwell study";
  if (mode == "radio-map") return "Architectural reception / progressive 3D map";
  return "RF approximation / editable plan";
}

struct Activity {
  const char* label;
  int icon;
  const char* description;
};

// The position in this array is the number handed to chooseActivity, so reordering the entries
// changes what each button starts.
constexpr std::array<Activity, 3> kActivities = {{
    {"Coverage", Icon::Inspect, "Find weak spots and compare router locations. Results in dBm."},
    {"Wave propagation", Icon::Emitter,
     "See reflection, diffraction and interference with enlarged waves."},
    {"Local field study", Icon::Cube,
     "Use physical GHz frequencies around selected objects. May take minutes."},
}};

void sampleList(SampleLibraryState& sampleLibrary, const ImGuiTextFilter& filter) {
  ui::Child list("Sample list", ImVec2(0, 0), false, ImGuiWindowFlags_HorizontalScrollbar);
  if (!list) return;
  for (const char* category : kSampleCategories) {
    // The heading waits for the first sample that passes the filter, so a category without matches
    // leaves no empty heading.
    bool header = false;
    for (size_t i = 0; i < sampleLibrary.samples.size(); ++i) {
      const SampleInfo& s = sampleLibrary.samples[i];
      if (s.category != category) continue;
      // The search runs over the translated texts the user sees. As the category is included,
      // typing its name finds all of its samples.
      const std::string search = std::string(translate(s.title.c_str())) + " " +
                                 translate(s.category.c_str()) + " " +
                                 translate(s.description.c_str());
      if (!filter.PassFilter(search.c_str())) continue;
      if (!header) {
        header = true;
        ui::SeparatorText(category);  // wrapped above a rule in a narrow column
      }
      // The index in the full list keeps ids unique, even for samples with the same title.
      ui::IdScope scope{int(i)};
      const char* title = translate(s.title.c_str());
      const bool chosen = ImGui::Selectable(title, sampleLibrary.selectedSample == int32_t(i), 0,
                                            ImVec2(0.0f, 36.0f));
      // Recorded under the untranslated title, which stays the same in every language.
      recordItem(s.title.c_str(), title);
      if (chosen) {
        // Stored before the load, because loadSamplePreview is given no index of its own.
        sampleLibrary.selectedSample = int32_t(i);
        loadSamplePreview(sampleLibrary);
      }
    }
  }
}

void samplePane(SampleLibraryState& sampleLibrary, const SampleWindowCommands& commands) {
  // Also guards the clamp below: with no samples its upper bound would be -1, under its lower
  // bound of 0.
  if (sampleLibrary.samples.empty()) return;
  // An index past the end shows the last sample: 9 with five samples becomes 4.
  const SampleInfo& s = sampleLibrary.samples[size_t(
      std::clamp(sampleLibrary.selectedSample, 0, int32_t(sampleLibrary.samples.size()) - 1))];
  ImGui::TextColored(readableColor(ImVec4(0.38f, 0.86f, 0.75f, 1.0f)), "%s",
                     translate(s.category.c_str()));
  wrappedText(translate(s.title.c_str()));
  if (sampleLibrary.samplePreviewProject) samplePreview(*sampleLibrary.samplePreviewProject);
  ImGui::Spacing();
  wrappedText(translate(s.description.c_str()));
  ImGui::Spacing();
  helpNote("Try this", s.hint.c_str());
  ImGui::TextDisabled("%s", translate(modeText(s.mode)));
  ImGui::Spacing();
  {
    // Opening needs a loaded preview project and no exploration at work.
    ui::Disabled off(!sampleLibrary.samplePreviewProject || commands.explorationBusy());
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // A point inside the button, 40 px right and 15 px down from its corner. The cursor must be
    // read before the button is drawn, since drawing moves it on.
    sampleLibrary.openSampleAnchor = {at.x + 40.0f, at.y + 15.0f};
    if (iconButton("Open sample", actionIcon("Open sample"), ImVec2(-1.0f, 34.0f)))
      commands.openSample(sampleLibrary.selectedSample);
  }
  helpNote("Open sample", "Opens a new working copy. The original sample stays unchanged.");
}

}  // namespace

void samplePreview(const Project& project) {
  // ImGui does not accept an invisible button of zero width, so at least 1 px is kept.
  const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
  const ImVec2 min = ImGui::GetCursorScreenPos();
  // Reserves the area in the layout. The picture itself goes through the draw list, which does not
  // move the cursor.
  ImGui::InvisibleButton("sample_preview", ImVec2(width, 235.0f));
  recordItem("sample_preview", "");
  const ImVec2 max(min.x + width, min.y + 235.0f);
  ImDrawList* draw = ImGui::GetWindowDrawList();
  draw->AddRectFilled(min, max, IM_COL32(18, 25, 35, 255), 8.0f);

  // The bounds start at the primary source instead of the origin, so a plan far from (0, 0) is not
  // shrunk to include it.
  PlanPoint low = project.primarySource.pos;
  PlanPoint high = low;
  const auto grow = [&](PlanPoint p) {
    low = glm::min(low, p);
    high = glm::max(high, p);
  };
  for (const Wall& w : project.walls) {
    grow(w.a);
    grow(w.b);
  }
  for (const FurnitureObject& f : project.furniture)
    for (PlanPoint c : footprint(f)) grow(c);
  for (int32_t i = 0; i < project.emitterCount(); ++i) grow(project.emitter(i).pos);
  for (int32_t i = 0; i < project.receiverCount(); ++i) {
    const glm::vec3& position = project.receiver(i).position;
    grow({position.x, position.y});
  }
  // The margin of 0.5 on each side also makes the box at least 1 by 1, which keeps the divisions
  // for the scale away from zero.
  low -= PlanPoint(0.5f);
  high += PlanPoint(0.5f);
  const PlanPoint box = high - low;
  // One scale for both axes keeps the proportions. A 10 by 8 box in a width of 435 allows 205 / 8
  // = 25.6 and 400 / 10 = 40; the smaller fits both ways.
  const float s = std::min((235.0f - 30.0f) / box.y, (width - 35.0f) / box.x);
  // Centres the scaled plan. In that example the left margin is (435 - 256.25) / 2, about 89 px,
  // and the top margin is 15 px.
  const ImVec2 origin(min.x + (width - s * box.x) / 2.0f, min.y + (235.0f - s * box.y) / 2.0f);
  const auto at = [&](PlanPoint p) {
    return ImVec2(origin.x + (p.x - low.x) * s, origin.y + (p.y - low.y) * s);
  };

  draw->PushClipRect(min, max, true);
  // Later shapes cover earlier ones, so furniture comes first, then walls, openings, emitters and
  // receivers.
  for (const FurnitureObject& f : project.furniture) {
    const std::array<PlanPoint, 4> c = footprint(f);
    draw->AddQuadFilled(at(c[0]), at(c[1]), at(c[2]), at(c[3]), IM_COL32(65, 87, 107, 255));
  }
  for (const Wall& w : project.walls)
    draw->AddLine(at(w.a), at(w.b), IM_COL32(180, 198, 211, 255), std::max(s * w.thickness, 2.0f));
  for (const Opening& o : project.openings) {
    // Openings hold only the id of their wall; one whose wall is not in the project is skipped.
    const auto host = std::find_if(project.walls.begin(), project.walls.end(),
                                   [&](const Wall& w) { return w.id == o.wall; });
    if (host == project.walls.end()) continue;
    const PlanPoint along = host->b - host->a;
    const float length = glm::length(along);
    // A wall without length has no direction to divide by. Written this way, the test also rejects
    // NaN.
    if (!(length > 0.0f)) continue;
    // The centre is a fraction of the wall, the width a length. On a wall from (0, 0) to (4, 0),
    // centre 0.25 and width 1 draw the opening from x = 0.5 to 1.5.
    const PlanPoint centre = host->a + along * o.center;
    const PlanPoint half = along / length * (o.width / 2.0f);
    // Green when open, amber when closed. The minimum of 3 px is above the walls' 2 px, so an
    // opening still covers a thinly drawn wall.
    draw->AddLine(at(centre - half), at(centre + half),
                  o.open ? IM_COL32(67, 198, 164, 255) : IM_COL32(213, 161, 78, 255),
                  std::max(s * host->thickness, 3.0f));
  }
  for (int32_t i = 0; i < project.emitterCount(); ++i) {
    const ImVec2 p = at(project.emitter(i).pos);
    draw->AddCircle(p, 9.0f, IM_COL32(77, 224, 190, 210), 24, 2.0f);
    draw->AddCircleFilled(p, 4.0f, IM_COL32(77, 224, 190, 255));
  }
  for (int32_t i = 0; i < project.receiverCount(); ++i) {
    const glm::vec3& position = project.receiver(i).position;
    draw->AddCircleFilled(at({position.x, position.y}), 4.0f, IM_COL32(248, 197, 103, 255));
  }
  draw->PopClipRect();
}

void sampleWindow(SampleLibraryState& sampleLibrary, const SampleWindowCommands& commands) {
  if (!sampleLibrary.samplesOpen) return;
  ImGui::SetNextWindowSize(ImVec2(910.0f, 650.0f), ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowPos(ImVec2(280.0f, 75.0f), ImGuiCond_FirstUseEver);
  ui::Window window("Samples", &sampleLibrary.samplesOpen);
  if (!window) return;

  const char* label = translate("Search");
  // Leaves room for the translated label, which ImGui draws to the right of the field.
  ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x - ImGui::CalcTextSize(label).x -
                          ImGui::GetStyle().ItemInnerSpacing.x - 4.0f);
  ui::InputText("Search", sampleLibrary.sampleSearch.data(), sampleLibrary.sampleSearch.size());
  // Rebuilt from the search buffer each frame. ImGui splits the text at commas, so "home,radio"
  // passes samples containing either word.
  ImGuiTextFilter filter(sampleLibrary.sampleSearch.data());
  ImGui::Separator();
  if (!sampleLibrary.sampleError.empty()) wrappedText(translate(sampleLibrary.sampleError.c_str()));

  // A plain ImGui call: EndTable may only follow when this returned true, hence the early return.
  if (!ImGui::BeginTable("sample_browser", 2, ImGuiTableFlags_Resizable)) return;
  float widest = 0.0f;
  for (const SampleInfo& s : sampleLibrary.samples)
    widest = std::max(widest, ImGui::CalcTextSize(translate(s.title.c_str())).x);
  // Wide enough for the longest translated title: 300 px of text gives 328, and short titles still
  // get 275.
  ImGui::TableSetupColumn(translate("Library"), ImGuiTableColumnFlags_WidthFixed,
                          std::max(275.0f, widest + 28.0f));
  ImGui::TableSetupColumn(translate("Preview"), ImGuiTableColumnFlags_WidthStretch);
  ImGui::TableNextRow();
  ImGui::TableSetColumnIndex(0);
  sampleList(sampleLibrary, filter);
  ImGui::TableSetColumnIndex(1);
  samplePane(sampleLibrary, commands);
  ImGui::EndTable();
}

void activityChooser(MainWindowState& mainWindow, DocumentState& document,
                     SampleLibraryState& sampleLibrary, const ActivityChooserCommands& commands) {
  if (!mainWindow.activityChooserOpen) return;
  ImGui::SetNextWindowSize(ImVec2(600.0f, 365.0f), ImGuiCond_FirstUseEver);
  ui::Window window("Choose an activity", &mainWindow.activityChooserOpen,
                    ImGuiWindowFlags_NoCollapse);
  if (!window) return;
  ImGui::TextColored(readableColor(ImVec4(0.37f, 0.94f, 0.76f, 1.0f)), "%s",
                     translate("Start exploring"));
  ImGui::Spacing();
  for (size_t i = 0; i < kActivities.size(); ++i) {
    const Activity& a = kActivities[i];
    ui::IdScope scope{int(i)};
    // A choice does not clear activityChooserOpen here, unlike the two buttons at the bottom,
    // which close the window themselves.
    if (iconButton(a.label, a.icon, ImVec2(-1.0f, 46.0f))) commands.chooseActivity(int32_t(i));
    helpNote(a.label, a.description);
    ImGui::Spacing();
  }
  workspaceChanged(document, toggleSwitch("Advanced controls", &mainWindow.advancedMode));
  ImGui::Separator();
  if (iconButton("Start from a sample", Icon::Tiles)) {
    mainWindow.activityChooserOpen = false;
    showSamples(sampleLibrary);
  }
  ImGui::SameLine();
  if (iconButton("Open my project", Icon::Open)) {
    mainWindow.activityChooserOpen = false;
    commands.openProject();
  }
  helpNote("Editing", "Draw or edit your plan in 2D. Switch to 3D at any time.");
}

}  // namespace pelk
