// The engine of the "Explore and improve" studies: a study is a queue of project variants, one
// frozen coverage map is computed per frame, and the last map turns the maps into results.
#include "app/app_exploration.hpp"

#include <glm/geometric.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <optional>
#include <source_location>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "app/app.hpp"
#include "app/app_placement.hpp"
#include "app/document_state.hpp"
#include "app/error_report.hpp"
#include "app/exploration_view_state.hpp"
#include "app/study_table.hpp"
#include "files/project_json.hpp"
#include "files/workspace_limits.hpp"
#include "radio/pending_coverage_snapshot.hpp"
#include "radio/room_coverage.hpp"
#include "studies/project_validation.hpp"

namespace pelk {
namespace {

constexpr float kStudyMarginM = 0.2f;     // around route and target points
constexpr float kSameRouterM = 0.001f;    // candidates closer than this share one job
// Also bounds how far the walk moves after a long frame, so a stall does not make it leap along
// the route.
constexpr float kMaxPlaybackStepS = 0.1f;

constexpr const char* kStudyRunning = "GPU study running. The project remains unchanged.";

// The texts that name the engine, and their twins for the CPU engine.
constexpr std::array<std::array<const char*, 2>, 3> kEngineTexts{{
    {kStudyRunning, "CPU study running. The project remains unchanged."},
    {"GPU RF coverage | selected transmitter | dBm",
     "CPU RF coverage | selected transmitter | dBm"},
    {"GPU wave lessons | enlarged teaching wavelength",
     "CPU wave lessons | enlarged teaching wavelength"},
}};
constexpr const char* kStudyCompleted =
    "Completed. Frozen result; rerun after edits. Save the project to keep this result.";
constexpr const char* kStudyCancelled = "Study cancelled. Previous completed results are retained.";
constexpr const char* kProjectChanged =
    "Project changed during the study; incomplete results discarded.";
constexpr const char* kRouteChanged =
    "The plan has changed since this route was sampled. Sample the route again.";
constexpr const char* kEnableAnyEmitter = "Enable at least one emitter first.";

// The sentence becomes the status line: explorationAction catches it while a study starts,
// tickExploration while it runs.
[[noreturn]] void refuse(const char* sentence) { throw std::runtime_error(sentence); }

// Grows the rectangle (low x, low y, high x, high y) to hold each point widened by the margin.
void growAround(std::array<float, 4>& rect, const std::vector<PlanPoint>& points) {
  // With a margin of 0.2, a point at x = 5 moves a high edge of 5.0 to 5.2, while a point at x = 3
  // leaves a rectangle from 0 to 5 as it is.
  for (PlanPoint p : points) {
    rect[0] = std::min(rect[0], p.x - kStudyMarginM);
    rect[1] = std::min(rect[1], p.y - kStudyMarginM);
    rect[2] = std::max(rect[2], p.x + kStudyMarginM);
    rect[3] = std::max(rect[3], p.y + kStudyMarginM);
  }
}

// One job per enabled emitter, each alone in the primary slot.
std::vector<ExplorationJob> jobsPerEmitter(const Project& project,
                                           const std::optional<float>& receiverHeight) {
  // Disabled emitters get no job, so a job's index is not an emitter index. The receiver height is
  // the plane to sample: the room report passes its own, and the route walk passes nothing and
  // keeps the project's.
  std::vector<ExplorationJob> jobs;
  for (int32_t i = 0; i < project.emitterCount(); ++i) {
    if (!project.emitter(i).enabled) continue;
    Project single = singleEmitterProject(project, i);
    if (receiverHeight) single.currentReceiver.position.z = *receiverHeight;
    jobs.push_back({std::move(single), project.emitter(i).name});
  }
  if (jobs.empty()) refuse(kEnableAnyEmitter);
  return jobs;
}

std::vector<ExplorationJob> placementJobs(App& app, const Project& base,
                                          std::array<float, 4>& rect) {
  ExplorationState& s = app.exploration;
  if (base.primarySource.localRegion)
    refuse("Detach the local antenna capture before searching for a router position.");
  // Forgets chosen receivers that have since left the project. This must precede the emptiness
  // check, or ids of deleted receivers would count as targets.
  std::erase_if(s.targetReceiverIds, [&](const std::string& id) {
    for (int32_t i = 0; i < app.document.project.receiverCount(); ++i)
      if (app.document.project.receiver(i).id == id) return false;
    return true;
  });
  if (s.targets.empty() && s.targetReceiverIds.empty())
    refuse("Add receiver targets or use room centres first.");
  // Marked installation points replace the generated grid entirely; the search rectangle and the
  // side count matter only without them. Both kinds pass the same validity rules next.
  std::vector<PlanPoint> candidates =
      !s.installationPoints.empty()
          ? s.installationPoints
          : placementCandidates(base, s.searchLow, s.searchHigh, s.candidateSide);
  const PlacementRules rules = placementRules(s);
  std::erase_if(candidates,
                [&](PlanPoint p) { return !placementCandidateValid(rules, base, p); });
  // Stored before the refusal, so a search that finds no usable location also replaces the
  // candidates of the previous one.
  s.candidates = candidates;
  if (candidates.empty())
    refuse("No usable router locations match these constraints. Adjust the room or marked "
           "locations.");
  std::vector<ExplorationJob> jobs;
  // The unmoved project is queued first, so a candidate at the router's present position is
  // dropped as a duplicate of it.
  jobs.push_back({base, "Current router"});
  for (PlanPoint candidate : candidates) {
    // Compared with the jobs already queued, so the first of several close points wins. Candidates
    // at x = 2.0000 and x = 2.0005 with equal y are 0.5 mm apart and share one job.
    const bool taken = std::any_of(jobs.begin(), jobs.end(), [&](const ExplorationJob& job) {
      return glm::length(job.project.primarySource.pos - candidate) < kSameRouterM;
    });
    if (taken) continue;
    Project moved = base;
    moved.primarySource.pos = candidate;
    jobs.push_back({std::move(moved), "Candidate"});
  }
  growAround(rect, s.targets);
  return jobs;
}

// The job's map, or nothing while the renderer's workers still compute its slice (a study keeps
// only the full resolution) or a worker makes its snapshot. Waiting for them takes frames, not a
// stall of the interface.
std::optional<CoverageSnapshot> studyMap(App& app, const ExplorationJob& job) {
  // Works as a state machine over several frames: dispatch the job's map, wait for its slice,
  // start the snapshot, then hand it over. studySnapshot and studyMapDispatched hold the stage,
  // and both are reset at the end so that the next job starts with a dispatch.
  Renderer& renderer = app.renderer;
  if (!renderer.context) return std::nullopt;  // without a graphics device the study waits
  ExplorationViewState& run = app.explorationView;
  // Looked at first, because studyMapDispatched stays true while the snapshot is made; without
  // this test a second snapshot would be started from the same map.
  if (run.studySnapshot) {
    std::optional<CoverageSnapshot> map = takeCoverageSnapshot(*run.studySnapshot);
    if (!map) return std::nullopt;
    run.studySnapshot.reset();
    run.studyMapDispatched = false;
    return map;
  }
  if (!run.studyMapDispatched) {
    renderer.dispatchCoverage(job.project, run.studyBounds, false);
    run.studyMapDispatched = true;
  }
  // An engine that is not refining goes straight on to the snapshot. Otherwise the slice must be
  // collected first, and until then each call returns empty-handed.
  if (renderer.coverageRefining() && !renderer.collectCoverage()) {
    // A slice that could not be kept (its textures changed size) is dispatched again.
    if (!renderer.coverageRefining()) run.studyMapDispatched = false;
    return std::nullopt;
  }
  const std::array<float, 4>& b = run.studyBounds;
  // The JSON comes from the study's whole project, not from the job's variant, and the lambda owns
  // a copy of it, so later changes to the run state do not reach the worker.
  run.studySnapshot = startCoverageSnapshot(
      renderer.workerPool(), [p = run.studyProject] { return projectToJson(p); }, job.project,
      {b[0], b[1]}, {b[2], b[3]}, renderer.laterCoverage(kSnapshotSide), job.label);
  return std::nullopt;
}

std::vector<ReceiverSignal> selectedEmitterLevels(const Project& project) {
  return receiversReception(singleEmitterProject(project, project.activeEmitter), false);
}

// Turns the finished maps into the study's results. Everything that can refuse runs before
// anything is stored. Returns false when the study set a status of its own.
bool finishStudy(App& app) {
  ExplorationState& s = app.exploration;
  ExplorationViewState& run = app.explorationView;
  std::vector<CoverageSnapshot>& maps = run.studyMaps;
  switch (run.studyKind) {
    case ExplorationStudy::captureBefore:
      s.beforeReceivers = selectedEmitterLevels(run.studyProject);
      // The After map and the difference were measured against the old Before, so they go with it.
      s.afterReceivers.clear();
      s.before = std::move(maps.front());
      s.after.reset();
      s.difference.clear();
      break;
    case ExplorationStudy::captureAfter: {
      // Checked at the start too, but frames have passed since then and the comparison below
      // dereferences it.
      if (!s.before) refuse("Capture Before first.");
      // Kept in a local until it has succeeded: the comparison reads the map that is moved into
      // s.after below, and a throw here leaves the earlier After in place.
      std::vector<float> difference = compareCoverage(*s.before, maps.front());
      s.afterReceivers = selectedEmitterLevels(run.studyProject);
      s.after = std::move(maps.front());
      s.difference = std::move(difference);
      break;
    }
    case ExplorationStudy::routeWalk: {
      // The combined map and the route samples read all the maps, so both must be made before maps
      // is moved into walkSources.
      CoverageSnapshot walk = bestEmitterMap(maps);
      walk.label = maps.front().label;
      s.routeSamples = routeReception(maps, s.route);
      s.walkSources = std::move(maps);
      s.walk = std::move(walk);
      s.walkDistance = 0.0f;
      app.explorationView.explorationWindowMoved = true;
      break;
    }
    case ExplorationStudy::materialScenarios:
      s.envelope = coverageEnvelope(maps);
      s.uncertaintySettings = false;
      s.uncertainty = std::move(maps);
      break;
    case ExplorationStudy::routerPlacement: {
      // Stored before the test for an empty ranking, so a search in which each location fails the
      // limits still replaces the old score and list.
      PlacementRanking ranking = rankPlacementCandidates(placementRules(s), maps);
      s.originalScore = ranking.original;
      s.ranking = std::move(ranking.ranked);
      if (s.ranking.empty()) {
        s.placementMap.reset();
        s.status = "No tested location meets the reception protection limits. Relax the limits or "
                   "add locations.";
        // Tells tickExploration to leave the status set above instead of reporting a completed
        // study.
        return false;
      }
      // Copied out of maps, which the next line moves away. The best candidate comes first in the
      // ranking, and selectedCandidate = 0 points to the same entry.
      s.placementMap = *placementMapAt(maps, s.ranking.front().point);
      run.candidateMaps = std::move(maps);
      s.placementSettings = false;
      s.selectedCandidate = 0;
      // The identity and the copied targets record what the ranking was made for, so later changes
      // to the document or to s.targets do not alter that record.
      s.placementIdentity = run.studyIdentity;
      s.scoredTargets = s.targets;
      break;
    }
    case ExplorationStudy::roomReport: {
      CoverageSnapshot rooms = bestEmitterMap(maps);
      // The report's map carries the project with all its emitters, not the variant of one job.
      // The receiver height is set again because studyProject still has the document's own.
      rooms.project = run.studyProject;
      rooms.project.currentReceiver.position.z = s.roomHeight;
      std::vector<RoomCoverage> rows = roomCoverage(rooms, s.roomThreshold);
      s.reportReceivers = receiversReception(run.studyProject, true);
      s.roomsMap = std::move(rooms);
      s.rooms = std::move(rows);
      s.selectedRoom = -1;
      break;
    }
    default:
      break;
  }
  return true;
}

}  // namespace

bool explorationBusy(const App& app) {
  return busyRuleHolds(app, kExplorationRule | kGuideRule | kStudyRule | kBuildRule | kCoupledRule);
}

void startExploration(App& app, ExplorationStudy kind) {
  ExplorationState& s = app.exploration;
  ExplorationViewState& run = app.explorationView;
  if (explorationBusy(app))
    refuse("Finish the current study, export or lesson first.");
  // A pending edit is closed first, so that the jobs, the bounds and the identity below all come
  // from the same project.
  commitEdit(app.document);

  // These studies take their jobs from the document itself, one per enabled emitter, so they can
  // run while the selected transmitter is off. The others work on base, which holds the selected
  // one alone.
  const bool everyEmitter = kind == ExplorationStudy::roomReport ||
                            (kind == ExplorationStudy::routeWalk && s.walkAllSources);
  Project base;
  if (everyEmitter) {
    base = app.document.project;
  } else {
    validateProject(app.document.project);  // with the captured-group rules
    if (!app.document.project.hasEmitter || !app.document.project.selectedEmitter().enabled)
      refuse("Enable the selected transmitter first.");
    base = singleEmitterProject(app.document.project, app.document.project.activeEmitter);
  }
  if (kind == ExplorationStudy::routeWalk && !app.document.project.hasReceiver)
    refuse("Add a receiver before sampling a route.");

  // Any rectangle that holds the plan serves, as long as every map of the study shares it.
  std::array<float, 4> rect = coverageBounds(app.document.project, std::nullopt);
  std::vector<ExplorationJob> jobs;
  switch (kind) {
    case ExplorationStudy::captureBefore:
      jobs.push_back({std::move(base), "Before / A"});
      break;
    case ExplorationStudy::captureAfter:
      if (!s.before) refuse("Capture Before first.");
      // After reuses the rectangle of Before even if the plan has grown since, because the two
      // maps are compared with each other.
      rect = {s.before->low.x, s.before->low.y, s.before->high.x, s.before->high.y};
      // Both maps sample the same plane.
      base.currentReceiver.position.z = snapshotHeight(*s.before);
      jobs.push_back({std::move(base), "After / B"});
      break;
    case ExplorationStudy::routeWalk:
      // Written as a negated >= so that a length that is not a number is refused as well.
      if (!(polylineLength(s.route) >= kMinRouteLengthM))
        refuse("Draw at least two different route points.");
      growAround(rect, s.route);
      if (s.walkAllSources) {
        jobs = jobsPerEmitter(app.document.project, std::nullopt);
      } else {
        jobs.push_back({std::move(base), "Receiver walkthrough"});
      }
      break;
    case ExplorationStudy::materialScenarios:
      jobs = materialUncertaintyScenarios(base, s.wall, s.variation, s.presets);
      // A varied material also voids a captured pattern's building; the first job is the base.
      for (std::size_t i = 1; i < jobs.size(); ++i) validateProject(jobs[i].project);
      break;
    case ExplorationStudy::routerPlacement:
      jobs = placementJobs(app, base, rect);
      break;
    case ExplorationStudy::roomReport:
      // The clamped height is stored back, so the jobs and the report in finishStudy start from
      // the same value.
      s.roomHeight = clampSliceHeight(s.roomHeight, app.document.project.surfaceHeight);
      jobs = jobsPerEmitter(app.document.project, s.roomHeight);
      break;
    default:
      break;
  }
  if (jobs.empty()) refuse("Unknown study.");

  // Made while a throw can still leave the run state untouched; the queue is replaced only from
  // here on, after all refusals.
  std::string identity = projectToJson(app.document.project);
  s.addingTargets = s.walking = s.drawingSearchArea = s.drawingRoute = s.markingLocations = false;
  run.studyProject = app.document.project;
  run.studyIdentity = std::move(identity);
  run.studyBounds = rect;
  run.studyKind = kind;
  run.jobs = std::move(jobs);
  run.studyMaps.clear();
  run.jobsDone = 0;
  s.status = engineText(app.renderer.computeEngine, kStudyRunning);
}

void explorationAction(App& app, ExplorationStudy kind) {
  try {
    startExploration(app, kind);
  } catch (const std::exception& refusal) {
    app.exploration.status = reportError(refusal.what(), std::source_location::current());
  }
}

void App::tickExploration(float dt) {
  ExplorationState& s = exploration;
  ExplorationViewState& run = explorationView;
  try {
    // Playback of a finished walk comes before the test for an empty queue, since it has to
    // advance while no study runs.
    if (s.walking && s.walk) {
      if (frameProjectJson(document) == s.walk->identity) {
        const float length = polylineLength(s.route);
        // A frame of 0.5 s at speed 2 counts as 0.1 s and moves 0.2 along the route, not 1.0. The
        // outer minimum stops the walk exactly at the route's end.
        s.walkDistance = std::min(s.walkDistance + std::min(dt, kMaxPlaybackStepS) * s.walkSpeed,
                                  length);
        if (s.walkDistance >= length) s.walking = false;
      } else {
        s.walking = false;
        s.status = kRouteChanged;
      }
    }
    if (run.jobs.empty()) return;
    // Checked on each tick of a running study, so an edit ends it through the catch below instead
    // of mixing maps of two plans.
    if (frameProjectJson(document) != run.studyIdentity) refuse(kProjectChanged);

    std::optional<CoverageSnapshot> map = studyMap(*this, run.jobs[run.jobsDone]);
    if (!map) return;
    run.studyMaps.push_back(std::move(*map));
    // The map went through the renderer's coverage textures: the main view is computed again.
    coverage.fieldDirty = true;
    // With three jobs, the first two maps make this 1 and 2 and return; the third makes it 3 and
    // goes on to finishStudy in the same frame.
    if (++run.jobsDone < run.jobs.size()) return;

    const bool completed = finishStudy(*this);
    // An empty queue is what marks the study as over, so it is cleared only after finishStudy has
    // used the maps.
    run.jobs.clear();
    run.studyMaps.clear();
    run.studyKind = ExplorationStudy::none;
    clearComparisonCaptures(explorationView);
    workspaceChanged(document);  // the results are saved with the project
    if (completed) s.status = kStudyCompleted;
  } catch (const std::exception& failure) {
    // A failing study ends here with its message in the window; earlier results stay.
    cancelExploration(*this);
    // Set after cancelExploration, which writes its own cancelled text into the same field.
    s.status = reportError(failure.what(), std::source_location::current());
    coverage.fieldDirty = true;
  }
}

void cancelExploration(App& app) {
  ExplorationViewState& run = app.explorationView;
  run.jobs.clear();
  run.studyMaps.clear();
  run.studyKind = ExplorationStudy::none;
  run.jobsDone = 0;
  app.exploration.status = kStudyCancelled;
  run.studySnapshot.reset();  // a worker still making it drops it
  // The flag stays set while the snapshot is made, so this covers both stages. The renderer then
  // holds a map of the study, and the main view has to be computed again.
  if (run.studyMapDispatched) {
    app.renderer.stopCoverageRefinement();
    run.studyMapDispatched = false;
    app.coverage.fieldDirty = true;
  }
}

const char* engineText(ComputeEngine engine, const char* gpuText) {
  // Compares the characters, not the pointers, so an equal text from elsewhere finds its twin. A
  // text missing from the table comes back unchanged.
  for (const auto& [gpu, cpu] : kEngineTexts)
    if (std::string_view(gpu) == gpuText) return computeEngineText(engine, gpu, cpu);
  return gpuText;
}

}  // namespace pelk
