#pragma once
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/volume_material.hpp"

namespace pelk {

// Lengths in m, angles in degrees, frequencies in GHz, powers in dBm, conductivities in S/m,
// relaxation times in ns, impedances in ohm. A plan point is (x, y) in m.
using PlanPoint = glm::vec2;

// Immutable measured or captured far-field pattern, defined with the radio model and only ever
// held through shared pointers to const.
struct AntennaPattern;

// The text-to-text translation function (the interface passes `translate`).
using TranslateFn = const char* (*)(const char*);

// Antenna and radio impedances for the mismatch factor of the link budget.
struct ImpedancePort {
  bool enabled = false;
  float antennaResistance = 50.0f;
  float antennaReactance = 0.0f;
  float radioResistance = 50.0f;
  float radioReactance = 0.0f;

  // Throws "Invalid passive antenna/radio impedance" unless both resistances lie in 0.1..10000 and
  // both reactances in -10000..10000, whether or not the port is enabled.
  void validate() const;
};

// The local radiation region of one emitter; only held through shared pointers to const.
struct HybridRegion {
  glm::dvec3 low{0.0, 0.0, 0.0};
  glm::dvec3 high{0.0, 0.0, 0.0};
  std::string geometryState;
  std::vector<std::string> walls;
  std::vector<std::string> furniture;
  std::vector<std::string> sourceMembers;
  std::string sourceState;
  std::string environmentState;  // building-feedback fingerprint, empty without feedback
};

// An emitter, usually a router.
struct Source {
  PlanPoint pos{2.0f, 2.0f};
  float height = 1.2f;
  float power = 20.0f;      // dBm
  float frequency = 2.4f;   // GHz
  std::string id = "primary";
  std::string name = "Router 1";
  bool enabled = true;
  bool visible = true;      // shown in the wave displays
  int32_t color = 0;        // display colour index 0..7
  float fieldPhase = 0.0f;  // degrees
  float fieldPulseCycles = 0.0f;
  float lineCurrentAmp = 0.01f;  // A
  float antennaAzimuth = 0.0f;
  float antennaElevation = 90.0f;
  bool halfWaveDipole = false;  // false: short dipole
  float radiationEfficiency = 1.0f;
  float feedLossDb = 0.0f;
  ImpedancePort port{};
  std::shared_ptr<const AntennaPattern> radiationPattern;
  std::shared_ptr<const HybridRegion> localRegion;  // requires a pattern
};

// A receiving point; the current one is the probe of the radio views.
struct Receiver {
  glm::vec3 position{7.0f, 5.0f, 1.2f};
  float azimuth = 0.0f;
  float elevation = 90.0f;
  bool halfWaveDipole = false;
  float efficiency = 1.0f;
  float lossDb = 0.0f;
  ImpedancePort port{};
  std::string id = "receiver";
  std::string name = "Receiver";
};

// One layer of a wall assembly. epsilonX/epsilonY are 0 unless the layer is directional; then
// `epsilon` is the vertical value.
struct WallLayer {
  float thickness = 0.0f;
  float epsilon = 0.0f;
  float sigma = 0.0f;
  std::string reference;
  float debyeDelta = 0.0f;  // > 0 makes the layer dispersive
  float debyeTauNs = 0.05f;  // layers made by the program start here
  float epsilonX = 0.0f;
  float epsilonY = 0.0f;
  float tensorAngle = 0.0f;
};

struct Wall {
  std::string id;
  PlanPoint a{0.0f, 0.0f};
  PlanPoint b{0.0f, 0.0f};
  float thickness = 0.18f;
  float height = 2.7f;
  int32_t material = 0;  // wall-material catalogue index 0..4
  std::vector<WallLayer> layers;
  bool continuousAssembly = false;
  bool rfOpaqueScreen = false;
  int32_t assemblyPriority = 1;
};

// A door or window hosted by one wall.
struct Opening {
  std::string id;
  std::string wall;      // host wall identifier
  float center = 0.5f;   // fraction of the host wall
  float width = 0.9f;
  float bottom = 0.0f;   // sill height
  float height = 2.05f;
  bool window = false;
  bool open = true;
  bool flip = false;
  bool reverseSwing = false;
};

// A box-shaped piece of furniture or obstacle.
struct FurnitureObject {
  std::string id;
  std::string name;
  PlanPoint pos{0.0f, 0.0f};   // minimum corner of the unrotated footprint
  glm::vec2 size{0.0f, 0.0f};  // width, depth
  float height = 0.7f;
  float epsilon = 2.0f;
  float sigma = 0.008f;
  bool fieldEnabled = true;
  bool perfectConductor = false;
  std::optional<VolumeMaterial> volumeMaterial;
  int32_t appearance = 0;  // furniture kind 0..42, 0 the automatic kind
  float yaw = 0.0f;        // about the footprint centre
  bool automaticName = false;
  float elevation = 0.0f;

  // When `automaticName` is set and the kind is in the catalogue, `name` becomes the translated
  // kind name ("Obstacle" for kind 0).
  void refreshAutomaticName(TranslateFn translate);
};

struct PlanNote {
  std::string id;
  std::string text;
  PlanPoint pos{0.0f, 0.0f};
  bool room = false;  // the note names the room it lies in
};

struct PlanDimension {
  std::string id;
  PlanPoint a{0.0f, 0.0f};
  PlanPoint b{0.0f, 0.0f};
  float offset = 0.0f;  // distance of the drawn line from the measured segment
};

enum class ElementKind : int32_t {
  wall = 0,
  opening = 1,
  furniture = 2,
  emitter = 3,
  receiver = 4,
  note = 5,
  dimension = 6,
};

// Names one element for selection, locking, renaming, duplication and deletion.
struct ElementRef {
  ElementKind kind = ElementKind::wall;
  std::string id;

  bool operator==(const ElementRef&) const = default;
};

}  // namespace pelk
