/*
 * Creates an OpenGL 4.5 core context, either through EGL without a window or through SDL with one,
 * and keeps everything that belongs to it in GlContextState. Both creation paths make the new
 * context current and then run prepareCurrentContext, which checks the driver, loads the extension
 * entry points and sets the clip convention. The state exists before the first step that needs
 * undoing, so an exception midway runs its destructor over whatever was built. Later functions
 * choose by the window pointer: SDL and the frame pacer with one, EGL or a stored size without.
 */
#include "platform/gl/gl_context.hpp"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "platform/gl/frame_pacer.hpp"
#include "platform/gl/gl_api.hpp"
#include "platform/gl/gl_worker_context.hpp"

namespace pelk {

// A non-null `window` marks the window form, and the functions below branch on that pointer alone.
// The fields of the form not in use keep their null defaults, which lets one destructor serve
// both.
struct GlContextState {
  // Headless form.
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext eglContext = EGL_NO_CONTEXT;
  // No surface of this size exists: the numbers are only what glDrawableSize reports without a
  // window.
  int width = 0;
  int height = 0;
  // Window form.
  SDL_Window* window = nullptr;
  SDL_GLContext sdlContext = nullptr;
  FramePacer pacer;
  std::shared_ptr<GlProgramWorker> programWorker;

  // The order matters: first the worker, then the context, then the window it was made for, and
  // last the video subsystem that owns the window.
  ~GlContextState() {
    programWorker.reset();  // its context shares this one's objects
    if (eglContext != EGL_NO_CONTEXT) {
      // EGL only marks a context that is still current for deletion, so it is released from this
      // thread first.
      if (eglGetCurrentContext() == eglContext) {
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
      }
      eglDestroyContext(display, eglContext);
    }
    // The display is not terminated: every headless context of the process shares it, and
    // eglTerminate would end the others too.
    if (sdlContext) SDL_GL_DeleteContext(sdlContext);
    if (window) SDL_DestroyWindow(window);
    // Balances the one SDL_InitSubSystem that startWindowDriver leaves open. SDL counts these
    // calls, so a missing or extra one would keep video alive or stop it under another user. The
    // headless form has both pointers null and never touches SDL.
    if (sdlContext || window) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
};

// These are defaulted here and not in the header because unique_ptr can delete GlContextState only
// where that type is complete.
GlContext::GlContext() = default;
GlContext::GlContext(GlContext&&) noexcept = default;
GlContext& GlContext::operator=(GlContext&&) noexcept = default;
GlContext::~GlContext() = default;

namespace {

#ifndef NDEBUG
void APIENTRY printGlMessage(GLenum, GLenum type, GLuint, GLenum severity, GLsizei,
                               const GLchar* message, const void*) {
  if (severity == GL_DEBUG_SEVERITY_NOTIFICATION) return;
  std::fprintf(stderr, "GL %s: %s\n", type == GL_DEBUG_TYPE_ERROR ? "error" : "note", message);
}
#endif

// Not owned: the vector must stay alive until captureGlDebugErrors is called again with another
// sink or nullptr.
std::vector<std::string>* debugErrorSink = nullptr;

// The driver owns `message` only for the length of the callback, so the text is copied into the
// sink.
void APIENTRY keepGlError(GLenum, GLenum type, GLuint, GLenum, GLsizei, const GLchar* message,
                          const void*) {
  if (type == GL_DEBUG_TYPE_ERROR && debugErrorSink) debugErrorSink->emplace_back(message);
}

// A core profile has no single extension string, so the names are asked for one by one. Whole
// names are compared; a longer name that merely begins with `name` does not match.
bool hasExtension(std::string_view name) {
  GLint count = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &count);
  for (GLint i = 0; i < count; ++i) {
    const auto* text = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i)));
    if (text && name == text) return true;
  }
  return false;
}

// A name the driver rejects leaves the value at 0, which requireLimit then reports as too little.
int integer(GLenum name) {
  GLint value = 0;
  glGetIntegerv(name, &value);
  return value;
}

std::string text(GLenum name) {
  const auto* value = reinterpret_cast<const char*>(glGetString(name));
  // glGetString returns null on an error, and a std::string must not be built from null.
  return value ? value : "";
}

void requireLimit(std::string_view what, int offered, int needed, const std::string& renderer) {
  // Meeting the limit exactly is enough: with 8 image units needed, 8 pass and 7 throw. `what` has
  // to read as a plural after the number, as in "offers 7 image units".
  if (offered < needed) {
    throw std::runtime_error(fmt::format(
        "The OpenGL driver ({}) offers {} {}; PELK needs at least {}.", renderer, offered, what,
        needed));
  }
}

// Runs with the new context current: checks what the kernels need and sets the conventions.
GlContextInfo prepareCurrentContext(void* (*getProc)(const char*)) {
  GlContextInfo info;
  info.vendor = text(GL_VENDOR);
  info.renderer = text(GL_RENDERER);
  info.version = text(GL_VERSION);
  const int major = integer(GL_MAJOR_VERSION);
  const int minor = integer(GL_MINOR_VERSION);
  // 4.5 and 4.6 pass, 4.4 and 3.3 do not, and a major version above 4 passes whatever its minor.
  // This comes first because later steps, glClipControl among them, are core only from 4.5.
  if (major < 4 || (major == 4 && minor < 5)) {
    throw std::runtime_error(fmt::format(
        "PELK needs OpenGL 4.5; the driver ({}) offers {}.", info.renderer, info.version));
  }
  // The extension list is asked before the loader, since a loader may return an address even for a
  // function the current driver does not support.
  if (!hasExtension("GL_ARB_gl_spirv")) {
    throw std::runtime_error(fmt::format(
        "The OpenGL driver ({}) cannot load SPIR-V shaders (GL_ARB_gl_spirv); PELK needs them.",
        info.renderer));
  }
  gl::loadGlExtensions(getProc);
  if (!gl::specializeShader) {
    throw std::runtime_error(fmt::format(
        "The OpenGL driver ({}) does not export glSpecializeShader; PELK needs it.",
        info.renderer));
  }
  using MaxThreads = void(APIENTRYP)(GLuint);
  const auto maxThreads = reinterpret_cast<MaxThreads>(getProc("glMaxShaderCompilerThreadsARB"));
  // Both the extension and its entry point are needed. The flag is one for the whole process, so
  // the context prepared last decides whether startGlProgram builds in the background.
  gl::parallelShaderCompile = hasExtension("GL_ARB_parallel_shader_compile") && maxThreads;
  // As many compiler threads as the driver likes.
  if (gl::parallelShaderCompile) maxThreads(0xFFFFFFFFu);
  info.parallelShaderCompile = gl::parallelShaderCompile;
  info.imageUnits = integer(GL_MAX_IMAGE_UNITS);
  info.computeStorageBlocks = integer(GL_MAX_COMPUTE_SHADER_STORAGE_BLOCKS);
  info.max3dTextureSize = integer(GL_MAX_3D_TEXTURE_SIZE);
  info.computeInvocations = integer(GL_MAX_COMPUTE_WORK_GROUP_INVOCATIONS);
  requireLimit("image units", info.imageUnits, kMinImageUnits, info.renderer);
  requireLimit("compute storage buffers", info.computeStorageBlocks, kMinComputeStorageBlocks,
               info.renderer);
  requireLimit("texels of 3D texture size", info.max3dTextureSize, kMin3dTextureSize,
               info.renderer);
  requireLimit("compute invocations per group", info.computeInvocations, kMinComputeInvocations,
               info.renderer);
  // Direct3D's conventions: row 0 at the top, depth 0..1.
  glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
#ifndef NDEBUG
  glEnable(GL_DEBUG_OUTPUT);
  glDebugMessageCallback(printGlMessage, nullptr);
#endif
  return info;
}

void* eglProc(const char* name) { return reinterpret_cast<void*>(eglGetProcAddress(name)); }
void* sdlProc(const char* name) { return SDL_GL_GetProcAddress(name); }

}  // namespace

// Acts on the context current on the calling thread. Synchronous output makes the driver report
// inside the failing call and on its thread, so an entry in the sink can be tied to the call just
// made.
void captureGlDebugErrors(std::vector<std::string>* sink) {
  debugErrorSink = sink;
  if (sink) {
    glEnable(GL_DEBUG_OUTPUT);
    glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
    glDebugMessageCallback(keepGlError, nullptr);
    return;
  }
  // Stopping returns to what prepareCurrentContext set up: the printing callback in debug builds,
  // no debug output at all otherwise.
  glDisable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
#ifndef NDEBUG
  glDebugMessageCallback(printGlMessage, nullptr);
#else
  glDebugMessageCallback(nullptr, nullptr);
  glDisable(GL_DEBUG_OUTPUT);
#endif
}

GlContext createHeadlessGlContext(int width, int height) {
  GlContext context;
  // Allocated before anything can fail, so that each throw below destroys what the state already
  // holds.
  context.state = std::make_unique<GlContextState>();
  GlContextState& s = *context.state;
  s.width = width;
  s.height = height;
  auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
      eglGetProcAddress("eglGetPlatformDisplayEXT"));
  // Without the entry point the display stays EGL_NO_DISPLAY and ends in the same error as a
  // failed initialisation.
  if (getPlatformDisplay) {
    s.display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  }
  EGLint major = 0;
  EGLint minor = 0;
  if (s.display == EGL_NO_DISPLAY || !eglInitialize(s.display, &major, &minor)) {
    s.display = EGL_NO_DISPLAY;
    throw std::runtime_error(
        "No headless OpenGL display: EGL_PLATFORM_SURFACELESS_MESA is unavailable.");
  }
  // EGL starts out bound to OpenGL ES on each thread; without this call eglCreateContext would
  // read the attributes as a request for an ES context.
  if (!eglBindAPI(EGL_OPENGL_API)) {
    throw std::runtime_error("The EGL display cannot create OpenGL contexts.");
  }
  // The reset strategy is what allows glGetGraphicsResetStatus to report a GPU reset later; with
  // the default strategy it would report none.
  const EGLint attributes[] = {
      EGL_CONTEXT_MAJOR_VERSION, 4, EGL_CONTEXT_MINOR_VERSION, 5,
      EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
      EGL_CONTEXT_OPENGL_ROBUST_ACCESS, EGL_TRUE,
      EGL_CONTEXT_OPENGL_RESET_NOTIFICATION_STRATEGY, EGL_LOSE_CONTEXT_ON_RESET,
#ifndef NDEBUG
      EGL_CONTEXT_OPENGL_DEBUG, EGL_TRUE,
#endif
      EGL_NONE};
  s.eglContext = eglCreateContext(s.display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
  if (s.eglContext == EGL_NO_CONTEXT) {
    throw std::runtime_error(fmt::format(
        "The headless display cannot create a robust OpenGL 4.5 core context (EGL 0x{:04X}).",
        eglGetError()));
  }
  // With no surface there is no default framebuffer to draw into, so headless rendering has to go
  // to framebuffer objects.
  if (!eglMakeCurrent(s.display, EGL_NO_SURFACE, EGL_NO_SURFACE, s.eglContext)) {
    throw std::runtime_error("The headless OpenGL context cannot be made current.");
  }
  context.info = prepareCurrentContext(eglProc);
  return context;
}

// The video driver SDL runs shows windows on a display; its offscreen, dummy or direct-to-screen
// drivers do not.
bool windowDriverRunning() {
  // SDL returns null while its video is not started, which counts as no window driver.
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver && (std::strcmp(driver, "x11") == 0 || std::strcmp(driver, "wayland") == 0);
}

namespace {

// Starts SDL's video on a driver that shows windows. A display that is named but does not answer
// may be an X server resetting because its last client just left: it is asked again for a few
// seconds before the start gives up.
bool startWindowDriver() {
  // The pause falls between attempts, so 50 attempts sleep 49 times 100 ms, about 4.9 seconds,
  // plus the time the attempts take.
  constexpr int kAttempts = 50;
  constexpr auto kPause = std::chrono::milliseconds(100);
  // A variable that is set but empty counts as not naming a display.
  const auto named = [](const char* variable) {
    const char* value = std::getenv(variable);
    return value && *value;
  };
  const bool displayNamed = named("DISPLAY") || named("WAYLAND_DISPLAY");
  for (int attempt = 1;; ++attempt) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
      if (windowDriverRunning()) return true;
      // The wrong driver is stopped before the next attempt, as SDL would otherwise keep it and
      // only raise its count. On success the subsystem stays started, and the caller owes the
      // matching quit.
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    if (!displayNamed || attempt == kAttempts) return false;
    std::this_thread::sleep_for(kPause);
  }
}

}  // namespace

bool windowSystemAvailable() {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  // Read before the quit, after which SDL no longer names a driver.
  const bool real = windowDriverRunning();
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return real;
}

WindowRect fitWindowRect(const WindowRect& wanted, const WindowRect& area) {
  const auto fit = [](int at, int size, int areaAt, int areaSize, int& outAt, int& outSize) {
    // The size is cut first, which keeps the upper bound of the clamp from falling below the lower
    // one. With x 80 and width 1500 on an area from 0 to 1280, the width becomes 1280 and x
    // becomes 0; on one 1920 wide the bound is 420 and x stays 80.
    outSize = std::min(size, areaSize);
    outAt = std::clamp(at, areaAt, areaAt + areaSize - outSize);
  };
  WindowRect fitted;
  fit(wanted.x, wanted.width, area.x, area.width, fitted.x, fitted.width);
  fit(wanted.y, wanted.height, area.y, area.height, fitted.y, fitted.height);
  return fitted;
}

GlContext createWindowGlContext(const GlWindowOptions& options) {
  // A window nobody can see would run the loop for nothing and keep the single-instance lock.
  if (!startWindowDriver()) throw std::runtime_error(kNoWindowSystemMessage);
  GlContext context;
  context.state = std::make_unique<GlContextState>();
  GlContextState& s = *context.state;
  // SDL reads these when it creates the window and the context, so they come before both. They are
  // process-wide and stay set, and createGlWorkerContext relies on them for a matching context.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  int flags = SDL_GL_CONTEXT_ROBUST_ACCESS_FLAG;
#ifndef NDEBUG
  flags |= SDL_GL_CONTEXT_DEBUG_FLAG;
#endif
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, flags);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_RESET_NOTIFICATION, SDL_GL_CONTEXT_RESET_LOSE_CONTEXT);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  WindowRect place{options.x, options.y, options.width, options.height};
  SDL_Point corner{options.x, options.y};
  SDL_Rect usable{};
  // A negative index means SDL found no display for the corner; display 0 is used then. If its
  // usable bounds cannot be read either, the window keeps the wanted place.
  const int wantedDisplay = std::max(SDL_GetPointDisplayIndex(&corner), 0);
  if (SDL_GetDisplayUsableBounds(wantedDisplay, &usable) == 0 && usable.w > 0 && usable.h > 0)
    place = fitWindowRect(place, {usable.x, usable.y, usable.w, usable.h});
  s.window = SDL_CreateWindow(options.title.c_str(), place.x, place.y, place.width, place.height,
                              SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE |
                                  SDL_WINDOW_ALLOW_HIGHDPI |
                                  (options.hidden ? SDL_WINDOW_HIDDEN : 0));
  if (!s.window) {
    // The destructor skips its own quit when neither window nor context exists, so this path has
    // to give the subsystem back itself.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    throw std::runtime_error(fmt::format("The main window cannot be created: {}", SDL_GetError()));
  }
  s.sdlContext = SDL_GL_CreateContext(s.window);
  if (!s.sdlContext) {
    throw std::runtime_error(fmt::format(
        "The window cannot create a robust OpenGL 4.5 core context: {}", SDL_GetError()));
  }
  // SDL_GL_CreateContext has already made the context current, which the checks need.
  context.info = prepareCurrentContext(sdlProc);
  // Presentation waits for one vertical blank; where the driver cannot, the pacer waits instead.
  const bool swapIntervalAccepted = SDL_GL_SetSwapInterval(1) == 0 && SDL_GL_GetSwapInterval() == 1;
  SDL_DisplayMode mode{};
  const int display = SDL_GetWindowDisplayIndex(s.window);
  const int refreshHz =
      display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 ? mode.refresh_rate : 0;
  s.pacer = makeFramePacer(refreshHz, swapIntervalAccepted);
  return context;
}

// In the window form the main context must be current on the calling thread, because SDL shares
// with whichever one is. The returned functions make the new context current, release it and
// destroy it. They capture plain handles, so moving the GlContext does not disturb them, but the
// window or display must outlive them.
std::optional<GlWorkerContext> createGlWorkerContext(GlContext& context) {
  GlContextState& s = *context.state;
  if (s.window) {
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
    SDL_GLContext shared = SDL_GL_CreateContext(s.window);  // current on this thread now
    // The attribute is process-wide; left on, the next context created would share objects too.
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    // Runs before the null check, so the caller gets its own context back either way. It also
    // frees the new one from this thread, as a context can be current on only one thread at a
    // time.
    SDL_GL_MakeCurrent(s.window, s.sdlContext);
    if (!shared) return std::nullopt;
    SDL_Window* window = s.window;
    return GlWorkerContext{[window, shared] { return SDL_GL_MakeCurrent(window, shared) == 0; },
                           [window] { SDL_GL_MakeCurrent(window, nullptr); },
                           [shared] { SDL_GL_DeleteContext(shared); }};
  }
  // The reset strategy has to equal that of the main context, or EGL refuses to share between the
  // two.
  const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 4, EGL_CONTEXT_MINOR_VERSION, 5,
                               EGL_CONTEXT_OPENGL_PROFILE_MASK,
                               EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                               EGL_CONTEXT_OPENGL_ROBUST_ACCESS, EGL_TRUE,
                               EGL_CONTEXT_OPENGL_RESET_NOTIFICATION_STRATEGY,
                               EGL_LOSE_CONTEXT_ON_RESET, EGL_NONE};
  const EGLDisplay display = s.display;
  // EGL takes the context to share with as an argument and makes nothing current, so nothing has
  // to be restored here.
  const EGLContext shared =
      eglCreateContext(display, EGL_NO_CONFIG_KHR, s.eglContext, attributes);
  if (shared == EGL_NO_CONTEXT) return std::nullopt;
  return GlWorkerContext{
      [display, shared] {
        return eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, shared) == EGL_TRUE;
      },
      [display] { eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT); },
      [display, shared] { eglDestroyContext(display, shared); }};
}

// Returned by reference so that a caller can install or replace the worker in the state, whose
// destructor ends it before the context.
std::shared_ptr<GlProgramWorker>& glProgramWorkerOf(GlContext& context) {
  return context.state->programWorker;
}

// Also answers false for a moved-from context, whose state is null. Functions that use the state
// directly need a live one.
bool hasGlWindow(const GlContext& context) { return context.state && context.state->window; }

WindowRect glWindowRect(const GlContext& context) {
  WindowRect rect;
  if (!hasGlWindow(context)) return rect;
  SDL_GetWindowPosition(context.state->window, &rect.x, &rect.y);
  SDL_GetWindowSize(context.state->window, &rect.width, &rect.height);
  return rect;
}

WindowRect glUsableDisplayArea(const GlContext& context) {
  if (!hasGlWindow(context)) return {};
  SDL_Rect usable{};
  const int display = SDL_GetWindowDisplayIndex(context.state->window);
  if (display < 0 || SDL_GetDisplayUsableBounds(display, &usable) != 0) return {};
  return {usable.x, usable.y, usable.w, usable.h};
}

void makeGlContextCurrent(const GlContext& context) {
  const GlContextState& s = *context.state;
  if (s.window) {
    SDL_GL_MakeCurrent(s.window, s.sdlContext);
  } else {
    eglMakeCurrent(s.display, EGL_NO_SURFACE, EGL_NO_SURFACE, s.eglContext);
  }
}

void glDrawableSize(const GlContext& context, int& width, int& height) {
  const GlContextState& s = *context.state;
  if (s.window) {
    // Pixels, not screen units: on a display scaled by 2, a 1500 x 940 window has a 3000 x 1880
    // drawable.
    SDL_GL_GetDrawableSize(s.window, &width, &height);
  } else {
    width = s.width;
    height = s.height;
  }
}

void resizeHeadlessGlContext(GlContext& context, int width, int height) {
  context.state->width = width;
  context.state->height = height;
}

void swapGlWindow(const GlContext& context) {
  // The state is mutable through a const GlContext because unique_ptr does not pass constness on;
  // the pacer depends on that here and in waitForNextGlFrame.
  GlContextState& s = *context.state;
  if (!s.window) return;
  SDL_GL_SwapWindow(s.window);
  // The clock is read after the swap returns, so time the driver spent blocking in it is already
  // counted.
  std::this_thread::sleep_until(nextFrameStart(s.pacer, FramePacer::Clock::now()));
}

void waitForNextGlFrame(const GlContext& context) {
  GlContextState& s = *context.state;
  if (s.window) std::this_thread::sleep_until(nextFrameStartWithoutSwap(s.pacer, FramePacer::Clock::now()));
}

double glPresentationHz(const GlContext& context) {
  const GlContextState& s = *context.state;
  // A period of 16,666,667 ns gives about 60 Hz.
  return s.window ? 1e9 / double(std::chrono::nanoseconds(s.pacer.period).count()) : 0.0;
}

// Both handles are null in the headless form.
void* glWindowHandle(const GlContext& context) { return context.state->window; }
void* glNativeContext(const GlContext& context) { return context.state->sdlContext; }

namespace gl {

// Null until prepareCurrentContext has run once; no program can be built before that.
PFNGLSPECIALIZESHADERPROC specializeShader = nullptr;
bool parallelShaderCompile = false;

void loadGlExtensions(void* (*getProc)(const char*)) {
  // The ARB name first: a 4.5 context offers SPIR-V through the extension.
  specializeShader =
      reinterpret_cast<PFNGLSPECIALIZESHADERPROC>(getProc("glSpecializeShaderARB"));
  if (!specializeShader) {
    specializeShader = reinterpret_cast<PFNGLSPECIALIZESHADERPROC>(getProc("glSpecializeShader"));
  }
}

}  // namespace gl

}  // namespace pelk
