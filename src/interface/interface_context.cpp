#include "interface/interface_context.hpp"

#include <imgui.h>

#include <cstring>
#include <stdexcept>

#include "interface/skin.hpp"
#include "platform/safe_file.hpp"

namespace pelk {

float separatorTextPaddingY = 10.0f;
ImFont* titleFont = nullptr;
ImFont* smallFont = nullptr;
ImFont* monoFont = nullptr;

namespace {

constexpr std::size_t kMaxFontFileBytes = 16 * 1024 * 1024;
// Latin with its extensions, and general punctuation (dashes, quotes, ellipsis, the narrow
// no-break space of French punctuation).
constexpr ImWchar kGlyphRanges[] = {0x0020, 0x017F, 0x2000, 0x206F, 0};

// Read ourselves: the library treats an unreadable font file as a programming error.
std::string readFontFile(const std::filesystem::path& file) {
  std::string bytes;
  try {
    bytes = readFileBytes(file, kMaxFontFileBytes);
  } catch (const std::exception&) {
  }
  if (bytes.empty()) {
    throw std::runtime_error("Interface font missing: " + file.string() +
                             ". Install the packages fonts-open-sans and fonts-dejavu-core.");
  }
  return bytes;
}

ImFont* addFont(const std::string& bytes, float pixels) {
  void* data = IM_ALLOC(bytes.size());
  std::memcpy(data, bytes.data(), bytes.size());
  ImFontConfig config;  // the atlas owns and frees the data
  return ImGui::GetIO().Fonts->AddFontFromMemoryTTF(data, int(bytes.size()), pixels, &config,
                                                     kGlyphRanges);
}

// The font files as read at start, so the atlas can be rebuilt at another text size.
struct FontBytes {
  std::string regular;
  std::string bold;
  std::string mono;
};
FontBytes fontBytes;

void addInterfaceFonts(float scale) {
  addFont(fontBytes.regular, kDefaultFontPixels * scale);  // the first font is the default
  titleFont = addFont(fontBytes.bold, kTitleFontPixels * scale);
  smallFont = addFont(fontBytes.regular, kSmallFontPixels * scale);
  monoFont = addFont(fontBytes.mono, kMonoFontPixels * scale);
}

// Keys index the key state by SDL scancode, which are the USB HID usage numbers, in both forms.
void mapKeys(ImGuiIO& io) {
  struct KeyCode {
    ImGuiKey key;
    int scancode;
  };
  constexpr KeyCode kKeys[] = {
      {ImGuiKey_Tab, 43},        {ImGuiKey_LeftArrow, 80}, {ImGuiKey_RightArrow, 79},
      {ImGuiKey_UpArrow, 82},    {ImGuiKey_DownArrow, 81}, {ImGuiKey_PageUp, 75},
      {ImGuiKey_PageDown, 78},   {ImGuiKey_Home, 74},      {ImGuiKey_End, 77},
      {ImGuiKey_Insert, 73},     {ImGuiKey_Delete, 76},    {ImGuiKey_Backspace, 42},
      {ImGuiKey_Space, 44},      {ImGuiKey_Enter, 40},     {ImGuiKey_Escape, 41},
      {ImGuiKey_KeyPadEnter, 88}, {ImGuiKey_A, 4},         {ImGuiKey_C, 6},
      {ImGuiKey_V, 25},          {ImGuiKey_X, 27},         {ImGuiKey_Y, 28},
      {ImGuiKey_Z, 29},
  };
  for (const KeyCode& k : kKeys) io.KeyMap[k.key] = k.scancode;
}

}  // namespace

void applyInterfaceStyle() {
  ImGuiStyle& style = ImGui::GetStyle();
  style.WindowPadding = ImVec2(16.0f, 14.0f);
  style.FramePadding = ImVec2(12.0f, 9.0f);
  style.ItemSpacing = ImVec2(8.0f, 12.0f);
  style.CellPadding = ImVec2(10.0f, 8.0f);
  separatorTextPaddingY = 10.0f;
  style.WindowRounding = 9.0f;
  style.ChildRounding = 8.0f;
  style.FrameRounding = 6.0f;
  style.GrabRounding = 12.0f;
  style.PopupRounding = 9.0f;
  style.ScrollbarRounding = 8.0f;
  style.ScrollbarSize = 11.0f;
  style.GrabMinSize = 18.0f;
  style.WindowBorderSize = 1.0f;
  style.FrameBorderSize = 0.0f;
  style.TabRounding = 6.0f;
}

void createInterfaceContext(const std::string& layoutText, const InterfaceFonts& fonts) {
  FontBytes bytes{readFontFile(fonts.regular), readFontFile(fonts.bold), readFontFile(fonts.mono)};

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  if (!layoutText.empty()) ImGui::LoadIniSettingsFromMemory(layoutText.c_str(), layoutText.size());
  io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
  mapKeys(io);

  fontBytes = std::move(bytes);
  addInterfaceFonts(1.0f);

  applyInterfaceStyle();
  applySkin();
}

bool rebuildInterfaceFonts(float scale) {
  if (!ImGui::GetCurrentContext() || fontBytes.regular.empty()) return false;
  ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  atlas.Clear();
  addInterfaceFonts(scale);
  atlas.Build();
  atlas.SetTexID(nullptr);  // the renderer uploads the new atlas before the next frame
  return true;
}

void copyInputToInterface(const InputFrame& input) {
  ImGuiIO& io = ImGui::GetIO();
  io.MousePos = ImVec2(input.mousePos.x, input.mousePos.y);
  // A press and release within one frame still reaches the library as a press.
  for (std::size_t i = 0; i < input.mouseDown.size(); ++i)
    io.MouseDown[i] = input.mouseDown[i] || input.mouseClicked[i];
  io.MouseWheel = input.wheel;
  io.MouseWheelH = input.wheelHorizontal;
  static_assert(kScancodeCount <= IM_ARRAYSIZE(io.KeysDown));
  for (int k = 0; k < kScancodeCount; ++k)
    io.KeysDown[k] = input.keysDown[std::size_t(k)] || input.keysPressed[std::size_t(k)];
  io.KeyCtrl = input.ctrl;
  io.KeyShift = input.shift;
  io.KeyAlt = input.alt;
  io.KeySuper = input.super;
  if (!input.text.empty()) io.AddInputCharactersUTF8(input.text.c_str());
}

}  // namespace pelk
