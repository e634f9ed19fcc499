// The absorbers of both halves (the unit of src/volume_engine/absorber_model.hpp): the plain
// split absorber's grade, the CPML's stretch of a part's difference with its recursion, and the
// adiabatic absorber's rate.

// The plain split absorber's rate at position p (cells) along axis a.
float splitGrade(int a, float p) {
  if (cpmlOn() || absorberCells() <= 0 || periodicAxis(a)) return 0.0;
  return splitAbsorberRate(float(absorberCells()), p, float(gridSize()[a]), cellSpacing()[a]);
}

// Difference d of a part along `axis` at cell q (half flag h) stretched by the CPML, which
// advances the part's recursion s.
float absorbedDifference(ivec3 q, int axis, int h, float d, inout float s) {
  if (cpmlOn()) {
    const vec4 k = texelFetch(cpmlProfile, ivec3(q[axis], axis, h), 0);
    d = cpmlStretch(d, k.x, k.y, k.z, s);
  }
  return d;
}

#ifdef ADIABATIC
// The adiabatic absorber at the component's position: integer along its own axis.
float adiabaticRate(ivec3 q, int c) {
  EXACT float sum = 0.0;
  for (int a = 0; a < 3; ++a) sum = sum + texelFetch(cpmlProfile, ivec3(q[a], a, a == c ? 0 : 1), 0).w;
  return sum;
}
#endif
