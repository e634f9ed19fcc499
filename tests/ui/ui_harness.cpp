/*
 * Runs interface frames without a window and lets tests act on what they drew. Input calls write
 * into the App's input record and then call frame(), which copies the record into ImGui, calls
 * `draw`, renders and keeps the recorded items; lookups such as item() and clickItem() read that
 * kept list, so at least one frame must run first. The interface settings and the ImGui context
 * are process-wide, so construction and destruction both reset them. GpuUiHarness hooks in before
 * and after each frame to put the draw data on a real back buffer.
 */
#include "ui/ui_harness.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <exception>
#include <stdexcept>

#include "interface/interface_context.hpp"
#include "interface/remembered_sections.hpp"
#include "interface/skin.hpp"
#include "i18n/translation.hpp"
#include "platform/image_codec.hpp"
#include "platform/safe_file.hpp"
#include "render/gpu_context.hpp"
#include "ui/widgets/cards.hpp"
#include "ui/widgets/colours.hpp"
#include "ui/widgets/controls.hpp"
#include "ui/widgets/imgui_access.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/sections.hpp"

namespace pelk::testing {
namespace {

// Every process-wide setting of the interface back to how the program starts.
void resetInterfaceState() {
  // Runs on construction and again on destruction, so a setting changed by one test reaches
  // neither the next harness nor code that runs without one.
  currentSkin = Skin::colorAccents;
  coveragePalette = 0;
  stackedLabels = false;
  compactPanel = false;
  labelAuditActive = false;
  labelAuditChecked = 0;
  labelAuditClipped = 0;
  rememberedSections.clear();
  appliedSectionKeys.clear();
  sectionsForcedOpen = false;
  sectionStateRequests.clear();
  accordion = false;
  accordionOpenId = 0;
  currentCard.open = false;
  openCardCount = 0;
  cardSectionMode = false;
  inlineGuidance = false;
  compactToggles = false;
  rememberedSectionsChanged = false;
}

ImVec2 between(ImVec2 a, ImVec2 b, float f) {
  return ImVec2(a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f);
}

}  // namespace

UiHarness::UiHarness(ImVec2 display)
    : display_(display), app_(std::make_unique<App>()), language_(interfaceLanguage) {
  resetInterfaceState();
  createInterfaceContext("");
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = display_;
  unsigned char* pixels = nullptr;
  int width = 0;
  int height = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);  // the frame needs a built atlas
}

// The font pointers are cleared with the context, so later code cannot pick up a font that went
// with it. The App is a member and is destroyed only after this body, when the context is already
// gone.
UiHarness::~UiHarness() {
  ImGui::DestroyContext();
  titleFont = smallFont = monoFont = nullptr;
  resetInterfaceState();
  interfaceLanguage = language_;
}

// The order matters: input, skin and the beforeFrame() hook must be done before NewFrame(), and
// the items are collected only after rendering.
void UiHarness::frame() {
  beforeFrame();
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = display_;
  io.DeltaTime = frameSeconds_;
  copyInputToInterface(app_->input);
  resetFrameTextCaches();
  applySkin();
  ImGui::NewFrame();
  startWidgetFrame();
  // An exception from `draw` is held rather than passed on at once, so rendering, texture release
  // and input reset still run and the next frame starts normally. It is rethrown as the last step.
  std::exception_ptr failure;
  try {
    if (draw) draw(*app_);
  } catch (...) {
    failure = std::current_exception();
    recoverInterfaceFrame();
  }
  const std::string open = openInterfaceStacks();
  if (!open.empty()) {
    ADD_FAILURE() << "Frame " << frameCount_ << " left begun: " << open;
    recoverInterfaceFrame();
  }
  ImGui::Render();
  // The hook runs before the frame's textures are released, because GpuUiHarness draws the frame's
  // draw data there.
  afterRender();
  releaseFrameGlTextures();
  // This replaces the whole list, so a pointer or reference from findItem() or item() holds only
  // until the next frame. Copy the item to use it longer.
  items_ = recordedItems();
  startInputFrame(app_->input);
  ++frameCount_;
  if (failure) std::rethrow_exception(failure);
}

void UiHarness::frames(int count) {
  for (int i = 0; i < count; ++i) frame();
}

void UiHarness::moveMouse(ImVec2 to) {
  pelk::moveMouse(app_->input, {to.x, to.y});
  frame();
}

// The button stays down across later frames until release() is called, which is what lets drag()
// move with it held.
void UiHarness::press(MouseButton button) {
  setMouseButton(app_->input, button, true);
  frame();
}

void UiHarness::release(MouseButton button) {
  setMouseButton(app_->input, button, false);
  frame();
}

void UiHarness::click(ImVec2 at, MouseButton button) {
  moveMouse(at);  // the library decides what is hovered from the frame before the press
  press(button);
  release(button);
}

// Takes five frames in all. The second press comes two frames after the first, about 0.033 s at
// the default frame length; a long setFrameSeconds() value can push the two presses too far apart
// to count as a double click.
void UiHarness::doubleClick(ImVec2 at) {
  click(at);
  press();
  release();
}

// Counting from 1 makes the last move land exactly on `to`: with 4 steps from x = 100 to x = 140
// the mouse visits 110, 120, 130 and 140. With 0 steps it presses and releases at `from`.
void UiHarness::drag(ImVec2 from, ImVec2 to, int steps, MouseButton button) {
  moveMouse(from);
  press(button);
  for (int i = 1; i <= steps; ++i) moveMouse(between(from, to, float(i) / float(steps)));
  release(button);
}

void UiHarness::wheel(ImVec2 at, float notches) {
  moveMouse(at);
  app_->input.wheel = notches;
  frame();
}

// Key and modifiers are down for one frame and all up in the second, so nothing stays held for the
// next gesture.
void UiHarness::pressKey(int scancode, KeyModifiers modifiers) {
  InputFrame& input = app_->input;
  input.ctrl = modifiers.ctrl;
  input.shift = modifiers.shift;
  input.alt = modifiers.alt;
  setKey(input, scancode, true);
  frame();
  setKey(input, scancode, false);
  input.ctrl = input.shift = input.alt = false;
  frame();
}

void UiHarness::typeText(std::string_view utf8) {
  app_->input.text = std::string(utf8);
  frame();
}

const RecordedItem* UiHarness::findItem(std::string_view key, std::string_view window) const {
  return findRecordedItem(items_, key, window);
}

const RecordedItem& UiHarness::item(std::string_view key, std::string_view window) const {
  if (const RecordedItem* found = findItem(key, window)) return *found;
  std::string recorded;
  for (const RecordedItem& item : items_) recorded += "\n  " + item.window + " / " + item.label;
  throw std::out_of_range("No item \"" + std::string(key) +
                          "\" in the last frame; recorded:" + recorded);
}

const RecordedItem* UiHarness::findItem(ImGuiID id) const {
  for (const RecordedItem& item : items_)
    if (item.id == id) return &item;
  return nullptr;
}

ImVec2 UiHarness::centre(const RecordedItem& item) { return between(item.min, item.max, 0.5f); }

void UiHarness::clickItem(std::string_view key, std::string_view window) {
  // An item that appeared in the last frame (a popup's first frame, say) may still move while
  // its window settles: aim again until it stays put.
  ImVec2 at = centre(item(key, window));
  // Each try moves the mouse, draws a frame and compares the item's centre before and after; equal
  // centres end the loop. After three tries the press happens wherever the mouse last went. item()
  // throws if the item vanishes meanwhile.
  for (int tries = 0; tries < 3; ++tries) {
    moveMouse(at);
    const ImVec2 now = centre(item(key, window));
    if (now.x == at.x && now.y == at.y) break;
    at = now;
  }
  press();
  release();
}

// Gives an empty list before the first rendered frame. The match includes alpha, so the
// transparent edge vertices ImGui adds for anti-aliasing are not counted for an opaque colour.
std::vector<ImVec2> UiHarness::verticesOfColour(ImU32 colour) const {
  std::vector<ImVec2> found;
  const ImDrawData* data = ImGui::GetDrawData();
  if (!data) return found;
  for (int n = 0; n < data->CmdListsCount; ++n) {
    for (const ImDrawVert& v : data->CmdLists[n]->VtxBuffer)
      if (v.col == colour) found.push_back(v.pos);
  }
  return found;
}

TestWindow::TestWindow(const char* title, ImVec2 size, ImVec2 pos, ImGuiWindowFlags flags) {
  ImGui::SetNextWindowPos(pos, ImGuiCond_Always);
  ImGui::SetNextWindowSize(size, ImGuiCond_Always);
  ImGui::Begin(title, nullptr,
               flags | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoCollapse);
}

TestWindow::~TestWindow() {
  // While an exception unwinds, the card and the stacks that the throwing code left open must be
  // closed first, since End() has to find this window as the current one.
  if (std::uncaught_exceptions() > 0) {
    abandonOpenCard(currentWindowId());
    recoverWindowStacks();
  }
  ImGui::End();
}

// The base constructor has already made the context and the font atlas, which the renderer set up
// here depends on.
GpuUiHarness::GpuUiHarness(ImVec2 display) : UiHarness(display) {
  Renderer& renderer = app().renderer;
  renderer.initialize(sharedHeadlessGlContext());
  if (renderer.backBuffer.width != int(display.x) || renderer.backBuffer.height != int(display.y)) {
    createColourTarget(renderer, int(display.x), int(display.y), renderer.backBuffer,
                       renderer.backBufferTarget, "Resize backbuffer", "Create backbuffer view");
  }
  initializeImguiRenderer(backend_);
}

// Runs before the base destructor, so the ImGui context still exists while the renderer shuts
// down.
GpuUiHarness::~GpuUiHarness() { shutdownImguiRenderer(backend_); }

void GpuUiHarness::beforeFrame() { refreshImguiFontAtlas(backend_); }

void GpuUiHarness::afterRender() {
  Renderer& renderer = app().renderer;
  renderer.clearBackBuffer();
  renderImguiDrawData(backend_, *ImGui::GetDrawData(), renderer.backBufferTarget);
}

std::vector<std::uint8_t> GpuUiHarness::pixels() const {
  // The texture's first row is the top row, as in the screenshots.
  glBarrier(gl_barrier::kTextureUpdate);
  return readGlTexture(app().renderer.backBuffer);
}

// An unset or empty variable writes nothing and gives an empty path. A name may hold a subfolder:
// "plan/grid" creates "plan" and writes grid.png in it.
std::filesystem::path GpuUiHarness::writeScreenshot(std::string_view name) const {
  const char* folder = std::getenv("PELK_TEST_SCREENSHOTS");
  if (!folder || !*folder) return {};
  const std::filesystem::path path = std::filesystem::path(folder) / (std::string(name) + ".png");
  std::filesystem::create_directories(path.parent_path());
  const std::vector<std::uint8_t> rgba = pixels();
  const std::vector<std::uint8_t> png =
      encodePng(rgba, std::uint32_t(display().x), std::uint32_t(display().y));
  replaceFileSafely(path, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
  return path;
}

}  // namespace pelk::testing
