// The "Pelk help" window: the inline guidance switch, a search, and the help documents of the
// interface language shown section by section.
#include "ui/help_window.hpp"

#include <imgui.h>

#include <string>
#include <string_view>

#include "app/help_documents.hpp"
#include "app/help_window_state.hpp"
#include "i18n/labels.hpp"
#include "i18n/translation.hpp"
#include "ui/widgets/controls.hpp"
#include "ui/widgets/item_record.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/wrappers.hpp"

namespace pelk {

// Draws a searchable help window over lines loaded for the interface language. Asking for a topic
// only sets state: the text waits in pendingHelpSearch until the window is next drawn, when it
// moves into the filter and is cleared. Drawing then reloads the lines if the language differs,
// cuts them into sections at each '#' line and shows the sections the filter passes. The filter is
// shared by the drawing code and helpSearchText.
void showHelpTopic(HelpWindowState& help, const std::string& topic) {
  help.helpWindowOpen = true;
  help.pendingHelpSearch = topic;
}

namespace {

ImGuiTextFilter helpFilter;  // kept while the program runs, also with the window closed

// Recorded under the line's number, so equal lines stay apart.
void drawLine(const std::string& line, std::size_t number) {
  if (line.empty()) return;
  ui::IdScope scope{int(number)};
  if (line.front() != '#') {
    const char* shown = translate(line.c_str());
    wrappedText(shown);
    recordItem(line.c_str(), shown);
    return;
  }
  // A line of nothing but '#' and spaces has no title and draws nothing, though it still starts a
  // section in drawSections.
  const std::size_t start = line.find_first_not_of("# ");
  if (start == std::string::npos) return;
  const char* title = line.c_str() + start;
  ui::SeparatorText(title);
  recordItem(title, translate(title));
}

void drawSections(const std::vector<std::string>& helpLines) {
  std::size_t begin = 0;
  while (begin < helpLines.size()) {
    // Starting one past begin keeps the heading from ending its own section and makes the outer
    // loop advance. For "# A", "x", "", "# B" the sections are [0, 3) and [3, 4). Lines before the
    // first heading form a section too.
    std::size_t end = begin + 1;
    while (end < helpLines.size() && (helpLines[end].empty() || helpLines[end].front() != '#'))
      ++end;
    std::string text;
    for (std::size_t i = begin; i < end; ++i) text += helpLines[i] + '\n';
    // The joined text is tested, so one match anywhere keeps the whole section, heading included.
    if (helpFilter.PassFilter(text.c_str(), text.c_str() + text.size())) {
      for (std::size_t i = begin; i < end; ++i) drawLine(helpLines[i], i);
      ImGui::Spacing();
    }
    begin = end;
  }
}

}  // namespace

const char* helpSearchText() { return helpFilter.InputBuf; }

void helpWindow(HelpWindowState& help) {
  if (!help.helpWindowOpen) return;
  ImGui::SetNextWindowSize(ImVec2(680.0f, 650.0f), ImGuiCond_FirstUseEver);
  ui::Window window("Pelk help", &help.helpWindowOpen);
  if (!window) return;
  ui::Checkbox("Inline guidance", &inlineGuidance);
  if (!help.pendingHelpSearch.empty()) {
    fillTextBuffer(helpFilter.InputBuf, help.pendingHelpSearch);
    // Writing InputBuf directly bypasses Draw, so the filter must be rebuilt here; PassFilter
    // would otherwise go on using the previous terms.
    helpFilter.Build();
    help.pendingHelpSearch.clear();
  }
  const char* label = translate("Search");
  const ImGuiStyle& style = ImGui::GetStyle();
  const float width = ImGui::GetContentRegionAvail().x - ImGui::CalcTextSize(label).x -
                      style.ItemInnerSpacing.x - 4.0f;
  helpFilter.Draw(translateLabel("Search"), width);
  recordItem("Search", label);
  ImGui::Separator();
  ui::Child reference("Reference");
  if (help.helpLinesLanguage != interfaceLanguage) {
    HelpDocuments documents = loadHelpDocuments(interfaceLanguage, help.helpDocumentsFolder->path);
    help.helpLines = std::move(documents.lines);
    help.helpReferenceLoaded = documents.referenceLoaded;
    help.helpLinesLanguage = interfaceLanguage;
  }
  if (!help.helpReferenceLoaded) {
    constexpr const char* kUnavailable = "Reference file unavailable: docs/interface-reference.md";
    wrappedText(translate(kUnavailable));
    recordItem(kUnavailable, translate(kUnavailable));
  }
  drawSections(help.helpLines);
}

}  // namespace pelk
