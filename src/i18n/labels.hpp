#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_dialog_filter.hpp"

namespace pelk {

// A widget label in the current language whose widget identifier is the same in every
// language: the label itself when nothing translates, else shown text + "###" + identifier,
// interned until the next frame start.
const char* translateLabel(const char* label);

// translate() copied into one shared buffer for a platform call (message boxes); valid until
// the next call. UTF-8 throughout, so no conversion is needed.
const char* translateWide(const char* text);

// Every label and pattern translated; the result stays valid for the next 32 calls.
const std::vector<FileDialogFilter>& translateFilterList(
    const std::vector<FileDialogFilter>& filters);

// The widget library's own texts follow the interface language. Dear ImGui 1.86 has no
// localisation entry point, so registering only records the language it was done for.
void registerImGuiLocalization();

struct ImGuiLocalizationState {
  std::int32_t language = -1;  // -1 until the first registration
  std::uint64_t registrations = 0;
};
const ImGuiLocalizationState& imguiLocalizationState();

}  // namespace pelk
