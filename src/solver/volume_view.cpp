// The field image of the volume: sprites on a lattice inside the volume, drawn in an orbiting
// image of its own or straight into the 3D scene. The CPU engine draws the orbiting image on the
// processor (volume_image_cpu.cpp) unless it shows an incident wave; for the rest its field is
// uploaded into textures laid out as the GL engine's, so both are drawn by one path.
#include "solver/volume_view.hpp"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <stdexcept>

#include "platform/gl/gl_point_sprites.hpp"
#include "platform/worker_pool.hpp"
#include "render/embedded_programs.hpp"
#include "solver/volume_engine.hpp"
#include "solver/volume_stepper.hpp"
#include "solver/volume_image_cpu.hpp"
#include "solver/volume_image_pixels.hpp"

namespace pelk {
namespace {

// Sprites per axis of the standalone image before the device's cap is applied.
constexpr int32_t kImageLattice = 32;
constexpr float kImageSpriteSize = 0.01f;
constexpr float kPlacedSpritePixels = 5.0f;
// The model is scaled to a longest side of 1, so its corners lie at most about 0.87 from the
// centre. From 2.2 away, depths run from about 1.33 to 3.07, well within the projection's range of
// 0.1 to 10.
constexpr float kEyeDistance = 2.2f;
// Turns the largest half extent into a full view height: a factor 2 for both sides and 12 percent
// of margin.
constexpr float kFitMargin = 2.24f;
constexpr float kBackground[4] = {0.055f, 0.07f, 0.09f, 1.0f};

// Copies the floats in glm's storage order without transposing, so four consecutive floats are one
// column of m.
std::array<float, 16> rows(const glm::mat4& m) {
  std::array<float, 16> r;
  std::memcpy(r.data(), glm::value_ptr(m), sizeof r);
  return r;
}

// Extents (n - 1) x spacing per axis in the lattice order (x, z, y).
glm::vec3 latticeExtents(const VolumeGrid& g) {
  // The span runs from the first sample to the last: 101 cells at a spacing of 0.5 give 50.
  const auto e = [&](int a) { return float(g.size[a] - 1) * g.spacing[a]; };
  return {e(0), e(2), e(1)};
}

VolumeViewRegister reg(const std::array<float, 3>& v, float w) { return {v[0], v[1], v[2], w}; }

// The incident waves as the hand interpolation adds them, at the solver's time.
void fillWaves(const VolumeGrid& g, double timeNs, uint32_t view, VolumeViewConstants& c) {
  const VolumeIllumination& w0 = g.illumination;
  // The phase is reduced to one turn in double before it is narrowed to float. After 1000.25
  // cycles the full angle is about 6284, where neighbouring floats are almost 0.0005 apart; the
  // reduced one is pi / 2.
  const double phase = std::fmod(2.0 * std::numbers::pi * w0.frequency * timeNs, 2.0 * std::numbers::pi);
  // Writes four registers for one wave: phase advance per cell with the phase, real and imaginary
  // polarization scaled by the ramp, and the imaginary part of the wavevector per cell. The phase
  // is the one computed above, so composite waves share the main wave's frequency.
  auto parts = [&](const VolumeIllumination& w, double ramp, VolumeViewRegister* r) {
    std::array<float, 3> kr{}, ki{}, pr{}, pi{};
    for (int a = 0; a < 3; ++a) {
      kr[size_t(a)] = float(double(g.spacing[a]) * w.wavevector[size_t(a)].real());
      ki[size_t(a)] = float(double(g.spacing[a]) * w.wavevector[size_t(a)].imag());
      pr[size_t(a)] = float(ramp * w.polarization[size_t(a)].real());
      pi[size_t(a)] = float(ramp * w.polarization[size_t(a)].imag());
    }
    r[0] = reg(kr, float(phase));
    r[1] = reg(pr, 0.0f);
    r[2] = reg(pi, 0.0f);
    r[3] = reg(ki, 0.0f);
  };
  // The main wave goes through a temporary because its registers are spread over named constants,
  // whose fourth components carry other values: the view, the closed flag, the sheet position, the
  // axis and the number of composite waves.
  VolumeViewRegister primary[4];
  parts(w0, w0.ramp(timeNs), primary);
  c.wavevector = primary[0];
  c.polarization = reg({primary[1][0], primary[1][1], primary[1][2]}, float(view));
  c.imaginary = reg({primary[2][0], primary[2][1], primary[2][2]}, w0.closed ? 1.0f : 0.0f);
  c.boxLow = reg({float(w0.boxLow[0]), float(w0.boxLow[1]), float(w0.boxLow[2])},
                 float(w0.sheetPosition));
  c.boxHigh = reg({float(w0.boxHigh[0]), float(w0.boxHigh[1]), float(w0.boxHigh[2])},
                  float(w0.axis));
  // Waves beyond the array's capacity are left out, and the count passed on is the reduced one.
  const size_t composite = std::min(g.compositeWaves.size(), kMaxViewCompositeWaves);
  c.growth = reg({primary[3][0], primary[3][1], primary[3][2]}, float(composite));
  for (size_t j = 0; j < composite; ++j)
    parts(g.compositeWaves[j], g.compositeWaves[j].ramp(timeNs), c.composite.data() + 4 * j);
}

// Sprites per axis drawn: what is wanted, at most the device's cap.
int32_t drawnLattice(int32_t wanted, int32_t cap) {
  // The cap itself is held to 16 to 48 first, so a cap of 0 still allows 16. Wanting 40 under a
  // cap of 24 gives 24; wanting 32 under a cap of 100 gives 32.
  return std::min(wanted, std::clamp(cap, 16, 48));
}

// The CPU engine's electric totals and materials, as the processor draws them.
VolumeImageField imageField(const VolumeCpuStepper& e, const VolumeGrid& g) {
  // Hands on pointers into the stepper instead of copies, so the stepper must outlive the drawing
  // and its field must not change meanwhile.
  const VolumeCpuField& field = e.cpu.electric;
  return {g.size, {field.total[0].data(), field.total[1].data(), field.total[2].data()}, &e.cpu};
}

// How an engine's field is drawn: from textures (field parts A and B, material A), as the CPU
// engine's coloured sprite list, or whole on the processor; not at all while the sprites wait
// for a field in use.
struct FieldDrawing {
  // At most one of the three ways is set; render looks at ready first, then at the processor, then
  // at the sprites, and takes the textures otherwise.
  std::array<const GlTexture*, 3> textures{};
  const VolumeCpuStepper* sprites = nullptr;
  const VolumeCpuStepper* processor = nullptr;
  bool ready = true;
};

// This engine's field already lives in textures, so the other arguments go unused; they are here
// because render visits both engines with one call.
FieldDrawing fieldDrawing(VolumeGlEngine& e, VolumeStepper&, const VolumePlacement*, bool, float,
                          int32_t) {
  return {{&e.fieldTextures[0], &e.fieldTextures[1], &e.materialTextures[0]}};
}

}  // namespace

std::array<float, 3> volumeImageCrop(const VolumeGrid& g) {
  std::array<float, 3> crop{};
  // The absorbing layer and one more cell are cut off on each side, as a fraction of the axis: 8
  // layer cells on an axis of 90 give 0.1. The result is in grid order x, y, z.
  for (int a = 0; a < 3; ++a) crop[size_t(a)] = float(g.pmlCells + 1) / float(g.size[a]);
  return crop;
}

std::array<float, 16> volumeImageMatrix(const VolumeGrid& g, int32_t width, int32_t height,
                                        float yaw, float pitch) {
  const glm::vec3 e = latticeExtents(g);
  // Dividing by the longest extent keeps the proportions and makes the image independent of the
  // grid's length unit.
  const glm::mat4 model = glm::scale(glm::mat4(1.0f), e / std::max({e.x, e.y, e.z}));
  const glm::vec3 eye = kEyeDistance * glm::vec3(std::cos(pitch) * std::cos(yaw), std::sin(pitch),
                                                 std::cos(pitch) * std::sin(yaw));
  const glm::mat4 view = glm::lookAtLH(eye, glm::vec3(0.0f), glm::vec3(0.0f, 1.0f, 0.0f));
  const std::array<float, 3> crop = volumeImageCrop(g);
  // Half extents of the cropped box in the model's unit cube: a crop of 0.1 leaves 0.4. Crops 1
  // and 2 change places because the lattice order is x, z, y.
  const glm::vec3 half(0.5f - crop[0], 0.5f - crop[2], 0.5f - crop[1]);
  const float aspect = float(width) / float(height);
  float largestX = 0.0f, largestY = 0.0f;
  for (int k = 0; k < 8; ++k) {
    // The three bits of k pick the signs of a corner, so k = 5 is (+, -, +) and the loop meets all
    // eight.
    const glm::vec3 sign(k & 1 ? 1.0f : -1.0f, k & 2 ? 1.0f : -1.0f, k & 4 ? 1.0f : -1.0f);
    const glm::vec4 p = view * model * glm::vec4(sign * half, 1.0f);
    largestX = std::max(largestX, std::fabs(p.x));
    largestY = std::max(largestY, std::fabs(p.y));
  }
  // The size is the view's height, so the horizontal reach is divided by the aspect first. With
  // reaches of 0.75 across and 0.4 up at an aspect of 1.5, the larger is 0.5, giving a height of
  // 1.12 and a width of 1.68. The lower bound keeps the projection from dividing by zero for a
  // collapsed box.
  const float size = std::max(kFitMargin * std::max(largestY, largestX / aspect), 0.01f);
  const glm::mat4 projection =
      glm::orthoLH_ZO(-aspect * size / 2.0f, aspect * size / 2.0f, -size / 2.0f, size / 2.0f, 0.1f,
                      10.0f);
  return rows(projection * view * model);
}

std::array<float, 16> volumePlacedMatrix(const VolumeGrid& g,
                                         const std::array<float, 16>& viewProjection,
                                         const std::array<float, 3>& origin) {
  const glm::vec3 e = latticeExtents(g);
  // Scene axes: x plan x, y height, z plan y; the lattice point (u - 0.5) lands at origin + u e.
  const glm::vec3 at(origin[0], origin[2], origin[1]);
  // The scale is multiplied in after the translation and so acts on a point first. With an origin
  // of 10 and an extent of 4, the local range -0.5 to 0.5 becomes 10 to 14.
  glm::mat4 model = glm::translate(glm::mat4(1.0f), at + 0.5f * e);
  model = glm::scale(model, e);
  return rows(glm::make_mat4(viewProjection.data()) * model);
}

void uploadCpuFieldTextures(VolumeCpuStepper& e, const VolumeStepper& s) {
  const VolumeGrid& grid = s.grid;
  const auto [nx, ny, nz] = grid.size;
  // Built once and then kept while the texture exists; stepping the field does not refresh it, so
  // new materials need the texture dropped.
  if (!e.materialTexture) {
    std::vector<VolumeRegister> a(e.cpu.cells());
    for (size_t i = 0; i < a.size(); ++i) {
      const VolumeCellAppearance cell = volumeCpuCellAppearance(e.cpu, i);
      a[i] = {cell.epsilon[0], cell.epsilon[1], cell.epsilon[2], float(cell.conductor)};
    }
    e.materialTexture = createGlTexture3d(nx, ny, nz, GlFormat::rgba32f);
    uploadGlTexture(e.materialTexture, a.data());
  }
  // Fresh textures go on to the upload whatever the revision says, because a matching number would
  // not mean that they hold anything.
  if (!e.fieldTextures[0]) {
    e.fieldTextures[0] = createGlTexture3d(nx, ny, nz, GlFormat::rgba32f);
    e.fieldTextures[1] = createGlTexture3d(nx, ny, nz, GlFormat::rgba32f);
    clearGlTexture(e.fieldTextures[1]);
  } else if (e.uploadedRevision == s.fieldRevision) {
    return;  // the textures already hold this field: frames between steps skip the upload
  }
  // The totals as part A; part B stays zero.
  const VolumeCpuField& field = e.cpu.electric;
  std::vector<VolumeRegister> texels(e.cpu.cells());
  for (size_t i = 0; i < texels.size(); ++i)
    texels[i] = {field.total[0].data()[i], field.total[1].data()[i], field.total[2].data()[i],
                 0.0f};
  uploadGlTexture(e.fieldTextures[0], texels.data());
  // Recorded after the upload, so the early return above is taken only for a field that has been
  // sent.
  e.uploadedRevision = s.fieldRevision;
  s.check();
}

namespace {

// The sprites per axis the CPU engine colours for these settings.
int32_t spriteLattice(const VolumeStepper& s, int32_t spritesPerAxis) {
  // The cap is applied here, before the lattice enters a sprite key, so requests that end at the
  // same lattice share one list: under a cap of 24, both 30 and 40 give 24.
  return drawnLattice(std::clamp(spritesPerAxis, 16, 48), s.latticeCap);
}

// No camera enters here: the sprite list depends on field, scale, component and lattice, and is
// reused while the view moves.
void colourSprites(const VolumeCpuStepper& e, const VolumeStepper& s, float scale,
                   int32_t component, int32_t lattice, std::vector<VolumeSpriteRecord>& sprites) {
  const VolumeGrid& grid = s.grid;
  VolumeViewConstants c;
  c.sizeAndScale = {float(grid.size[0]), float(grid.size[1]), float(grid.size[2]), scale};
  // The public sprite calls reach this without passing validSettings, so the component is brought
  // into range here.
  c.component = uint32_t(std::clamp(component, 0, 3));
  // Full opacity and no sprite size: the placement's own values are filled in by viewConstants
  // when the list is drawn.
  c.lattice = {float(lattice), 1.0f, 0.0f, 1.0f};
  c.crop = reg(volumeImageCrop(grid), 0.0f);
  colourVolumeSprites(c, imageField(e, grid), sprites, s.pool ? *s.pool : sharedWorkerPool());
}

void showSprites(VolumeCpuStepper& e, const VolumeStepper& s,
                 const std::vector<VolumeSpriteRecord>& sprites, const VolumeSpriteKey& key) {
  // The buffer only grows. After room for 3000 sprites, a list of 2000 reuses it and one of 5000
  // replaces it; the minimum of 1024 also avoids an empty buffer.
  if (sprites.size() > e.spriteListCapacity || !e.spriteList) {
    e.spriteListCapacity = std::max<uint64_t>(sprites.size(), 1024);
    e.spriteList = createGlBuffer(e.spriteListCapacity * sizeof(VolumeSpriteRecord));
  }
  // An empty list uploads nothing but is still marked ready with a count of 0, so it is not
  // coloured again for the same key.
  if (!sprites.empty())
    updateGlBuffer(e.spriteList, 0, sprites.size() * sizeof(VolumeSpriteRecord), sprites.data());
  s.check();
  e.spriteListCount = uint32_t(sprites.size());
  e.spriteListKey = key;
  e.spriteListReady = true;
}

}  // namespace

void prepareCpuSprites(VolumeCpuStepper& e, const VolumeStepper& s, float scale,
                       int32_t component, int32_t spritesPerAxis) {
  if (!e.configured) return;
  const VolumeSpriteKey key{s.fieldRevision, scale, component, spriteLattice(s, spritesPerAxis)};
  // The key holds the field revision and every setting that changes the list, so an equal key
  // means that the buffer already shows this field.
  if (e.spriteListReady && key == e.spriteListKey) return;
  std::vector<VolumeSpriteRecord> sprites;
  colourSprites(e, s, scale, component, key.lattice, sprites);
  showSprites(e, s, sprites, key);
}

namespace {

// An incident wave is added by the device's drawing, so it needs the field's copies there. On a
// software device placing the sprites is cheap but sampling the field for each of their
// vertices is not: the CPU engine colours them on its pool instead.
FieldDrawing fieldDrawing(VolumeCpuStepper& e, VolumeStepper& s, const VolumePlacement* placement,
                          bool showsWave, float scale, int32_t component) {
  // The wave comes first: it needs the textures both in the scene and in the standalone image.
  if (showsWave) {
    uploadCpuFieldTextures(e, s);
    return {{&e.fieldTextures[0], &e.fieldTextures[1], &e.materialTexture}};
  }
  if (!placement) return {.processor = &e};
  // While the field is in use the list is left alone, and the last one shown is drawn even if its
  // key is older.
  if (!placement->fieldInUse) prepareCpuSprites(e, s, scale, component, placement->spritesPerAxis);
  // No list has been shown yet, so there is nothing to fall back on; render returns null for this
  // frame.
  if (!e.spriteListReady) return {.ready = false};
  // Taken on first need, so an engine that never draws placed sprites does not load the program.
  if (!e.spriteListShaders) {
    e.spriteListShaders = takeEmbeddedProgram(s.device, kVolumeSpriteListProgram);
    s.check();
  }
  return {.sprites = &e};
}

}  // namespace

void VolumeStepper::uploadCpuFieldTextures() {
  // Does nothing for the GL engine, which has no CPU stepper. The namespace is spelled out because
  // this member hides the free function of the same name.
  if (VolumeCpuStepper* e = volumeCpuStepper(*this))
    pelk::uploadCpuFieldTextures(*e, *this);
}

void VolumeStepper::prepareCpuSprites(float scale, int32_t component, int32_t spritesPerAxis) {
  if (VolumeCpuStepper* e = volumeCpuStepper(*this))
    pelk::prepareCpuSprites(*e, *this, scale, component, spritesPerAxis);
}

// First half of a split prepareCpuSprites: it colours into the caller's list and leaves the
// stepper unchanged. The returned lattice belongs to the list and goes back in through
// showCpuSprites; 0 means that there was nothing to colour.
int32_t VolumeStepper::colourCpuSprites(float scale, int32_t component, int32_t spritesPerAxis,
                                        std::vector<VolumeSpriteRecord>& sprites) const {
  sprites.clear();
  const VolumeCpuStepper* e = volumeCpuStepper(*this);
  if (!e || !e->configured) return 0;
  const int32_t lattice = spriteLattice(*this, spritesPerAxis);
  colourSprites(*e, *this, scale, component, lattice, sprites);
  return lattice;
}

void VolumeStepper::showCpuSprites(const std::vector<VolumeSpriteRecord>& sprites, float scale,
                                   int32_t component, int32_t lattice) {
  VolumeCpuStepper* e = volumeCpuStepper(*this);
  if (!e || !e->configured || lattice <= 0) return;
  // The key takes the present field revision, so the field must not have advanced since the
  // sprites were coloured, or the older list would count as current.
  showSprites(*e, *this, sprites, {fieldRevision, scale, component, lattice});
}

namespace {

bool validSettings(float yaw, float pitch, float scale, int32_t component, VolumeFieldView view) {
  // The finite tests reject NaN and infinity before they reach the matrices. The unsigned cast of
  // the view turns negative values into large ones, so one comparison covers both ends.
  return std::isfinite(yaw) && std::isfinite(pitch) && std::isfinite(scale) && scale > 0.0f &&
         component >= 0 && component <= 3 && uint32_t(view) <= 2;
}

// The standalone image's texture and framebuffer at this size.
void sizeImage(VolumeStepper& s, int32_t width, int32_t height) {
  // An unchanged size keeps the texture, so a pointer returned by an earlier render still refers
  // to the same image object.
  if (width == s.imageWidth && height == s.imageHeight) return;
  // The framebuffer goes first because it refers to the texture.
  s.imageTarget = {};
  s.image = {};
  s.image = createGlTexture2d(width, height, GlFormat::rgba8);
  s.imageTarget = createGlFramebuffer(&s.image, nullptr);
  s.imageWidth = width;
  s.imageHeight = height;
  s.check();
}

// The constants of an image without its incident wave; `spriteLattice` is the lattice of the CPU
// engine's coloured sprites, 0 without them.
VolumeViewConstants viewConstants(const VolumeStepper& s, int32_t width, int32_t height, float yaw,
                                  float pitch, float scale, int32_t component,
                                  const VolumePlacement* placement, int32_t spriteLattice) {
  const VolumeGrid& grid = s.grid;
  const bool placed = placement != nullptr;
  VolumeViewConstants c;
  c.mvp = {};
  const std::array<float, 16> m =
      placed ? volumePlacedMatrix(grid, placement->viewProjection, placement->origin)
             : volumeImageMatrix(grid, width, height, yaw, pitch);
  // Each register takes four consecutive floats, which is one column of the glm matrix.
  for (size_t r = 0; r < 4; ++r) c.mvp[r] = {m[4 * r], m[4 * r + 1], m[4 * r + 2], m[4 * r + 3]};
  c.sizeAndScale = {float(grid.size[0]), float(grid.size[1]), float(grid.size[2]), scale};
  c.cropX = float(grid.pmlCells + 1) / float(grid.size[0]);
  c.component = uint32_t(component);
  // Height over width, the inverse of the aspect used in volumeImageMatrix.
  c.aspect = float(height) / float(width);
  const int32_t wanted = placed ? std::clamp(placement->spritesPerAxis, 16, 48) : kImageLattice;
  // A coloured list brings its own lattice, which may differ from the placement's present wish
  // when the list is older; the spacing must match the sprites that are really drawn.
  const int32_t lattice = spriteLattice > 0 ? spriteLattice : drawnLattice(wanted, s.latticeCap);
  // A sparser lattice draws larger sprites so that the field covers the same area.
  const float grow = float(wanted) / float(lattice);
  // Quads are sized in clip units, points in pixels.
  const float spriteSize = grow * kPlacedSpritePixels / (spriteLattice > 0 ? 1.0f : float(height));
  // The fourth component tells a placed drawing (1) from the standalone image (0).
  c.lattice = placed ? VolumeViewRegister{float(lattice), std::clamp(placement->opacity, 0.0f, 1.0f),
                                          spriteSize, 1.0f}
                     : VolumeViewRegister{float(lattice), 1.0f, grow * kImageSpriteSize, 0.0f};
  c.crop = reg(volumeImageCrop(grid), 0.0f);
  return c;
}

}  // namespace

bool volumeImageOnProcessor(const VolumeStepper& stepper, VolumeFieldView view) {
  // Matches the case in which render would take the processor's path without a placement: the
  // stored view adds no wave, so it stays on the processor even with illumination on.
  return stepper.configured() && volumeCpuStepper(stepper) &&
         !(stepper.grid.illuminationEnabled && view != VolumeFieldView::stored);
}

void drawVolumeImagePixels(const VolumeStepper& stepper, const VolumeImageSettings& settings,
                           VolumeImagePixels& pixels) {
  if (!validSettings(settings.yaw, settings.pitch, settings.scale, settings.component,
                     settings.view) ||
      !volumeImageOnProcessor(stepper, settings.view))
    throw std::runtime_error("Invalid volume visualization settings");
  // The clamped size is stored with the pixels, since showVolumeImagePixels checks the buffer
  // against it and sizes the texture by it.
  pixels.width = std::clamp(settings.width, 64, 1280);
  pixels.height = std::clamp(settings.height, 64, 1280);
  const VolumeViewConstants c =
      viewConstants(stepper, pixels.width, pixels.height, settings.yaw, settings.pitch,
                    settings.scale, settings.component, nullptr, 0);
  drawVolumeImageCpu(c, imageField(*volumeCpuStepper(stepper), stepper.grid),
                     pixels.width, pixels.height, pixels.rgba,
                     stepper.pool ? *stepper.pool : sharedWorkerPool());
}

const GlTexture* showVolumeImagePixels(VolumeStepper& stepper, const VolumeImagePixels& pixels) {
  // Four bytes per pixel: 64 x 64 needs exactly 16384. Any other length would make the upload read
  // a wrong amount, so it is refused.
  if (pixels.rgba.size() != size_t(pixels.width) * size_t(pixels.height) * 4)
    throw std::runtime_error("Invalid volume visualization settings");
  sizeImage(stepper, pixels.width, pixels.height);
  uploadGlTexture(stepper.image, pixels.rgba.data());
  stepper.check();
  return &stepper.image;
}

const GlTexture* VolumeStepper::render(int32_t width, int32_t height, float yaw, float pitch,
                                       float scale, int32_t component, VolumeFieldView view,
                                       const VolumePlacement* placement) {
  // Settings are refused with an exception, whereas sizes are only clamped below; the limits are
  // wider for a placed drawing because it covers the scene's viewport.
  if (!configured() || !validSettings(yaw, pitch, scale, component, view))
    throw std::runtime_error("Invalid volume visualization settings");
  const bool placed = placement != nullptr;
  if (placed && !placement->target) throw std::runtime_error("Invalid volume visualization settings");
  width = std::clamp(width, 64, placed ? 2560 : 1280);
  height = std::clamp(height, 64, placed ? 1440 : 1280);
  // Created on the first render and kept. The vertex array has no attributes, since the shaders
  // work out their vertices from the index, but a core profile still needs one bound to draw.
  if (!viewShaders) {
    viewShaders = takeEmbeddedProgram(device, kVolumeViewProgram);
    viewConstants = createGlBuffer(sizeof(VolumeViewConstants));
    sampler = createGlLinearClampSampler();
    noVertices = createGlVertexArray({});
    check();
  }
  if (placed && !viewportShaders) {
    viewportShaders = takeEmbeddedProgram(device, kVolumeViewportProgram);
    check();
  }
  // A placed drawing goes to the caller's framebuffer, so the stepper's own image is neither
  // created nor resized for it.
  if (!placed) sizeImage(*this, width, height);
  const bool showsWave = grid.illuminationEnabled && view != VolumeFieldView::stored;
  const FieldDrawing drawing = std::visit(
      [&](auto& e) { return fieldDrawing(e, *this, placement, showsWave, scale, component); },
      engine->implementation);
  // Null here means that the sprites are not ready; neither the target nor the drawing state has
  // been touched.
  if (!drawing.ready) return nullptr;
  const VolumeCpuStepper* sprites = drawing.sprites;

  VolumeViewConstants c =
      pelk::viewConstants(*this, width, height, yaw, pitch, scale, component, placement,
                          sprites ? sprites->spriteListKey.lattice : 0);
  // The time is multiplied out in double, so that many steps of a small dt do not lose precision
  // before the phase is reduced.
  if (showsWave) fillWaves(grid, double(stepCount) * double(grid.dt), uint32_t(view), c);
  // Leaves before any framebuffer or state is bound; the finished pixels are uploaded into the
  // standalone image instead.
  if (drawing.processor) {
    VolumeImagePixels pixels{width, height, {}};
    drawVolumeImageCpu(c, imageField(*drawing.processor, grid), width, height, pixels.rgba,
                       pool ? *pool : sharedWorkerPool());
    return showVolumeImagePixels(*this, pixels);
  }
  updateGlBuffer(viewConstants, 0, sizeof c, &c);

  // The field textures may just have been written by a compute pass or an upload, and the draw
  // below samples them.
  glBarrier(gl_barrier::kTextureFetch | gl_barrier::kTextureUpdate);
  if (placed) {
    // The scene's target is not cleared, because the sprites are blended over what it already
    // shows.
    bindGlFramebuffer(*placement->target);
  } else {
    bindGlFramebuffer(imageTarget);
    clearGlColour(kBackground[0], kBackground[1], kBackground[2], kBackground[3]);
  }
  using Factor = GlBlendState::Factor;
  // Colour is weighted by the source alpha, while alpha itself adds up with factor one; over an
  // opaque background it stays 1, as a + 1 * (1 - a) shows.
  applyGlBlend({true, Factor::sourceAlpha, Factor::oneMinusSourceAlpha, Factor::one,
                Factor::oneMinusSourceAlpha});
  // Only a placed drawing has scene depth to test against; the standalone framebuffer is made from
  // the colour image alone.
  applyGlDepth({placed, false, GlCompare::lessEqual});
  applyGlRaster({false, true, true, false});
  setGlViewport(0, 0, width, height);
  bindGlUniformBuffer(0, viewConstants);
  bindGlVertexArray(noVertices);
  if (sprites) {
    useGlProgram(sprites->spriteListShaders);
    bindGlStorageBuffer(0, sprites->spriteList);
    // An empty list is a valid result, so the draw is skipped and the target stays as it was.
    if (sprites->spriteListCount > 0) drawGlPointSprites(0, int(sprites->spriteListCount));
    bindGlStorageBuffer(0, GlBuffer{});
  } else {
    for (unsigned unit = 0; unit < 3; ++unit) {
      bindGlTexture(unit, *drawing.textures[unit]);
      bindGlSampler(unit, sampler);
    }
    useGlProgram(placed ? viewportShaders : viewShaders);
    // Taken from the constants, so the vertex count agrees with the lattice the shader spaces its
    // sprites by.
    const int n = int(c.lattice[0]);
    // Two triangles per sprite in the scene and four in the standalone image: 24 per axis give
    // 13824 * 6 = 82944 vertices, 32 give 32768 * 12 = 393216.
    drawGlTriangles(0, (placed ? 6 : 12) * n * n * n);
    // Textures and samplers are released so that the next compute pass can write the field, and so
    // that this sampler does not override the filtering of whatever is bound to these units later.
    for (unsigned unit = 0; unit < 3; ++unit) {
      unbindGlTexture(unit);
      bindGlSampler(unit, GlSampler{});
    }
  }
  unbindGlFramebuffer();
  // Returns blending and depth to their defaults for whoever draws next.
  applyGlBlend({});
  applyGlDepth({});
  check();
  // After a placed drawing this is the standalone image of an earlier call, or null if there was
  // none, so null is no sign of failure there.
  return image ? &image : nullptr;
}

std::vector<uint8_t> VolumeStepper::imageBgra() const {
  if (!image) throw std::runtime_error("Render a volume image before reading it");
  // Makes earlier draws and uploads into the image visible to the read.
  glBarrier(gl_barrier::kFramebuffer | gl_barrier::kTextureUpdate);
  std::vector<uint8_t> pixels = readGlTexture(image);
  check();
  for (size_t i = 0; i < pixels.size(); i += 4) {
    // The texture is RGBA, so red and blue change places and alpha is forced opaque: (10, 20, 30,
    // a) becomes (30, 20, 10, 255).
    std::swap(pixels[i], pixels[i + 2]);
    pixels[i + 3] = 255;
  }
  return pixels;
}

}  // namespace pelk
