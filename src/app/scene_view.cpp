/*
 * Translates the view settings into the structure the scene render reads, one field at a time.
 * Nothing is computed or checked on the way, so limits on the values have to hold before the call.
 * The coverage palette is the one value that does not come from the argument.
 */
#include "app/scene_view.hpp"

#include "interface/skin.hpp"

namespace pelk {

SceneRenderView sceneRenderView(const ViewSettings& view) {
  // A field not assigned below keeps what construction gave it, so a new setting has no effect on
  // the render until it is copied here.
  SceneRenderView s;
  s.mesh.revealInterior = view.revealInterior;
  s.mesh.lowerFrontWalls = view.rendering.lowerFrontWalls;
  s.mesh.cutaway = view.cutaway;
  s.mesh.field = view.field;
  // The field settings are split: this switch goes to the mesh part, while raised and relief go to
  // the top level.
  s.mesh.fieldSelectedOnly = view.fieldSettings.selectedOnly;
  s.mesh.probes = view.probes;
  s.mesh.secondProbe = view.secondProbe;
  s.mesh.probePoints = view.probePoints;
  s.architecturalVolume = view.architecturalVolume;
  s.volumeWaveSpacing = view.volumeWaveSpacing;
  s.architecturalOpacity = view.architecturalOpacity;
  s.architecturalDetail = view.architecturalDetail;
  s.radioMap = view.radioMap;
  s.radioMapSettings = view.radioMapSettings;
  s.fieldRaised = view.fieldSettings.raised;
  s.fieldRelief = view.fieldSettings.relief;
  s.heightSlice = view.heightSlice;
  s.sliceHeight = view.sliceHeight;
  s.scenePalette = int32_t(view.scenePalette);
  s.materials = view.rendering.materials;
  s.style = int32_t(view.rendering.style);
  s.depth = view.rendering.depth;
  s.ambient = view.ambient;
  s.visible = view.visible;
  s.clean = view.clean;
  s.inspect = view.inspect;
  s.reflected = view.reflected;
  s.direct = view.direct;
  s.pathLimit = view.pathLimit;
  s.minimumPathDbm = view.minimumPathDbm;
  s.coverageLowDbm = view.coverageLowDbm;
  s.coverageHighDbm = view.coverageHighDbm;
  s.section = view.rendering.section;
  s.sectionPosition = view.rendering.sectionPosition;
  // Read from outside the view, so equal view settings can give different results once this
  // palette changes.
  s.coveragePalette = coveragePalette;
  s.bands = view.bands;
  s.contacts = view.contacts;
  s.isolate = view.isolate;
  s.density = int32_t(view.density);
  s.particleSize = view.particleSize;
  s.verticalSpacing = view.verticalSpacing;
  s.trailNs = view.trailNs;
  s.pulseIntervalNs = view.pulseIntervalNs;
  return s;
}

}  // namespace pelk
