#pragma once
#include <glm/vec2.hpp>
#include <imgui.h>

namespace pelk {

// A scoped compact style: smaller paddings and spacing, and compact section headers.
class CompactStyleScope {
 public:
  CompactStyleScope();
  ~CompactStyleScope();
  CompactStyleScope(const CompactStyleScope&) = delete;
  CompactStyleScope& operator=(const CompactStyleScope&) = delete;

 private:
  bool savedCompact_;
  float savedSeparatorPadding_;
};

// A titled card: the content drawn while it lives gets a framed background of its own, drawn
// behind it when the card ends. `stacked` sets the stacked label layout for the content.
class PanelCard {
 public:
  PanelCard(const char* title, int icon, bool stacked);
  ~PanelCard();
  PanelCard(const PanelCard&) = delete;
  PanelCard& operator=(const PanelCard&) = delete;

 private:
  ImDrawListSplitter splitter_;
  ImDrawList* drawList_;
  ImVec2 origin_;
  float width_;
  float savedWorkRight_;
  bool savedStacked_;
};

// The card opened by cardHeader; process-wide, interface thread only.
struct CardState {
  bool open = false;
  ImVec2 origin{0.0f, 0.0f};
  float width = 0.0f;
  ImDrawListSplitter splitter;  // 0 background, 1 content
  ImDrawList* drawList = nullptr;
  ImGuiID window = 0;
};
extern CardState currentCard;
// Cards opened during the frame; the sidebar resets it, a validation run checks it.
extern int openCardCount;

// A collapsible card header; true when the card is open, and the caller then draws its content,
// which the next cardHeader or endCard closes. The open state is kept in the window's storage.
// `anchor`, when given, receives a point on the drawn header for the validation scripts.
bool cardHeader(const char* title, int icon, bool openByDefault, glm::vec2* anchor = nullptr);
// Closes the card opened by cardHeader; nothing when none is open.
void endCard();
// After an exception: the open card (of that window, or of any when 0) is given up without its
// background, leaving the draw list whole; its group ends with the window's recovery.
void abandonOpenCard(ImGuiID window = 0);

}  // namespace pelk
