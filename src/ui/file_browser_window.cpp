// PELK's own file dialog: a modal window over the main window with the folder, its folders and
// the files of the chosen kind, a name field, and the question before a file is replaced.
#include <imgui.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "i18n/labels.hpp"
#include "i18n/translation.hpp"
#include "interface/input_frame.hpp"
#include "platform/folders.hpp"
#include "platform/utf8.hpp"
#include "ui/file_browser_window.hpp"
#include "ui/widgets/controls.hpp"
#include "ui/widgets/item_record.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/wrappers.hpp"

namespace pelk {
namespace {

namespace fs = std::filesystem;

// Runs the dialog from the FileBrowser record, once per frame. The record's `open` flag decides
// when ImGui's popup is opened and closed, and `replaceTarget` decides whether the question or the
// listing is drawn. The helpers draw one part each and hand the user's choice to functions that
// work on the same record. These calls happen in the middle of a frame, so the entry list delays
// its own until its loop is over, and the popup is closed only after its contents are drawn.
constexpr const char* kPopupId = "###file_browser";
constexpr std::size_t kNameBufferBytes = 4096;  // a whole path may be typed
constexpr float kFooterLines = 5.5f;  // until the footer has been measured
constexpr const char* kFooterId = "##entries_footer";

void replaceQuestion(FileBrowser& browser) {
  const std::string name = replaceInvalidUtf8(browser.replaceTarget.filename().string());
  wrappedText(formatTranslated("A file named '%s' already exists. Replace it?", name.c_str()));
  if (actionButton("Replace")) answerReplace(browser, true);
  ImGui::SameLine();
  // The `false` turns key repeat off, so holding Escape down does not count as further presses.
  if (actionButton("Cancel") || ImGui::IsKeyPressed(kScancodeEscape, false))
    answerReplace(browser, false);
}

void folderButtons(FileBrowser& browser) {
  {
    // A root folder is its own parent_path, so there is nowhere to go up to. The inner block ends
    // the disabled state before the home button is drawn.
    ui::Disabled top(browser.folder.empty() || browser.folder == browser.folder.root_path());
    if (actionButton("Parent folder")) enterFolder(browser, browser.folder.parent_path());
  }
  ImGui::SameLine();
  if (actionButton("Home folder")) {
    // Caught here because an exception leaving this function would skip EndPopup in
    // fileBrowserWindow.
    try {
      enterFolder(browser, homeFolder());
    } catch (const std::exception&) {
      browser.message = kFolderUnreadable;
    }
  }
  if (browser.request.filters.size() > 1) {
    std::vector<const char*> labels;
    for (const FileDialogFilter& filter : browser.request.filters)
      labels.push_back(filter.label.c_str());
    // The combo edits a copy; the record changes only on a real choice, followed at once by a new
    // listing for that filter.
    int filter = browser.filter;
    if (comboList("##file_kind", &filter, labels)) {
      browser.filter = filter;
      refreshFileBrowser(browser);
    }
  }
  wrappedText(replaceInvalidUtf8(browser.folder.string()));
}

// The entries; a click on a folder enters it, on a file puts its name in the field, and a
// double click on a file accepts it. A new list waits for a press that is not the second half of
// a double click begun on the list before it.
void entryList(FileBrowser& browser) {
  // ImGui reports the second press of a double click as a click as well, so the first test alone
  // would lift the hold on the very press it should ignore.
  if (ImGui::IsMouseClicked(ImGuiMouseButton_Left) &&
      !ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left))
    browser.clicksHeld = false;
  const float height =
      heightAboveFooter(kFooterId, kFooterLines * ImGui::GetFrameHeightWithSpacing());
  // Choices are kept until the loop ends: entering a folder may replace `browser.entries`, which
  // `entry` refers into.
  std::optional<fs::path> enter;
  bool accept = false;
  {
    // At least one row high: ImGui reads a child height of zero or less as relative to the space
    // left.
    ui::Child list("##entries", ImVec2(0.0f, std::max(height, ImGui::GetFrameHeight())), true);
    for (std::size_t i = 0; i < browser.entries.size(); ++i) {
      const FileBrowserEntry& entry = browser.entries[i];
      // The index serves as id, so two entries that are shown alike stay separate items.
      const ui::IdScope scope{int(i)};
      const std::string shown = entry.folder ? entry.shown + "/" : entry.shown;
      const bool picked = !entry.folder && entry.name == browser.picked;
      const bool clicked =
          ImGui::Selectable(shown.c_str(), picked, ImGuiSelectableFlags_AllowDoubleClick);
      recordItem(shown.c_str(), shown.c_str());
      if (!clicked || browser.clicksHeld) continue;
      if (entry.folder) {
        enter = browser.folder / entry.name;
      } else {
        browser.picked = entry.name;
        browser.name = entry.shown;
        browser.message.clear();
        // A single click only fills the name in; the double click accepts, after the list has been
        // closed.
        accept = ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
      }
    }
  }
  if (enter) enterFolder(browser, *enter);
  if (accept) acceptFileBrowser(browser);
}

void nameField(FileBrowser& browser) {
  // Refilled from the record in each frame, so a name clicked in the list above appears at once.
  // One byte goes to the terminating zero, leaving 4095 for text.
  std::array<char, kNameBufferBytes> buffer{};
  fillTextBuffer(buffer, browser.name);
  if (ui::InputText("File name", buffer.data(), buffer.size())) {
    browser.name = buffer.data();
    browser.message.clear();
  }
  // The field also goes inactive on a click elsewhere; only together with an Enter press does that
  // accept the name.
  if (ImGui::IsItemDeactivated() && (ImGui::IsKeyPressed(kScancodeReturn, false) ||
                                     ImGui::IsKeyPressed(kScancodeKeypadEnter, false)))
    acceptFileBrowser(browser);
}

}  // namespace

void fileBrowserWindow(FileBrowser& browser) {
  // ImGui forms the id from `###` onwards, so the popup is found whatever title stands before it.
  const bool shown = ImGui::IsPopupOpen(kPopupId);
  // A closed browser whose popup is still up must go on, to reach CloseCurrentPopup below.
  if (!browser.open && !shown) return;
  const char* title = !browser.request.title.empty() ? browser.request.title.c_str()
                      : browser.request.save           ? translate("Save a file")
                                                       : translate("Open a file");
  const std::string label = std::string(title) + kPopupId;
  if (browser.open && !shown) ImGui::OpenPopup(label.c_str());
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  // On a 600 by 400 display this gives 560 by 360, on 1280 by 720 the full 680 by 520. It applies
  // as the popup appears, not in later frames.
  ImGui::SetNextWindowSize(ImVec2(std::min(680.0f, display.x - 40.0f),
                                  std::min(520.0f, display.y - 40.0f)),
                           ImGuiCond_Appearing);
  ImGui::SetNextWindowPos(ImVec2(display.x * 0.5f, display.y * 0.5f), ImGuiCond_Appearing,
                          ImVec2(0.5f, 0.5f));
  if (!ImGui::BeginPopupModal(label.c_str(), nullptr, ImGuiWindowFlags_NoSavedSettings)) return;
  if (!browser.replaceTarget.empty()) {
    replaceQuestion(browser);
  } else {
    folderButtons(browser);
    entryList(browser);
    // Taken after the list and before the name field, so that the measured footer includes the
    // message line when there is one.
    const float footer = footerStart();
    nameField(browser);
    if (!browser.message.empty()) {
      const char* message = translate(browser.message.c_str());
      wrappedText(message);
      recordItem("##browser_message", message);
    }
    {
      ui::Disabled nothing(browser.name.empty());
      if (actionButton(browser.request.save ? "Save" : "Open")) acceptFileBrowser(browser);
    }
    ImGui::SameLine();
    // While a text field has the keyboard, Escape belongs to that field and does not cancel the
    // dialog.
    if (actionButton("Cancel") ||
        (!ImGui::GetIO().WantTextInput && ImGui::IsKeyPressed(kScancodeEscape, false)))
      cancelFileBrowser(browser);
    recordFooter(kFooterId, footer);
  }
  // Has to stand before EndPopup, since it acts on the popup being drawn; it covers every way in
  // which the calls above may have cleared `open`.
  if (!browser.open) ImGui::CloseCurrentPopup();
  ImGui::EndPopup();
}

}  // namespace pelk
