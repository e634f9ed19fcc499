// A router placement search as the exploration engine runs it, on the compute engine the device
// chooses (or PELK_COMPUTE names): the router's current position and every candidate are one
// frozen map each, computed frame by frame (dispatch, collect the slice, a worker reads it at
// 256 x 256 and makes the snapshot), then the maps
// are ranked (target points read from the maps, target receivers by the ray model, the
// protection test of a receiver and the sort). The apartment searches its 7 x 7 grid; the plan of
// 128 walls searches 64 marked locations. Coverage resolution 256.
#include <fmt/format.h>

#include <chrono>
#include <vector>

#include "bench_setup.hpp"
#include "bench_timing.hpp"
#include "coverage_frames.hpp"
#include "benchmark_plans.hpp"
#include "files/builtin_projects.hpp"
#include "files/project_json.hpp"
#include "platform/gl/gl_context.hpp"
#include "platform/worker_pool.hpp"
#include "radio/placement_search.hpp"
#include "render/renderer.hpp"

namespace {

struct Search {
  const char* name;
  pelk::Project project;
  std::vector<pelk::PlanPoint> candidates;
  pelk::PlacementRules rules;
};

void run(pelk::Renderer& renderer, const Search& search) {
  const pelk::Project& base = search.project;
  const std::array<float, 4> bounds = pelk::coverageBounds(base, std::nullopt);
  std::vector<pelk::Project> jobs = {base};
  for (pelk::PlanPoint c : search.candidates) {
    if (!pelk::placementCandidateValid(search.rules, base, c)) continue;
    pelk::Project moved = base;
    moved.primarySource.pos = c;
    jobs.push_back(std::move(moved));
  }
  std::vector<pelk::CoverageSnapshot> maps;
  pelk::FrameTally tally;
  const auto start = std::chrono::steady_clock::now();
  for (const pelk::Project& job : jobs)
    maps.push_back(pelk::coverageFrameByFrame(renderer, base, job, bounds, "Candidate", tally));
  const double mapsMs = pelk::since(start);
  const auto ranked = std::chrono::steady_clock::now();
  const pelk::PlacementRanking ranking = pelk::rankPlacementCandidates(search.rules, maps);
  const double rankMs = pelk::since(ranked);
  fmt::print("{:<24} {:3} maps: search {:8.1f} ms ({:6.1f} ms per map, {:4.1f} frames per map, "
             "longest frame {:5.1f} ms), ranking {:6.1f} ms, {} ranked, best ({:.2f}, {:.2f})\n",
             search.name, maps.size(), mapsMs + rankMs, mapsMs / double(maps.size()),
             double(tally.frames) / double(maps.size()), tally.longestFrameMs, rankMs,
             ranking.ranked.size(),
             ranking.ranked.empty() ? 0.0f : ranking.ranked[0].point.x,
             ranking.ranked.empty() ? 0.0f : ranking.ranked[0].point.y);
}

pelk::PlacementRules rulesFor(const pelk::Project& p, std::vector<pelk::PlanPoint> targets) {
  pelk::PlacementRules rules;
  rules.targets = std::move(targets);
  rules.targetReceiverIds = {p.currentReceiver.id};
  rules.protectedReceivers = {p.currentReceiver.id};
  rules.allowedLoss = 6.0f;
  return rules;
}

}  // namespace

int main() {
  pelk::GlContext context = pelk::createHeadlessGlContext(64, 64);
  pelk::Renderer renderer;
  renderer.initialize(context);
  renderer.createCoverageTextures(256);
  pelk::printBenchmarkSetup(renderer);

  Search apartment{"apartment, 7 x 7 grid", pelk::apartmentSample(), {}, {}};
  apartment.candidates = pelk::placementCandidates(apartment.project, {0.0f, 0.0f}, {10.0f, 8.0f}, 7);
  apartment.rules = rulesFor(apartment.project, {{8.0f, 6.5f}, {8.0f, 2.0f}, {3.0f, 6.5f}});

  Search grid{"128 walls, 64 locations", pelk::benchmarkPlan(40), {}, {}};
  grid.project.hasReceiver = true;
  grid.project.currentReceiver.position = {15.0f, 11.0f, 1.2f};
  grid.rules = rulesFor(grid.project, {{3.0f, 3.0f}, {15.0f, 3.0f}, {9.0f, 11.0f}});
  // 64 accessible points spread over the rooms, marked as the only locations.
  for (int k = 0; grid.candidates.size() < 64 && k < 4096; ++k) {
    const pelk::PlanPoint p{0.35f + 0.6f * float(k % 32), 0.45f + 0.7f * float(k / 32)};
    if (grid.project.isAccessiblePoint(p, grid.project.primarySource.height)) grid.candidates.push_back(p);
  }
  grid.rules.installationPoints = grid.candidates;

  for (int repeat = 0; repeat < 2; ++repeat) {
    run(renderer, apartment);
    run(renderer, grid);
  }
  return 0;
}
