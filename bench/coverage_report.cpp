// The PDF coverage report of the apartment: its rooms map computed as the rooms study does (CPU
// engine, one map per emitter, the best of them), then the report written five times, with and
// without the two comparison pages: the time per report and the file's size.
#include <fmt/format.h>

#include <chrono>
#include <filesystem>
#include <vector>

#include "bench_timing.hpp"
#include "coverage_frames.hpp"
#include "export/coverage_report.hpp"
#include "files/builtin_projects.hpp"
#include "files/project_json.hpp"
#include "platform/folders.hpp"
#include "platform/gl/gl_context.hpp"
#include "radio/room_coverage.hpp"
#include "render/renderer.hpp"

namespace {

constexpr int kRuns = 5;

void report(const char* name, const pelk::Project& project, const pelk::CoverageReportInput& input,
            const std::filesystem::path& target) {
  std::vector<double> ms;
  for (int run = 0; run < kRuns; ++run) {
    const auto start = std::chrono::steady_clock::now();
    pelk::buildCoverageReport(project, input, target);
    ms.push_back(pelk::since(start));
  }
  fmt::print("{:<28} {:7.1f} ms per report (median of {}), {} bytes\n", name, pelk::median(ms),
             kRuns, std::filesystem::file_size(target));
}

}  // namespace

int main() {
  pelk::GlContext context = pelk::createHeadlessGlContext(64, 64);
  pelk::Renderer renderer;
  renderer.initialize(context);
  renderer.setComputeEngine(pelk::ComputeEngine::cpu);
  renderer.createCoverageTextures(1024);
  const pelk::Project apartment = pelk::apartmentSample();
  const std::array<float, 4> bounds = pelk::coverageBounds(apartment, std::nullopt);
  pelk::FrameTally tally;
  std::vector<pelk::CoverageSnapshot> maps;
  maps.push_back(pelk::coverageFrameByFrame(renderer, apartment, apartment, bounds, "map", tally));
  const pelk::CoverageSnapshot rooms = pelk::bestEmitterMap(maps);
  const std::vector<pelk::RoomCoverage> rows = pelk::roomCoverage(rooms, -67.0f);
  const std::vector<pelk::ReceiverSignal> receivers = pelk::receiversReception(apartment, true);

  const pelk::PrivateFolder folder("pelk-bench-", "Cannot create a folder for the benchmark.");
  pelk::CoverageReportInput input;
  input.rooms = &rooms;
  input.roomRows = rows;
  input.receiverRows = receivers;
  report("apartment", apartment, input, folder.path / "apartment.pdf");
  input.before = &rooms;
  input.after = &rooms;
  report("apartment with comparison", apartment, input, folder.path / "comparison.pdf");
  return 0;
}
