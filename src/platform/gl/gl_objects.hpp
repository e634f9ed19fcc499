#pragma once
// The small GL wrapper that GPU code outside src/platform calls: buffers, textures, framebuffers,
// programs from SPIR-V, vertex arrays, pipeline state, barriers, fences and queries. Objects are
// created with direct state access; handles delete their object when destroyed.
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace pelk {

enum class GlObjectKind { buffer, texture, framebuffer, program, vertexArray, sampler, query };

void deleteGlObject(GlObjectKind kind, unsigned name);

template <GlObjectKind Kind>
struct GlHandle {
  unsigned name = 0;
  GlHandle() = default;
  explicit GlHandle(unsigned n) : name(n) {}
  GlHandle(GlHandle&& other) noexcept : name(std::exchange(other.name, 0)) {}
  GlHandle& operator=(GlHandle&& other) noexcept {
    if (this != &other) {
      reset();
      name = std::exchange(other.name, 0);
    }
    return *this;
  }
  GlHandle(const GlHandle&) = delete;
  GlHandle& operator=(const GlHandle&) = delete;
  ~GlHandle() { reset(); }
  void reset() {
    if (name) deleteGlObject(Kind, std::exchange(name, 0));
  }
  explicit operator bool() const { return name != 0; }
};

// ---- Status ----

// The first queued GL error (GL_NO_ERROR = 0); the rest of the queue is discarded so that a later
// test is not charged with it.
std::uint32_t takeGlError();
// glGetGraphicsResetStatus: 0 while the context is healthy.
std::uint32_t glResetStatus();

// ---- Buffers ----

struct GlBuffer {
  GlHandle<GlObjectKind::buffer> handle;
  explicit operator bool() const { return bool(handle); }
  std::size_t bytes = 0;
};

// Immutable storage that glNamedBufferSubData may update; contents are zero unless data is given.
GlBuffer createGlBuffer(std::size_t bytes, const void* data = nullptr);
void updateGlBuffer(const GlBuffer& buffer, std::size_t offset, std::size_t bytes,
                    const void* data);
void readGlBuffer(const GlBuffer& buffer, std::size_t offset, std::size_t bytes, void* out);
// Every byte becomes zero.
void clearGlBuffer(const GlBuffer& buffer);
void bindGlUniformBuffer(unsigned binding, const GlBuffer& buffer);
void bindGlStorageBuffer(unsigned binding, const GlBuffer& buffer);

// ---- Textures ----

enum class GlFormat { rgba8, rgba16f, rgba32f, r32f, rg32f, r32ui, r32i, depth32f };

struct GlTexture {
  GlHandle<GlObjectKind::texture> handle;
  explicit operator bool() const { return bool(handle); }
  int width = 0;
  int height = 0;
  int depth = 0;  // 0 for 2D textures
  GlFormat format = GlFormat::rgba8;
};

GlTexture createGlTexture2d(int width, int height, GlFormat format);
// With the full mipmap chain down to 1 x 1, for textures whose levels glGenerateMipmap fills.
GlTexture createGlTexture2dMipmapped(int width, int height, GlFormat format);
void generateGlMipmaps(const GlTexture& texture);
// The number of levels the texture was made with (its storage is immutable).
int glTextureLevels(const GlTexture& texture);
// Every texel of level 0 becomes zero.
void clearGlTexture(const GlTexture& texture);
GlTexture createGlTexture3d(int width, int height, int depth, GlFormat format);
// Texels of the whole level 0 in the texture's own format, rows from the top.
void uploadGlTexture(const GlTexture& texture, const void* texels);
// The same of mip level `level` of a 2D texture (its side halved `level` times, at least 1).
void uploadGlTextureLevel(const GlTexture& texture, int level, const void* texels);
std::vector<std::uint8_t> readGlTexture(const GlTexture& texture);
// Level 0 into `pixels` (a buffer of at least the texture's byte size), for readbacks that keep
// one buffer across frames.
void copyGlTextureToBuffer(const GlTexture& texture, const GlBuffer& pixels);
std::size_t glTextureBytes(const GlTexture& texture);
void bindGlTexture(unsigned unit, const GlTexture& texture);
void unbindGlTexture(unsigned unit);
// A texture by its GL name, as the interface library carries it.
void bindGlTextureName(unsigned unit, unsigned name);
enum class GlAccess { read, write, readWrite };
void bindGlImage(unsigned unit, const GlTexture& texture, GlAccess access);
// Changes whenever the texture of that name may have been written (created, uploaded, cleared,
// copied into, drawn into, stored to by a dispatch); 0 for a name never seen.
std::uint64_t glTextureContentVersion(unsigned name);
void unbindGlImage(unsigned unit);

// A frame's draw lists name the textures they show, and the code that builds the frame may
// replace or remove one of them before the frame is rendered. A texture held for the frame is
// therefore deleted, when its handle lets go of it, only by releaseFrameGlTextures, which the
// frame's owner calls once the frame is rendered (or dropped); that also ends every hold.
void holdGlTextureForFrame(unsigned name);
void releaseFrameGlTextures();

// ---- Samplers ----

struct GlSampler {
  GlHandle<GlObjectKind::sampler> handle;
  explicit operator bool() const { return bool(handle); }
};
// Linear minification, magnification and mip filtering, clamped on all axes.
GlSampler createGlLinearClampSampler();
void bindGlSampler(unsigned unit, const GlSampler& sampler);

// ---- Framebuffers ----

struct GlFramebuffer {
  GlHandle<GlObjectKind::framebuffer> handle;
  explicit operator bool() const { return bool(handle); }
  int width = 0;
  int height = 0;
};

// colour and depth may be null; throws std::runtime_error when the result is incomplete.
GlFramebuffer createGlFramebuffer(const GlTexture* colour, const GlTexture* depth);
// Binds the framebuffer for drawing with a full-size viewport.
void bindGlFramebuffer(const GlFramebuffer& framebuffer);
void unbindGlFramebuffer();
void clearGlColour(float red, float green, float blue, float alpha);
// The same inside the rectangle of pixels from (x, y), rows from the top.
void clearGlColourIn(int x, int y, int width, int height, float red, float green, float blue,
                     float alpha);
void clearGlDepth(float depth);
// Copies level 0 of 2D or 3D `source` into level 0 of `target`, which has the same size and
// format.
void copyGlTexture(const GlTexture& source, const GlTexture& target);
// Copies the width x height texels of 2D `source` at (x, y) to (toX, toY) of 2D `target`, which
// has the same format.
void copyGlTexels(const GlTexture& source, int x, int y, const GlTexture& target, int toX, int toY,
                  int width, int height);
// Copies the framebuffer to the window's default framebuffer with one vertical flip: the
// framebuffer's row 0 is the top row, the window's is the bottom row.
void blitGlFramebufferToWindow(const GlFramebuffer& framebuffer, int windowWidth,
                               int windowHeight);

// ---- Programs ----

enum class GlStage { vertex, fragment, compute };

struct GlShaderCode {
  GlStage stage = GlStage::compute;
  std::span<const std::uint8_t> spirv;
};

struct GlProgram {
  GlHandle<GlObjectKind::program> handle;
  explicit operator bool() const { return bool(handle); }
};

// Links SPIR-V modules (entry point "main"); throws std::runtime_error with the driver's log when
// the modules do not specialise or link.
GlProgram createGlProgram(std::span<const GlShaderCode> stages);
// The same without waiting for the driver: with GL_ARB_parallel_shader_compile it compiles and
// links on its own threads while glProgramBuilt is false; finishGlProgram then checks the result
// and throws as createGlProgram does. Without the extension the program is built at once.
GlProgram startGlProgram(std::span<const GlShaderCode> stages);
bool glProgramBuilt(const GlProgram& program);
void finishGlProgram(const GlProgram& program);
void useGlProgram(const GlProgram& program);
void dispatchGlCompute(unsigned groupsX, unsigned groupsY, unsigned groupsZ);
void dispatchGlComputeIndirect(const GlBuffer& arguments, std::size_t offset);

// glMemoryBarrier bits: what the next pass reads of what an earlier one wrote.
namespace gl_barrier {
constexpr unsigned kVertexAttribute = 0x00000001;
constexpr unsigned kElementArray = 0x00000002;
constexpr unsigned kUniform = 0x00000004;
constexpr unsigned kTextureFetch = 0x00000008;
constexpr unsigned kImageAccess = 0x00000020;
constexpr unsigned kCommand = 0x00000040;
constexpr unsigned kPixelBuffer = 0x00000080;
constexpr unsigned kTextureUpdate = 0x00000100;
constexpr unsigned kBufferUpdate = 0x00000200;
constexpr unsigned kFramebuffer = 0x00000400;
constexpr unsigned kStorageBuffer = 0x00002000;
constexpr unsigned kAll = 0xFFFFFFFF;
}  // namespace gl_barrier
void glBarrier(unsigned bits);

// ---- Vertex input and draws ----

enum class GlAttributeType { float32, unorm8 };

struct GlVertexAttribute {
  unsigned location = 0;
  int components = 0;
  GlAttributeType type = GlAttributeType::float32;
  unsigned offset = 0;
};

struct GlVertexArray {
  GlHandle<GlObjectKind::vertexArray> handle;
  explicit operator bool() const { return bool(handle); }
};

// Attributes read from binding 0; an empty list makes the vertex array of vertex-less draws.
GlVertexArray createGlVertexArray(std::span<const GlVertexAttribute> attributes);
void setGlVertexBuffer(const GlVertexArray& array, const GlBuffer& vertices, unsigned stride);
void clearGlVertexBuffer(const GlVertexArray& array);
void setGlIndexBuffer(const GlVertexArray& array, const GlBuffer& indices);
void bindGlVertexArray(const GlVertexArray& array);
void drawGlTriangles(int first, int count);
// `count` vertices from `first` for each of `instances` instances (gl_InstanceID from 0).
void drawGlTrianglesInstanced(int first, int count, int instances);
// A line list: each pair of vertices is one segment.
void drawGlLines(int first, int count);
// 16-bit indices starting at byte `indexOffset`, each added to baseVertex.
void drawGlIndexed16(int count, std::size_t indexOffset, int baseVertex);

// ---- Pipeline state ----

enum class GlCompare { never, less, lessEqual, equal, greater, always };

struct GlBlendState {
  bool enabled = false;
  // Colour: source x sourceColourFactor + destination x destinationColourFactor.
  enum class Factor { zero, one, sourceAlpha, oneMinusSourceAlpha, oneMinusSourceColour };
  Factor sourceColour = Factor::one;
  Factor destinationColour = Factor::zero;
  Factor sourceAlpha = Factor::one;
  Factor destinationAlpha = Factor::zero;
};

struct GlDepthState {
  bool test = false;
  bool write = false;
  GlCompare compare = GlCompare::less;
};

struct GlRasterState {
  bool cull = false;
  bool frontClockwise = true;
  bool depthClip = true;
  bool scissor = false;
};

void applyGlBlend(const GlBlendState& state);
void applyGlDepth(const GlDepthState& state);
void applyGlRaster(const GlRasterState& state);
// Rectangle in pixels from the top-left corner of the bound framebuffer.
void setGlScissor(int x, int y, int width, int height);
void setGlViewport(int x, int y, int width, int height);

// ---- Fences and queries ----

struct GlFence {
  void* sync = nullptr;
  GlFence() = default;
  GlFence(GlFence&& other) noexcept : sync(std::exchange(other.sync, nullptr)) {}
  GlFence& operator=(GlFence&& other) noexcept;
  GlFence(const GlFence&) = delete;
  GlFence& operator=(const GlFence&) = delete;
  ~GlFence();
};

GlFence insertGlFence();
// Polls without waiting.
bool glFenceSignaled(const GlFence& fence);
void flushGl();
void finishGl();

struct GlQuery {
  GlHandle<GlObjectKind::query> handle;
  explicit operator bool() const { return bool(handle); }
};
GlQuery createGlTimestampQuery();
void recordGlTimestamp(const GlQuery& query);
bool glQueryAvailable(const GlQuery& query);
// Nanoseconds; only valid once glQueryAvailable.
std::uint64_t glQueryValue(const GlQuery& query);

// ---- Texel boxes ----

struct GlTextureBox {
  int x = 0, y = 0, z = 0;
  int width = 1, height = 1, depth = 1;
};
// Tightly packed texels (x fastest) in the texture's own format into the box of level 0.
void uploadGlTextureBox(const GlTexture& texture, const GlTextureBox& box, const void* texels);
// The box's texels of level 0, tightly packed (x fastest), into `pixels` at byte `offset`; the
// copy runs on the GPU, so a fence after it tells when the buffer may be read.
void copyGlTextureBoxToBuffer(const GlTexture& texture, const GlTextureBox& box,
                              const GlBuffer& pixels, std::size_t offset);
std::size_t glFormatBytes(GlFormat format);

// ---- Video memory ----

// Budget and usage of the local video memory; invalid where the driver has no query (Mesa
// llvmpipe, whose video memory is host memory).
struct GlVideoMemory {
  bool valid = false;
  std::uint64_t budgetBytes = 0;
  std::uint64_t usageBytes = 0;
};
GlVideoMemory queryGlVideoMemory();

}  // namespace pelk
