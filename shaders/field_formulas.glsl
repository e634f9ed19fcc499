// Formulas of the 2D field display that the CPU computes alike (src/field2d/field_readout.cpp,
// same names): the colour of a cell and the field surface's cut-away and alpha.

vec4 fieldColour(float v, float contrast, float bandWidth, float saturation, bool monochrome) {
  const float m = max(0.0, 1.0 - exp(-abs(v) * contrast));
  const float s = m * m * (3.0 - 2.0 * m);
  const float k = pow(s, 1.0 / max(bandWidth, 0.2));
  if (monochrome) {
    const float grey = v >= 0.0 ? 0.3 + 0.62 * k : 0.3 - 0.25 * k;
    return vec4(grey, grey, grey, 1.0);
  }
  const vec3 base = v >= 0.0 ? vec3(0.23, 0.95, 0.83) : vec3(0.9, 0.38, 0.7);
  const float y = 0.2126 * base.x + 0.7152 * base.y + 0.0722 * base.z;
  const vec3 c = y + saturation * (base - y);
  const vec3 background = vec3(0.065, 0.095, 0.13);
  return vec4(background + k * (c - background), 1.0);
}

// The surface's weight over cells whose smallest inverse permittivity around is m: 1 over air, 0
// over walls and the cells next to them; below 0.01 the surface is cut away.
float fieldSurfaceKeep(float m) {
  const float h = max(0.0, (min(m, 1.0) - 0.985) * 66.66673);
  return h * h * (3.0 - 2.0 * h);
}

float fieldSurfaceAlpha(float keep, float v, float contrast, float opacity) {
  return keep * opacity * (0.18 + 0.82 * (1.0 - exp(-abs(v) * contrast)));
}
