// Shadow-side Fresnel function G(nu) for the radio-map kernels: the same Chebyshev series as the
// CPU's shadowSideFresnel (src/radio/diffraction.cpp), rounded to single precision. A complex
// value is a vec2 (re, im).
#ifndef DIFFRACTION_COEFFICIENTS_GLSL
#define DIFFRACTION_COEFFICIENTS_GLSL

const int kShadowSideFresnelTerms = 33;
const vec2 kShadowSideFresnelSeries[kShadowSideFresnelTerms] = vec2[kShadowSideFresnelTerms](
    vec2(3.367220759e-01, -1.394748539e-01),
    vec2(-1.916557103e-01, -7.806085050e-02),
    vec2(-6.023166236e-03, 6.779872626e-02),
    vec2(2.431089804e-02, -1.925886958e-03),
    vec2(-1.197821577e-03, -9.146105498e-03),
    vec2(-3.590140957e-03, 3.781159758e-04),
    vec2(2.828743163e-05, 1.455028076e-03),
    vec2(5.964575103e-04, 6.920141459e-05),
    vec2(7.256573008e-05, -2.419948141e-04),
    vec2(-9.477068670e-05, -5.204489207e-05),
    vec2(-3.179295163e-05, 3.456752165e-05),
    vec2(1.096047527e-05, 1.752697426e-05),
    vec2(8.882906513e-06, -2.424713784e-06),
    vec2(1.972236419e-07, -4.141391400e-06),
    vec2(-1.750006390e-06, -7.017125654e-07),
    vec2(-5.790464002e-07, 6.429637551e-07),
    vec2(1.811004751e-07, 3.571726666e-07),
    vec2(1.861215253e-07, -1.595353361e-08),
    vec2(2.699047918e-08, -8.352978398e-08),
    vec2(-3.111971836e-08, -2.751018613e-08),
    vec2(-1.803832461e-08, 8.120680128e-09),
    vec2(-1.195182842e-10, 9.478676510e-09),
    vec2(4.095483952e-09, 2.025565493e-09),
    vec2(1.757074597e-09, -1.347750023e-09),
    vec2(-2.008196248e-10, -1.060067589e-09),
    vec2(-5.063623965e-10, -1.507218378e-10),
    vec2(-1.818529771e-10, 1.857460574e-10),
    vec2(3.820721517e-11, 1.226768687e-10),
    vec2(6.251538870e-11, 1.269327525e-11),
    vec2(2.074069042e-11, -2.411124078e-11),
    vec2(-5.352087697e-12, -1.499497401e-11),
    vec2(-7.869556569e-12, -1.447839027e-12),
    vec2(-2.642306079e-12, 3.051573317e-12)
);

// G(nu) for nu >= 0, exactly (0.5, 0) at nu = 0; Clenshaw sum in a = (nu - 1) / (nu + 1).
vec2 shadowSideFresnel(float nu) {
  if (nu == 0.0) return vec2(0.5, 0.0);
  float a = (nu - 1.0) / (nu + 1.0);
  vec2 b1 = vec2(0.0);
  vec2 b2 = vec2(0.0);
  for (int k = kShadowSideFresnelTerms - 1; k >= 1; --k) {
    vec2 b0 = 2.0 * a * b1 - b2 + kShadowSideFresnelSeries[k];
    b2 = b1;
    b1 = b0;
  }
  return (kShadowSideFresnelSeries[0] + a * b1 - b2) / (nu + 1.0);
}

#endif
