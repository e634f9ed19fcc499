#pragma once
#include "model/project.hpp"
#include "volume/structure_raster.hpp"
#include "volume/volume_scene.hpp"

namespace pelk {

// A field-enabled object with a volume material: a full tensor object of the local volume.
bool isTensorObject(const FurnitureObject& object);

// The area (m^2) that the object's turned footprint shares with the plan rectangle of low corner
// (x, y) and size w x h.
double overlapArea(const FurnitureObject& object, double x, double y, double w, double h);

// Whether the object shares volume with the ceiling slab, a wall, an opening panel or an object
// that is not a tensor object.
bool tensorObjectOverlapsSolid(const Project& project, const FurnitureObject& object);

// Puts every tensor object of `project` into `scene.grid` over the cell-centred `structure` the
// raster and the interface passes left: volume-averaged tensors in the cells it covers, with
// `tensorObjectInterfaces` the planar interface tensor in cells one flat face cuts. With
// `dielectricContact` an object may share cells with dielectric structure material. Throws
// std::runtime_error with the rule a placement breaks; the grid is written only at the end.
void placeTensorObjects(VolumeScene& scene, const Project& project,
                        const VolumeStructureCells& structure, bool dielectricContact,
                        bool tensorObjectInterfaces);

}  // namespace pelk
