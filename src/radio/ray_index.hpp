#pragma once
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/project.hpp"
#include "radio/wall_crossings.hpp"

namespace pelk {

// What the ray model keeps of a plan to find quickly what a leg meets: the walls in lanes of
// neighbours (segment_losses.hpp), a uniform grid over the plan that tells which furniture objects
// a leg can meet, the openings of every wall and the walls as the emitter sees them. It only ever
// leaves out an element that cannot meet the leg, and what it finds comes in ascending element
// order, so every loss and field is summed in the same order with the same terms as without it:
// the powers are the same to the bit.
// Built from the walls, openings and objects; it serves every project that has the same ones (the
// single-emitter copies of a project among them).

constexpr std::size_t kIndexMaskWords = 4;  // 256 elements; more are not indexed

struct IndexMask {
  std::array<std::uint64_t, kIndexMaskWords> words{};
};

struct RayModelIndex {
  float lowX = 0.0f;
  float lowY = 0.0f;
  float cellM = 1.0f;
  int32_t columns = 0;
  int32_t rows = 0;
  std::size_t walls = 0;
  std::size_t objects = 0;
  std::size_t maskWords = 0;     // words in use
  bool objectsIndexed = false;  // false: every object is a candidate
  std::vector<IndexMask> objectCells;  // row-major, rows along y
  IndexMask allObjects;
  // Openings of wall i, in project order: openingList[openingStart[i] .. openingStart[i + 1]).
  std::vector<int32_t> openingStart;
  std::vector<int32_t> openingList;
  // |b - a| of every wall and its unit normal (-(b - a).y, (b - a).x) / |b - a|, as the ray model
  // works them out.
  std::vector<float> wallLengths;
  std::vector<glm::vec2> wallNormals;
  // The walls in lanes for the crossing test of a leg.
  WallLanes wallLanes;

  // The primary emitter's side of every wall, for the project the index was built from; used
  // only while the primary emitter stands at the same point with the same local region.
  struct FacingWall {
    bool excluded = false;  // the emitter's local region owns the wall
    glm::vec2 normal{0.0f, 0.0f};  // the wall's unit normal turned toward the emitter
    float emitterDistance = 0.0f;  // from the reflecting face (the centre line of a screen)
  };
  std::array<std::uint32_t, 3> emitterBits{};  // plan x, plan y, height
  const void* emitterRegion = nullptr;
  std::vector<FacingWall> facing;
  // The same walls in lanes of eight, in wall order, with what the reflection test takes of each
  // worked out once: it tests a point against eight walls at a time.
  struct FacingLanes {
    std::array<int32_t, kWallLanes> tested;  // -1: the lanes' test decides; 0: no reflection
    std::array<int32_t, kWallLanes> always;  // -1: an RF screen, always traced one by one
    std::array<float, kWallLanes> ax, ay;    // a
    std::array<float, kWallLanes> nx, ny;    // the normal toward the emitter
    std::array<float, kWallLanes> offset;    // of the reflecting face from the centre line
    std::array<float, kWallLanes> emitterDistance;
    std::array<float, kWallLanes> imageX, imageY;  // the emitter mirrored in the face
    std::array<float, kWallLanes> faceX, faceY;    // a on the face
    std::array<float, kWallLanes> spanX, spanY;    // b - a
    std::array<float, kWallLanes> length, lengthSquared;
    std::array<float, kWallLanes> height;
  };
  std::vector<FacingLanes> facingLanes;
};

RayModelIndex buildRayModelIndex(const Project& project);

// The walls as the project's primary emitter sees them, or null when the index was built for an
// emitter elsewhere.
const std::vector<RayModelIndex::FacingWall>* facingWalls(const RayModelIndex* index,
                                                          const Source& source);

// The objects whose grown boxes lie in a cell the leg passes through (plan only).
IndexMask legObjectMask(const RayModelIndex& index, const glm::vec3& from, const glm::vec3& to);

// Calls visit(i) for elements 0 .. count - 1 of `mask` in ascending order, or for all of them
// without a mask, until visit returns false.
template <class Visit>
void visitCandidates(int32_t count, const IndexMask* mask, std::size_t words, Visit&& visit) {
  if (!mask) {
    for (int32_t i = 0; i < count; ++i) {
      if (!visit(i)) return;
    }
    return;
  }
  for (std::size_t w = 0; w < words; ++w) {
    for (std::uint64_t bits = mask->words[w]; bits != 0; bits &= bits - 1) {
      if (!visit(static_cast<int32_t>(w * 64 + std::countr_zero(bits)))) return;
    }
  }
}

// The candidate furniture objects of the leg.
template <class Visit>
void visitLegObjects(const Project& project, const RayModelIndex* index, const glm::vec3& from,
                     const glm::vec3& to, Visit&& visit) {
  const bool indexed = index && index->objectsIndexed;
  const IndexMask mask = indexed ? legObjectMask(*index, from, to) : IndexMask{};
  visitCandidates(static_cast<int32_t>(project.furniture.size()), indexed ? &mask : nullptr,
                  indexed ? index->maskWords : 0, visit);
}

}  // namespace pelk
