#pragma once
#include <imgui.h>

#include <string>

namespace pelk {

struct App;

// What the tabs of the "Explore and improve" window share.

// Before points are marked on the plan: the plan alone in view and framed, the 2D field hidden
// with its clock back at 0 and playback paused, the receiver paths and the combined field
// closed, a pending edit committed, and the plan tool back to "Select / move" unless it is one of
// the first six.
void preparePlanForMarking(App& app);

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
