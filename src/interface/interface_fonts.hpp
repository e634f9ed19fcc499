#pragma once
// The interface fonts as the widgets read them, without the files they come from.

struct ImFont;

namespace pelk {

inline constexpr float kDefaultFontPixels = 17.0f;
inline constexpr float kTitleFontPixels = 30.0f;
inline constexpr float kSmallFontPixels = 12.0f;
inline constexpr float kMonoFontPixels = 15.0f;

// The interface fonts beside the default one; empty before the interface is set up.
extern ImFont* titleFont;
extern ImFont* smallFont;
extern ImFont* monoFont;  // fixed width

// Vertical padding of our separator text (the library version has no style value for it).
extern float separatorTextPaddingY;

}  // namespace pelk
