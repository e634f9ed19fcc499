#pragma once
// A second context that shares the objects of a GlContext, for one worker thread of the platform
// layer. Made on the thread where the GlContext is current (which it stays); the worker binds it.
#include <functional>
#include <memory>
#include <optional>

namespace pelk {

struct GlContext;
struct GlProgramWorker;

struct GlWorkerContext {
  std::function<bool()> bind;     // on the worker: makes the context current there
  std::function<void()> unbind;   // on the worker, before it ends
  std::function<void()> destroy;  // once the worker has ended
};

// Nothing where the platform cannot make a sharing context.
std::optional<GlWorkerContext> createGlWorkerContext(GlContext& context);

// The context's program build worker, ended before the context itself.
std::shared_ptr<GlProgramWorker>& glProgramWorkerOf(GlContext& context);

}  // namespace pelk
