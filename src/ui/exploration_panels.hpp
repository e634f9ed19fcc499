#pragma once
#include <glm/vec2.hpp>
#include <imgui.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/view_mode.hpp"

namespace pelk {

struct CoverageSnapshot;
struct CoverageState;
struct DocumentState;
struct ExplorationState;
struct ExplorationViewState;
struct LocalVolumeState;
struct MainWindowState;
struct PlanViewState;
struct ViewSettings;
struct WaveFieldState;
enum class ExplorationStudy : int32_t;

// What the tabs of the "Explore and improve" window share.

// The records a tab reads and changes, and the application's commands its buttons call; the
// window sets it up for the frame.
struct ExplorationTabContext {
  ExplorationState& exploration;
  ExplorationViewState& explorationView;
  DocumentState& document;
  ViewMode& viewMode;  // of the main window
  int32_t& planTool;
  // A study button (an ExplorationStudy kind): the study is queued, or its refusal becomes the
  // window's status line.
  std::function<void(ExplorationStudy kind)> runStudy;
  // `preparePlanForMarking`, before points are marked on the plan.
  std::function<void()> prepareMarking;
  // The study map of `slot` (a StudyMapMode `mode`) fitted into `size` px.
  std::function<void(const CoverageSnapshot& snapshot, const std::vector<float>& values,
                     const std::vector<std::uint8_t>& flags, int32_t slot, int32_t mode,
                     glm::vec2 size, bool caption)>
      drawStudyMap;
  std::function<void(int32_t index)> previewCandidate;  // a ranking row and its map
  std::function<void()> applyPlacement;                 // throws the refusal
  std::function<void()> exportReport;                   // "Export PDF"
};

// The tabs other than Lessons (comparison_panel.cpp, walkthrough_panel.cpp, placement_panel.cpp,
// uncertainty_panel.cpp, room_report_panel.cpp).
void comparisonPanel(const ExplorationTabContext& tab);
void walkthroughPanel(const ExplorationTabContext& tab);
void placementPanel(const ExplorationTabContext& tab);
void uncertaintyPanel(const ExplorationTabContext& tab);
void roomReportPanel(const ExplorationTabContext& tab);

// Before points are marked on the plan: the plan alone in view and framed, the 2D field hidden
// with its clock back at 0 and playback paused, the receiver paths and the combined field
// closed, a pending edit committed, and the plan tool back to "Select / move" unless it is one of
// the first six.
struct PlanMarkingRecords {
  MainWindowState& mainWindow;
  PlanViewState& plan;
  ViewSettings& viewSettings;
  WaveFieldState& waveField;
  CoverageState& coverage;
  LocalVolumeState& localVolume;
  DocumentState& document;
};
void preparePlanForMarking(const PlanMarkingRecords& r);

// A printf-style format filled in, for texts drawn through the draw list.
std::string formatted(const char* format, ...) IM_FMTARGS(1);

// A collapsing section whose open state is `open`, set before and stored back after each frame.
bool flagSection(const char* label, bool& open);

// A wrapped warning line in the given colour, made readable on the skin.
void warningText(const char* text, ImVec4 colour);

// Ends the table however the rows end.
class Table {
 public:
  Table(const char* id, int columns, ImGuiTableFlags flags, ImVec2 size = ImVec2(0.0f, 0.0f))
      : open_(ImGui::BeginTable(id, columns, flags, size)) {}
  ~Table() {
    if (open_) ImGui::EndTable();
  }
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;
  explicit operator bool() const { return open_; }

 private:
  bool open_;
};

}  // namespace pelk
