/*
 * Draws ImGui frames through the renderer backend on a headless context and reads the pixels back,
 * then checks the two ways of avoiding work: a signature for a whole frame and a list of changed
 * rectangles. The fixture always hands a test an open ImGui frame; helpers that run several frames
 * end one with Render and open the next with NewFrame. Both ways rely on content versions of
 * textures, so the order of writes, draws and recorded versions matters throughout.
 */
#include "render/imgui_renderer.hpp"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

#include "gpu_context.hpp"
#include "render/interface_damage.hpp"
#include "render/renderer.hpp"

namespace pelk {
namespace {

using Rgba = std::array<std::uint8_t, 4>;

constexpr ImU32 kRed = IM_COL32(255, 0, 0, 255);
constexpr ImU32 kGreen = IM_COL32(0, 255, 0, 255);
constexpr ImU32 kBlue = IM_COL32(0, 0, 255, 255);
constexpr ImU32 kGrey = IM_COL32(128, 128, 128, 255);

// Expects tightly packed rows of 4-byte texels and a position inside the image. With a width of
// 1280, (5, 715) starts at byte (715 * 1280 + 5) * 4 = 3660820. The channels come back in stored
// order, which is BGRA for an exported frame.
Rgba pixel(const std::vector<std::uint8_t>& texels, int width, int x, int y) {
  const std::size_t i = (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4;
  return {texels[i], texels[i + 1], texels[i + 2], texels[i + 3]};
}

class GpuImguiRenderer : public GpuTest {
 protected:
  // The GL side and the ImGui context must both exist before the backend is initialised, and the
  // display size must be set before NewFrame. The frame is left open so that a test can add to its
  // draw lists straight away.
  void SetUp() override {
    GpuTest::SetUp();
    renderer.initialize(sharedHeadlessGlContext());
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // Without a settings file, window positions from one run cannot leak into another.
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(float(kTestBackBufferWidth), float(kTestBackBufferHeight));
    io.DeltaTime = 1.0f / 60.0f;
    initializeImguiRenderer(backend);
    ImGui::NewFrame();
  }
  // The backend goes first, while the ImGui context it was set up with still exists.
  void TearDown() override {
    shutdownImguiRenderer(backend);
    ImGui::DestroyContext();
  }
  // Ends the frame and draws it over the cleared back buffer; returns its RGBA texels.
  std::vector<std::uint8_t> renderToBackBuffer() {
    ImGui::Render();
    renderer.clearBackBuffer();
    renderImguiDrawData(backend, *ImGui::GetDrawData(), renderer.backBufferTarget);
    return readGlTexture(renderer.backBuffer);
  }
  Renderer renderer;
  ImguiRenderer backend;
};

TEST_F(GpuImguiRenderer, FrameIsUprightInTheBackBuffer) {
  ImDrawList& draw = *ImGui::GetForegroundDrawList();
  draw.AddRectFilled(ImVec2(0, 0), ImVec2(100, 50), kRed);
  // Different colours in opposite corners expose a flip: upside down, the red would turn up at (5,
  // 715), where the clear colour is expected.
  draw.AddRectFilled(ImVec2(1180, 670), ImVec2(1280, 720), kBlue);
  ImGui::Begin("Window");
  ImGui::TextUnformatted("Text from the font atlas");
  ImGui::End();
  const std::vector<std::uint8_t> texels = renderToBackBuffer();
  const int w = kTestBackBufferWidth;
  EXPECT_EQ(pixel(texels, w, 5, 5), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(pixel(texels, w, 95, 45), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(pixel(texels, w, 1275, 715), (Rgba{0, 0, 255, 255}));
  // The back buffer's clear colour where nothing is drawn.
  EXPECT_EQ(pixel(texels, w, 640, 600), (Rgba{15, 18, 23, 255}));
  EXPECT_EQ(pixel(texels, w, 5, 715), (Rgba{15, 18, 23, 255}));
}

TEST_F(GpuImguiRenderer, LargeListsUseVertexOffsets) {
  ImDrawList& draw = *ImGui::GetForegroundDrawList();
  // 20000 rectangles of 4 vertices pass the 65536 vertices that 16-bit indices reach.
  for (int i = 0; i < 20000; ++i) draw.AddRectFilled(ImVec2(1000, 600), ImVec2(1004, 604), kGrey);
  // Added after 80000 other vertices, this rectangle is reached by 16-bit indices only if the
  // backend adds the command's VtxOffset. If it were ignored, the indices would pick vertices of
  // the grey rectangles and (610, 310) would not be green.
  draw.AddRectFilled(ImVec2(600, 300), ImVec2(620, 320), kGreen);
  ImGui::Render();
  bool offset = false;
  const ImDrawData& data = *ImGui::GetDrawData();
  for (int n = 0; n < data.CmdListsCount; ++n) {
    for (const ImDrawCmd& cmd : data.CmdLists[n]->CmdBuffer) offset |= cmd.VtxOffset > 0;
  }
  EXPECT_TRUE(offset);
  renderer.clearBackBuffer();
  renderImguiDrawData(backend, data, renderer.backBufferTarget);
  const std::vector<std::uint8_t> texels = readGlTexture(renderer.backBuffer);
  EXPECT_EQ(pixel(texels, kTestBackBufferWidth, 610, 310), (Rgba{0, 255, 0, 255}));
  EXPECT_EQ(pixel(texels, kTestBackBufferWidth, 1002, 602), (Rgba{128, 128, 128, 255}));
}

// ImGui takes a plain function pointer here, which cannot capture, so the count lives outside the
// test and is zeroed at its start.
int callbackRuns = 0;

// Replaces the program and blend state the backend had set, so whatever is drawn next depends on
// the reset entry that follows it in the list.
void spoilState(const ImDrawList*, const ImDrawCmd*) {
  ++callbackRuns;
  useGlProgram(GlProgram{});
  applyGlBlend({});
}

TEST_F(GpuImguiRenderer, CallbacksRunAndResetRestoresTheState) {
  callbackRuns = 0;
  ImDrawList& draw = *ImGui::GetForegroundDrawList();
  draw.AddRectFilled(ImVec2(0, 0), ImVec2(40, 40), kRed);
  draw.AddCallback(spoilState, nullptr);
  draw.AddCallback(ImDrawCallback_ResetRenderState, nullptr);
  draw.AddRectFilled(ImVec2(100, 0), ImVec2(140, 40), IM_COL32(0, 255, 0, 128));
  const std::vector<std::uint8_t> texels = renderToBackBuffer();
  EXPECT_EQ(callbackRuns, 1);
  EXPECT_EQ(pixel(texels, kTestBackBufferWidth, 20, 20), (Rgba{255, 0, 0, 255}));
  // Half-transparent green blended over the clear colour: the state was set again.
  const Rgba blended = pixel(texels, kTestBackBufferWidth, 120, 20);
  // An alpha of 128 leaves 127 / 255 of the clear colour: red 15 becomes 7, and green becomes 128
  // + 8 = 136. Without blending they would read 0 and 255, well outside the tolerance of 2.
  EXPECT_NEAR(blended[0], 15 * 127 / 255, 2);
  EXPECT_NEAR(blended[1], 128 + 18 * 127 / 255, 2);
}

TEST_F(GpuImguiRenderer, RendersIntoAFramebufferOfAnotherSize) {
  ImGui::GetForegroundDrawList()->AddRectFilled(ImVec2(0, 0), ImVec2(100, 50), kRed);
  ImGui::Render();
  renderer.ensureExportTarget(640, 360);
  bindGlFramebuffer(renderer.exportTarget);
  clearGlColour(0, 0, 0, 1);
  renderImguiDrawData(backend, *ImGui::GetDrawData(), renderer.exportTarget);
  const std::vector<std::uint8_t> frame = renderer.readExportFrame(renderer.exportTexture);
  // Half the display size: the rectangle covers 50 x 25 pixels; BGRA.
  EXPECT_EQ(pixel(frame, 640, 45, 20), (Rgba{0, 0, 255, 255}));
  // Both this point and the next lie inside the 100 x 50 rectangle in display units but outside
  // its 50 x 25 pixels here, so they would be red if the drawing were not scaled to the target.
  EXPECT_EQ(pixel(frame, 640, 55, 20), (Rgba{0, 0, 0, 255}));
  EXPECT_EQ(pixel(frame, 640, 45, 30), (Rgba{0, 0, 0, 255}));
}

// The main loop keeps a picture the window already shows instead of drawing it again, so the
// signature must change with anything that changes the pixels, and give up (0) where the draw
// data cannot tell.
TEST_F(GpuImguiRenderer, SignatureTellsAnUnchangedPictureFromAChangedOne) {
  const auto window = [](const char* text, float x) {
    // Position and size are forced on each call, so a case that moves the window leaves nothing
    // behind for the next one.
    ImGui::SetNextWindowPos(ImVec2(x, 40), ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(300, 120), ImGuiCond_Always);
    ImGui::Begin("Idle");
    ImGui::TextUnformatted(text);
    ImGui::End();
  };
  // Takes the signature between Render and NewFrame, while the draw data is still valid, and
  // leaves a new frame open so that calls can follow one another. Nothing is drawn to the target.
  const auto signatureOf = [&](const std::function<void()>& draw,
                               const GlFramebuffer& target) {
    draw();
    ImGui::Render();
    const std::uint64_t signature = imguiFrameSignature(backend, *ImGui::GetDrawData(), target);
    ImGui::NewFrame();
    return signature;
  };
  const GlFramebuffer& backBuffer = renderer.backBufferTarget;
  const auto base = [&] { window("Nothing moves", 40); };
  signatureOf(base, backBuffer);  // a window's first frame is laid out, not drawn
  const std::uint64_t shown = signatureOf(base, backBuffer);
  ASSERT_NE(shown, 0u);

  // Only the size is filled in, with no GL object behind it; that is enough because signatureOf
  // never draws into its target.
  GlFramebuffer smaller;
  smaller.width = 640;
  smaller.height = 360;
  struct Case {
    const char* name;
    std::function<void()> draw;
    const GlFramebuffer* target;
    bool samePicture;
  };
  const Case cases[] = {
      {"the same frame again", base, &backBuffer, true},
      {"another text", [&] { window("Something moved", 40); }, &backBuffer, false},
      {"the window moved", [&] { window("Nothing moves", 41); }, &backBuffer, false},
      {"a smaller back buffer", base, &smaller, false},
      {"a line drawn over it",
       [&] {
         base();
         ImGui::GetForegroundDrawList()->AddLine(ImVec2(0, 0), ImVec2(5, 5), kRed);
       },
       &backBuffer, false},
  };
  // Each case is compared with the one base signature, not with the case before it. It must also
  // be nonzero, since 0 would pass as a difference while meaning that no signature could be given.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::uint64_t signature = signatureOf(c.draw, *c.target);
    EXPECT_NE(signature, 0u);
    EXPECT_EQ(signature == shown, c.samePicture);
  }

  // A picture that samples another texture stays the same until that texture is written: an
  // upload, a draw into it or a dispatch storing to it changes the signature.
  const GlTexture tile = createGlTexture2d(4, 4, GlFormat::rgba8);
  const GlFramebuffer tileTarget = createGlFramebuffer(&tile, nullptr);
  const auto image = [&] {
    base();
    // A second Begin with the same name in one frame appends to the window that base has just
    // filled.
    ImGui::Begin("Idle");
    ImGui::Image(imguiTextureId(tile), ImVec2(16, 16));
    ImGui::End();
  };
  signatureOf(image, backBuffer);
  const std::uint64_t withImage = signatureOf(image, backBuffer);
  ASSERT_NE(withImage, 0u);
  EXPECT_NE(withImage, shown);
  EXPECT_EQ(signatureOf(image, backBuffer), withImage);
  const std::vector<std::uint8_t> texels(4 * 4 * 4, 200);
  // The signature has to follow writes, not texel values: after the clear the tile is a single
  // colour, so generating mipmaps leaves its top level as it was, yet the signature must still
  // change.
  const std::function<void()> writes[] = {
      [&] { uploadGlTexture(tile, texels.data()); },
      [&] {
        bindGlFramebuffer(tileTarget);
        clearGlColour(0.1f, 0.2f, 0.3f, 1.0f);
        unbindGlFramebuffer();
      },
      [&] { generateGlMipmaps(tile); },
  };
  std::uint64_t before = withImage;
  for (const auto& write : writes) {
    write();
    const std::uint64_t after = signatureOf(image, backBuffer);
    EXPECT_NE(after, 0u);
    EXPECT_NE(after, before);
    EXPECT_EQ(signatureOf(image, backBuffer), after);  // nothing written since
    // Each write is measured against the state the previous one left, so a signature that changed
    // only at the first write would fail.
    before = after;
  }
  // Drawing the interface into the back buffer is not a write of what it samples.
  bindGlFramebuffer(backBuffer);
  clearGlColour(0, 0, 0, 1);
  EXPECT_EQ(signatureOf(image, backBuffer), before);

  // The sampler callback and the state reset are known; any other callback draws what it likes.
  const auto sampled = [&] {
    base();
    ImGui::GetForegroundDrawList()->AddCallback(bindImguiSampler, &renderer.linearSampler);
    ImGui::GetForegroundDrawList()->AddCallback(ImDrawCallback_ResetRenderState, nullptr);
  };
  const auto callback = [&] {
    base();
    ImGui::GetForegroundDrawList()->AddCallback([](const ImDrawList*, const ImDrawCmd*) {},
                                                nullptr);
  };
  EXPECT_NE(signatureOf(sampled, backBuffer), 0u);
  // The callback does nothing, but that cannot be seen from a function pointer, so the answer is
  // still 0.
  EXPECT_EQ(signatureOf(callback, backBuffer), 0u);
}

// The window draws again only the rectangles in which a frame differs from the one before: each
// frame so drawn over the last must come out as the frame drawn whole, and a small change must
// stay small.
TEST_F(GpuImguiRenderer, DrawingOnlyWhatChangedGivesTheWholeFramesPicture) {
  const GlTexture tile = createGlTexture2d(8, 8, GlFormat::rgba8);
  const auto panel = [&](const char* clock, float x, bool extra) {
    ImGui::SetNextWindowPos(ImVec2(x, 40), ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(300, 160), ImGuiCond_Always);
    ImGui::Begin("Panel");
    ImGui::TextUnformatted("Local electric field");
    ImGui::TextUnformatted(clock);
    ImGui::Image(imguiTextureId(tile), ImVec2(64, 64));
    ImGui::End();
    ImGui::SetNextWindowPos(ImVec2(500, 300), ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(400, 200), ImGuiCond_Always);
    ImGui::Begin("Behind");
    ImGui::TextUnformatted("A second window with a few words");
    ImGui::End();
    if (extra) {
      ImGui::SetNextWindowPos(ImVec2(700, 350), ImGuiCond_Always);
      ImGui::Begin("Tooltip-like", nullptr, ImGuiWindowFlags_AlwaysAutoResize);
      ImGui::TextUnformatted("over the other");
      ImGui::End();
    }
    ImGui::GetForegroundDrawList()->AddRectFilled(ImVec2(1000, 20), ImVec2(1100, 60), kGreen);
  };
  GlTexture wholeTexture = createGlTexture2d(kTestBackBufferWidth, kTestBackBufferHeight,
                                             GlFormat::rgba8);
  GlFramebuffer whole = createGlFramebuffer(&wholeTexture, nullptr);
  const int64_t area = int64_t(kTestBackBufferWidth) * kTestBackBufferHeight;
  // Draws one frame twice, whole into the reference texture and by changed rectangles into the
  // back buffer, and returns the summed area of those rectangles. The back buffer is not cleared
  // in between frames, so an area wrongly left out keeps its old pixels and shows up in the
  // comparison.
  const auto draw = [&](const std::function<void()>& frame) {
    frame();
    ImGui::Render();
    const ImDrawData& data = *ImGui::GetDrawData();
    bindGlFramebuffer(whole);
    clearGlColour(kBackBufferClearColour[0], kBackBufferClearColour[1], kBackBufferClearColour[2],
                  kBackBufferClearColour[3]);
    renderImguiDrawData(backend, data, whole);
    const std::vector<PixelRect> changed =
        imguiChangedRects(backend.lastFrame, backend, data, renderer.backBufferTarget.width,
                          renderer.backBufferTarget.height,
                          glTextureContentVersion(renderer.backBuffer.handle.name));
    // With no rectangles, both the clear and the draw are skipped and the back buffer keeps the
    // last picture.
    if (!changed.empty()) {
      renderer.clearBackBuffer(changed);
      renderImguiDrawData(backend, data, renderer.backBufferTarget, changed);
    }
    // Drawing the rectangles is itself a write to the back buffer. The version is therefore
    // recorded after it; recorded earlier, this frame's own drawing would look like someone else's
    // at the next comparison.
    backend.lastFrame.targetVersion = glTextureContentVersion(renderer.backBuffer.handle.name);
    ImGui::NewFrame();
    int64_t covered = 0;
    for (const PixelRect& r : changed) covered += int64_t(r.width) * r.height;
    return covered;
  };
  struct Case {
    const char* name;
    std::function<void()> frame;
    int64_t mostCovered;  // pixels drawn again at most
  };
  const std::vector<std::uint8_t> texels(8 * 8 * 4, 180);
  draw([&] { panel("1.849 ns", 40, false); });  // a window's first frame is laid out, not drawn
  // The order matters, as each entry is compared with the frame drawn before it. At 1280 x 720,
  // area / 100 is 9216 pixels, room for the clock's text or the 64 x 64 image (4096). The panel
  // moving by 20 sweeps 320 x 160 = 51200 pixels, within area / 10 = 92160, whereas its old and
  // new places counted separately would come to 96000.
  const Case cases[] = {
      {"the first frame drawn", [&] { panel("1.849 ns", 40, false); }, area},
      {"the same again", [&] { panel("1.849 ns", 40, false); }, 0},
      {"the clock moved on", [&] { panel("1.852 ns", 40, false); }, area / 100},
      {"the clock grew a digit", [&] { panel("10.002 ns", 40, false); }, area / 100},
      {"the image changed",
       [&] {
         // The draw commands equal those of the previous frame, so only the write to the tile can
         // reveal the change.
         uploadGlTexture(tile, texels.data());
         panel("10.002 ns", 40, false);
       },
       area / 100},
      {"a window over the others", [&] { panel("10.002 ns", 40, true); }, area},
      {"and drawn", [&] { panel("10.002 ns", 40, true); }, area},
      {"and gone again", [&] { panel("10.002 ns", 40, false); }, area},
      {"the panel moved", [&] { panel("10.002 ns", 60, false); }, area / 10},
      {"the back buffer drawn over",
       [&] {
         // Clears after the version was recorded, so the old picture is gone although the
         // interface is the same; comparing draw data alone would redraw nothing.
         renderer.clearBackBuffer();
         panel("10.002 ns", 60, false);
       },
       area},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The call to draw must come before the readback below, because it fills both textures.
    EXPECT_LE(draw(c.frame), c.mostCovered);
    EXPECT_EQ(readGlTexture(renderer.backBuffer), readGlTexture(wholeTexture));
  }
  // Each change drew only its part.
  EXPECT_GT(draw([&] { panel("10.003 ns", 60, false); }), 0);
}

}  // namespace
}  // namespace pelk
