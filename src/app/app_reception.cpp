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
  const glm::vec3& at = project.currentReceiver.position;
  const float dbm = directPathPower(project, {at.x, at.y}, at.z);
  return std::isfinite(dbm) ? dbm : kNoSignalDbm;
}

template <typename Obstacle>
void sortLargestLossFirst(std::vector<Obstacle>& obstacles) {
  std::stable_sort(obstacles.begin(), obstacles.end(),
                   [](const Obstacle& a, const Obstacle& b) { return a.lossDb > b.lossDb; });
}

void restartExplanation(App& app, const std::string& key) {
  app.explanationKey = key;
  app.explanationObstacles.clear();
  app.explanationNext = 0;
  app.highlightedObstacle.clear();
  const ReceiverReception r = receiverReception(app.project, app.project.currentReceiver);
  app.explanationStrongest = r.strongestEmitter;
  app.explanationStrongestDbm = r.strongestDbm;
  if (r.strongestEmitter < 0) {
    app.explanationProject = Project{};
    app.explanationDirectDbm = kNoSignalDbm;
    app.explanationFreeDbm = kNoSignalDbm;
    return;
  }
  app.explanationProject = singleEmitterProject(app.project, r.strongestEmitter);
  app.explanationDirectDbm = directPathAtReceiver(app.explanationProject);
  app.explanationFreeDbm = directPathAtReceiver(freeSpaceProject(app.explanationProject));
}

void advanceExplanation(App& app) {
  if (app.explanationStrongest < 0) return;
  const Project& project = app.explanationProject;
  const std::size_t total = obstacleItemCount(project);
  // The baseline is the explanation's own direct path: same project, same point.
  for (uint32_t step = 0; step < kObstacleItemsPerFrame && app.explanationNext < total; ++step) {
    const ObstacleItem item = obstacleItem(project, app.explanationNext);
    const float loss =
        obstacleLoss(project, item.furniture, item.element, app.explanationDirectDbm);
    if (loss > kObstacleListFloorDb) {
      const auto at = static_cast<std::size_t>(item.element);
      const std::string& id = item.furniture ? project.furniture[at].id : project.walls[at].id;
      app.explanationObstacles.push_back({item.furniture, item.element, loss, id});
    }
    ++app.explanationNext;
  }
  sortLargestLossFirst(app.explanationObstacles);
}

}  // namespace

const std::string& App::frameProjectJson() {
  if (projectJsonSerial != frameSerial) {
    projectJsonText = projectToJson(project);
    projectJsonSerial = frameSerial;
  }
  return projectJsonText;
}

bool App::receptionCurrent() { return receptionKey == frameProjectJson(); }

bool App::explanationCurrent() { return explanationKey == frameProjectJson(); }

void App::tickReceiverReception() {
  if (!receptionOpen || exportRunning || explorationRunning()) return;
  const std::string& key = frameProjectJson();
  if (key != receptionKey) {
    receptionProject = project;
    receptionKey = key;
    receptionResults.clear();
    receptionNext = 0;
  }
  if (static_cast<int32_t>(receptionNext) < receptionProject.receiverCount()) {
    receptionResults.push_back(
        receiverReception(receptionProject, receptionProject.receiver(receptionNext)));
    ++receptionNext;
  }
  if (!explainReception || !project.hasReceiver) return;
  if (key != explanationKey) restartExplanation(*this, key);
  advanceExplanation(*this);
}

void App::tickProbeObstacles() {
  ProfileScope scope(kProfileObstacles);
  if (!radioProbe.pointValid) return;
  if (radioProbe.key != obstacleKey) {
    obstacleKey = radioProbe.key;
    obstacleProject = project;
    obstacleProject.currentReceiver.position = {radioProbe.x, radioProbe.y, radioProbe.height};
    obstacleEmitters = transmittingEmitters(obstacleProject, true);
    obstacleResults.clear();
    obstacleNext = 0;
    obstacleProjects.clear();
    obstacleBaselines.clear();
    for (int32_t e : obstacleEmitters) {
      obstacleProjects.push_back(singleEmitterProject(obstacleProject, e));
      obstacleBaselines.push_back(directPathAtReceiver(obstacleProjects.back()));
    }
  }
  const std::size_t perEmitter = obstacleItemCount(obstacleProject);
  const std::size_t total = perEmitter * obstacleEmitters.size();
  for (uint32_t step = 0; step < kObstacleItemsPerFrame && obstacleNext < total; ++step) {
    const std::size_t e = obstacleNext / perEmitter;
    const ObstacleItem item = obstacleItem(obstacleProject, obstacleNext % perEmitter);
    const float loss =
        obstacleLoss(obstacleProjects[e], item.furniture, item.element, obstacleBaselines[e]);
    if (loss > kObstacleListFloorDb)
      obstacleResults.push_back({obstacleEmitters[e], item.furniture, item.element, loss});
    ++obstacleNext;
  }
  sortLargestLossFirst(obstacleResults);
}

}  // namespace pelk
