#include "platform/gl/gl_program_builds.hpp"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/gl/gl_api.hpp"
#include "platform/gl/gl_worker_context.hpp"

namespace pelk {

namespace {

struct StageCopy {
  GlStage stage = GlStage::compute;
  std::vector<std::uint8_t> spirv;
};

struct ProgramBuild {
  std::vector<StageCopy> stages;
  std::function<void(const GlProgram&)> firstDraw;
  bool done = false;
  GlProgram program;  // linked on the worker, handed over by takeGlProgram
  std::string error;
};

}  // namespace

// One thread with a context that shares the frame's objects: it links the programs handed to it
// in turn and waits for the driver to finish each, so that the frame's context may use them.
struct GlProgramWorker {
  GlWorkerContext context;
  std::mutex mutex;
  std::condition_variable changed;
  std::map<std::string, ProgramBuild, std::less<>> builds;
  std::deque<std::string> queue;
  bool stopping = false;
  std::thread thread;

  explicit GlProgramWorker(GlWorkerContext c) : context(std::move(c)) {
    thread = std::thread([this] { run(); });
  }

  ~GlProgramWorker() {
    {
      std::lock_guard lock(mutex);
      stopping = true;
    }
    changed.notify_all();
    thread.join();
    context.destroy();
  }

  void run() {
    const bool bound = context.bind();
    // The frame's conventions, which the compiled code of a draw depends on.
    if (bound) glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    std::unique_lock lock(mutex);
    while (true) {
      changed.wait(lock, [&] { return stopping || !queue.empty(); });
      if (stopping) break;
      ProgramBuild& build = builds.at(queue.front());
      queue.pop_front();
      std::vector<GlShaderCode> stages;
      for (const StageCopy& s : build.stages) stages.push_back({s.stage, s.spirv});
      const std::function<void(const GlProgram&)> firstDraw = std::move(build.firstDraw);
      lock.unlock();
      GlProgram program;
      std::string error;
      if (!bound) {
        error = "The shader build context cannot be made current.";
      } else {
        try {
          program = createGlProgram(stages);
        } catch (const std::exception& failure) {
          error = failure.what();
        }
        if (program && firstDraw) {
          try {
            firstDraw(program);
          } catch (const std::exception&) {
            // Only the frame's own first draw compiles it then.
          }
          // A lost context may repeat its error: the queue holds at most one per kind.
          for (int i = 0; i < 8 && glGetError() != GL_NO_ERROR; ++i) {
          }
        }
        glFinish();  // linked, and drawn, before the frame's context sees it
      }
      lock.lock();
      build.program = std::move(program);
      build.error = std::move(error);
      build.stages.clear();
      build.done = true;
      changed.notify_all();
    }
    // Programs never taken are deleted while this context is current.
    for (auto& [key, build] : builds) build.program = {};
    lock.unlock();
    if (bound) context.unbind();
  }
};

namespace {

// The context's worker, started on the first build; nullptr where no sharing context is made.
GlProgramWorker* programWorker(GlContext& context, bool start) {
  std::shared_ptr<GlProgramWorker>& worker = glProgramWorkerOf(context);
  if (worker || !start) return worker.get();
  std::optional<GlWorkerContext> shared = createGlWorkerContext(context);
  if (!shared) return nullptr;
  worker = std::make_shared<GlProgramWorker>(std::move(*shared));
  return worker.get();
}

}  // namespace

void startGlProgramBuild(GlContext& context, std::string_view key,
                         std::span<const GlShaderCode> stages,
                         std::function<void(const GlProgram&)> firstDraw) {
  GlProgramWorker* worker = programWorker(context, true);
  if (!worker) return;
  std::lock_guard lock(worker->mutex);
  if (worker->builds.find(key) != worker->builds.end()) return;
  ProgramBuild& build = worker->builds[std::string(key)];
  for (const GlShaderCode& s : stages) build.stages.push_back({s.stage, {s.spirv.begin(), s.spirv.end()}});
  build.firstDraw = std::move(firstDraw);
  worker->queue.emplace_back(key);
  worker->changed.notify_all();
}

GlProgram takeGlProgram(GlContext& context, std::string_view key,
                        std::span<const GlShaderCode> stages) {
  GlProgramWorker* worker = programWorker(context, false);
  if (worker) {
    std::unique_lock lock(worker->mutex);
    const auto found = worker->builds.find(key);
    if (found != worker->builds.end()) {
      worker->changed.wait(lock, [&] { return found->second.done; });
      ProgramBuild& build = found->second;
      if (!build.error.empty()) throw std::runtime_error(build.error);
      if (build.program) return std::move(build.program);
    }
  }
  return createGlProgram(stages);
}

bool glProgramBuildWorkerRunning(GlContext& context) {
  return programWorker(context, false) != nullptr;
}

bool glProgramBuildDone(GlContext& context, std::string_view key) {
  GlProgramWorker* worker = programWorker(context, false);
  if (!worker) return true;
  std::lock_guard lock(worker->mutex);
  const auto found = worker->builds.find(key);
  return found == worker->builds.end() || found->second.done;
}

}  // namespace pelk
