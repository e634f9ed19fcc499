#pragma once
// Programs that the driver links on a worker thread while the frames go on: on a software device
// one program takes the driver's compiler 30-300 ms, which would hold up the frame that first
// needs it. A build is named by a key of the caller's choice (the shader file and entry points).
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "platform/gl/gl_objects.hpp"

namespace pelk {

struct GlContext;

// Hands the program of `stages` (copied) to the context's build worker unless it is built,
// building or taken already; without a sharing context it does nothing. Once linked, the worker
// calls `firstDraw` with it, if given, and waits for the driver: a software device compiles the
// code of a draw or a dispatch only when it first runs it with the state it runs it in, so a
// first draw with that state leaves its code in the driver's shader cache for the frame's own
// first draw. Its failures are dropped.
void startGlProgramBuild(GlContext& context, std::string_view key,
                         std::span<const GlShaderCode> stages,
                         std::function<void(const GlProgram&)> firstDraw = {});

// The program of `key`: the worker's build once it is done (waiting for it when it is still
// running), else built here and now. Throws as createGlProgram does when it does not link.
GlProgram takeGlProgram(GlContext& context, std::string_view key,
                        std::span<const GlShaderCode> stages);

// True once a build handed over went to a worker (false before the first, or where the platform
// made no sharing context and builds at once).
bool glProgramBuildWorkerRunning(GlContext& context);

// True once the build of `key` handed to the worker is done (linked or failed), and where there
// is no build of it to wait for.
bool glProgramBuildDone(GlContext& context, std::string_view key);

}  // namespace pelk
