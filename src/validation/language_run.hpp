#pragma once
// What the two files of the language and responsive-layout run share: the first frame's
// preference, identifier and translation checks (language_preferences_checks.cpp) and the
// section-memory window that frame 8 draws in a context of its own.
#include <filesystem>

namespace pelk {

struct App;

// Frame 0: the language and the other preferences of one file, their fallbacks, window
// geometry, identifiers that do not depend on the language, and recent texts translated.
// Leaves the App in French with `preferences` as its preferences file.
void checkLanguagePreferences(App& app, const std::filesystem::path& preferences);

// Draws "Preferences test" with two headers and a tree node in a separate interface context on
// the main font atlas. Unless `remembered`, their states are forced first (closed, open, open);
// either way they must come out so.
void preferencesTestWindow(bool remembered);

}  // namespace pelk
