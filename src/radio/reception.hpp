#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "model/project.hpp"

namespace pelk {

// dBm from every transmitting emitter together, -300 when none transmits.
float combinedReceivedPower(const Project& project, PlanPoint p, float height);

// The level that stands for no signal in every reception result.
constexpr float kNoSignalDbm = -300.0f;
// Obstacles whose removal raises the direct path by no more than this stay out of the lists.
constexpr float kObstacleListFloorDb = 0.2f;

// Reception at one receiver from each emitter.
struct ReceiverReception {
  int32_t strongestEmitter = -1;  // emitter index, -1 when none is available
  float strongestDbm = kNoSignalDbm;
  std::vector<float> perEmitterDbm;  // one per emitter; -300 disabled or unavailable
};

// One receiver's row of `receiversReception`.
struct ReceiverSignal {
  std::string id;
  std::string name;
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float powerDbm = kNoSignalDbm;
  bool available = false;
};

// A wall or furniture object weakening an emitter's direct path to the map point.
struct ProbeObstacle {
  int32_t emitter = 0;
  bool furniture = false;  // false: a wall
  int32_t element = 0;     // index into the walls or the furniture objects
  float lossDb = 0.0f;
};

// A wall or furniture object weakening the direct path of the receiver explanation.
struct ReceiverObstacle {
  bool furniture = false;
  int32_t element = 0;
  float lossDb = 0.0f;
  std::string elementId;
};

// Each enabled emitter alone at the receiver, the strongest winning (ties keep the lower index).
// A receiver that could not stand where it is (inside a wall or object) has no signal.
ReceiverReception receiverReception(const Project& project, const Receiver& receiver);

// One row per receiver in slot order: from the strongest emitter, or from the active one.
std::vector<ReceiverSignal> receiversReception(const Project& project, bool strongest);

// How much stronger the direct path to the current receiver becomes without the furniture
// object or the wall (with its openings) `element`, against `baselineDbm`.
float obstacleLoss(const Project& project, bool furniture, int32_t element, float baselineDbm);

// The obstacle searches visit the walls first, then the furniture objects.
struct ObstacleItem {
  bool furniture = false;
  int32_t element = 0;
};
std::size_t obstacleItemCount(const Project& project);
ObstacleItem obstacleItem(const Project& project, std::size_t n);

// The project without walls, openings and furniture objects: the direct path in free space.
Project freeSpaceProject(const Project& project);

// The free-space account of the direct path from the primary source to the current receiver.
struct DirectPathTerms {
  float distanceM = 0.0f;       // between the antennas, height difference included
  float distanceLossDb = 0.0f;  // free-space loss over that distance at the source's frequency
  float linkBudgetDbm = 0.0f;   // `emitterLinkBudget` of the source toward the receiver
  float antennaEffectDb = 0.0f;  // what the antennas' directions add to budget - distance loss
};
// `freeDirectDbm` is the direct path's power with every wall and object removed.
DirectPathTerms directPathTerms(const Project& project, float freeDirectDbm);

}  // namespace pelk
