// The receiver section of the selection panel: the way to the dashboard, the walkthrough and the
// explanation, the current receiver, its name, and adding and deleting receivers.
#include <imgui.h>

#include <array>
#include <cfloat>
#include <cstring>
#include <string>

#include "app/app.hpp"
#include "app/edit_commands.hpp"
#include "app/plan_editing.hpp"
#include "i18n/translation.hpp"
#include "ui/sidebar_panels.hpp"
#include "ui/widgets/controls.hpp"
#include "ui/widgets/item_record.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/wrappers.hpp"

namespace pelk {
namespace {

constexpr std::size_t kNameBufferBytes = 256;  // 255 bytes of name and the terminator

// Receiver i becomes the current one and the selection, as one undo step.
void makeCurrent(App& app, int32_t i) {
  beginEdit(app.document);
  app.document.project.activateReceiver(i);
  clearSelectionIndices(app.selection);
  app.selection.multiSelection.clear();
  app.selection.selectedId = app.document.project.currentReceiver.id;
  changed(app);
  commitEdit(app.document);
}

void receiverChoice(App& app) {
  const Project& project = app.document.project;
  if (!fittedCombo(compactLabel("Receiver").c_str(), project.currentReceiver.name.c_str())) return;
  int32_t chosen = -1;
  for (int32_t i = 0; i < project.receiverCount(); ++i) {
    const Receiver& receiver = project.receiver(i);
    const ui::IdScope scope(receiver.id.c_str());
    if (ImGui::Selectable(receiver.name.c_str(), i == 0)) chosen = i;
    recordItem(receiver.name.c_str(), receiver.name);
    if (i == 0) ImGui::SetItemDefaultFocus();
  }
  ImGui::EndCombo();
  if (chosen >= 0) makeCurrent(app, chosen);
}

void nameField(App& app) {
  std::array<char, kNameBufferBytes> name{};
  std::strncpy(name.data(), app.document.project.currentReceiver.name.c_str(), name.size() - 1);
  const std::string label = compactLabel("Name##receiver");
  ImGui::SetNextItemWidth(-FLT_MIN);
  // An emptied field keeps the stored name; leaving the field ends the edit.
  if (ui::InputText(label.c_str(), name.data(), name.size()) && name[0] != '\0') {
    beginEdit(app.document);
    app.document.project.currentReceiver.name = name.data();
    changed(app);
  }
  if (ImGui::IsItemDeactivatedAfterEdit()) commitEdit(app.document);
}

}  // namespace

void receiverInspector(App& app) {
  if (actionButton("Reception dashboard##receiver")) app.reception.receptionOpen = true;
  ImGui::SameLine();
  if (actionButton("Walkthrough")) showExploration(app.exploration, app.explorationView, 1);
  if (actionButton("Why this signal?")) {
    app.reception.receptionOpen = true;
    app.reception.explainReception = true;
    app.reception.explanationKey.clear();
  }
  if (app.document.project.hasReceiver) {
    receiverChoice(app);
    nameField(app);
  }
  {
    const ui::Disabled full(app.document.project.receiverCount() >= kMaxReceivers);
    if (actionButton("Add receiver")) app.plan.tool = kToolReceiver;
  }
  ImGui::SameLine();
  if (actionButton("Delete receiver")) removeReceiver(app);
}

}  // namespace pelk
