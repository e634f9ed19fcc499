/*
 * Draws small known scenes and synthetic images through the renderer and checks the resulting
 * pixels against formulas evaluated on the CPU. The helpers rebuild the surface light, glass,
 * coverage ramp, ambient shading and edge filter, and the tests feed them the same colours,
 * normals, depths and view direction. The first four tests render whole frames and probe pixels by
 * world point or on a grid, with effects switched off where they would disturb the comparison. The
 * last two create targets and programs, upload textures of their own, run a single pass and
 * compare pixel by pixel. Where a test needs the colour behind a surface, it renders twice and
 * keeps the first reading, since the next frame replaces it.
 */
#include <gtest/gtest.h>

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/vec4.hpp>
#include <glm/vector_relational.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

#include "builders.hpp"
#include "render/scene_passes.hpp"
#include "scene_fixture.hpp"

namespace pelk {
namespace {

// CPU forms of the scene shaders' formulas, written from their definitions.

constexpr glm::vec3 kKeyLight{-0.390935f, 0.868744f, -0.304061f};
constexpr glm::vec3 kFillLight{0.60745f, 0.373815f, 0.700904f};

float saturate(float x) { return std::clamp(x, 0.0f, 1.0f); }

// Expects t in 0 to 1 and does not clamp it. Palette 2 is a plain grey from 0.08 to 0.95; the
// others join two straight blends at b, so t = 0.75 lands halfway between b and c.
glm::vec3 coverageRamp(float t, int palette) {
  if (palette == 2) return glm::vec3(0.08f + 0.87f * t);
  glm::vec3 a{0.13f, 0.18f, 0.4f}, b{0.13f, 0.65f, 0.72f}, c{0.94f, 0.77f, 0.35f};
  if (palette == 1) {
    a = {0.1f, 0.15f, 0.35f};
    b = {0.55f, 0.46f, 0.32f};
    c = {0.99f, 0.9f, 0.45f};
  }
  return t < 0.5f ? glm::mix(a, b, 2.0f * t) : glm::mix(b, c, 2.0f * t - 1.0f);
}

// A surface far enough away for its micro-pattern to have faded out.
glm::vec3 litSurface(glm::vec3 n, glm::vec3 c, float style, bool materials, int palette,
                     glm::vec3 view) {
  // Styles below -0.5 take the palette's tint and, with materials on, the highlight. The floor is
  // passed as style 0 and gets neither, whatever the palette.
  if (style < -0.5f) {
    if (palette == 1) c *= glm::vec3(1.06f, 0.99f, 0.9f);
    if (palette == 2) c *= glm::vec3(0.91f, 1.01f, 1.07f);
  }
  const float up = saturate(0.5f + 0.5f * n.y);
  // The four weights add up to 1, so intensity never exceeds 1. A normal straight up gives about
  // 0.41 + 0.34 + 0.159 + 0.055 = 0.964, while one along +z gives about 0.707.
  const float intensity = 0.41f + 0.34f * up + 0.17f * saturate(0.5f + 0.5f * glm::dot(n, kKeyLight)) +
                          0.08f * saturate(0.5f + 0.5f * glm::dot(n, kFillLight));
  // The light's colour shifts with the normal as well: (0.9, 0.95, 1.0) facing down, (1.0, 0.995,
  // 0.98) facing up.
  glm::vec3 lit = intensity * c * glm::vec3(0.9f + 0.1f * up, 0.95f + 0.045f * up, 1.0f - 0.02f * up);
  if (materials && style < -0.5f) {
    // Half-way vector between the view and the key light. The absolute value below makes the
    // highlight the same for a normal and its opposite.
    const glm::vec3 h = glm::normalize(glm::normalize(view) + kKeyLight);
    lit += std::pow(std::min(std::abs(glm::dot(n, h)), 1.0f), 11.6f) * glm::vec3(0.045f, 0.05f, 0.06f);
  }
  return lit;
}

// Premultiplied glass colour and alpha over nothing.
glm::vec4 glassLayer(glm::vec3 n, glm::vec3 c, bool materials, glm::vec3 view) {
  // The blend towards the pale tint runs from about 0.121, for normals at right angles to or
  // facing away from this direction, up to 0.36 for normals along it.
  const float g = 0.12f + 0.24f * std::pow(0.5f + 0.5f * saturate(glm::dot(n, glm::vec3(0.398015f, 0.696526f, 0.597022f))), 8.0f);
  const glm::vec3 tinted = glm::mix(c, glm::vec3(0.8f, 0.88f, 0.9f), g);
  const glm::vec3 lit = litSurface(n, tinted, -3.0f, materials, 0, view);
  const float up = saturate(0.5f + 0.5f * n.y);
  // Zero when the pane is seen face on and 1 at a grazing angle, so alpha runs from 0.15 to 0.48
  // and the reflected share of the colour from 0.35 to 0.85.
  const float r = std::pow(1.0f - std::min(std::abs(glm::dot(n, glm::normalize(view))), 1.0f), 5.0f);
  const float alpha = 0.15f + 0.33f * r;
  const glm::vec3 colour =
      glm::mix(lit, glm::vec3(0.23f, 0.32f, 0.42f) + up * glm::vec3(0.57f, 0.56f, 0.51f), 0.35f + 0.5f * r);
  return {alpha * colour, alpha};
}

// The layer must already be multiplied by its alpha; it is added as it stands and only the
// background is scaled.
glm::vec3 over(glm::vec4 layer, glm::vec3 behind) { return glm::vec3(layer) + (1.0f - layer.a) * behind; }

// The default tolerance is two steps of an 8-bit channel, checked for each channel separately.
void expectColour(glm::vec3 actual, glm::vec3 expected, float tolerance = 2.0f / 255.0f) {
  EXPECT_NEAR(actual.r, expected.r, tolerance);
  EXPECT_NEAR(actual.g, expected.g, tolerance);
  EXPECT_NEAR(actual.b, expected.b, tolerance);
}

// An RGBA8 image with rows from the top, read as GL's linear sampler does (clamped to the edge).
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> texels;
  glm::vec4 at(int x, int y) const {
    // Clamping lets the filters read past the border and get the edge texel again. The image must
    // not be empty, or the upper limit falls below the lower one.
    x = std::clamp(x, 0, width - 1);
    y = std::clamp(y, 0, height - 1);
    const std::uint8_t* t = &texels[4 * (std::size_t(y) * width + x)];
    return glm::vec4(t[0], t[1], t[2], t[3]) / 255.0f;
  }
  glm::vec4 sample(glm::vec2 p) const {
    // Texel centres lie at half positions: with width 64, p.x = 10.5 / 64 gives fx = 10 and ax =
    // 0, which is texel 10 unmixed.
    const float fx = p.x * float(width) - 0.5f;
    const float fy = p.y * float(height) - 0.5f;
    // A plain cast would round towards zero. At p.x = 0, fx is -0.5, and floor gives x = -1 with
    // ax = 0.5, keeping the weight within 0 to 1.
    const int x = int(std::floor(fx));
    const int y = int(std::floor(fy));
    const float ax = fx - float(x);
    const float ay = fy - float(y);
    return glm::mix(glm::mix(at(x, y), at(x + 1, y), ax), glm::mix(at(x, y + 1), at(x + 1, y + 1), ax),
                    ay);
  }
};

float luma(glm::vec3 c) { return glm::dot(c, glm::vec3(0.299f, 0.587f, 0.114f)); }

// The edge filter at pixel (x, y).
glm::vec4 antialiased(const Image& image, int x, int y) {
  const glm::vec2 texel{1.0f / float(image.width), 1.0f / float(image.height)};
  // The centre of the pixel, so sampling at p returns the texel itself and the four offsets below
  // hit the diagonal neighbours exactly.
  const glm::vec2 p = (glm::vec2(float(x), float(y)) + 0.5f) * texel;
  auto s = [&](glm::vec2 q) { return glm::vec3(image.sample(q)); };
  const glm::vec4 m = image.sample(p);
  const float nw = luma(s(p + glm::vec2(-1, -1) * texel));
  const float ne = luma(s(p + glm::vec2(1, -1) * texel));
  const float sw = luma(s(p + glm::vec2(-1, 1) * texel));
  const float se = luma(s(p + glm::vec2(1, 1) * texel));
  const float lm = luma(glm::vec3(m));
  const float lmin = std::min({lm, nw, ne, sw, se});
  const float lmax = std::max({lm, nw, ne, sw, se});
  // Low contrast leaves the pixel untouched. The limit is a tenth of the brightest luma, but at
  // least 0.025 so that dark areas do not react to tiny differences.
  if (lmax - lmin < std::max(0.025f, 0.1f * lmax)) return m;
  // Points along the edge, at right angles to the change in luma. With both upper neighbours at 1
  // and both lower ones at 0 it is (-2, 0), a horizontal edge.
  glm::vec2 dir{-((nw + ne) - (sw + se)), (nw + sw) - (ne + se)};
  // Keeps the division below away from zero when one component vanishes. For the direction (-2, 0)
  // it is 0.0625, so x becomes -32 and is clamped to -6 texels.
  const float reduce = std::max((nw + ne + sw + se) * 0.03125f, 0.0078125f);
  dir = glm::clamp(dir / (std::min(std::abs(dir.x), std::abs(dir.y)) + reduce), -6.0f, 6.0f) * texel;
  // The near pair lies at most one texel from the pixel along each axis and the far pair at most
  // three. In b all four samples weigh a quarter.
  const glm::vec3 a = 0.5f * (s(p - dir / 6.0f) + s(p + dir / 6.0f));
  const glm::vec3 b = 0.5f * a + 0.25f * (s(p - dir / 2.0f) + s(p + dir / 2.0f));
  const float lb = luma(b);
  // If the wide average leaves the luma range of the neighbourhood, its far samples have reached
  // some other feature, so the near pair is used instead. Alpha comes from the centre pixel in
  // every case.
  return glm::vec4((lb < lmin || lb > lmax) ? a : b, m.a);
}

// Expects u already clamped to 0 to 1; both callers do so.
float smoothUnit(float u) { return u * u * (3.0f - 2.0f * u); }

// The ambient shading of pixel (x, y) from a base image and linear depths, with the depth
// gradient g of the pixel's 2 x 2 quad.
glm::vec4 ambientShaded(const Image& base, const std::vector<float>& depth, int x, int y,
                        const PassConstants& pass) {
  const int w = base.width;
  const int h = base.height;
  auto d = [&](int px, int py) { return depth[std::size_t(py) * w + px]; };
  const float span = pass.depthSpan;
  const float here = d(x, y);
  // Empty background takes a vertical gradient and ignores the base image, its alpha included.
  if (here >= 0.9999f) {
    const float t = std::clamp((float(y) + 0.5f) / pass.targetHeight, 0.0f, 1.0f);
    return {glm::vec3(0.048f, 0.062f, 0.083f) + t * glm::vec3(0.037f, 0.043f, 0.052f), 1.0f};
  }
  const glm::vec4 c = base.at(x, y);
  // Clearing the lowest bit gives the quad's even corner, so pixels 6 and 7 both use d(7) - d(6).
  // Width and height must be even, or qx + 1 and qy + 1 could step outside the image.
  const int qx = x & ~1;
  const int qy = y & ~1;
  const glm::vec2 g{span * (d(qx + 1, qy) - d(qx, qy)), span * (d(qx, qy + 1) - d(qx, qy))};
  const float z = here * span;
  // The radius is in pixels and shrinks as the camera moves away: a target height of 48 at camera
  // distance 3 gives 5.12.
  const float radius = std::clamp(0.32f * pass.targetHeight / pass.cameraDistance, 2.0f, 40.0f);
  const int samples = int(pass.ambientSamples);
  const float n = float(samples);
  float occlusion = 0.0f;
  for (int k = 0; k < samples; ++k) {
    // The square root spreads the samples evenly over the disc's area instead of crowding them at
    // its centre.
    const float r = radius * std::sqrt((float(k) + 0.5f) / n);
    const float angle = float(k) * 2.39996323f;
    const int sx = std::clamp(x + int(std::floor(r * std::cos(angle) + 0.5f)), 0, w - 1);
    const int sy = std::clamp(y + int(std::floor(r * std::sin(angle) + 0.5f)), 0, h - 1);
    const float dk = d(sx, sy);
    // Empty samples add no occlusion but still count in n, so pixels next to the background come
    // out lighter.
    if (dk >= 0.9999f) continue;
    const float gap = z - dk * span;
    // The depth change that the surface's own tilt explains, plus a small margin. Without it a
    // sloping plane would shade itself. With g.x = 0.02, a sample three pixels to the right must
    // be nearer by more than 0.078 to count.
    const float expected = std::abs(g.x * float(sx - x) + g.y * float(sy - y)) + 0.018f;
    // The weight falls from almost 1 at the centre to just over a half at the rim. Occlusion is
    // complete once the gap exceeds the expected one by 0.1, and it fades out for gaps between
    // 0.25 and 0.75, so a distant foreground object casts no shade.
    occlusion += (1.0f - (float(k) + 0.5f) / (2.0f * n)) *
                 smoothUnit(std::clamp(10.0f * (gap - expected), 0.0f, 1.0f)) *
                 (1.0f - smoothUnit(std::clamp(2.0f * (std::abs(gap) - 0.25f), 0.0f, 1.0f)));
  }
  // The weights add up to 0.75 * n, so full occlusion darkens by exactly 0.3 * strength + 0.25; a
  // strength of 0.65 leaves a factor of 0.555.
  return {glm::vec3(c) * (1.0f - occlusion * (0.3f * pass.ambientStrength + 0.25f) / (0.75f * n)),
          c.a};
}

Project bareProject() {
  Project p = blankProject();
  p.hasReceiver = false;
  return p;
}

// The colour and decoded style of the first static vertex of that style.
glm::vec3 staticColourOfStyle(const Renderer& r, float style) {
  for (const SceneVertex& v : r.staticVertexCache) {
    float a = v.colour[3];
    // Values of -16 and below carry the style in their remainder: -21 becomes 21.5, is cut to 21,
    // and 21 % 16 gives style -5. The added half rounds to the nearest whole number.
    if (a <= -16.0f) a = -float(unsigned(0.5f - a) % 16u);
    if (a == style) return {v.colour[0], v.colour[1], v.colour[2]};
  }
  // Records the failure without ending the test, so the caller carries on with the vector returned
  // below.
  ADD_FAILURE() << "no vertex of style " << style;
  return {};
}

class GpuSceneShading : public SceneFixture {};

TEST_F(GpuSceneShading, FacesAreLitByTheirNormalsAsTheCpuFormulaSays) {
  Project project = bareProject();
  project.walls.push_back(
      test::wall("w", {0.0f, 0.0f}, {4.0f, 0.0f}, {.thickness = 0.3f, .height = 2.0f}));
  renderer.camera.distance = 8.0f;
  // From the centre of the coverage bounds (5, 4) to the wall's.
  renderer.camera.pan = {-3.0f, 0.6f, -4.0f};
  struct Case {
    const char* name;
    int palette;
    bool materials;
  };
  const Case cases[] = {
      {"neutral, detailed", 0, true}, {"warm, plain", 1, false}, {"cool, detailed", 2, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SceneRenderInputs in = inputs();
    // litSurface has no occlusion term, so ambient shading would darken the frame against it.
    in.view.ambient = false;
    in.view.scenePalette = c.palette;
    in.view.materials = c.materials;
    render(project, in);
    const glm::vec3 view = cameraDirection(renderer.camera.yaw, renderer.camera.pitch);
    // The cached colour is passed on untinted; litSurface applies the palette itself.
    const glm::vec3 wall = staticColourOfStyle(renderer, -5.0f);
    struct Face {
      glm::vec3 point, normal;
    };
    // Plan y is world z, so the wall's top is at y = 2, its side at z = 0.15, half the thickness,
    // and its end at x = 4.
    const Face faces[] = {{{2.0f, 2.0f, 0.0f}, {0, 1, 0}},
                          {{2.0f, 1.0f, 0.15f}, {0, 0, 1}},
                          {{4.0f, 1.0f, 0.0f}, {1, 0, 0}}};
    std::vector<glm::vec3> seen;
    for (const Face& f : faces) {
      seen.push_back(pixelAt(f.point).colour);
      expectColour(seen.back(), litSurface(f.normal, wall, -5.0f, c.materials, c.palette, view));
    }
    // The top, turned to the key light, is brighter than the sides in its shade.
    EXPECT_GT(seen[0].g, seen[1].g + 0.05f);
    EXPECT_GT(seen[0].g, seen[2].g + 0.05f);
    // The floor between grid lines: grey, lit from above, no highlight.
    expectColour(pixelAt({3.3f, 0.0f, 1.5f}).colour,
                 litSurface({0, 1, 0}, {0.48f, 0.51f, 0.53f}, 0.0f, c.materials, c.palette, view));
  }
  saveSceneScreenshot(renderer, "scene-shading");
}

TEST_F(GpuSceneShading, CoverageFieldColoursTheHeightSliceOrTheFloorOnItsRamp) {
  const Project project = bareProject();
  SceneRenderInputs in = inputs();
  in.showCoverage = true;
  in.view.ambient = false;
  in.view.coverageLowDbm = -90.0f;
  in.view.coverageHighDbm = -40.0f;
  // Single pixels are compared here, and the filter would mix in their neighbours.
  renderer.scenePasses[kAntialiasingPass] = false;
  renderer.camera.distance = 13.0f;
  renderer.createCoverageTextures(256);
  // dBm rising along plan x, and less along plan y, over the coverage bounds.
  const int n = 256;
  // The field spans exactly the low to high range set above, so a point at fractions u, v of the
  // bounds has ramp position 0.7 * u + 0.3 * v. The centre holds -65 dBm, position 0.5.
  std::vector<float> field(std::size_t(n) * n);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i)
      field[std::size_t(j) * n + i] = -90.0f + 50.0f * (0.7f * (i + 0.5f) / n + 0.3f * (j + 0.5f) / n);
  uploadGlTexture(renderer.coverage.powerField, field.data());
  // Must follow the upload, because the smaller levels are computed from the full one.
  generateGlMipmaps(renderer.coverage.powerField);

  struct Case {
    const char* name;
    bool heightSlice;
    int palette;
    float height;  // of the coloured surface
  };
  const Case cases[] = {{"slice plane, standard ramp", true, 0, 1.2f},
                        {"slice plane, grey ramp", true, 2, 1.2f},
                        {"floor, blue and gold ramp", false, 1, 0.0f}};
  const glm::vec3 view = cameraDirection(renderer.camera.yaw, renderer.camera.pitch);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    in.view.heightSlice = c.heightSlice;
    in.view.coveragePalette = c.palette;
    render(project, in);
    const std::array<float, 4> b = renderer.coverageBounds;
    int checked = 0;
    // The strides visit 18 rows of 25 pixels, 450 in all, before the filters below.
    for (int y = 3; y < 200; y += 11) {
      for (int x = 3; x < 320; x += 13) {
        const ScenePixel p = pixel(x, y);
        if (p.depth >= 1.0f) continue;
        const glm::vec3 world = unprojectFromScreen(renderer.viewProjection,
                                                    {x + 0.5f, y + 0.5f, p.depth}, 320, 200);
        if (std::abs(world.y - c.height) > 0.01f) continue;  // the slab's sides, or below the plane
        const float u = (world.x - b[0]) / (b[2] - b[0]);
        const float v = (world.z - b[1]) / (b[3] - b[1]);
        // Skips a margin of 2% along the borders of the bounds.
        if (u < 0.02f || u > 0.98f || v < 0.02f || v > 0.98f) continue;
        const glm::vec3 ramp = coverageRamp(0.7f * u + 0.3f * v, c.palette);
        // The plane is unlit; the floor is lit like any upward face, without grid lines.
        const glm::vec3 expected =
            c.heightSlice ? ramp : litSurface({0, 1, 0}, 0.85f * ramp, 0.0f, true, 0, view);
        expectColour(p.colour, expected, 4.0f / 255.0f);
        ++checked;
      }
    }
    // Guards against a view in which nearly every pixel is skipped and the colour checks prove
    // nothing.
    EXPECT_GT(checked, 30);
  }
}

TEST_F(GpuSceneShading, FadedWallIsSeenThroughAtATenthOnItsFacesTowardTheView) {
  Project project = bareProject();
  project.walls.push_back(
      test::wall("front", {0.0f, 7.0f}, {10.0f, 7.0f}, {.thickness = 0.3f, .height = 2.7f}));
  renderer.camera.pitch = 0.35f;
  renderer.scenePasses[kAntialiasingPass] = false;
  SceneRenderInputs in = inputs();
  in.view.mesh.revealInterior = true;
  in.timelineTime = 0.0;  // decisions take effect at once
  const glm::vec3 front{5.0f, 1.3f, 7.15f};
  const glm::vec3 top{3.0f, 2.7f, 7.0f};

  in.showWalls = false;
  render(project, in);
  // Both readings must be taken before the wall is drawn again; they are the background that the
  // blend is checked against.
  const ScenePixel frontBehind = pixelAt(front);
  const ScenePixel topBehind = pixelAt(top);
  in.showWalls = true;
  render(project, in);
  ASSERT_FLOAT_EQ(renderer.wallFadeLevel("front", true), 1.0f);
  const glm::vec3 view = cameraDirection(renderer.camera.yaw, renderer.camera.pitch);
  const glm::vec3 wall = staticColourOfStyle(renderer, -5.0f);
  struct Case {
    const char* name;
    glm::vec3 point, normal;
    ScenePixel behind;
  };
  const Case cases[] = {{"front face", front, {0, 0, 1}, frontBehind},
                        {"top face", top, {0, 1, 0}, topBehind}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScenePixel p = pixelAt(c.point);
    // Not in the depth: the opaque pass left the wall out.
    EXPECT_EQ(p.depth, c.behind.depth);
    const glm::vec3 lit = litSurface(c.normal, wall, -5.0f, true, 0, view);
    // The wall's colour is multiplied by its alpha first, as over() needs: a lit value of 0.8 over
    // 0.5 gives 0.08 + 0.45 = 0.53.
    expectColour(p.colour, over(glm::vec4(0.1f * lit, 0.1f), c.behind.colour));
  }
}

TEST_F(GpuSceneShading, ClosedWindowGlassIsBlendedOverWhatLiesBehind) {
  Project project = bareProject();
  project.walls.push_back(
      test::wall("w", {0.0f, 0.0f}, {6.0f, 0.0f}, {.thickness = 0.2f, .height = 2.7f}));
  Opening window;
  window.id = "o";
  window.wall = "w";
  // The window's middle is 3 m along the 6 m wall, so it spans x from 1.8 to 4.2 and y from 0.6 to
  // 2.4. The probe at x = 2.4, y = 1.5 is the centre of its left half.
  window.center = 0.5f;
  window.width = 2.4f;
  window.bottom = 0.6f;
  window.height = 1.8f;
  window.window = true;
  window.open = false;
  project.openings.push_back(window);
  renderer.camera.distance = 8.0f;
  renderer.camera.pan = {-2.0f, 0.8f, -4.0f};
  renderer.scenePasses[kAntialiasingPass] = false;
  SceneRenderInputs in = inputs();
  in.view.ambient = false;
  // Left of the mullion, in the middle of the pane.
  const glm::vec3 pane{2.4f, 1.5f, 0.0f};

  renderer.scenePasses[kTranslucentArchitecturePass] = false;
  render(project, in);
  const ScenePixel behind = pixelAt(pane);
  renderer.scenePasses[kTranslucentArchitecturePass] = true;
  render(project, in);
  const ScenePixel seen = pixelAt(pane);
  // Glass writes no depth.
  float paneDepth = 0.0f;
  pixelAt(pane, &paneDepth);
  EXPECT_GT(seen.depth, paneDepth);
  // Only the translucent pass differs between the two frames, so the depths must agree exactly.
  EXPECT_EQ(seen.depth, behind.depth);

  // The pane's two faces, in either drawing order.
  const glm::vec3 view = cameraDirection(renderer.camera.yaw, renderer.camera.pitch);
  const glm::vec3 glass = staticColourOfStyle(renderer, -3.0f);
  const glm::vec4 outer = glassLayer({0, 0, 1}, glass, true, view);
  const glm::vec4 inner = glassLayer({0, 0, -1}, glass, true, view);
  EXPECT_GE(outer.a, 0.15f);
  EXPECT_LE(outer.a, 0.48f);
  const glm::vec3 a = over(outer, over(inner, behind.colour));
  const glm::vec3 b = over(inner, over(outer, behind.colour));
  const float tolerance = 3.0f / 255.0f;
  // All three channels must match the same drawing order; a mix of the two does not pass.
  const bool matches = glm::all(glm::lessThan(glm::abs(seen.colour - a), glm::vec3(tolerance))) ||
                       glm::all(glm::lessThan(glm::abs(seen.colour - b), glm::vec3(tolerance)));
  EXPECT_TRUE(matches) << seen.colour.r << " " << seen.colour.g << " " << seen.colour.b << " vs "
                       << a.r << " " << a.g << " " << a.b << " or " << b.r << " " << b.g << " "
                       << b.b;
}

TEST_F(GpuSceneShading, AmbientShadingDarkensBehindNearerSurfacesAsTheCpuDoes) {
  constexpr int w = 64;
  constexpr int h = 48;
  renderer.createSceneTargets(w, h);
  createScenePrograms(renderer);
  Image base{w, h, std::vector<std::uint8_t>(std::size_t(4) * w * h)};
  std::vector<float> depth(std::size_t(w) * h);
  // Empty rows at the top, a tilted plane, and a block 0.2 m nearer than the plane.
  const float span = 50.0f;
  // Gives 0 for empty, 1 for the plane and 2 for the block. The borders are all even, so no 2 x 2
  // quad straddles two regions; odd borders would make the comparison skip quads.
  auto region = [](int x, int y) { return y < 6 ? 0 : (x >= 24 && x < 40 && y >= 20 && y < 34) ? 2 : 1; };
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const std::size_t i = std::size_t(y) * w + x;
      const int r = region(x, y);
      // The plane reaches at most about 0.535, well below the 0.9999 that counts as empty.
      // Dividing by span turns the block's 0.2 m into stored depth.
      depth[i] = r == 0 ? 1.0f : 0.5f + 0.0004f * float(x) + 0.0002f * float(y) - (r == 2 ? 0.2f / span : 0.0f);
      const std::uint8_t rgba[4] = {std::uint8_t(4 * x), std::uint8_t(5 * y), 128, 255};
      std::copy(rgba, rgba + 4, &base.texels[4 * i]);
    }
  }
  uploadGlTexture(renderer.baseSceneTexture, base.texels.data());
  uploadGlTexture(renderer.sceneDepth, depth.data());
  // The full estimate and the reduced one of a software device.
  for (int samples : {kFullAmbientSamples, kReducedAmbientSamples}) {
    SCOPED_TRACE(samples);
    PassConstants pass = passConstants(w, h, 3.0f, true, 0.65f, span + kNearPlaneM);
    // Replaces the count from passConstants, so that the shader and ambientShaded work with the
    // same number of samples.
    pass.ambientSamples = float(samples);
    drawAmbientShading(renderer, pass);
    const std::vector<std::uint8_t> shaded = readGlTexture(renderer.sceneTexture);
    EXPECT_EQ(takeGlError(), 0u);

    int compared = 0, darkened = 0, different = 0;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        // Only quads within one surface: elsewhere the quad's depth gradient is the driver's choice.
        const int qx = x & ~1, qy = y & ~1;
        const int r = region(qx, qy);
        if (region(qx + 1, qy) != r || region(qx, qy + 1) != r || region(qx + 1, qy + 1) != r) continue;
        const glm::vec4 expected = ambientShaded(base, depth, x, y, pass);
        const std::uint8_t* got = &shaded[4 * (std::size_t(y) * w + x)];
        ++compared;
        // Counts from the CPU result, not the driver's, to show that the scene really produces
        // occlusion on the plane.
        darkened += r == 1 && expected.r < base.at(x, y).r - 2.0f / 255.0f;
        // Counts channels, not pixels, so one wrong pixel can add up to three.
        for (int c = 0; c < 3; ++c) different += std::abs(float(got[c]) / 255.0f - expected[c]) > 1.5f / 255.0f;
      }
    }
    EXPECT_GT(compared, 2000);
    EXPECT_GT(darkened, 50);  // the plane around the block is occluded
    // A sample offset that rounds the other way from the driver's cosine may move a few pixels.
    EXPECT_LE(different, compared / 100);
  }
}

TEST_F(GpuSceneShading, AntialiasingBlendsAlongEdgesAsTheCpuFilterDoes) {
  constexpr int w = 64;
  constexpr int h = 48;
  renderer.createSceneTargets(w, h);
  createScenePrograms(renderer);
  Image image{w, h, std::vector<std::uint8_t>(std::size_t(4) * w * h)};
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // A stair-stepped slanted edge, a one-pixel line and a dim flat area.
      const bool bright = float(x) + 0.7f * float(y) > 40.0f || x == 12;
      const std::uint8_t rgba[4] = {std::uint8_t(bright ? 230 : 30), std::uint8_t(bright ? 220 : 40),
                                    std::uint8_t(bright ? 200 : 50), 255};
      std::copy(rgba, rgba + 4, &image.texels[4 * (std::size_t(y) * w + x)]);
    }
  }
  uploadGlTexture(renderer.sceneTexture, image.texels.data());
  // The result lands in the same texture as the input, so the CPU filter works from the copy kept
  // in image.
  drawAntialiasing(renderer, passConstants(w, h, 20.0f, true, 0.65f, 200.0f));
  const std::vector<std::uint8_t> filtered = readGlTexture(renderer.sceneTexture);
  EXPECT_EQ(takeGlError(), 0u);
  int changed = 0, different = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const glm::vec4 expected = antialiased(image, x, y);
      const std::uint8_t* got = &filtered[4 * (std::size_t(y) * w + x)];
      const std::uint8_t* was = &image.texels[4 * (std::size_t(y) * w + x)];
      // Red alone is enough to notice a change, as the bright and dark colours are 200 steps apart
      // in it.
      changed += got[0] != was[0];
      for (int c = 0; c < 4; ++c) different += std::abs(float(got[c]) / 255.0f - expected[c]) > 3.0f / 255.0f;
    }
  }
  // Without this, a pass that left the image alone would be judged only by the comparison with the
  // CPU filter.
  EXPECT_GT(changed, 40);
  EXPECT_EQ(different, 0);
}

}  // namespace
}  // namespace pelk
