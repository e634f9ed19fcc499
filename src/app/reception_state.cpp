// The reception dashboard's rows, its "Why this signal?" explanation and the obstacle search at the
// radio map's probe: incremental studies advanced a few items per frame.
#include "app/reception_state.hpp"

#include <algorithm>
#include <cmath>

#include "app/document_state.hpp"
#include "app/radio_map_view_state.hpp"
#include "profiling/profile_counters.hpp"
#include "radio/ray_paths.hpp"
#include "radio/reception.hpp"

namespace pelk {
namespace {

// Each tick evaluates at most this many obstacle candidates.
constexpr uint32_t kObstacleItemsPerFrame = 2;

// A direct path that is not a number brings no signal.
float directPathAtReceiver(const Project& project) {
  // The receiver's z is passed as the height of the point, apart from its plan position.
  const glm::vec3& at = project.currentReceiver.position;
  const float dbm = directPathPower(project, {at.x, at.y}, at.z);
  return std::isfinite(dbm) ? dbm : kNoSignalDbm;
}

// Serves both obstacle record types, which need a `lossDb`. The stable sort keeps equal losses in
// their present order, so rows do not swap places from one frame to the next.
template <typename Obstacle>
void sortLargestLossFirst(std::vector<Obstacle>& obstacles) {
  std::stable_sort(obstacles.begin(), obstacles.end(),
                   [](const Obstacle& a, const Obstacle& b) { return a.lossDb > b.lossDb; });
}

// Takes the key first, so that the same project does not restart the study on the next tick.
void restartExplanation(ReceptionState& reception, const Project& project,
                        const std::string& key) {
  reception.explanationKey = key;
  reception.explanationObstacles.clear();
  reception.explanationNext = 0;
  reception.highlightedObstacle.clear();
  const ReceiverReception r =
      receiverReception(project, project.currentReceiver);
  reception.explanationStrongest = r.strongestEmitter;
  reception.explanationStrongestDbm = r.strongestDbm;
  // No emitter reaches the receiver: the old project and levels are cleared, and the negative
  // index makes advanceExplanation return at once.
  if (r.strongestEmitter < 0) {
    reception.explanationProject = Project{};
    reception.explanationDirectDbm = kNoSignalDbm;
    reception.explanationFreeDbm = kNoSignalDbm;
    return;
  }
  // Reduced to the strongest emitter, so the direct level, the free-space level and the later
  // losses all concern the same path.
  reception.explanationProject = singleEmitterProject(project, r.strongestEmitter);
  reception.explanationDirectDbm = directPathAtReceiver(reception.explanationProject);
  reception.explanationFreeDbm =
      directPathAtReceiver(freeSpaceProject(reception.explanationProject));
}

// Resumes at `explanationNext`: five items take three ticks, of 2, 2 and 1. The list is usable in
// between and sorted again each time.
void advanceExplanation(ReceptionState& reception) {
  if (reception.explanationStrongest < 0) return;
  const Project& project = reception.explanationProject;
  const std::size_t total = obstacleItemCount(project);
  // The baseline is the explanation's own direct path: same project, same point.
  for (uint32_t step = 0; step < kObstacleItemsPerFrame && reception.explanationNext < total;
       ++step) {
    const ObstacleItem item = obstacleItem(project, reception.explanationNext);
    const float loss =
        obstacleLoss(project, item.furniture, item.element, reception.explanationDirectDbm);
    // A NaN loss fails this comparison as well and is not listed.
    if (loss > kObstacleListFloorDb) {
      const auto at = static_cast<std::size_t>(item.element);
      const std::string& id = item.furniture ? project.furniture[at].id : project.walls[at].id;
      reception.explanationObstacles.push_back({item.furniture, item.element, loss, id});
    }
    // Advances for unlisted items too; otherwise the search would stay on the first one with a
    // small loss.
    ++reception.explanationNext;
  }
  sortLargestLossFirst(reception.explanationObstacles);
}

}  // namespace

// Compares the text of the project the rows belong to. It is true as soon as the study has
// restarted, even while receivers still wait for their row.
bool receptionCurrent(const ReceptionState& reception, DocumentState& document) {
  return reception.receptionKey == frameProjectJson(document);
}

bool explanationCurrent(const ReceptionState& reception, DocumentState& document) {
  return reception.explanationKey == frameProjectJson(document);
}

// Does one receiver per tick on a copy of the project, so the rows of one run agree with each
// other. When the project text changes, the rows start again from the first receiver.
void tickReceiverReception(ReceptionState& reception, DocumentState& document, bool paused) {
  if (!reception.receptionOpen || paused) return;
  const std::string& key = frameProjectJson(document);
  if (key != reception.receptionKey) {
    reception.receptionProject = document.project;
    reception.receptionKey = key;
    reception.receptionResults.clear();
    reception.receptionNext = 0;
  }
  if (static_cast<int32_t>(reception.receptionNext) < reception.receptionProject.receiverCount()) {
    reception.receptionResults.push_back(receiverReception(
        reception.receptionProject, reception.receptionProject.receiver(reception.receptionNext)));
    ++reception.receptionNext;
  }
  // The explanation has its own key and does not wait for the rows to finish. Opened later, it
  // starts on that tick.
  if (!reception.explainReception || !document.project.hasReceiver) return;
  if (key != reception.explanationKey) restartExplanation(reception, document.project, key);
  advanceExplanation(reception);
}

// While the probe has no valid value the earlier results stay untouched.
void tickProbeObstacles(RadioMapViewState& radioMap, const Project& project) {
  ProfileScope scope(kProfileObstacles);
  if (!radioMap.radioProbe.pointValid) return;
  // The probe's key alone decides on a restart; until it changes, the search works on the project
  // copied here.
  if (radioMap.radioProbe.key != radioMap.obstacleKey) {
    radioMap.obstacleKey = radioMap.radioProbe.key;
    radioMap.obstacleProject = project;
    // The probe takes the place of the current receiver, so directPathAtReceiver gives the level
    // at the probe.
    radioMap.obstacleProject.currentReceiver.position = {
        radioMap.radioProbe.x, radioMap.radioProbe.y, radioMap.radioProbe.height};
    radioMap.obstacleEmitters = transmittingEmitters(radioMap.obstacleProject, true);
    radioMap.obstacleResults.clear();
    radioMap.obstacleNext = 0;
    radioMap.obstacleProjects.clear();
    radioMap.obstacleBaselines.clear();
    // Projects and baselines are filled in the order of `obstacleEmitters`, so one index fits all
    // three lists.
    for (int32_t e : radioMap.obstacleEmitters) {
      radioMap.obstacleProjects.push_back(singleEmitterProject(radioMap.obstacleProject, e));
      radioMap.obstacleBaselines.push_back(directPathAtReceiver(radioMap.obstacleProjects.back()));
    }
  }
  const std::size_t perEmitter = obstacleItemCount(radioMap.obstacleProject);
  // One counter runs through the items of one emitter after the other: with 5 items and 2
  // emitters, 7 is emitter index 7 / 5 = 1, item 7 % 5 = 2. Without items the total is 0 and the
  // loop never divides by zero.
  const std::size_t total = perEmitter * radioMap.obstacleEmitters.size();
  for (uint32_t step = 0; step < kObstacleItemsPerFrame && radioMap.obstacleNext < total; ++step) {
    const std::size_t e = radioMap.obstacleNext / perEmitter;
    const ObstacleItem item =
        obstacleItem(radioMap.obstacleProject, radioMap.obstacleNext % perEmitter);
    const float loss = obstacleLoss(radioMap.obstacleProjects[e], item.furniture, item.element,
                                    radioMap.obstacleBaselines[e]);
    // Stores the emitter's number from the list, not the position `e` in it.
    if (loss > kObstacleListFloorDb)
      radioMap.obstacleResults.push_back(
          {radioMap.obstacleEmitters[e], item.furniture, item.element, loss});
    ++radioMap.obstacleNext;
  }
  sortLargestLossFirst(radioMap.obstacleResults);
}

}  // namespace pelk
