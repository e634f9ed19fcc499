/*
 * Spreads reception work over many ticks, so that no single frame carries a whole study. One tick
 * method lists the reception of the receivers and explains the current one; the other lists what
 * obstructs the probe point. Both compare a stored key with the current one, restart from a
 * private copy of the project when it differs, and then move a counter through the remaining
 * items. Indices in the results therefore refer to that copy, not to a document edited since. The
 * obstacle lists are sorted again after each step, so a partial list is already ranked.
 */
#include <algorithm>
#include <cmath>

#include "app/app.hpp"
#include "files/project_json.hpp"
#include "profiling/profile_counters.hpp"
#include "radio/ray_paths.hpp"
#include "radio/reception.hpp"

namespace pelk {
namespace {

// Each tick evaluates at most this many obstacle candidates.
constexpr uint32_t kObstacleItemsPerFrame = 2;

// A direct path that is not a number brings no signal.
float directPathAtReceiver(const Project& project) {
  // The point is the project's own current receiver. A caller interested in another place moves
  // that receiver in its copy first, as tickProbeObstacles does.
  const glm::vec3& at = project.currentReceiver.position;
  const float dbm = directPathPower(project, {at.x, at.y}, at.z);
  return std::isfinite(dbm) ? dbm : kNoSignalDbm;
}

template <typename Obstacle>
void sortLargestLossFirst(std::vector<Obstacle>& obstacles) {
  // Stable, because the list is sorted again each tick: obstacles with equal loss keep their order
  // instead of swapping rows.
  std::stable_sort(obstacles.begin(), obstacles.end(),
                   [](const Obstacle& a, const Obstacle& b) { return a.lossDb > b.lossDb; });
}

// Does the part that cannot be split: finds the strongest emitter and the direct path's level with
// and without the building. The obstacles are left to advanceExplanation.
void restartExplanation(App& app, const std::string& key) {
  app.reception.explanationKey = key;
  app.reception.explanationObstacles.clear();
  app.reception.explanationNext = 0;
  app.reception.highlightedObstacle.clear();
  const ReceiverReception r =
      receiverReception(app.document.project, app.document.project.currentReceiver);
  app.reception.explanationStrongest = r.strongestEmitter;
  app.reception.explanationStrongestDbm = r.strongestDbm;
  // A negative index means no emitter was found. It stays in explanationStrongest, where it makes
  // advanceExplanation return at once.
  if (r.strongestEmitter < 0) {
    app.reception.explanationProject = Project{};
    app.reception.explanationDirectDbm = kNoSignalDbm;
    app.reception.explanationFreeDbm = kNoSignalDbm;
    return;
  }
  app.reception.explanationProject = singleEmitterProject(app.document.project, r.strongestEmitter);
  app.reception.explanationDirectDbm = directPathAtReceiver(app.reception.explanationProject);
  app.reception.explanationFreeDbm =
      directPathAtReceiver(freeSpaceProject(app.reception.explanationProject));
}

void advanceExplanation(App& app) {
  if (app.reception.explanationStrongest < 0) return;
  const Project& project = app.reception.explanationProject;
  const std::size_t total = obstacleItemCount(project);
  // The baseline is the explanation's own direct path: same project, same point.
  for (uint32_t step = 0; step < kObstacleItemsPerFrame && app.reception.explanationNext < total;
       ++step) {
    const ObstacleItem item = obstacleItem(project, app.reception.explanationNext);
    const float loss =
        obstacleLoss(project, item.furniture, item.element, app.reception.explanationDirectDbm);
    // Items at or below the floor are left out of the list but still counted as done.
    if (loss > kObstacleListFloorDb) {
      // The same index means different things in the two lists, so the flag must choose the list
      // before the id is read.
      const auto at = static_cast<std::size_t>(item.element);
      const std::string& id = item.furniture ? project.furniture[at].id : project.walls[at].id;
      app.reception.explanationObstacles.push_back({item.furniture, item.element, loss, id});
    }
    // With five items and two per tick, the counter goes 2, 4, 5 and the list is complete after
    // three ticks.
    ++app.reception.explanationNext;
  }
  sortLargestLossFirst(app.reception.explanationObstacles);
}

}  // namespace

const std::string& App::frameProjectJson() {
  // Serialises at most once per frame serial, however many callers ask. A change made after the
  // first call shows only under the next serial. The serial is stored last, so a failed
  // serialisation is tried again.
  if (document.projectJsonSerial != document.frameSerial) {
    document.projectJsonText = projectToJson(document.project);
    document.projectJsonSerial = document.frameSerial;
  }
  return document.projectJsonText;
}

// True as soon as the results belong to this project, even while receivers are still waiting for
// their turn.
bool App::receptionCurrent() { return reception.receptionKey == frameProjectJson(); }

bool App::explanationCurrent() { return reception.explanationKey == frameProjectJson(); }

void App::tickReceiverReception() {
  // While closed or paused, the counters and results stay, so the work resumes where it stopped if
  // the project is unchanged.
  if (!reception.receptionOpen || video.exportRunning || explorationRunning()) return;
  const std::string& key = frameProjectJson();
  if (key != reception.receptionKey) {
    reception.receptionProject = document.project;
    reception.receptionKey = key;
    reception.receptionResults.clear();
    reception.receptionNext = 0;
  }
  // One receiver per tick: row n of the results is receiver n of the copied project.
  if (static_cast<int32_t>(reception.receptionNext) < reception.receptionProject.receiverCount()) {
    reception.receptionResults.push_back(receiverReception(
        reception.receptionProject, reception.receptionProject.receiver(reception.receptionNext)));
    ++reception.receptionNext;
  }
  if (!reception.explainReception || !document.project.hasReceiver) return;
  if (key != reception.explanationKey) restartExplanation(*this, key);
  advanceExplanation(*this);
}

void App::tickProbeObstacles() {
  ProfileScope scope(kProfileObstacles);
  if (!radioMap.radioProbe.pointValid) return;
  if (radioMap.radioProbe.key != radioMap.obstacleKey) {
    radioMap.obstacleKey = radioMap.radioProbe.key;
    radioMap.obstacleProject = document.project;
    // The probe point takes the receiver's place in the copy, so the direct path functions can be
    // used for it unchanged.
    radioMap.obstacleProject.currentReceiver.position = {
        radioMap.radioProbe.x, radioMap.radioProbe.y, radioMap.radioProbe.height};
    radioMap.obstacleEmitters = transmittingEmitters(radioMap.obstacleProject, true);
    radioMap.obstacleResults.clear();
    radioMap.obstacleNext = 0;
    radioMap.obstacleProjects.clear();
    radioMap.obstacleBaselines.clear();
    // Projects and baselines are filled in the order of obstacleEmitters, so one position e serves
    // all three lists.
    for (int32_t e : radioMap.obstacleEmitters) {
      radioMap.obstacleProjects.push_back(singleEmitterProject(radioMap.obstacleProject, e));
      radioMap.obstacleBaselines.push_back(directPathAtReceiver(radioMap.obstacleProjects.back()));
    }
  }
  const std::size_t perEmitter = obstacleItemCount(radioMap.obstacleProject);
  // With no obstacles the total is zero and the loop is not entered, which also keeps perEmitter
  // from dividing by zero.
  const std::size_t total = perEmitter * radioMap.obstacleEmitters.size();
  for (uint32_t step = 0; step < kObstacleItemsPerFrame && radioMap.obstacleNext < total; ++step) {
    // The counter runs through all obstacles of one emitter before the next: with 5 obstacles, 7
    // gives emitter position 1 and obstacle 2.
    const std::size_t e = radioMap.obstacleNext / perEmitter;
    const ObstacleItem item =
        obstacleItem(radioMap.obstacleProject, radioMap.obstacleNext % perEmitter);
    const float loss = obstacleLoss(radioMap.obstacleProjects[e], item.furniture, item.element,
                                    radioMap.obstacleBaselines[e]);
    // The row stores the emitter's index in the project, not its position e. An obstacle can
    // appear once for each emitter it weakens.
    if (loss > kObstacleListFloorDb)
      radioMap.obstacleResults.push_back(
          {radioMap.obstacleEmitters[e], item.furniture, item.element, loss});
    ++radioMap.obstacleNext;
  }
  sortLargestLossFirst(radioMap.obstacleResults);
}

}  // namespace pelk
