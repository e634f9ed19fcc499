/*
 * Reduces the inputs of a field study to one 64-bit number, so that a change can be noticed
 * without comparing projects. fieldStudyHash feeds the region, the settings, the walls, furniture,
 * openings and emitters in a fixed order into one running StudyHash, whose add overloads break
 * values down to 32-bit words. Since each word is mixed into the state left by the one before,
 * order counts as well as content. An input that comes to affect the study has to be added here
 * too, or its change goes unnoticed.
 */
#include <bit>
#include <string>

#include "field2d/field_study.hpp"
#include "model/fnv_hash.hpp"
#include "model/project.hpp"

namespace pelk {
namespace {

// Announces the volume material of a furniture object.
constexpr uint32_t kVolumeMaterialMarker = 0x564d4154u;

// FNV-1a over 32-bit words; every value enters as the bit pattern of its single-precision value.
struct StudyHash {
  uint64_t h = kFnvOffsetBasis;

  void word(uint32_t w) { h = fnv1aStep(h, w); }
  void add(float v) { word(std::bit_cast<uint32_t>(v)); }
  void add(double v) { add(float(v)); }
  void add(bool v) { add(v ? 1.0f : 0.0f); }
  // Whole numbers stay distinct as floats up to 2^24 = 16777216.
  void add(int32_t v) { add(float(v)); }
  void add(size_t v) { add(float(v)); }
  void add(glm::vec2 v) {
    add(v.x);
    add(v.y);
  }
  void add(glm::vec3 v) {
    add(v.x);
    add(v.y);
    add(v.z);
  }
  void add(const std::string& text) {
    for (unsigned char c : text) add(float(c));
  }
  void add(const PrincipalTensor& t) {
    add(t.values);
    add(t.axis);
    add(t.angle);
  }
};

}  // namespace

uint64_t fieldStudyHash(const Project& project, glm::vec2 regionMin, glm::vec2 regionMax,
                        const FieldSettings& settings) {
  StudyHash hash;
  hash.add(regionMin);
  hash.add(regionMax);
  // Of the receiver, only the height enters directly; x and y count through the region when the
  // study is centred on it.
  hash.add(project.currentReceiver.position.z);
  hash.add(settings.wavelength);
  hash.add(settings.resolution);
  hash.add(settings.electromagnetic);
  hash.add(settings.selectedOnly);
  hash.add(settings.alternatePhase);
  // The active emitter decides which source radiates only under selectedOnly; otherwise a fixed 0
  // fills its place, so selecting another one keeps the hash as long as the region stays the same.
  hash.add(settings.selectedOnly ? project.activeEmitter : 0);

  hash.add(settings.transverseElectric);
  hash.add(settings.convolutionPml);
  hash.add(settings.extendedCpml);
  hash.add(settings.calibratedLine);
  hash.add(settings.smoothInterfaces);
  hash.add(settings.requireResolvedStructures);
  hash.add(settings.physicalFrequency);
  hash.add(settings.localStudy);
  hash.add(settings.studyAtReceiver);
  hash.add(settings.physicalSpan);
  hash.add(settings.sourceRadius);
  hash.add(settings.pulseCycles);
  hash.add(settings.independentFrequencies);
  hash.add(settings.pmlFraction);

  hash.add(project.walls.size());
  for (const Wall& wall : project.walls) {
    hash.add(wall.a);
    hash.add(wall.b);
    hash.add(wall.height);
    hash.add(wall.thickness);
    hash.add(wall.material);
    hash.add(wall.layers.size());
    hash.add(wall.continuousAssembly);
    // The priority of a wall outside a continuous assembly is left out, so editing it does not
    // change the hash.
    if (wall.continuousAssembly) hash.add(wall.assemblyPriority);
    for (const WallLayer& layer : wall.layers) {
      hash.add(layer.thickness);
      hash.add(layer.epsilon);
      hash.add(layer.sigma);
      hash.add(layer.debyeDelta);
      hash.add(layer.debyeTauNs);
      hash.add(layer.epsilonX);
      hash.add(layer.epsilonY);
      hash.add(layer.tensorAngle);
    }
    hash.add(wall.id);
  }

  hash.add(project.furniture.size());
  for (const FurnitureObject& object : project.furniture) {
    hash.add(object.pos);
    hash.add(object.size);
    hash.add(object.yaw);
    hash.add(object.height);
    hash.add(object.elevation);
    hash.add(object.epsilon);
    hash.add(object.sigma);
    hash.add(object.fieldEnabled);
    hash.add(object.perfectConductor);
    if (object.volumeMaterial) {
      // A raw word, not a float, announces the four values that follow; an object without a volume
      // material adds nothing here.
      hash.word(kVolumeMaterialMarker);
      hash.add(object.volumeMaterial->epsilon);
      hash.add(object.volumeMaterial->conductivity);
      hash.add(object.volumeMaterial->susceptibility);
      hash.add(object.volumeMaterial->tauNs);
    }
  }

  hash.add(project.openings.size());
  for (const Opening& opening : project.openings) {
    hash.add(opening.wall);
    hash.add(opening.center);
    hash.add(opening.width);
    hash.add(opening.bottom);
    hash.add(opening.height);
    hash.add(opening.open);
    hash.add(opening.window);
  }

  const int32_t emitters = project.emitterCount();
  hash.add(emitters);
  // Disabled emitters are hashed too, so moving one changes the hash although it does not radiate.
  for (int32_t i = 0; i < emitters; ++i) {
    const Source& source = project.emitter(i);
    hash.add(source.pos);
    hash.add(source.power);
    hash.add(source.enabled);
    hash.add(source.frequency);
    hash.add(source.fieldPhase);
    hash.add(source.fieldPulseCycles);
    hash.add(source.lineCurrentAmp);
  }
  return hash.h;
}

}  // namespace pelk
