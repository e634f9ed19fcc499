#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "model/elements.hpp"

namespace pelk {

constexpr int32_t kMaxWalls = 128;
constexpr int32_t kMaxOpenings = 128;
constexpr int32_t kMaxFurniture = 256;
constexpr int32_t kMaxEmitters = 8;
constexpr int32_t kMaxReceivers = 256;
constexpr int32_t kMaxAnnotations = 1000;  // notes, and separately dimensions

// The document: a plain value copied whole for undo, recovery, previews and background studies.
// Patterns and regions are shared between copies, never modified.
//
// Emitters and receivers follow one slot rule: index 0 is the inline slot (`primarySource`,
// `currentReceiver`), index i > 0 is entry i - 1 of the list.

// The name of a new project, English in the file and translated where it is shown.
inline constexpr const char* kUntitledProjectName = "Untitled project";

// Which emitters the displays show: the active one only, all of them in the wave displays, or
// all of them everywhere (the combined coverage too). Files keep the number.
enum class EmitterView : int32_t { activeOnly = 0, allWaves = 1, all = 2 };

struct Project {
  std::vector<std::string> lockedElements;
  bool imperial = false;
  std::vector<PlanNote> notes;
  std::vector<PlanDimension> dimensions;
  std::string name = kUntitledProjectName;
  std::vector<Wall> walls;
  std::vector<Opening> openings;
  std::vector<FurnitureObject> furniture;
  bool hasEmitter = true;   // false: `primarySource` is a placeholder
  bool hasReceiver = true;  // false: `currentReceiver` is a placeholder
  Source primarySource{};
  std::vector<Source> extraSources;
  int32_t activeEmitter = 0;
  EmitterView emitterView = EmitterView::activeOnly;
  Receiver currentReceiver{};
  std::vector<Receiver> extraReceivers;
  float grid = 0.5f;
  bool reflections = true;
  bool horizontalSurfaces = false;
  bool polarizedAntennas = false;
  bool coherentPaths = false;
  bool rfClutter = false;
  PlanPoint surfaceMin{0.0f, 0.0f};
  PlanPoint surfaceMax{10.0f, 8.0f};
  float surfaceHeight = 2.7f;
  int32_t floorMaterial = 2;    // 0..4 wall-material index, 5 ideal metal
  int32_t ceilingMaterial = 0;  // same coding

  // Slot access; a negative index or one beyond the list throws std::out_of_range. Index 0 is
  // always valid, even without emitters or receivers.
  Source& emitter(int32_t i);
  const Source& emitter(int32_t i) const;
  Receiver& receiver(int32_t i);
  const Receiver& receiver(int32_t i) const;
  int32_t emitterCount() const;
  int32_t receiverCount() const;
  Source& selectedEmitter();
  const Source& selectedEmitter() const;

  // The emitter with identifier `id`, primary slot first; std::runtime_error "Captured source is
  // missing: remove or rebuild the group pattern" when there is none.
  Source& emitterById(const std::string& id);
  const Source& emitterById(const std::string& id) const;

  // Swaps receiver i into the current slot; i <= 0 does nothing.
  void activateReceiver(int32_t i);

  // Opacity factor of emitter i's waves; `focusSelectedEmitter` is the view setting of that name.
  float waveOpacity(bool focusSelectedEmitter, int32_t i) const;

  // Paths are summed as phasors only with polarised antennas and without clutter.
  bool coherentPolarizedPaths() const;
  bool hasDispersiveLayers() const;

  // Whether a receiver could stand at plan point p and height z: outside walls (or in an open
  // opening), furniture objects, and the near zones and local regions of transmitting emitters.
  bool isAccessiblePoint(PlanPoint p, float z) const;

  void refreshAutomaticNames(TranslateFn translate);

  // With `frenchNames` (the brochure's French showcase), replaces the names shown in the French
  // brochure captures by French showcase names; otherwise changes nothing. Outside the edit
  // protocol.
  void applyBrochureFrenchNames(bool frenchNames);
};

// The project of a fresh start: no emitter, no receiver, the placeholder emitter silent.
Project blankProject();

// Indices (ascending) of the emitters that take part in a radio computation (`radio` true) or a
// wave display (`radio` false).
std::vector<int32_t> transmittingEmitters(const Project& project, bool radio);

// A copy holding emitter i alone, in the primary slot.
Project singleEmitterProject(const Project& project, int32_t i);

// Whether one more element of the kind fits the project's limits.
bool canAddElement(const Project& project, ElementKind kind);

// Every element: walls, openings, furniture, emitters, receivers, notes, dimensions.
std::vector<ElementRef> elementList(const Project& project);

}  // namespace pelk
