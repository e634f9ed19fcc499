/*
 * Supplies two tables of named project edits, one for changes that must give the radio map a new
 * identity and one for changes that must leave it alone. An entry pairs a label with a captureless
 * lambda, stored as a plain function pointer, that alters the Project it is handed in place. The
 * lambdas reach their targets through small reference-returning helpers and change values by a
 * step, a flip or a fixed assignment. Entries share no state and none undoes its change, so a
 * caller that wants to judge one edit alone has to start from a fresh copy of the project.
 */
#include "validation/cache_test.hpp"

#include <memory>

namespace pelk::cache_test {
namespace {

// These helpers hand back references so that an edit writes into the project itself. Indexing is
// unchecked: the element has to exist before the edit runs. The references are used at once and
// not kept, since adding or removing elements could invalidate them.
Wall& wall0(Project& p) { return p.walls[0]; }
WallLayer& layer(Project& p, int i) { return p.walls[0].layers[i]; }
Opening& opening0(Project& p) { return p.openings[0]; }
FurnitureObject& object0(Project& p) { return p.furniture[0]; }
// The first emitter is a member of its own, not an element of extraSources, so the "second source"
// edit below writes extraSources[0].
Source& emitter0(Project& p) { return p.primarySource; }
// Receivers follow the same split: currentReceiver here, while "other receiver" reaches
// extraReceivers[0].
Receiver& receiver0(Project& p) { return p.currentReceiver; }

// Flipping differs from the starting value whatever the project holds, which assigning a fixed
// true or false would not guarantee.
void toggle(bool& flag) { flag = !flag; }
// Steps to the next index and wraps, so the result stays in 0 to n - 1 for a non-negative start:
// with n = 5, 3 becomes 4 and 4 becomes 0. For n above 1 a value already in range is sure to
// change.
void cycle(int32_t& value, int32_t n) { value = (value + 1) % n; }

}  // namespace

// Entries that assign instead of stepping only count as a change if the project starts with
// another value: epsilonX must not already be 3, an efficiency not 0.8, a port not enabled,
// activeEmitter not 1. Run one after another on the same project, entries can also break later
// ones: after "furniture removed" a project with a single object has nothing left for object0.
std::vector<Entry> physical() {
  return {
      {"wall position", [](Project& p) { wall0(p).a.x += 0.01f; }},
      {"wall endpoint", [](Project& p) { wall0(p).b.y += 0.01f; }},
      {"wall height", [](Project& p) { wall0(p).height += 0.1f; }},
      {"wall thickness",
       [](Project& p) {
         // The wall and its layer 1 grow by the same 0.01, so layer thicknesses that added up to
         // the wall's thickness before still do afterwards.
         wall0(p).thickness += 0.01f;
         layer(p, 1).thickness += 0.01f;
       }},
      {"wall material", [](Project& p) { cycle(wall0(p).material, 5); }},
      {"wall screen", [](Project& p) { toggle(wall0(p).rfOpaqueScreen); }},
      {"assembly continuity", [](Project& p) { toggle(wall0(p).continuousAssembly); }},
      {"assembly priority", [](Project& p) { wall0(p).assemblyPriority += 1; }},
      {"layer thickness",
       [](Project& p) {
         // Moves 0.01 from layer 1 to layer 0. The sum stays the same and the wall's own thickness
         // is untouched, so only the make-up of the wall differs. Layer 1 must start thicker than
         // 0.01 to stay positive.
         layer(p, 0).thickness += 0.01f;
         layer(p, 1).thickness -= 0.01f;
       }},
      {"layer permittivity", [](Project& p) { layer(p, 0).epsilon += 0.1f; }},
      {"layer conductivity", [](Project& p) { layer(p, 0).sigma += 0.01f; }},
      {"layer reference", [](Project& p) { layer(p, 0).reference = "ITU wood"; }},
      {"layer dispersion", [](Project& p) { layer(p, 0).debyeDelta += 0.1f; }},
      {"layer relaxation", [](Project& p) { layer(p, 0).debyeTauNs += 0.1f; }},
      {"layer principal X", [](Project& p) { layer(p, 0).epsilonX = 3.0f; }},
      {"layer principal Y", [](Project& p) { layer(p, 0).epsilonY = 4.0f; }},
      {"layer orientation", [](Project& p) { layer(p, 0).tensorAngle = 30.0f; }},
      {"opening location", [](Project& p) { opening0(p).center += 0.01f; }},
      {"opening width", [](Project& p) { opening0(p).width += 0.01f; }},
      {"opening sill", [](Project& p) { opening0(p).bottom += 0.01f; }},
      {"opening height", [](Project& p) { opening0(p).height -= 0.01f; }},
      {"door state", [](Project& p) { toggle(opening0(p).open); }},
      {"door window material", [](Project& p) { toggle(opening0(p).window); }},
      {"opening parent", [](Project& p) { opening0(p).wall = p.walls[1].id; }},
      {"furniture position", [](Project& p) { object0(p).pos.x += 0.1f; }},
      {"furniture size", [](Project& p) { object0(p).size.y += 0.1f; }},
      {"furniture height", [](Project& p) { object0(p).height += 0.1f; }},
      {"furniture elevation", [](Project& p) { object0(p).elevation += 0.1f; }},
      {"furniture orientation", [](Project& p) { object0(p).yaw += 10.0f; }},
      {"furniture dielectric", [](Project& p) { object0(p).epsilon += 0.1f; }},
      {"furniture loss", [](Project& p) { object0(p).sigma += 0.01f; }},
      {"furniture participation", [](Project& p) { toggle(object0(p).fieldEnabled); }},
      {"furniture conductor", [](Project& p) { toggle(object0(p).perfectConductor); }},
      {"source position", [](Project& p) { emitter0(p).pos.x += 0.1f; }},
      {"source height", [](Project& p) { emitter0(p).height += 0.1f; }},
      {"source power", [](Project& p) { emitter0(p).power += 1.0f; }},
      {"source carrier", [](Project& p) { emitter0(p).frequency += 0.1f; }},
      {"source enabled", [](Project& p) { toggle(emitter0(p).enabled); }},
      {"second source", [](Project& p) { p.extraSources[0].power += 1.0f; }},
      {"active source", [](Project& p) { p.activeEmitter = 1; }},
      {"combined coverage", [](Project& p) { p.emitterView = EmitterView::all; }},
      {"source antenna azimuth", [](Project& p) { emitter0(p).antennaAzimuth += 5.0f; }},
      {"source antenna elevation", [](Project& p) { emitter0(p).antennaElevation -= 5.0f; }},
      {"source dipole", [](Project& p) { toggle(emitter0(p).halfWaveDipole); }},
      {"source efficiency", [](Project& p) { emitter0(p).radiationEfficiency = 0.8f; }},
      {"source feed", [](Project& p) { emitter0(p).feedLossDb += 1.0f; }},
      {"source port enabled", [](Project& p) { emitter0(p).port.enabled = true; }},
      {"source antenna resistance",
       [](Project& p) { emitter0(p).port.antennaResistance += 1.0f; }},
      {"source antenna reactance", [](Project& p) { emitter0(p).port.antennaReactance += 1.0f; }},
      {"source radio resistance", [](Project& p) { emitter0(p).port.radioResistance += 1.0f; }},
      {"source radio reactance", [](Project& p) { emitter0(p).port.radioReactance += 1.0f; }},
      {"receiver antenna azimuth", [](Project& p) { receiver0(p).azimuth += 5.0f; }},
      {"receiver antenna elevation", [](Project& p) { receiver0(p).elevation -= 5.0f; }},
      {"receiver dipole", [](Project& p) { toggle(receiver0(p).halfWaveDipole); }},
      {"receiver efficiency", [](Project& p) { receiver0(p).efficiency = 0.8f; }},
      {"receiver feed", [](Project& p) { receiver0(p).lossDb += 1.0f; }},
      {"receiver port enabled", [](Project& p) { receiver0(p).port.enabled = true; }},
      {"receiver antenna resistance",
       [](Project& p) { receiver0(p).port.antennaResistance += 1.0f; }},
      {"receiver antenna reactance",
       [](Project& p) { receiver0(p).port.antennaReactance += 1.0f; }},
      {"receiver radio resistance",
       [](Project& p) { receiver0(p).port.radioResistance += 1.0f; }},
      {"receiver radio reactance", [](Project& p) { receiver0(p).port.radioReactance += 1.0f; }},
      {"reflections", [](Project& p) { toggle(p.reflections); }},
      {"horizontal surfaces", [](Project& p) { toggle(p.horizontalSurfaces); }},
      {"polarization", [](Project& p) { toggle(p.polarizedAntennas); }},
      {"coherence", [](Project& p) { toggle(p.coherentPaths); }},
      {"clutter", [](Project& p) { toggle(p.rfClutter); }},
      {"slab bounds", [](Project& p) { p.surfaceMax.x += 1.0f; }},
      {"ceiling height", [](Project& p) { p.surfaceHeight += 0.1f; }},
      {"floor material", [](Project& p) { cycle(p.floorMaterial, 5); }},
      {"ceiling material", [](Project& p) { cycle(p.ceilingMaterial, 5); }},
      {"emitter removed", [](Project& p) { p.hasEmitter = false; }},
      {"furniture removed", [](Project& p) { p.furniture.pop_back(); }},
      {"source added",
       [](Project& p) {
         // The copy keeps the position, power and antenna of the primary source; only the id is
         // replaced, so that two emitters don't share one. What this entry tests is therefore one
         // more emitter, not a different one.
         Source copy = p.primarySource;
         copy.id = "third";
         p.extraSources.push_back(copy);
       }},
      {"local region",
       [](Project& p) { emitter0(p).localRegion = std::make_shared<const HybridRegion>(); }},
  };
}

// Some fields sit close to the border between the tables. emitterView set to allWaves belongs here
// but set to all belongs in physical(), and lineCurrentAmp is here while power is there. Check
// both tables before moving an entry or adding one for a related field.
std::vector<Entry> presentation() {
  return {
      {"project title", [](Project& p) { p.name = "Autre nom"; }},
      {"source title", [](Project& p) { emitter0(p).name = "Box renommée"; }},
      {"receiver title", [](Project& p) { receiver0(p).name = "Récepteur renommé"; }},
      {"furniture title", [](Project& p) { object0(p).name = "Table renommée"; }},
      {"furniture automatic name", [](Project& p) { toggle(object0(p).automaticName); }},
      {"furniture appearance", [](Project& p) { cycle(object0(p).appearance, 43); }},
      {"door hinge", [](Project& p) { toggle(opening0(p).flip); }},
      {"door swing side", [](Project& p) { toggle(opening0(p).reverseSwing); }},
      {"room and note",
       [](Project& p) { p.notes.push_back(PlanNote{"note", "Pièce renommée", {2.0f, 2.0f}, true}); }},
      {"dimension",
       [](Project& p) {
         // Like the note and the lock, this entry appends, so the project needs no dimension
         // beforehand.
         p.dimensions.push_back(PlanDimension{"dimension", {1.0f, 1.0f}, {2.0f, 2.0f}, 0.35f});
       }},
      {"units", [](Project& p) { toggle(p.imperial); }},
      {"grid", [](Project& p) { p.grid = 0.25f; }},
      {"locks", [](Project& p) { p.lockedElements.push_back(p.walls[0].id); }},
      {"source visibility", [](Project& p) { toggle(emitter0(p).visible); }},
      {"source color", [](Project& p) { cycle(emitter0(p).color, 8); }},
      {"source pulse display",
       [](Project& p) {
         // Both fields change under one label, so a mismatch reported for this entry does not tell
         // which of the two caused it.
         emitter0(p).fieldPulseCycles += 1.0f;
         emitter0(p).fieldPhase += 20.0f;
       }},
      {"source current for local solver", [](Project& p) { emitter0(p).lineCurrentAmp += 0.01f; }},
      {"all source waves", [](Project& p) { p.emitterView = EmitterView::allWaves; }},
      {"receiver location",
       [](Project& p) {
         // Moves the receiver in plan (x) and in height (z) together. Only its place is
         // presentation; the antenna, feed and port of this same receiver are edited in
         // physical().
         receiver0(p).position.x += 0.1f;
         receiver0(p).position.z += 0.1f;
       }},
      {"other receiver",
       [](Project& p) {
         // The elevation of a receiver that is not the current one counts as presentation, whereas
         // the same change to currentReceiver is a physical edit.
         p.extraReceivers[0].position.x += 1.0f;
         p.extraReceivers[0].elevation -= 20.0f;
       }},
  };
}

}  // namespace pelk::cache_test
