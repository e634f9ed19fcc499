// The plane-wave injection of both halves (the unit of src/volume_engine/injection_model.hpp):
// the total-field region, the incident field of the primary and composite waves, and what a
// difference across the total-field surface gains.

vec3 yeePosition(ivec3 q, bool electric, int comp) {
  vec3 p = vec3(q);
  for (int a = 0; a < 3; ++a)
    if ((a == comp) == electric) p[a] += 0.5;
  return p;
}

bool totalFieldRegion(vec3 p) {
  if (injectionMode() == kBoxInjection)
    return all(greaterThan(p, waveRegisters[6].xyz)) && all(lessThan(p, waveRegisters[7].xyz));
  return p[injectionAxis()] > sheetPosition();
}

// One wave of registers base .. base + 5 at x (m from its phase reference).
float waveComponent(int base, vec3 x, bool electric, int comp) {
  const vec4 kr = waveRegisters[base], ki = waveRegisters[base + 1];
  const vec4 vr = waveRegisters[base + (electric ? 2 : 4)];
  const vec4 vi = waveRegisters[base + (electric ? 3 : 5)];
  EXACT float phi = kr.x * x.x + kr.y * x.y + kr.z * x.z;
  EXACT float v = kr.w * cos(phi) + ki.w * sin(phi);
  EXACT float w = ki.w * cos(phi) - kr.w * sin(phi);
  EXACT float growth = ki.x * x.x + ki.y * x.y + ki.z * x.z;
  EXACT float r = (vr[comp] * v - vi[comp] * w) * exp(growth);
  return r;
}

float incidentField(vec3 p, bool electric, int comp) {
  vec3 offset = p;
  if (injectionMode() == kSheetInjection) offset[injectionAxis()] -= sheetPosition();
  EXACT vec3 x = offset * cellSpacing();
  EXACT float f = waveComponent(0, x, electric, comp);
  for (uint j = 0u; j < compositeWaveCount(); ++j) f = f + waveComponent(8 + 6 * int(j), x, electric, comp);
  return f;
}

// What a difference along `axis` across the injection surface gains: the incident field of each
// neighbour on the other side of the surface than the updated position.
float injection(ivec3 q, bool electric, int comp, int axis, int other, ivec3 hi, ivec3 lo) {
  if (injectionMode() == kSheetInjection && axis != injectionAxis()) return 0.0;
  const bool inside = totalFieldRegion(yeePosition(q, electric, comp));
  const vec3 pHi = yeePosition(hi, !electric, other), pLo = yeePosition(lo, !electric, other);
  float fromHi = 0.0, fromLo = 0.0;
  if (totalFieldRegion(pHi) != inside) {
    const float f = incidentField(pHi, !electric, other);
    fromHi = inside ? f : -f;
  }
  if (totalFieldRegion(pLo) != inside) {
    const float f = incidentField(pLo, !electric, other);
    fromLo = inside ? f : -f;
  }
  EXACT float r = (fromHi - fromLo) / cellSpacing()[axis];
  return r;
}
