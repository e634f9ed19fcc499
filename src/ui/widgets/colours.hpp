#pragma once
#include <imgui.h>

namespace pelk {

// Set by the inspector sidebar while it draws its sections: sectionHeader draws cards.
extern bool cardSectionMode;

// The accent of a section by its English title: emitters, receivers, furniture, else general.
ImVec4 sectionAccent(const char* title);
// The coloured header of a property panel's section; true when open.
bool sectionHeader(const char* title);
// The product title with its version, as the top bar and the About window show it.
void brandHeader(const char* version);

}  // namespace pelk
