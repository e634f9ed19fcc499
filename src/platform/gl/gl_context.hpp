#pragma once
#include <memory>
#include <string>
#include <vector>

namespace pelk {

// The least the kernels need of an OpenGL 4.5 driver with SPIR-V shaders.
constexpr int kMinImageUnits = 8;
constexpr int kMinComputeStorageBlocks = 8;
constexpr int kMin3dTextureSize = 2048;
constexpr int kMinComputeInvocations = 256;

struct GlContextInfo {
  std::string vendor;
  std::string renderer;
  std::string version;
  bool parallelShaderCompile = false;  // GL_ARB_parallel_shader_compile
  int imageUnits = 0;
  int computeStorageBlocks = 0;
  int max3dTextureSize = 0;
  int computeInvocations = 0;
};

struct GlContextState;

// One OpenGL 4.5 core context, robust (lose context on reset), with clip control set to the
// upper-left origin and depth 0..1. The window form owns an SDL window; the headless form is an
// EGL surfaceless context whose "window" is only a size.
struct GlContext {
  std::unique_ptr<GlContextState> state;
  GlContextInfo info;
  GlContext();
  GlContext(GlContext&&) noexcept;
  GlContext& operator=(GlContext&&) noexcept;
  ~GlContext();
};

// The window's wanted place in screen units; a smaller display gets it fitted into its usable
// area (without panels and docks) instead.
struct GlWindowOptions {
  std::string title = "PELK";
  int x = 80;
  int y = 60;
  int width = 1500;
  int height = 940;
  bool hidden = false;  // shown later by the caller
};

struct WindowRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// `wanted` when it lies inside `area`; otherwise, per axis, no larger than the area and moved
// just far enough to lie inside it.
WindowRect fitWindowRect(const WindowRect& wanted, const WindowRect& area);

// While `sink` is set, every error the current context's driver reports through its debug
// output is appended to it as the driver's message, during the call that failed; nullptr stops.
void captureGlDebugErrors(std::vector<std::string>* sink);

// Throws std::runtime_error with a clear sentence when the driver lacks OpenGL 4.5, SPIR-V shaders
// or one of the limits above.
GlContext createHeadlessGlContext(int width, int height);
// Refuses with kNoWindowSystemMessage when the video driver SDL starts for the window is not one
// that shows windows on a display (it may fall back on its offscreen driver when the display
// does not answer). A named display that does not answer is asked again for about five seconds:
// an X server resets when its last client leaves.
GlContext createWindowGlContext(const GlWindowOptions& options);

inline constexpr const char* kNoWindowSystemMessage =
    "No display: PELK needs a window system to show its window.";

// True when an SDL video driver that shows windows on a display can start here. It lets go of the
// display again, after which a server with no other client resets: a start never asks it first.
bool windowSystemAvailable();

bool hasGlWindow(const GlContext& context);
// The window's client area and the usable area of the display that holds it, in screen units
// (empty headless).
WindowRect glWindowRect(const GlContext& context);
WindowRect glUsableDisplayArea(const GlContext& context);
void makeGlContextCurrent(const GlContext& context);
// Drawable size in pixels: the window's, or the headless size.
void glDrawableSize(const GlContext& context, int& width, int& height);
void resizeHeadlessGlContext(GlContext& context, int width, int height);
// Shows the default framebuffer of the window (no-op headless), one frame per display refresh:
// by vertical sync, or by sleeping where the driver does not sync (see FramePacer).
void swapGlWindow(const GlContext& context);
// In place of a swap when the window already shows this frame: waits as long as one would.
void waitForNextGlFrame(const GlContext& context);
// The display refresh rate the window's frames are paced to (0 headless).
double glPresentationHz(const GlContext& context);
// The SDL_Window* and SDL_GLContext of the window form, for the interface's platform backend.
void* glWindowHandle(const GlContext& context);
void* glNativeContext(const GlContext& context);

}  // namespace pelk
