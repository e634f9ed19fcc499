/*
 * Works out what receivers pick up when a project has several emitters, and how much single
 * obstacles matter. The path tracer handles one emitter at a time, so each emitter gets its own
 * reduced copy of the project, and the results are then summed in milliwatts or compared for the
 * strongest. Obstacle loss and free space are handled the same way, by changing a copy and leaving
 * the caller's project alone. The power of a free-space direct path is what directPathTerms needs
 * to separate the antenna effect from distance and link budget.
 */
#include "radio/reception.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "model/physical_constants.hpp"
#include "profiling/profile_counters.hpp"
#include "radio/link_budget.hpp"
#include "radio/ray_paths.hpp"

namespace pelk {
namespace {

PlanPoint planOf(const Receiver& receiver) { return {receiver.position.x, receiver.position.y}; }

// `project` reduced to emitter i, listening with `receiver`.
Project listeningProject(const Project& project, int32_t i, const Receiver& receiver) {
  Project single = singleEmitterProject(project, i);
  // Set after the reduction, so that this receiver replaces whichever one the reduced copy came
  // with.
  single.currentReceiver = receiver;
  return single;
}

}  // namespace

float combinedReceivedPower(const Project& project, PlanPoint p, float height) {
  const std::vector<int32_t> listed = transmittingEmitters(project, true);
  if (listed.empty()) return kNoSignalDbm;
  double sum = 0.0;
  for (int32_t i : listed) {
    const float x = receivedPower(singleEmitterProject(project, i), p, height);
    // Emitters add as powers, without any phase between them, even if the paths of each one were
    // summed coherently. A result that is not finite counts as no signal.
    if (std::isfinite(x)) sum += milliwattsOfDbm(x);
  }
  return static_cast<float>(dbmOfMilliwatts(sum));
}

ReceiverReception receiverReception(const Project& project, const Receiver& receiver) {
  ReceiverReception reception;
  const int32_t count = project.emitterCount();
  // Every emitter gets an entry, so the list can be read by emitter number. Those that are
  // disabled, cannot be evaluated at this point or give no finite power keep kNoSignalDbm.
  reception.perEmitterDbm.assign(static_cast<std::size_t>(count), kNoSignalDbm);
  for (int32_t i = 0; i < count; ++i) {
    if (!project.emitter(i).enabled) continue;
    const Project r = listeningProject(project, i, receiver);
    if (!r.isAccessiblePoint(planOf(receiver), receiver.position.z)) continue;
    const float x = receivedPower(r, planOf(receiver), receiver.position.z);
    if (!std::isfinite(x)) continue;
    reception.perEmitterDbm[static_cast<std::size_t>(i)] = x;
    // The strict comparison lets the emitter with the lower number win a tie.
    if (reception.strongestEmitter < 0 || x > reception.strongestDbm) {
      reception.strongestEmitter = i;
      reception.strongestDbm = x;
    }
  }
  return reception;
}

std::vector<ReceiverSignal> receiversReception(const Project& project, bool strongest) {
  std::vector<ReceiverSignal> rows;
  const int32_t count = project.receiverCount();
  rows.reserve(static_cast<std::size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    const Receiver& receiver = project.receiver(i);
    ReceiverSignal row;
    row.id = receiver.id;
    row.name = receiver.name;
    row.x = receiver.position.x;
    row.y = receiver.position.y;
    row.z = receiver.position.z;
    if (strongest) {
      const ReceiverReception r = receiverReception(project, receiver);
      row.powerDbm = r.strongestDbm;
      row.available = r.strongestEmitter >= 0;
    } else if (project.hasEmitter && project.emitter(project.activeEmitter).enabled) {
      const Project s = listeningProject(project, project.activeEmitter, receiver);
      if (s.isAccessiblePoint(planOf(receiver), receiver.position.z)) {
        row.powerDbm = receivedPower(s, planOf(receiver), receiver.position.z);
        row.available = true;
      }
    }
    // The order of these two lines matters: a power that is not finite first makes the row
    // unavailable, and the next line then replaces it with the no-signal value.
    if (!std::isfinite(row.powerDbm)) row.available = false;
    if (!row.available) row.powerDbm = kNoSignalDbm;
    rows.push_back(std::move(row));
  }
  return rows;
}

// Gain in direct-path power when one obstacle is taken away, so a positive result is the loss it
// causes: -62 dBm without it against a baseline of -70 gives 8 dB. Reflections play no part, so
// the baseline should be a direct-path power too.
float obstacleLoss(const Project& project, bool furniture, int32_t element, float baselineDbm) {
  ProfileScope scope(kProfileCounterfactual);
  const std::size_t count = furniture ? project.furniture.size() : project.walls.size();
  if (element < 0 || static_cast<std::size_t>(element) >= count)
    throw std::invalid_argument("Obstacle index is out of range");
  Project without = project;
  const auto at = static_cast<std::ptrdiff_t>(element);
  if (furniture) {
    without.furniture.erase(without.furniture.begin() + at);
  } else {
    // The id is copied before the erase, which destroys or overwrites the wall it belongs to. It
    // is needed afterwards to remove the openings that refer to that wall.
    const std::string id = without.walls[static_cast<std::size_t>(element)].id;
    without.walls.erase(without.walls.begin() + at);
    std::erase_if(without.openings, [&](const Opening& o) { return o.wall == id; });
  }
  const Receiver& receiver = without.currentReceiver;
  return directPathPower(without, planOf(receiver), receiver.position.z) - baselineDbm;
}

std::size_t obstacleItemCount(const Project& project) {
  return project.walls.size() + project.furniture.size();
}

// Maps one running number onto walls first and furniture after them: with 5 walls, n = 7 is
// furniture item 2. The upper end is not checked, so n must be below obstacleItemCount.
ObstacleItem obstacleItem(const Project& project, std::size_t n) {
  const std::size_t walls = project.walls.size();
  if (n < walls) return {false, static_cast<int32_t>(n)};
  return {true, static_cast<int32_t>(n - walls)};
}

Project freeSpaceProject(const Project& project) {
  Project free = project;
  free.walls.clear();
  free.openings.clear();
  free.furniture.clear();
  return free;
}

DirectPathTerms directPathTerms(const Project& project, float freeDirectDbm) {
  const Source& source = project.primarySource;
  const Receiver& receiver = project.currentReceiver;
  DirectPathTerms terms;
  terms.distanceM = std::hypot(std::hypot(receiver.position.x - source.pos.x,
                                          receiver.position.y - source.pos.y),
                               receiver.position.z - source.height);
  terms.distanceLossDb = freeSpacePathLossDb(terms.distanceM, source.frequency);
  terms.linkBudgetDbm = emitterLinkBudget(source, receiver);
  // Whatever budget and distance do not explain is put down to the antennas: -48 dBm with a budget
  // of 20 and a loss of 70 dB leaves 2 dB. The given power must come from a project without
  // obstacles, or their loss would end up in this term.
  terms.antennaEffectDb = freeDirectDbm - (terms.linkBudgetDbm - terms.distanceLossDb);
  return terms;
}

}  // namespace pelk
