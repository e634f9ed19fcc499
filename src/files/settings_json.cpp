/*
 * Converts three settings records to JSON objects and back, one writer and one reader for each. A
 * writer names each member by a string key, and its reader looks up the same key, so a renamed or
 * added member needs a change in both functions of the pair. Each reader first passes its input
 * through requireObject, then fills a default-constructed record and returns it by value.
 */
#include "files/settings_json.hpp"

#include "files/json_members.hpp"

namespace pelk {

using nlohmann::json;
using json_members::readMember;
using json_members::requireObject;
using json_members::write;

// Each inner brace pair of a key and a value becomes one member; nlohmann builds an object from
// such a list only while every element is a pair that starts with a string. Its default json type
// keeps keys sorted, so the order of the lines here does not affect the saved text.
json fieldSettingsToJson(const FieldSettings& s) {
  return {{"wavelength", write(s.wavelength)},
          {"contrast", write(s.contrast)},
          {"relief", write(s.relief)},
          {"bandWidth", write(s.bandWidth)},
          {"saturation", write(s.saturation)},
          {"opacity", write(s.opacity)},
          {"electromagnetic", s.electromagnetic},
          {"transverseElectric", s.transverseElectric},
          {"convolutionPml", s.convolutionPml},
          {"extendedCpml", s.extendedCpml},
          {"calibratedLine", s.calibratedLine},
          {"smoothInterfaces", s.smoothInterfaces},
          {"monochrome", s.monochrome},
          {"raised", s.raised},
          {"selectedOnly", s.selectedOnly},
          {"alternatePhase", s.alternatePhase},
          {"resolution", s.resolution},
          {"sourceRadius", write(s.sourceRadius)},
          {"pulseCycles", write(s.pulseCycles)},
          {"physicalFrequency", s.physicalFrequency},
          {"localStudy", s.localStudy},
          {"studyAtReceiver", s.studyAtReceiver},
          {"physicalSpan", write(s.physicalSpan)},
          {"independentFrequencies", s.independentFrequencies},
          {"pmlFraction", write(s.pmlFraction)},
          {"requireResolvedStructures", s.requireResolvedStructures}};
}

// Fills a local record, so an exception on the way leaves the caller's settings untouched. For
// example, {"contrast": 2} changes contrast alone and keeps the other members at their defaults.
FieldSettings fieldSettingsFromJson(const json& value) {
  const json& o = requireObject(value);
  // The defaults of FieldSettings decide what a text without some key means, so changing one of
  // them also changes how such saved texts read.
  FieldSettings s;
  // A key spelt differently from the writer's would look like an absent member, and the saved
  // value would be lost without an error.
  readMember(o, "wavelength", s.wavelength);
  readMember(o, "contrast", s.contrast);
  readMember(o, "relief", s.relief);
  readMember(o, "bandWidth", s.bandWidth);
  readMember(o, "saturation", s.saturation);
  readMember(o, "opacity", s.opacity);
  readMember(o, "electromagnetic", s.electromagnetic);
  readMember(o, "transverseElectric", s.transverseElectric);
  readMember(o, "convolutionPml", s.convolutionPml);
  readMember(o, "extendedCpml", s.extendedCpml);
  readMember(o, "calibratedLine", s.calibratedLine);
  readMember(o, "smoothInterfaces", s.smoothInterfaces);
  readMember(o, "monochrome", s.monochrome);
  readMember(o, "raised", s.raised);
  readMember(o, "selectedOnly", s.selectedOnly);
  readMember(o, "alternatePhase", s.alternatePhase);
  readMember(o, "resolution", s.resolution);
  readMember(o, "sourceRadius", s.sourceRadius);
  readMember(o, "pulseCycles", s.pulseCycles);
  readMember(o, "physicalFrequency", s.physicalFrequency);
  readMember(o, "localStudy", s.localStudy);
  readMember(o, "studyAtReceiver", s.studyAtReceiver);
  readMember(o, "physicalSpan", s.physicalSpan);
  readMember(o, "independentFrequencies", s.independentFrequencies);
  readMember(o, "pmlFraction", s.pmlFraction);
  readMember(o, "requireResolvedStructures", s.requireResolvedStructures);
  // No range or cross-member check is made here; code that needs one has to apply it to the
  // returned record.
  return s;
}

// Shares the keys resolution, smoothInterfaces and requireResolvedStructures with the field
// settings, so the two objects have to stay separate: merged into one, they would overwrite each
// other.
json volumeStudySettingsToJson(const VolumeStudySettings& s) {
  return {{"resolution", s.resolution},
          {"span", write(s.span)},
          {"radius", write(s.radius)},
          {"currentMoment", write(s.currentMoment)},
          {"cpml", s.cpml},
          {"smoothInterfaces", s.smoothInterfaces},
          {"extendedAbsorber", s.extendedAbsorber},
          {"fixedAbsorberCells", s.fixedAbsorberCells},
          {"boundedPoleSharing", s.boundedPoleSharing},
          {"localInterfacePoles", s.localInterfacePoles},
          {"finiteDipoles", s.finiteDipoles},
          {"dipoleLength", write(s.dipoleLength)},
          {"dipoleWidth", write(s.dipoleWidth)},
          {"dipoleGap", write(s.dipoleGap)},
          {"requireResolvedStructures", s.requireResolvedStructures},
          {"tensorObjectInterfaces", s.tensorObjectInterfaces},
          {"customCenter", s.customCenter},
          {"center", write(s.center)},
          {"proportions", write(s.proportions)}};
}

VolumeStudySettings volumeStudySettingsFromJson(const json& value) {
  const json& o = requireObject(value);
  VolumeStudySettings s;
  readMember(o, "resolution", s.resolution);
  readMember(o, "span", s.span);
  readMember(o, "radius", s.radius);
  readMember(o, "currentMoment", s.currentMoment);
  readMember(o, "cpml", s.cpml);
  readMember(o, "smoothInterfaces", s.smoothInterfaces);
  readMember(o, "extendedAbsorber", s.extendedAbsorber);
  readMember(o, "fixedAbsorberCells", s.fixedAbsorberCells);
  readMember(o, "boundedPoleSharing", s.boundedPoleSharing);
  readMember(o, "localInterfacePoles", s.localInterfacePoles);
  // The switch does not gate the three dipole sizes below: they are read even when it is false, so
  // they survive a save with the switch off.
  readMember(o, "finiteDipoles", s.finiteDipoles);
  readMember(o, "dipoleLength", s.dipoleLength);
  readMember(o, "dipoleWidth", s.dipoleWidth);
  readMember(o, "dipoleGap", s.dipoleGap);
  readMember(o, "requireResolvedStructures", s.requireResolvedStructures);
  readMember(o, "tensorObjectInterfaces", s.tensorObjectInterfaces);
  // Likewise center is read whatever customCenter says, and neither is adjusted to fit the other.
  readMember(o, "customCenter", s.customCenter);
  readMember(o, "center", s.center);
  readMember(o, "proportions", s.proportions);
  return s;
}

// A member added to TracingLayer is not saved until it is listed both here and in the reader.
json tracingLayerToJson(const TracingLayer& layer) {
  return {{"visible", layer.visible},   {"locked", layer.locked},
          {"opacity", write(layer.opacity)}, {"width", write(layer.width)},
          {"origin", write(layer.origin)},   {"encoded", layer.encoded},
          {"name", layer.name},         {"pixelsX", layer.pixelsX},
          {"pixelsY", layer.pixelsY}};
}

TracingLayer tracingLayerFromJson(const json& value) {
  const json& o = requireObject(value);
  TracingLayer layer;
  readMember(o, "visible", layer.visible);
  readMember(o, "locked", layer.locked);
  readMember(o, "opacity", layer.opacity);
  readMember(o, "width", layer.width);
  readMember(o, "origin", layer.origin);
  readMember(o, "encoded", layer.encoded);
  readMember(o, "name", layer.name);
  // The pixel sizes are taken as stored and not worked out from encoded, so whoever replaces the
  // encoded data has to update them too.
  readMember(o, "pixelsX", layer.pixelsX);
  readMember(o, "pixelsY", layer.pixelsY);
  return layer;
}

}  // namespace pelk
