#pragma once
// The interface library's functions as every panel calls them: labels and titles translated
// where they are shown with identifiers that stay the same in both languages, labels stacked or
// wrapped when they do not fit, widths fitted to the available space, windows kept inside the
// display, sections remembered. Each takes the library function's arguments and returns what it
// returns. Every control drawn here is recorded for the validation runs and the tests.
#include <imgui.h>

#include <span>
#include <string>
#include <type_traits>

struct ImGuiWindow;

namespace pelk::ui {

bool Begin(const char* title, bool* open = nullptr, ImGuiWindowFlags flags = 0);
bool BeginCombo(const char* label, const char* preview, ImGuiComboFlags flags = 0);
// The same with a preview shown as given: an element's name, or a text already translated.
bool BeginComboAsShown(const char* label, const char* preview, ImGuiComboFlags flags = 0);
bool Button(const char* label, const ImVec2& size = ImVec2(0, 0));
ImVec2 CalcTextSize(const char* text, const char* textEnd = nullptr,
                    bool hideAfterDoubleHash = false, float wrapWidth = -1.0f);
bool Checkbox(const char* label, bool* value);
bool CollapsingHeader(const char* label, ImGuiTreeNodeFlags flags = 0);
bool Combo(const char* label, int* current, const char* itemsSeparatedByZeros,
           int popupMaxHeightInItems = -1);
bool Combo(const char* label, int* current, const char* const items[], int count,
           int popupMaxHeightInItems = -1);
// The values of an enumeration, numbered from 0 in the order of `items`.
template <typename E>
  requires std::is_enum_v<E>
bool Combo(const char* label, E* current, const char* const items[], int count) {
  int index = int(*current);
  if (!Combo(label, &index, items, count)) return false;
  *current = E(index);
  return true;
}
bool DragFloat(const char* label, float* v, float speed = 1.0f, float min = 0.0f, float max = 0.0f,
               const char* format = "%.3f", ImGuiSliderFlags flags = 0);
bool DragFloat2(const char* label, float v[2], float speed = 1.0f, float min = 0.0f,
                float max = 0.0f, const char* format = "%.3f", ImGuiSliderFlags flags = 0);
bool DragFloat3(const char* label, float v[3], float speed = 1.0f, float min = 0.0f,
                float max = 0.0f, const char* format = "%.3f", ImGuiSliderFlags flags = 0);
bool DragFloatRange2(const char* label, float* lower, float* upper, float speed = 1.0f,
                     float min = 0.0f, float max = 0.0f, const char* format = "%.3f",
                     const char* formatMax = nullptr, ImGuiSliderFlags flags = 0);
// The library window of that title in the current language, or null.
ImGuiWindow* FindWindowByName(const char* title);
bool InputFloat(const char* label, float* v, float step = 0.0f, float stepFast = 0.0f,
                const char* format = "%.3f", ImGuiInputTextFlags flags = 0);
bool InputFloat2(const char* label, float v[2], const char* format = "%.3f",
                 ImGuiInputTextFlags flags = 0);
bool InputFloat3(const char* label, float v[3], const char* format = "%.3f",
                 ImGuiInputTextFlags flags = 0);
bool InputInt(const char* label, int* v, int step = 1, int stepFast = 100,
              ImGuiInputTextFlags flags = 0);
bool InputText(const char* label, char* buffer, size_t bufferSize, ImGuiInputTextFlags flags = 0,
               ImGuiInputTextCallback callback = nullptr, void* userData = nullptr);
void OpenPopup(const char* name, ImGuiPopupFlags flags = 0);
void SeparatorText(const char* title);
bool SliderFloat(const char* label, float* v, float min, float max, const char* format = "%.3f",
                 ImGuiSliderFlags flags = 0);
bool SliderInt(const char* label, int* v, int min, int max, const char* format = "%d",
               ImGuiSliderFlags flags = 0);
void TableHeadersRow();
bool TreeNode(const char* label);

// Scope guards: what they begin ends when they go out of scope, also when an exception passes,
// so a panel that throws never leaves the frame unbalanced. A window or child left by an
// exception first ends whatever its content left begun (an open card included).
class Window {
 public:
  explicit Window(const char* title, bool* open = nullptr, ImGuiWindowFlags flags = 0);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  explicit operator bool() const { return visible_; }

 private:
  bool visible_;
  int exceptions_;
};

class Child {
 public:
  explicit Child(const char* id, const ImVec2& size = ImVec2(0, 0), bool border = false,
                 ImGuiWindowFlags flags = 0);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  explicit operator bool() const { return visible_; }

 private:
  std::string id_;
  bool visible_;
  int exceptions_;
};

class IdScope {
 public:
  explicit IdScope(const char* id) { ImGui::PushID(id); }
  explicit IdScope(int id) { ImGui::PushID(id); }
  ~IdScope() { ImGui::PopID(); }
  IdScope(const IdScope&) = delete;
  IdScope& operator=(const IdScope&) = delete;
};

// Any number of colours, popped together.
class StyleColors {
 public:
  StyleColors() = default;
  StyleColors(ImGuiCol colour, const ImVec4& value) { push(colour, value); }
  ~StyleColors() { ImGui::PopStyleColor(count_); }
  StyleColors(const StyleColors&) = delete;
  StyleColors& operator=(const StyleColors&) = delete;
  StyleColors& push(ImGuiCol colour, const ImVec4& value) {
    ImGui::PushStyleColor(colour, value);
    ++count_;
    return *this;
  }

 private:
  int count_ = 0;
};

class StyleVars {
 public:
  StyleVars() = default;
  StyleVars(ImGuiStyleVar var, const ImVec2& value) { push(var, value); }
  StyleVars(ImGuiStyleVar var, float value) { push(var, value); }
  ~StyleVars() { ImGui::PopStyleVar(count_); }
  StyleVars(const StyleVars&) = delete;
  StyleVars& operator=(const StyleVars&) = delete;
  StyleVars& push(ImGuiStyleVar var, const ImVec2& value) {
    ImGui::PushStyleVar(var, value);
    ++count_;
    return *this;
  }
  StyleVars& push(ImGuiStyleVar var, float value) {
    ImGui::PushStyleVar(var, value);
    ++count_;
    return *this;
  }

 private:
  int count_ = 0;
};

class Group {
 public:
  Group() { ImGui::BeginGroup(); }
  ~Group() { ImGui::EndGroup(); }
  Group(const Group&) = delete;
  Group& operator=(const Group&) = delete;
};

class Disabled {
 public:
  explicit Disabled(bool disabled = true) { ImGui::BeginDisabled(disabled); }
  ~Disabled() { ImGui::EndDisabled(); }
  Disabled(const Disabled&) = delete;
  Disabled& operator=(const Disabled&) = delete;
};

}  // namespace pelk::ui

namespace pelk {

// The combo box with a preview that wraps instead of being clipped; the label is already built
// and the preview already translated. True while the popup is open (end it with EndCombo).
bool fittedCombo(const char* label, const char* preview, ImGuiComboFlags flags = 0);
// A combo over texts already translated; true when the user picked an item.
bool comboList(const char* label, int* current, std::span<const char* const> items,
               int popupItems = -1);

}  // namespace pelk
