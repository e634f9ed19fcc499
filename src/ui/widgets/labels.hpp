#pragma once
#include <imgui.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace pelk {

// Process-wide flags of the widget layer, interface thread only.
// Labelled widgets put their label on its own wrapped line above the widget.
extern bool stackedLabels;
// Set by CompactStyleScope: section headers use less vertical padding.
extern bool compactPanel;
// While set, auditLabelWidth counts labels and those wider than their item.
extern bool labelAuditActive;
extern std::uint64_t labelAuditChecked;
extern std::uint64_t labelAuditClipped;

// The part of a label that is shown: everything before "##".
std::string_view visiblePart(std::string_view label);

// The label to hand to a labelled widget: inline when label and widget fit, else the label is
// drawn wrapped above and the widget keeps an identifier of the untranslated label. May set the
// next item's width.
std::string compactLabel(const char* label);
// The size of a button whose label may wrap; `extra` is room beside the label (an icon).
// Negative requested widths count from the right edge.
ImVec2 wrappedButtonSize(const char* label, ImVec2 requested, float extra);
// Counts the last item for the label-clipping audit, given the width its label needs.
void auditLabelWidth(float need);
// The minimum width of the next popup, from its title.
void popupWidth(const char* text);
// Adds a text to a draw list; translated when no end is given.
void drawTranslatedText(ImDrawList* drawList, ImVec2 position, ImU32 colour, const char* text,
                        const char* textEnd = nullptr);

// A region that fills the current window down to the content drawn after it (its footer): the
// height the region may take now is what is left below the cursor minus the footer's height in
// the last frame, `estimate` before that. Call footerStart right after the region and
// recordFooter after the footer, under the same identifier.
float heightAboveFooter(const char* id, float estimate);
float footerStart();
void recordFooter(const char* id, float start);

// A line of text whose format is a key of the translation table, shown in the interface language
// with the arguments (the table keeps the placeholders of each key).
void textTranslated(const char* format, ...) IM_FMTARGS(1);
// The same line as a string.
std::string formatTranslated(const char* format, ...) IM_FMTARGS(1);
// Text wrapped at the window's right edge, on the current line.
void wrappedText(std::string_view text);
// The same text, or while `shown` is false the empty space it would take, so that what follows
// stays in place when it appears.
void reservedWrappedText(std::string_view text, bool shown);
// Single-line width, and size wrapped at `wrap` px, in the current font.
float textWidth(std::string_view text);
ImVec2 wrappedTextSize(std::string_view text, float wrap);
// Adds a text wrapped at `wrap` px (0: no wrap) in the current font, optionally clipped.
void addWrappedText(ImDrawList* drawList, ImVec2 at, ImU32 colour, std::string_view text,
                    float wrap, const ImVec4* clip = nullptr);
// A name of at most `limit` bytes as it is, else its first `keep` bytes followed by "...";
// never cut inside a character.
std::string shortenedName(std::string_view name, std::size_t limit, std::size_t keep);
// Only spaces, tabs, carriage returns and line feeds, or nothing: a name that cannot be confirmed.
bool blankText(const char* text);
// Fills the buffer of a fixed-size text field with as much of `text` as fits before its final
// NUL, never half a character.
void fillTextBuffer(std::span<char> buffer, std::string_view text);

}  // namespace pelk
