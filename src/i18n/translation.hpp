#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pelk {

// 1 English, 0 French (the default). No other value is ever stored.
extern std::int32_t interfaceLanguage;

// The text to display for an English text in the current language. English returns the
// caller's pointer; French returns a table text (valid for the whole process) or a cached copy
// (valid at least until the next frame start).
const char* translate(const char* text);

// Keeps the string until the next frame start and returns its characters.
const char* internText(std::string text);

// Run once per frame before any interface code: frees the interned texts and, above the limit,
// empties the translation cache.
void resetFrameTextCaches();

// The About window's author credit line and legal notice (keys of the table).
inline constexpr const char* kAboutCreditLine = "Made by the PELK developers.";
inline constexpr const char* kAboutLegalNotice =
    "Provided as is, without warranty of any kind. Radio estimates are not measurements.";

}  // namespace pelk
