// Diffraction over the top edge of an RF screen: the twins of edgeDiffraction,
// halfPlaneDiffraction, horizontalScreenDiffraction and pecWedgeCoefficients of
// src/radio/diffraction.cpp. The edge point and the cone test stay in double precision as on the
// CPU: the cone tolerance is far below single-precision rounding. The angles and the Fresnel
// terms, which only double has on the CPU side, run in single precision.
#ifndef EDGE_DIFFRACTION_GLSL
#define EDGE_DIFFRACTION_GLSL

#include "diffraction_coefficients.glsl"

const double kMinEdgeDistance = 1e-9lf;
const double kConeTolerance = 1e-8lf;
const double kMinKL = 3.0lf;
const float kBoundaryAngle = 8.881784197001252e-16;
const float kSeriesAngle = 1e-7;

struct EdgePoint {
  bool valid;
  dvec3 point;
  double d1;
  double d2;
};

EdgePoint edgeDiffraction(dvec3 source, dvec3 receiver, dvec3 edgeStart, dvec3 edgeEnd) {
  EdgePoint result = EdgePoint(false, dvec3(0.0lf), 0.0lf, 0.0lf);
  dvec3 e = edgeEnd - edgeStart;
  double len = length(e);
  if (len < kMinEdgeDistance) return result;
  e /= len;
  double gR = dot(e, receiver - edgeStart);
  double gS = dot(e, source - edgeStart);
  double hS = length(source - edgeStart - e * gS);
  double hR = length(receiver - edgeStart - e * gR);
  if (hS < kMinEdgeDistance || hR < kMinEdgeDistance) return result;
  // Where the unfolded path is straight.
  double along = (hS * gR + hR * gS) / (hR + hS);
  if (along < 0.0lf || along > len) return result;
  result.valid = true;
  result.point = edgeStart + e * along;
  result.d1 = sqrt(hS * hS + (along - gS) * (along - gS));
  result.d2 = sqrt(hR * hR + (along - gR) * (along - gR));
  return result;
}

struct EdgeCoefficients {
  bool valid;
  vec2 ds;
  vec2 dh;
};

bool onDiffractionCone(dvec3 vs, double sIn, dvec3 vr, double sOut, dvec3 edge) {
  return abs(dot(vr, edge) / sOut + dot(vs, edge) / sIn) <= kConeTolerance;
}

// Angle about a horizontal edge from the downward vertical; false on the screen itself.
bool screenAngle(vec3 edge, vec3 v, out float angle) {
  float across = edge.y * v.x - edge.x * v.y;
  angle = 0.0;
  if (across == 0.0 && v.z <= 0.0) return false;
  angle = atan(across, -v.z);
  if (angle <= 0.0) angle += 2.0 * kPi;
  return true;
}

vec2 utdCotangentTerm(float beta, float sign_, float n, float kL) {
  float f = (sign_ * beta + kPi) / (2.0 * n);
  float g = f - kPi * trunc(f / kPi);  // fmod
  if (abs(g) <= kBoundaryAngle) return vec2(0.0);
  float q = abs(g) < kSeriesAngle ? sign(g) * n * (1.0 + (1.0 - n * n) * g * g / 6.0)
                                  : abs(sin(n * g)) / sin(g);
  float rootKL = sqrt(kL);
  float nu = (2.0 / sqrt(kPi)) * rootKL * abs(sin(n * g));
  float m = cos(g) * 2.0 * sqrt(kPi) * rootKL * q;
  return m * cmul(vec2(1.0, 1.0), shadowSideFresnel(nu));
}

// The half-plane (n = 2) case of pecWedgeCoefficients.
EdgeCoefficients halfPlaneWedge(float phi, float phiIncident, float wavenumber, float kL,
                                float sinBeta0) {
  const float n = 2.0;
  // One loop over the four terms, so that the kernels carry one copy of the Fresnel series.
  vec2 terms[2] = vec2[2](vec2(0.0), vec2(0.0));
  for (int k = 0; k < 4; ++k) {
    float beta = k < 2 ? phi - phiIncident : phi + phiIncident;
    terms[k / 2] += utdCotangentTerm(beta, k % 2 == 0 ? -1.0 : 1.0, n, kL);
  }
  vec2 a = terms[0];
  vec2 b = terms[1];
  vec2 c = -vec2(cos(kPi / 4.0), -sin(kPi / 4.0)) /
           (2.0 * n * sqrt(2.0 * kPi) * sqrt(wavenumber) * sinBeta0);
  return EdgeCoefficients(true, cmul(c, a - b), cmul(c, a + b));
}

EdgeCoefficients noCoefficients() { return EdgeCoefficients(false, vec2(0.0), vec2(0.0)); }

EdgeCoefficients halfPlaneDiffraction(dvec3 source, dvec3 receiver, dvec3 point, dvec3 edge,
                                      double wavenumber) {
  dvec3 vs = source - point;
  dvec3 vr = receiver - point;
  double sIn = length(vs);
  double sOut = length(vr);
  if (sIn <= kMinEdgeDistance || sOut <= kMinEdgeDistance) return noCoefficients();
  if (!onDiffractionCone(vs, sIn, vr, sOut, edge)) return noCoefficients();
  dvec3 vsp = vs - edge * dot(vs, edge);
  dvec3 vrp = vr - edge * dot(vr, edge);
  if (length(vsp) <= kMinEdgeDistance || length(vrp) <= kMinEdgeDistance) return noCoefficients();
  double sinBeta0 = clamp(length(vsp) / sIn, 0.0lf, 1.0lf);
  double distance = sIn * sOut / (sOut + sIn) * sinBeta0 * sinBeta0;
  double kL = wavenumber * distance;
  if (kL < kMinKL) return noCoefficients();
  float phiIncident, phi;
  if (!screenAngle(vec3(edge), vec3(vsp), phiIncident) || !screenAngle(vec3(edge), vec3(vrp), phi)) {
    return noCoefficients();
  }
  EdgeCoefficients d = halfPlaneWedge(phi, phiIncident, float(wavenumber), float(kL),
                                      float(sinBeta0));
  float scale = float(sqrt(1.0lf / sOut + 1.0lf / sIn));
  d.ds *= scale;
  d.dh *= scale;
  return d;
}

EdgeCoefficients horizontalScreenDiffraction(dvec3 source, dvec3 receiver, dvec3 point,
                                             dvec3 edge, double wavenumber) {
  dvec3 vs = source - point;
  dvec3 vr = receiver - point;
  double sIn = length(vs);
  double sOut = length(vr);
  if (!(sIn > kMinEdgeDistance) || !(sOut > kMinEdgeDistance) || !(vs.z < 0.0lf) ||
      !(vr.z < 0.0lf)) {
    return noCoefficients();
  }
  if (!onDiffractionCone(vs, sIn, vr, sOut, edge)) return noCoefficients();
  dvec3 vsp = vs - edge * dot(vs, edge);
  dvec3 vrp = vr - edge * dot(vr, edge);
  double kIn = length(vsp);
  double kOut = length(vrp);
  if (!(kIn > kMinEdgeDistance) || !(kOut > kMinEdgeDistance)) return noCoefficients();
  double side = (vrp.x * edge.y - vrp.y * edge.x) * (vsp.x * edge.y - vsp.y * edge.x);
  if (side == 0.0lf) return noCoefficients();
  double ratio = kIn / sIn;
  double kL = wavenumber * sIn * sOut / (sOut + sIn) * (ratio * ratio);
  if (kL < kMinKL) return noCoefficients();
  dvec3 uIn = vsp / kIn;
  dvec3 uOut = vrp / kOut;
  double w = sqrt(kL / double(kPi));
  double nu1 = w * length(uIn + uOut);
  // The receiver direction mirrored in the vertical plane of the edge.
  double nu2 = w * length(dvec3(uIn.x - uOut.x, uIn.y - uOut.y, uIn.z + uOut.z));
  vec2 g[2];
  for (int k = 0; k < 2; ++k) g[k] = shadowSideFresnel(float(k == 0 ? nu1 : nu2));
  vec2 g1 = g[0];
  vec2 g2 = g[1];
  float s = side < 0.0lf ? 1.0 : -1.0;  // +1: source and receiver on opposite sides
  return EdgeCoefficients(true, s * (g1 - g2), s * (g1 + g2));
}

#endif
