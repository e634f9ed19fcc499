// The receiver section of the selection panel: the way to the dashboard, the walkthrough and the
// explanation, the current receiver, its name, and adding and deleting receivers.
#include <imgui.h>

#include <array>
#include <cfloat>
#include <cstring>
#include <string>

#include "app/app_edit.hpp"
#include "app/document_state.hpp"
#include "app/edit_commands.hpp"
#include "app/exploration_view_state.hpp"
#include "app/plan_editing.hpp"
#include "app/plan_view_state.hpp"
#include "app/reception_state.hpp"
#include "app/selection_state.hpp"
#include "i18n/element_name.hpp"
#include "i18n/translation.hpp"
#include "model/elements.hpp"
#include "model/project.hpp"
#include "ui/sidebar_panels.hpp"
#include "ui/widgets/controls.hpp"
#include "ui/widgets/item_record.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/wrappers.hpp"

namespace pelk {
namespace {

// Redraws from the live project each frame and keeps nothing between frames; the helpers share one
// bundle of record references. Choosing or renaming a receiver writes to the project between
// beginEdit and commitEdit, and changed passes the edit on to the document, window and coverage.
// The other buttons set view state, pick a tool or hand over to the command object.
constexpr std::size_t kNameBufferBytes = 256;  // 255 bytes of name and the terminator

// Receiver i becomes the current one and the selection, as one undo step.
void makeCurrent(const SelectionPanelRecords& r, int32_t i) {
  beginEdit(r.document);
  r.document.project.activateReceiver(i);
  clearSelectionIndices(r.selection);
  r.selection.multiSelection.clear();
  // Read after activateReceiver, so this is the id of the receiver just made current; taken
  // earlier it would select the previous one.
  r.selection.selectedId = r.document.project.currentReceiver.id;
  changed(r.document, r.mainWindow, r.coverage);
  commitEdit(r.document);
}

void receiverChoice(const SelectionPanelRecords& r) {
  const Project& project = r.document.project;
  if (!fittedCombo(compactLabel("Receiver").c_str(),
                   shownElementName(project.currentReceiver.name).c_str())) return;
  // The pick is only noted in the loop and applied after EndCombo, so the receivers do not change
  // while they are being listed. Index 0 is the current receiver, and -1 means nothing was
  // clicked.
  int32_t chosen = -1;
  for (int32_t i = 0; i < project.receiverCount(); ++i) {
    const Receiver& receiver = project.receiver(i);
    const ui::IdScope scope(receiver.id.c_str());
    const std::string name = shownElementName(receiver.name);
    if (ImGui::Selectable(name.c_str(), i == 0)) chosen = i;
    recordItem(name.c_str(), name);
    if (i == 0) ImGui::SetItemDefaultFocus();
  }
  ImGui::EndCombo();
  if (chosen >= 0) makeCurrent(r, chosen);
}

void nameField(const SelectionPanelRecords& r) {
  std::array<char, kNameBufferBytes> name{};
  // At most 255 bytes are copied into a zeroed buffer, so the last byte stays zero and the text is
  // terminated however long the name is.
  std::strncpy(name.data(), shownElementName(r.document.project.currentReceiver.name).c_str(),
               name.size() - 1);
  const std::string label = compactLabel("Name##receiver");
  ImGui::SetNextItemWidth(-FLT_MIN);
  // An emptied field keeps the stored name; leaving the field ends the edit.
  if (ui::InputText(label.c_str(), name.data(), name.size()) && name[0] != '\0') {
    beginEdit(r.document);
    r.document.project.currentReceiver.name = name.data();
    changed(r.document, r.mainWindow, r.coverage);
  }
  if (ImGui::IsItemDeactivatedAfterEdit()) commitEdit(r.document);
}

}  // namespace

void receiverInspector(const SelectionPanelRecords& r) {
  if (actionButton("Reception dashboard##receiver")) r.reception.receptionOpen = true;
  ImGui::SameLine();
  if (actionButton("Walkthrough"))
    showExploration(r.exploration, r.explorationView, ExplorationTab::walkthrough);
  if (actionButton("Why this signal?")) {
    r.reception.receptionOpen = true;
    r.reception.explainReception = true;
    r.reception.explanationKey.clear();
  }
  if (r.document.project.hasReceiver) {
    receiverChoice(r);
    nameField(r);
  }
  {
    // Adding stops at kMaxReceivers. The button only picks the placement tool; no receiver is
    // created here.
    const ui::Disabled full(r.document.project.receiverCount() >= kMaxReceivers);
    if (actionButton("Add receiver")) r.plan.tool = kToolReceiver;
  }
  ImGui::SameLine();
  if (actionButton("Delete receiver")) r.commands.removeReceiver();
}

}  // namespace pelk
