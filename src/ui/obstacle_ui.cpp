// The full editor of the selected furniture object: geometry, appearance, material preset and
// the advanced material, up to a full tensor material for the local 3D study.
#include <array>
#include <cfloat>
#include <exception>
#include <source_location>
#include <string>

#include "app/app_edit.hpp"
#include "app/document_state.hpp"
#include "app/edit_commands.hpp"
#include "app/error_report.hpp"
#include "app/furniture_editing_state.hpp"
#include "app/plan_editing.hpp"
#include "app/plan_view_state.hpp"
#include "app/selection_state.hpp"
#include "i18n/labels.hpp"
#include "i18n/translation.hpp"
#include "model/elements.hpp"
#include "ui/furniture_fields.hpp"
#include "ui/sidebar_panels.hpp"
#include "ui/widgets/controls.hpp"
#include "ui/widgets/item_record.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/wrappers.hpp"

namespace pelk {
namespace {

constexpr float kFieldWidthPx = 110.0f;
constexpr float kRevealedFieldHeightFraction = 0.4f;

// The member pointer lets one loop draw and edit all three tensors. It also serves to recognise
// the permittivity group, which has a higher minimum and is the scroll target.
struct TensorGroup {
  const char* title;
  PrincipalTensor VolumeMaterial::*tensor;
  float maxValue;
};
constexpr std::array<TensorGroup, 3> kTensorGroups = {{
    {"Permittivity tensor", &VolumeMaterial::epsilon, 100.0f},
    {"Conductivity tensor / S per m", &VolumeMaterial::conductivity, 10.0f},
    {"Debye susceptibility tensor", &VolumeMaterial::susceptibility, 80.0f},
}};
constexpr float kMinPermittivity = 1.0f;

// Starts the tensor from the scalar values, equal on the three axes: a permittivity of 4 becomes
// 4, 4, 4, so switching to the tensor keeps the values entered so far. The scalars stay in the
// object beside it.
VolumeMaterial tensorOf(const FurnitureObject& object) {
  VolumeMaterial material;
  material.epsilon = {{object.epsilon, object.epsilon, object.epsilon}};
  material.conductivity = {{object.sigma, object.sigma, object.sigma}};
  material.susceptibility = {};
  material.tauNs = 0.05f;
  return material;
}

// One principal tensor's fields; true when one of them changed it. Returns the angle field's
// corner through `angleField`.
bool tensorFields(const TensorGroup& group, PrincipalTensor& tensor, ImVec2& angleField) {
  // The field ids below repeat for each tensor; the title in the id scope keeps them apart.
  const ui::IdScope scope(group.title);
  bool change = false;
  wrappedText(translate(group.title));
  wrappedText(translate("Principal values (X, Y, Z)"));
  const float minimum = group.tensor == &VolumeMaterial::epsilon ? kMinPermittivity : 0.0f;
  ImGui::SetNextItemWidth(-FLT_MIN);
  // DragFloat3 writes three floats in a row from the address of x, so y and z must follow it
  // directly in memory.
  change |= ui::DragFloat3("##principal", &tensor.values.x, 0.01f, minimum, group.maxValue, "%.3f",
                           ImGuiSliderFlags_AlwaysClamp);
  wrappedText(translate("Rotation axis (X, Y, Z)"));
  ImGui::SetNextItemWidth(-FLT_MIN);
  change |= ui::DragFloat3("##axis", &tensor.axis.x, 0.01f, -1.0f, 1.0f, "%.2f",
                           ImGuiSliderFlags_AlwaysClamp);
  wrappedText(translate("Angle / degrees"));
  ImGui::SetNextItemWidth(-FLT_MIN);
  change |= ui::InputFloat("##angle", &tensor.angle, 0.0f, 0.0f, "%.1f");
  // Reads the rectangle of the item drawn last, so it must stay right after the angle field.
  angleField = ImGui::GetItemRectMin();
  return change;
}

bool advancedMaterial(const FurnitureEditorRecords& r, FurnitureObject& object) {
  bool change = false;
  {
    // Metal and tensor exclude each other: this switch is held while a tensor exists, and the
    // metal guard below holds the tensor switch along with everything after it until the function
    // returns.
    const ui::Disabled tensorHeld(object.volumeMaterial.has_value());
    change |= toggleSwitch("Ideal metal (PEC)", &object.perfectConductor);
  }
  const ui::Disabled metal(object.perfectConductor);
  ImGui::SetNextItemWidth(kFieldWidthPx);
  change |= ui::DragFloat("Permittivity", &object.epsilon, 0.05f, 1.0f, 100.0f, "%.3f");
  ImGui::SetNextItemWidth(kFieldWidthPx);
  change |= ui::DragFloat("Conductivity S/m", &object.sigma, 0.001f, 0.0f, 10.0f, "%.3f");
  bool tensor = object.volumeMaterial.has_value();
  // Switching off discards the tensor, so switching on again rebuilds it from the scalars rather
  // than restoring the earlier values.
  if (toggleSwitch("Full tensor / local 3D", &tensor)) {
    if (tensor) {
      object.volumeMaterial = tensorOf(object);
    } else {
      object.volumeMaterial.reset();
    }
    change = true;
  }
  if (!object.volumeMaterial) return change;
  helpNote("Full tensors: local 3D only",
           "Full tensors apply to objects alongside walls in a local 3D crop. Dielectric contact "
           "uses volume averaging; shared metal or smoothed cells need a gap or finer grid. 2D and "
           "building RF use the scalar proxy above. Partial boundary cells use volume averaging.");
  VolumeMaterial& material = *object.volumeMaterial;
  for (const TensorGroup& group : kTensorGroups) {
    ImVec2 angleField;
    // The bitwise form calls tensorFields for each group even after a change; a short-circuiting
    // or would make the remaining fields vanish for that frame.
    change |= tensorFields(group, material.*group.tensor, angleField);
    if (group.tensor != &VolumeMaterial::epsilon) continue;
    r.furnitureEditing.tensorAngleFieldPos = {angleField.x + 30.0f, angleField.y + 10.0f};
    if (r.furnitureEditing.revealTensorEditor) {
      // The field's corner is in screen coordinates while the scroll call wants a position in the
      // window: a field at y 700 in a window at y 100 gives 600, which is brought 40 % of the way
      // down the visible area. Clearing the flag makes this happen once, leaving the user free to
      // scroll.
      ImGui::SetScrollFromPosY(angleField.y - ImGui::GetWindowPos().y,
                               kRevealedFieldHeightFraction);
      r.furnitureEditing.revealTensorEditor = false;
    }
  }
  wrappedText(translate("Relaxation / ns"));
  ImGui::SetNextItemWidth(-FLT_MIN);
  // The range spans six powers of ten, so the drag is logarithmic to keep small relaxation times
  // reachable.
  change |= ui::DragFloat("##relaxation", &material.tauNs, 0.0001f, 0.0001f, 100.0f, "%.4f",
                          ImGuiSliderFlags_AlwaysClamp | ImGuiSliderFlags_Logarithmic);
  helpNote("Axes: plan X, Y, height Z",
           "Each rotation is around its own nonzero axis in plan X, plan Y, height Z. Values are "
           "instantaneous epsilon, physical conductivity, and relative Debye strength.");
  return change;
}

}  // namespace

void obstacleEditor(const FurnitureEditorRecords& r) {
  if (r.selection.selectedFurniture < 0 ||
      std::size_t(r.selection.selectedFurniture) >= r.document.project.furniture.size())
    return;
  const std::size_t index = std::size_t(r.selection.selectedFurniture);
  // The fields edit this copy. The project receives it only at the end, when something changed and
  // the tensor, if there is one, passed validation.
  FurnitureObject object = r.document.project.furniture[index];
  const ui::IdScope scope(object.id.c_str());
  bool change = false;

  wrappedText(translate("Name"));
  change |= furnitureNameField(object, r.furnitureEditing.furnitureNameFieldPos, {30.0f, 10.0f});

  if (ui::CollapsingHeader("Position")) {
    ImGui::SetNextItemWidth(-FLT_MIN);
    change |= ui::DragFloat2("Position / m", &object.pos.x, 0.02f, -100.0f, 100.0f, "%.3f");
  }
  const auto field = [&](const char* label, float* value, float speed, float min, float max,
                         const char* format, ImGuiSliderFlags flags = 0) {
    ImGui::SetNextItemWidth(kFieldWidthPx);
    change |= ui::DragFloat(label, value, speed, min, max, format, flags);
  };
  ImGui::SetNextItemWidth(kFieldWidthPx);
  change |= ui::DragFloat2("Size / m", &object.size.x, 0.02f, 0.05f, 20.0f, "%.3f");
  // Height and elevation share 10 m: with the object raised 2.5 m, the height can be dragged up to
  // 7.5 m. The elevation's limit is worked out after the height field has run, so it uses the new
  // height.
  field("Height / m", &object.height, 0.02f, 0.05f, 10.0f - object.elevation, "%.3f");
  field("Above floor / m", &object.elevation, 0.02f, 0.0f, 10.0f - object.height, "%.3f");
  field("Rotation / degrees", &object.yaw, 1.0f, -180.0f, 180.0f, "%.1f",
        ImGuiSliderFlags_AlwaysClamp);

  ImGui::SetNextItemWidth(-FLT_MIN);
  if (ui::BeginCombo("3D appearance", kFurnitureKinds[std::size_t(object.appearance)].name)) {
    change |= appearanceItems(object);
    ImGui::EndCombo();
  }
  ImGui::SetNextItemWidth(-FLT_MIN);
  change |= materialCombo(compactLabel("Material").c_str(), object);
  change |= toggleSwitch("Participates in propagation", &object.fieldEnabled);

  if (r.furnitureEditing.revealTensorEditor) ImGui::SetNextItemOpen(true);
  if (ui::CollapsingHeader("Advanced material settings")) {
    change |= advancedMaterial(r, object);
    r.furnitureEditing.revealTensorEditor =
        false;  // served, also when the object has no tensor to scroll to
  }

  if (change && object.volumeMaterial) {
    // A bad tensor is reported by an exception, which skips the clear. The edited copy is then
    // dropped and the project keeps its last accepted state; the message stays until a later
    // change is accepted.
    try {
      object.volumeMaterial->validate();
      r.furnitureEditing.obstacleMaterialError.clear();
    } catch (const std::exception& failure) {
      r.furnitureEditing.obstacleMaterialError =
          reportError(failure.what(), std::source_location::current());
      change = false;  // the whole change of this frame
    }
  } else if (change) {
    r.furnitureEditing.obstacleMaterialError.clear();
  }
  if (!r.furnitureEditing.obstacleMaterialError.empty())
    wrappedText(translate(r.furnitureEditing.obstacleMaterialError.c_str()));
  if (change) {
    beginEdit(r.document);
    r.document.project.furniture[index] = object;
    changed(r.document, r.mainWindow, r.coverage);  // committed when the gesture ends
  }

  if (actionButton("Delete obstacle")) {
    beginEdit(r.document);
    r.document.project.furniture.erase(r.document.project.furniture.begin() +
                                         std::ptrdiff_t(index));
    r.selection.selectedFurniture = -1;
    // A drag on the plan could otherwise go on with an object that no longer exists.
    r.plan.canvasDrag = PlanDrag::none;
    changed(r.document, r.mainWindow, r.coverage);
    // A click is a complete step, so it commits at once, unlike the fields above.
    commitEdit(r.document);
  }
}

}  // namespace pelk
