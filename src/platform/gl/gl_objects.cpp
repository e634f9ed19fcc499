/*
 * Wraps OpenGL's buffers, textures, framebuffers, programs, draws, pipeline state, fences and
 * queries in small functions that work on the current context. Beside the GL calls it numbers
 * texture writes per thread, so that a caller can compare two values of glTextureContentVersion to
 * learn whether a texture may have changed. Draws and dispatches are charged to the framebuffer
 * and writable images recorded at the last bind, so those binds have to go through here for the
 * numbers to hold. Deleting a texture that the interface frame still names is put off until
 * releaseFrameGlTextures.
 */
#include "platform/gl/gl_objects.hpp"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "platform/gl/gl_api.hpp"
#include "platform/gl/gl_point_sprites.hpp"

namespace pelk {

namespace {

// Which textures were written since when, so that a picture that only samples unchanged
// textures need not be drawn again. Every write of a texture goes through this file: uploads,
// clears, copies, mipmaps, draws into a framebuffer and dispatches with writable images.
struct TextureWrites {
  std::unordered_map<unsigned, std::uint64_t> versions;
  // Colour first, then depth; 0 stands for a missing attachment.
  std::unordered_map<unsigned, std::array<unsigned, 2>> attachments;  // framebuffer -> textures
  // A slot holds 0 when its unit is unbound or bound for reading only. The size checks at the
  // binds keep a unit of 32 or more from writing past the end.
  std::array<unsigned, 32> writableImages{};                          // by image unit
  // 0 is the window's own framebuffer, which has no entry in `attachments`.
  unsigned drawFramebuffer = 0;
  // One counter serves all textures of the thread and starts at 1, so no number is given twice and
  // 0 is left to mean "no write known".
  std::uint64_t next = 1;
};

// Each thread's own: a worker context's objects never meet the frame's.
TextureWrites& textureWrites() {
  static thread_local TextureWrites writes;
  return writes;
}

// Textures named by the interface frame being built, and those of them deleted since: a draw list
// carries only the name, so the texture must outlive the frame's rendering.
struct FrameTextures {
  // `held` lists names in use by the frame whether or not their owner still lives; `released`
  // lists those whose owner is gone and whose GL object now waits here to be deleted.
  std::unordered_set<unsigned> held;
  std::vector<unsigned> released;
};

FrameTextures& frameTextures() {
  static thread_local FrameTextures textures;
  return textures;
}

void deleteTexture(unsigned name) {
  glDeleteTextures(1, &name);
  // GL may hand the same name out again, and the new texture must not inherit the old one's
  // number.
  textureWrites().versions.erase(name);
}

void markTextureWritten(unsigned name) {
  // Name 0 is skipped, so callers can pass empty slots unchecked. Starting from 1, writing
  // textures 5, 7 and 5 again leaves 7 at 2 and 5 at 3.
  if (name != 0) textureWrites().versions[name] = textureWrites().next++;
}

// A clear writes every attachment; a draw writes the depth attachment only where depth writes
// are on (a field drawn over a still scene leaves the scene's depth as it was).
void markDrawTargetWritten(bool draw = false) {
  const TextureWrites& w = textureWrites();
  const auto found = w.attachments.find(w.drawFramebuffer);
  // The window's framebuffer ends here: it has no texture whose version could change.
  if (found == w.attachments.end()) return;
  const auto [colour, depth] = found->second;
  markTextureWritten(colour);
  if (depth == 0) return;
  if (draw) {
    // GL is asked for the state itself, so depth settings made outside applyGlDepth count too. GL
    // writes no depth while the depth test is off, whatever the mask says, hence both conditions.
    GLboolean mask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    if (!glIsEnabled(GL_DEPTH_TEST) || !mask) return;
  }
  markTextureWritten(depth);
}

}  // namespace

std::uint64_t glTextureContentVersion(unsigned name) {
  const auto& versions = textureWrites().versions;
  const auto found = versions.find(name);
  // 0 also comes back for a texture that only another thread has written, as the record is per
  // thread.
  return found == versions.end() ? 0 : found->second;
}

void deleteGlObject(GlObjectKind kind, unsigned name) {
  switch (kind) {
    case GlObjectKind::buffer: glDeleteBuffers(1, &name); break;
    case GlObjectKind::texture:
      // A held name is only queued, because the frame's draw list will still bind it. Its version
      // stays until the real deletion.
      if (frameTextures().held.contains(name)) {
        frameTextures().released.push_back(name);
      } else {
        deleteTexture(name);
      }
      break;
    case GlObjectKind::framebuffer:
      glDeleteFramebuffers(1, &name);
      textureWrites().attachments.erase(name);
      // GL falls back to framebuffer 0 when the bound one is deleted; the record follows, or later
      // draws would be charged to a name that is gone.
      if (textureWrites().drawFramebuffer == name) textureWrites().drawFramebuffer = 0;
      break;
    case GlObjectKind::program: glDeleteProgram(name); break;
    case GlObjectKind::vertexArray: glDeleteVertexArrays(1, &name); break;
    case GlObjectKind::sampler: glDeleteSamplers(1, &name); break;
    case GlObjectKind::query: glDeleteQueries(1, &name); break;
  }
}

void holdGlTextureForFrame(unsigned name) {
  // A set, so naming one texture many times in a frame costs nothing extra.
  if (name != 0) frameTextures().held.insert(name);
}

void releaseFrameGlTextures() {
  FrameTextures& frame = frameTextures();
  // Call this once the frame's draws have been issued. The queued names go straight to
  // deleteTexture and not through deleteGlObject, so they cannot be queued a second time.
  frame.held.clear();
  for (unsigned name : frame.released) deleteTexture(name);
  frame.released.clear();
}

std::uint32_t takeGlError() {
  // The oldest error is returned and the rest are dropped, so that the next call reports only what
  // happens after this one.
  const GLenum first = glGetError();
  // A lost context may repeat its error forever; the queue holds at most one per kind.
  for (int i = 0; i < 8 && glGetError() != GL_NO_ERROR; ++i) {
  }
  return first;
}

std::uint32_t glResetStatus() { return glGetGraphicsResetStatus(); }

// ---- Buffers ----

GlBuffer createGlBuffer(std::size_t bytes, const void* data) {
  GlBuffer buffer;
  GLuint name = 0;
  glCreateBuffers(1, &name);
  buffer.handle = GlHandle<GlObjectKind::buffer>(name);
  buffer.bytes = bytes;
  // The storage is immutable: its size can never change. The dynamic flag is what permits
  // updateGlBuffer to write into it afterwards.
  glNamedBufferStorage(name, GLsizeiptr(bytes), data, GL_DYNAMIC_STORAGE_BIT);
  // New storage has undefined contents, so a buffer created without data is filled with zeros.
  // Clearing by single bytes works for a size that is no multiple of 4.
  if (!data && bytes > 0) {
    const GLubyte zero = 0;
    glClearNamedBufferData(name, GL_R8UI, GL_RED_INTEGER, GL_UNSIGNED_BYTE, &zero);
  }
  return buffer;
}

void updateGlBuffer(const GlBuffer& buffer, std::size_t offset, std::size_t bytes,
                    const void* data) {
  // The range from `offset` to `offset + bytes` has to lie inside the buffer; GL rejects the whole
  // update otherwise.
  if (bytes == 0) return;
  glNamedBufferSubData(buffer.handle.name, GLintptr(offset), GLsizeiptr(bytes), data);
}

void readGlBuffer(const GlBuffer& buffer, std::size_t offset, std::size_t bytes, void* out) {
  if (bytes == 0) return;
  // Waits until the GPU has finished the commands that write this buffer. To avoid the stall,
  // insert a fence and read once it has signalled.
  glGetNamedBufferSubData(buffer.handle.name, GLintptr(offset), GLsizeiptr(bytes), out);
}

void clearGlBuffer(const GlBuffer& buffer) {
  const GLubyte zero = 0;
  glClearNamedBufferData(buffer.handle.name, GL_R8UI, GL_RED_INTEGER, GL_UNSIGNED_BYTE, &zero);
}

void bindGlUniformBuffer(unsigned binding, const GlBuffer& buffer) {
  glBindBufferBase(GL_UNIFORM_BUFFER, binding, buffer.handle.name);
}

void bindGlStorageBuffer(unsigned binding, const GlBuffer& buffer) {
  glBindBufferBase(GL_SHADER_STORAGE_BUFFER, binding, buffer.handle.name);
}

// ---- Textures ----

namespace {

// The pixel format and type describe the texels on the CPU side and match the stored layout, so
// transfers need no conversion. Integer textures need the _INTEGER formats. The byte size must
// agree with the other fields, as it sizes the memory GL writes into: rgba16f has 4 channels of 2
// bytes, so 8.
struct FormatInfo {
  GLenum internal;
  GLenum pixelFormat;
  GLenum pixelType;
  std::size_t bytesPerTexel;
};

FormatInfo formatInfo(GlFormat format) {
  switch (format) {
    case GlFormat::rgba8: return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4};
    case GlFormat::rgba16f: return {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, 8};
    case GlFormat::rgba32f: return {GL_RGBA32F, GL_RGBA, GL_FLOAT, 16};
    case GlFormat::r32f: return {GL_R32F, GL_RED, GL_FLOAT, 4};
    case GlFormat::rg32f: return {GL_RG32F, GL_RG, GL_FLOAT, 8};
    case GlFormat::r32ui: return {GL_R32UI, GL_RED_INTEGER, GL_UNSIGNED_INT, 4};
    case GlFormat::r32i: return {GL_R32I, GL_RED_INTEGER, GL_INT, 4};
    case GlFormat::depth32f: return {GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, 4};
  }
  return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4};
}

GLenum access(GlAccess a) {
  switch (a) {
    case GlAccess::read: return GL_READ_ONLY;
    case GlAccess::write: return GL_WRITE_ONLY;
    case GlAccess::readWrite: return GL_READ_WRITE;
  }
  return GL_READ_WRITE;
}

GlTexture createTexture2dLevels(int width, int height, GlFormat format, int levels) {
  GlTexture texture;
  GLuint name = 0;
  glCreateTextures(GL_TEXTURE_2D, 1, &name);
  texture.handle = GlHandle<GlObjectKind::texture>(name);
  texture.width = width;
  texture.height = height;
  texture.format = format;
  // Immutable storage fixes size and level count for the life of the texture; another size needs a
  // new texture.
  glTextureStorage2D(name, levels, formatInfo(format).internal, width, height);
  // The contents are undefined until a clear, an upload or a draw. Marking now gives the texture a
  // number of its own from the start.
  markTextureWritten(name);
  // Sampling stops at the last level stored, or the texture would be incomplete.
  glTextureParameteri(name, GL_TEXTURE_MAX_LEVEL, levels - 1);
  return texture;
}

}  // namespace

GlTexture createGlTexture2d(int width, int height, GlFormat format) {
  return createTexture2dLevels(width, height, format, 1);
}

GlTexture createGlTexture2dMipmapped(int width, int height, GlFormat format) {
  // Counts levels until the longer side shrinks to nothing: 1500 shifted by 10 is 1 and by 11 is
  // 0, so a 1500 x 940 texture gets 11 levels, and a 1 x 1 texture gets 1.
  int levels = 1;
  while ((std::max(width, height) >> levels) > 0) ++levels;
  return createTexture2dLevels(width, height, format, levels);
}

void generateGlMipmaps(const GlTexture& texture) {
  // Builds the smaller levels from level 0, so it has to run again after each write to level 0
  // that they should show.
  glGenerateTextureMipmap(texture.handle.name);
  markTextureWritten(texture.handle.name);
}

int glTextureLevels(const GlTexture& texture) {
  GLint levels = 0;
  // GlTexture does not store its level count, so GL is asked for it.
  glGetTextureParameteriv(texture.handle.name, GL_TEXTURE_IMMUTABLE_LEVELS, &levels);
  return levels;
}

void clearGlTexture(const GlTexture& texture) {
  markTextureWritten(texture.handle.name);
  const FormatInfo f = formatInfo(texture.format);
  // Null data fills with zeros, depth textures included. Only level 0 is cleared; a mipmapped
  // texture keeps its smaller levels.
  glClearTexImage(texture.handle.name, 0, f.pixelFormat, f.pixelType, nullptr);
}

GlTexture createGlTexture3d(int width, int height, int depth, GlFormat format) {
  GlTexture texture;
  GLuint name = 0;
  glCreateTextures(GL_TEXTURE_3D, 1, &name);
  texture.handle = GlHandle<GlObjectKind::texture>(name);
  texture.width = width;
  texture.height = height;
  // A depth above 0 is how the rest of the code recognises a 3D texture, so even a single slice
  // has to be given as 1.
  texture.depth = depth;
  texture.format = format;
  glTextureStorage3D(name, 1, formatInfo(format).internal, width, height, depth);
  markTextureWritten(name);
  glTextureParameteri(name, GL_TEXTURE_MAX_LEVEL, 0);
  return texture;
}

std::size_t glTextureBytes(const GlTexture& texture) {
  // Counts level 0 only, rows packed without padding: 1500 x 940 in rgba8 is 5,640,000 bytes. Each
  // factor is widened before multiplying, since a large 3D texture exceeds the range of int.
  return std::size_t(texture.width) * std::size_t(texture.height) *
         std::size_t(texture.depth > 0 ? texture.depth : 1) * formatInfo(texture.format).bytesPerTexel;
}

void uploadGlTexture(const GlTexture& texture, const void* texels) {
  markTextureWritten(texture.handle.name);
  const FormatInfo f = formatInfo(texture.format);
  // Unpack settings belong to the context and may have been changed by other code, so each upload
  // sets those it depends on. These values mean rows follow each other without padding.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  if (texture.depth > 0) {
    glTextureSubImage3D(texture.handle.name, 0, 0, 0, 0, texture.width, texture.height,
                        texture.depth, f.pixelFormat, f.pixelType, texels);
  } else {
    glTextureSubImage2D(texture.handle.name, 0, 0, 0, texture.width, texture.height,
                        f.pixelFormat, f.pixelType, texels);
  }
}

void uploadGlTextureLevel(const GlTexture& texture, int level, const void* texels) {
  markTextureWritten(texture.handle.name);
  const FormatInfo f = formatInfo(texture.format);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  // Each level halves the size, rounding down, and no side goes below 1: for 1500 x 940, level 3
  // is 187 x 117, and for 8 x 2, level 2 is 2 x 1. `texels` has to hold exactly that many texels.
  // For 2D textures only.
  glTextureSubImage2D(texture.handle.name, level, 0, 0, std::max(1, texture.width >> level),
                      std::max(1, texture.height >> level), f.pixelFormat, f.pixelType, texels);
}

// `texels` points at the first texel of the box itself, with rows as wide as the box and not as
// the texture. For a 2D texture the box's z and depth are ignored.
void uploadGlTextureBox(const GlTexture& texture, const GlTextureBox& box, const void* texels) {
  markTextureWritten(texture.handle.name);
  const FormatInfo f = formatInfo(texture.format);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  // Slices of the box follow each other directly; a leftover image height would make GL skip rows
  // between them.
  glPixelStorei(GL_UNPACK_IMAGE_HEIGHT, 0);
  if (texture.depth > 0) {
    glTextureSubImage3D(texture.handle.name, 0, box.x, box.y, box.z, box.width, box.height,
                        box.depth, f.pixelFormat, f.pixelType, texels);
  } else {
    glTextureSubImage2D(texture.handle.name, 0, box.x, box.y, box.width, box.height,
                        f.pixelFormat, f.pixelType, texels);
  }
}

std::vector<std::uint8_t> readGlTexture(const GlTexture& texture) {
  const FormatInfo f = formatInfo(texture.format);
  std::vector<std::uint8_t> texels(glTextureBytes(texture));
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // Waits for the GPU to finish drawing into the texture. copyGlTextureToBuffer is the way to read
  // without that wait.
  glGetTextureImage(texture.handle.name, 0, f.pixelFormat, f.pixelType, GLsizei(texels.size()),
                    texels.data());
  return texels;
}

void copyGlTextureToBuffer(const GlTexture& texture, const GlBuffer& pixels) {
  const FormatInfo f = formatInfo(texture.format);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, pixels.handle.name);
  // With a pack buffer bound, the last argument is an offset into that buffer and not an address,
  // so null means its start. The copy is queued on the GPU; a fence tells when the buffer may be
  // read without waiting.
  glGetTextureImage(texture.handle.name, 0, f.pixelFormat, f.pixelType,
                    GLsizei(glTextureBytes(texture)), nullptr);
  // Left bound, it would make the next readGlTexture treat the address of its vector as a buffer
  // offset.
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
}

void bindGlTexture(unsigned unit, const GlTexture& texture) {
  glBindTextureUnit(unit, texture.handle.name);
}

void unbindGlTexture(unsigned unit) { glBindTextureUnit(unit, 0); }

void bindGlTextureName(unsigned unit, unsigned name) { glBindTextureUnit(unit, name); }

void bindGlImage(unsigned unit, const GlTexture& texture, GlAccess a) {
  auto& images = textureWrites().writableImages;
  // Binding alone marks nothing. The name is noted here, and each later dispatch marks it as
  // written until the unit is rebound or unbound.
  if (unit < images.size()) images[unit] = a == GlAccess::read ? 0 : texture.handle.name;
  // A 3D texture is bound with all its slices, so that a shader can address them by z; without the
  // layered flag it would see only slice 0.
  glBindImageTexture(unit, texture.handle.name, 0, texture.depth > 0 ? GL_TRUE : GL_FALSE, 0,
                     access(a), formatInfo(texture.format).internal);
}

void unbindGlImage(unsigned unit) {
  auto& images = textureWrites().writableImages;
  // Without this, later dispatches would go on marking a texture they can no longer reach.
  if (unit < images.size()) images[unit] = 0;
  // GL checks the format even when no texture is bound, so a valid one is passed.
  glBindImageTexture(unit, 0, 0, GL_FALSE, 0, GL_READ_ONLY, GL_R32F);
}

// ---- Samplers ----

GlSampler createGlLinearClampSampler() {
  GlSampler sampler;
  GLuint name = 0;
  glCreateSamplers(1, &name);
  sampler.handle = GlHandle<GlObjectKind::sampler>(name);
  // On a texture with one stored level this acts as plain linear filtering, because the texture's
  // own maximum level is 0.
  glSamplerParameteri(name, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glSamplerParameteri(name, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glSamplerParameteri(name, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glSamplerParameteri(name, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glSamplerParameteri(name, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
  glSamplerParameterf(name, GL_TEXTURE_LOD_BIAS, 0.0f);
  glSamplerParameterf(name, GL_TEXTURE_MIN_LOD, 0.0f);
  // The largest finite float, so the sampler sets no limit and the texture's maximum level
  // decides.
  glSamplerParameterf(name, GL_TEXTURE_MAX_LOD, 3.402823466e38f);
  return sampler;
}

void bindGlSampler(unsigned unit, const GlSampler& sampler) {
  // While bound, the sampler overrides the filter and wrap settings of whichever texture is on the
  // unit.
  glBindSampler(unit, sampler.handle.name);
}

// ---- Framebuffers ----

GlFramebuffer createGlFramebuffer(const GlTexture* colour, const GlTexture* depth) {
  GlFramebuffer framebuffer;
  GLuint name = 0;
  glCreateFramebuffers(1, &name);
  framebuffer.handle = GlHandle<GlObjectKind::framebuffer>(name);
  // The size comes from the colour texture if there is one, otherwise from the depth texture. With
  // neither, the completeness check below fails and throws.
  const GlTexture* sized = colour ? colour : depth;
  if (sized) {
    framebuffer.width = sized->width;
    framebuffer.height = sized->height;
  }
  if (colour) {
    glNamedFramebufferTexture(name, GL_COLOR_ATTACHMENT0, colour->handle.name, 0);
  } else {
    // Depth only: shaders' colour output is discarded.
    glNamedFramebufferDrawBuffer(name, GL_NONE);
  }
  if (depth) glNamedFramebufferTexture(name, GL_DEPTH_ATTACHMENT, depth->handle.name, 0);
  // Names are recorded, not owned: the textures must outlive their use through this framebuffer.
  textureWrites().attachments[name] = {colour ? colour->handle.name : 0u,
                                       depth ? depth->handle.name : 0u};
  const GLenum status = glCheckNamedFramebufferStatus(name, GL_DRAW_FRAMEBUFFER);
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    throw std::runtime_error(fmt::format("Framebuffer incomplete (GL 0x{:04X}).", status));
  }
  return framebuffer;
}

void bindGlFramebuffer(const GlFramebuffer& framebuffer) {
  textureWrites().drawFramebuffer = framebuffer.handle.name;
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer.handle.name);
  // The viewport is reset to the whole target at each bind, so a smaller one has to be set
  // afterwards.
  glViewport(0, 0, framebuffer.width, framebuffer.height);
}

void unbindGlFramebuffer() {
  // The viewport keeps the size of the last target; whoever draws to the window next sets its own.
  textureWrites().drawFramebuffer = 0;
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
}

void clearGlColour(float red, float green, float blue, float alpha) {
  const GLfloat colour[] = {red, green, blue, alpha};
  GLint framebuffer = 0;
  // The clear takes a framebuffer by name, so GL is asked which one is bound; this also covers one
  // bound by other code.
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
  // Clears ignore blending but not the scissor or the write masks.
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClearNamedFramebufferfv(GLuint(framebuffer), GL_COLOR, 0, colour);
  // This marks the depth texture as well, although only colour changed. The cost is at most a
  // picture drawn again, never a stale one.
  markDrawTargetWritten();
}

void clearGlColourIn(int x, int y, int width, int height, float red, float green, float blue,
                     float alpha) {
  const GLfloat colour[] = {red, green, blue, alpha};
  GLint framebuffer = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
  // The scissor is what limits the clear to the rectangle. It is switched off afterwards, so a
  // pass that wants one has to apply its raster state after clearing.
  glEnable(GL_SCISSOR_TEST);
  glScissor(x, y, width, height);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClearNamedFramebufferfv(GLuint(framebuffer), GL_COLOR, 0, colour);
  glDisable(GL_SCISSOR_TEST);
  markDrawTargetWritten();
}

void clearGlDepth(float depth) {
  GLint framebuffer = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
  glDisable(GL_SCISSOR_TEST);
  // GL skips the clear while depth writes are masked off, which the previous pass may have left
  // so. The mask stays on until applyGlDepth sets it.
  glDepthMask(GL_TRUE);
  glClearNamedFramebufferfv(GLuint(framebuffer), GL_DEPTH, 0, &depth);
  markDrawTargetWritten();
}

void copyGlTexture(const GlTexture& source, const GlTexture& target) {
  markTextureWritten(target.handle.name);
  const GLenum kind = source.depth > 0 ? GL_TEXTURE_3D : GL_TEXTURE_2D;
  // Copies raw texels of level 0 without conversion or scaling: the target must be at least as
  // large as the source, and their formats must be copy-compatible. A 2D texture is copied as one
  // slice.
  glCopyImageSubData(source.handle.name, kind, 0, 0, 0, 0, target.handle.name, kind, 0, 0, 0, 0,
                     source.width, source.height, std::max(source.depth, 1));
}

void copyGlTexels(const GlTexture& source, int x, int y, const GlTexture& target, int toX, int toY,
                  int width, int height) {
  markTextureWritten(target.handle.name);
  // For 2D textures only. The rectangle has to lie inside both of them, as GL rejects the copy
  // instead of cutting it.
  glCopyImageSubData(source.handle.name, GL_TEXTURE_2D, 0, x, y, 0, target.handle.name,
                     GL_TEXTURE_2D, 0, toX, toY, 0, width, height, 1);
}

void blitGlFramebufferToWindow(const GlFramebuffer& framebuffer, int windowWidth,
                               int windowHeight) {
  glDisable(GL_SCISSOR_TEST);
  // At the same size every pixel lands on a texel's centre, where filtering changes nothing; a
  // software device copies it without filtering at a fraction of the cost.
  const bool sameSize = windowWidth == framebuffer.width && windowHeight == framebuffer.height;
  // The target's top and bottom are swapped because rendered row 0 is the top row, while a blit
  // counts window rows from the bottom. In a 940-pixel-high window at the same size, source row 0
  // lands on window row 939.
  glBlitNamedFramebuffer(framebuffer.handle.name, 0, 0, 0, framebuffer.width, framebuffer.height,
                         0, windowHeight, windowWidth, 0, GL_COLOR_BUFFER_BIT,
                         sameSize ? GL_NEAREST : GL_LINEAR);
}

// ---- Programs ----

namespace {

GLenum stageEnum(GlStage stage) {
  switch (stage) {
    case GlStage::vertex: return GL_VERTEX_SHADER;
    case GlStage::fragment: return GL_FRAGMENT_SHADER;
    case GlStage::compute: return GL_COMPUTE_SHADER;
  }
  return GL_COMPUTE_SHADER;
}

std::string shaderLog(GLuint shader) {
  // The length includes the terminating null. It is 0 when there is no log, which gives an empty
  // string.
  GLint length = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  std::string log(std::size_t(length > 0 ? length : 0), '\0');
  if (length > 0) glGetShaderInfoLog(shader, length, nullptr, log.data());
  return log;
}

std::string programLog(GLuint program) {
  GLint length = 0;
  glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
  std::string log(std::size_t(length > 0 ? length : 0), '\0');
  if (length > 0) glGetProgramInfoLog(program, length, nullptr, log.data());
  return log;
}

}  // namespace

GlProgram createGlProgram(std::span<const GlShaderCode> stages) {
  GlProgram program;
  program.handle = GlHandle<GlObjectKind::program>(glCreateProgram());
  const GLuint name = program.handle.name;
  std::vector<GLuint> shaders;
  // A shader deleted while attached lives on until it is detached, so both steps are needed to
  // free it.
  auto release = [&] {
    for (GLuint shader : shaders) {
      glDetachShader(name, shader);
      glDeleteShader(shader);
    }
  };
  for (const GlShaderCode& code : stages) {
    const GLuint shader = glCreateShader(stageEnum(code.stage));
    shaders.push_back(shader);
    glShaderBinary(1, &shader, GL_SHADER_BINARY_FORMAT_SPIR_V_ARB, code.spirv.data(),
                   GLsizei(code.spirv.size()));
    // Takes the place of compiling for a SPIR-V module. The entry point has to be called "main",
    // and specialisation constants keep the defaults stored in the module. The compile status
    // asked next reports the outcome.
    gl::specializeShader(shader, "main", 0, nullptr, nullptr);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (!compiled) {
      const std::string log = shaderLog(shader);
      release();
      throw std::runtime_error("SPIR-V shader did not specialise: " + log);
    }
    glAttachShader(name, shader);
  }
  glLinkProgram(name);
  GLint linked = GL_FALSE;
  glGetProgramiv(name, GL_LINK_STATUS, &linked);
  // A linked program keeps its own code, so the shaders can go before the result is checked, and a
  // failed link frees them as well. The log is read from the program and not from them.
  release();
  if (!linked) throw std::runtime_error("Shader program did not link: " + programLog(name));
  return program;
}

GlProgram startGlProgram(std::span<const GlShaderCode> stages) {
  // Without background compiling the program comes back fully built, with errors thrown here. With
  // it, the caller polls glProgramBuilt and then calls finishGlProgram before the first use.
  if (!gl::parallelShaderCompile) return createGlProgram(stages);
  GlProgram program;
  program.handle = GlHandle<GlObjectKind::program>(glCreateProgram());
  const GLuint name = program.handle.name;
  // No status is asked before the driver is done: any query would wait for it. A module that
  // does not specialise makes the link fail, whose log finishGlProgram reports.
  for (const GlShaderCode& code : stages) {
    const GLuint shader = glCreateShader(stageEnum(code.stage));
    glShaderBinary(1, &shader, GL_SHADER_BINARY_FORMAT_SPIR_V_ARB, code.spirv.data(),
                   GLsizei(code.spirv.size()));
    gl::specializeShader(shader, "main", 0, nullptr, nullptr);
    glAttachShader(name, shader);
    glDeleteShader(shader);  // deleted with the program
  }
  glLinkProgram(name);
  return program;
}

bool glProgramBuilt(const GlProgram& program) {
  // Nothing is pending in this case, as startGlProgram has already waited for the link.
  if (!gl::parallelShaderCompile) return true;
  GLint done = GL_FALSE;
  glGetProgramiv(program.handle.name, GL_COMPLETION_STATUS_ARB, &done);
  // True means the driver is done, not that the link succeeded; finishGlProgram tells that. This
  // is the one status that can be asked without waiting.
  return done == GL_TRUE;
}

void finishGlProgram(const GlProgram& program) {
  GLint linked = GL_FALSE;
  // Waits for the driver if it is still building, so calling this without polling first is correct
  // but may stall.
  glGetProgramiv(program.handle.name, GL_LINK_STATUS, &linked);
  if (!linked) {
    throw std::runtime_error("Shader program did not link: " + programLog(program.handle.name));
  }
}

void useGlProgram(const GlProgram& program) { glUseProgram(program.handle.name); }

namespace {

void markWritableImagesWritten() {
  // Each image bound for writing counts as written, whether or not the shader touches it. Empty
  // slots hold 0 and are skipped.
  for (unsigned name : textureWrites().writableImages) markTextureWritten(name);
}

}  // namespace

void dispatchGlCompute(unsigned groupsX, unsigned groupsY, unsigned groupsZ) {
  markWritableImagesWritten();
  // Image and buffer writes by shaders are not ordered against later reads; call glBarrier before
  // using the results.
  glDispatchCompute(groupsX, groupsY, groupsZ);
}

void dispatchGlComputeIndirect(const GlBuffer& arguments, std::size_t offset) {
  // The group counts are known only to the GPU, so images are marked even if the counts turn out
  // to be 0.
  markWritableImagesWritten();
  // The counts are three consecutive unsigned integers at `offset`, which is in bytes and must be
  // a multiple of 4.
  glBindBuffer(GL_DISPATCH_INDIRECT_BUFFER, arguments.handle.name);
  glDispatchComputeIndirect(GLintptr(offset));
}

// The bits name how the written data will be read next, not how it was written.
void glBarrier(unsigned bits) { glMemoryBarrier(bits); }

// ---- Vertex input and draws ----

GlVertexArray createGlVertexArray(std::span<const GlVertexAttribute> attributes) {
  GlVertexArray array;
  GLuint name = 0;
  glCreateVertexArrays(1, &name);
  array.handle = GlHandle<GlObjectKind::vertexArray>(name);
  for (const GlVertexAttribute& a : attributes) {
    glEnableVertexArrayAttrib(name, a.location);
    if (a.type == GlAttributeType::float32) {
      glVertexArrayAttribFormat(name, a.location, a.components, GL_FLOAT, GL_FALSE, a.offset);
    } else {
      // Bytes reach the shader as floats from 0 to 1: 255 becomes 1.0 and 128 about 0.502.
      glVertexArrayAttribFormat(name, a.location, a.components, GL_UNSIGNED_BYTE, GL_TRUE,
                                a.offset);
    }
    // Each attribute reads from binding 0, so setGlVertexBuffer supplies one buffer with
    // interleaved vertices, and the attribute offsets count from the start of a vertex.
    glVertexArrayAttribBinding(name, a.location, 0);
  }
  return array;
}

void setGlVertexBuffer(const GlVertexArray& array, const GlBuffer& vertices, unsigned stride) {
  // The stride is the size of one whole vertex in bytes.
  glVertexArrayVertexBuffer(array.handle.name, 0, vertices.handle.name, 0, GLsizei(stride));
}

void clearGlVertexBuffer(const GlVertexArray& array) {
  // A vertex array keeps a deleted buffer's memory alive while it refers to it; detaching lets
  // that memory go.
  glVertexArrayVertexBuffer(array.handle.name, 0, 0, 0, 0);
}

void setGlIndexBuffer(const GlVertexArray& array, const GlBuffer& indices) {
  // The index buffer is part of the vertex array, so binding the array is enough for
  // drawGlIndexed16.
  glVertexArrayElementBuffer(array.handle.name, indices.handle.name);
}

void bindGlVertexArray(const GlVertexArray& array) { glBindVertexArray(array.handle.name); }

void drawGlTriangles(int first, int count) {
  // Whether the depth texture counts as written is read from the depth state at this moment, so
  // applyGlDepth must already have run for this draw.
  markDrawTargetWritten(true);
  glDrawArrays(GL_TRIANGLES, first, count);
}

void drawGlTrianglesInstanced(int first, int count, int instances) {
  markDrawTargetWritten(true);
  glDrawArraysInstanced(GL_TRIANGLES, first, count, instances);
}

void drawGlPointSprites(int first, int count) {
  markDrawTargetWritten(true);
  // Lets the vertex shader set the size of each point. It is on for this draw only, so other draws
  // do not depend on it.
  glEnable(GL_PROGRAM_POINT_SIZE);
  glDrawArrays(GL_POINTS, first, count);
  glDisable(GL_PROGRAM_POINT_SIZE);
}

void drawGlLines(int first, int count) {
  markDrawTargetWritten(true);
  glDrawArrays(GL_LINES, first, count);
}

void drawGlIndexed16(int count, std::size_t indexOffset, int baseVertex) {
  markDrawTargetWritten(true);
  // `indexOffset` is in bytes, passed as a pointer because GL expects one: starting at index 100
  // means 200. The base vertex is added after an index is read, so 16-bit indices reach beyond
  // 65535; index 10 with base 70000 is vertex 70010.
  glDrawElementsBaseVertex(GL_TRIANGLES, count, GL_UNSIGNED_SHORT,
                           reinterpret_cast<const void*>(indexOffset), baseVertex);
}

// ---- Pipeline state ----

namespace {

GLenum factor(GlBlendState::Factor f) {
  switch (f) {
    case GlBlendState::Factor::zero: return GL_ZERO;
    case GlBlendState::Factor::one: return GL_ONE;
    case GlBlendState::Factor::sourceAlpha: return GL_SRC_ALPHA;
    case GlBlendState::Factor::oneMinusSourceAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    case GlBlendState::Factor::oneMinusSourceColour: return GL_ONE_MINUS_SRC_COLOR;
  }
  return GL_ONE;
}

GLenum compare(GlCompare c) {
  switch (c) {
    case GlCompare::never: return GL_NEVER;
    case GlCompare::less: return GL_LESS;
    case GlCompare::lessEqual: return GL_LEQUAL;
    case GlCompare::equal: return GL_EQUAL;
    case GlCompare::greater: return GL_GREATER;
    case GlCompare::always: return GL_ALWAYS;
  }
  return GL_LESS;
}

}  // namespace

void applyGlBlend(const GlBlendState& state) {
  // Set on both paths, so that no mask left by other code hides a pass's colour.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  if (!state.enabled) {
    glDisable(GL_BLEND);
    return;
  }
  glEnable(GL_BLEND);
  glBlendEquation(GL_FUNC_ADD);
  glBlendFuncSeparate(factor(state.sourceColour), factor(state.destinationColour),
                      factor(state.sourceAlpha), factor(state.destinationAlpha));
}

void applyGlDepth(const GlDepthState& state) {
  if (state.test) {
    glEnable(GL_DEPTH_TEST);
  } else {
    glDisable(GL_DEPTH_TEST);
  }
  // With the test off GL writes no depth even if `write` is set. To write without comparing, keep
  // the test on and use GlCompare::always.
  glDepthFunc(compare(state.compare));
  glDepthMask(state.write ? GL_TRUE : GL_FALSE);
  glDisable(GL_STENCIL_TEST);
}

void applyGlRaster(const GlRasterState& state) {
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  if (state.cull) {
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
  } else {
    glDisable(GL_CULL_FACE);
  }
  glFrontFace(state.frontClockwise ? GL_CW : GL_CCW);
  // Without depth clipping, geometry in front of or behind the depth range is kept and its depth
  // clamped to the range.
  if (state.depthClip) {
    glDisable(GL_DEPTH_CLAMP);
  } else {
    glEnable(GL_DEPTH_CLAMP);
  }
  // Only the switch is set here; the rectangle comes from setGlScissor. The clears above switch
  // the scissor off, so this belongs after them.
  if (state.scissor) {
    glEnable(GL_SCISSOR_TEST);
  } else {
    glDisable(GL_SCISSOR_TEST);
  }
  glDisable(GL_MULTISAMPLE);
  glDisable(GL_LINE_SMOOTH);
  glDisable(GL_POLYGON_OFFSET_FILL);
}

// With the upper-left clip origin, window row 0 is the top row, so Direct3D's rectangles apply
// unchanged.
void setGlScissor(int x, int y, int width, int height) { glScissor(x, y, width, height); }
void setGlViewport(int x, int y, int width, int height) { glViewport(x, y, width, height); }

// ---- Fences and queries ----

GlFence& GlFence::operator=(GlFence&& other) noexcept {
  // Without this test, a fence assigned to itself would delete its sync object and then keep the
  // dead pointer.
  if (this != &other) {
    if (sync) glDeleteSync(static_cast<GLsync>(sync));
    // The source is left empty, so its destructor does not delete the sync object a second time.
    sync = std::exchange(other.sync, nullptr);
  }
  return *this;
}

GlFence::~GlFence() {
  if (sync) glDeleteSync(static_cast<GLsync>(sync));
}

GlFence insertGlFence() {
  GlFence fence;
  // Signals once the GPU has completed the commands issued before it; commands issued afterwards
  // do not delay it.
  fence.sync = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  return fence;
}

bool glFenceSignaled(const GlFence& fence) {
  // An empty or moved-from fence never signals, so a loop that waits on one would not end.
  if (!fence.sync) return false;
  // The flush bit makes sure the fence reaches the GPU, so polling ends.
  const GLenum result =
      glClientWaitSync(static_cast<GLsync>(fence.sync), GL_SYNC_FLUSH_COMMANDS_BIT, 0);
  // The timeout is 0, so the call returns at once. A timeout and a failed wait both read as "not
  // yet".
  return result == GL_ALREADY_SIGNALED || result == GL_CONDITION_SATISFIED;
}

void flushGl() { glFlush(); }
// Blocks until the GPU has completed all earlier commands, whereas flushGl only sends them off and
// returns.
void finishGl() { glFinish(); }

GlQuery createGlTimestampQuery() {
  GlQuery query;
  GLuint name = 0;
  glCreateQueries(GL_TIMESTAMP, 1, &name);
  query.handle = GlHandle<GlObjectKind::query>(name);
  return query;
}

// The time is taken when the GPU has completed the commands before it, not when this is called.
// Subtracting two such values gives the nanoseconds spent between them.
void recordGlTimestamp(const GlQuery& query) { glQueryCounter(query.handle.name, GL_TIMESTAMP); }

bool glQueryAvailable(const GlQuery& query) {
  GLuint available = 0;
  glGetQueryObjectuiv(query.handle.name, GL_QUERY_RESULT_AVAILABLE, &available);
  return available != 0;
}

std::uint64_t glQueryValue(const GlQuery& query) {
  // Waits for the result unless glQueryAvailable has returned true. 64 bits are needed because
  // nanoseconds overflow 32 bits after about 4.3 seconds.
  GLuint64 value = 0;
  glGetQueryObjectui64v(query.handle.name, GL_QUERY_RESULT, &value);
  return value;
}

// ---- Texel boxes ----

void copyGlTextureBoxToBuffer(const GlTexture& texture, const GlTextureBox& box,
                              const GlBuffer& pixels, std::size_t offset) {
  const FormatInfo f = formatInfo(texture.format);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // As in copyGlTextureToBuffer, the bound buffer turns the pointer argument into a byte offset.
  // The box is written from there without padding, so the buffer needs `offset` plus the bytes
  // computed below.
  glBindBuffer(GL_PIXEL_PACK_BUFFER, pixels.handle.name);
  const std::size_t bytes = std::size_t(box.width) * box.height * box.depth * f.bytesPerTexel;
  glGetTextureSubImage(texture.handle.name, 0, box.x, box.y, box.z, box.width, box.height,
                       box.depth, f.pixelFormat, f.pixelType, GLsizei(offset + bytes),
                       reinterpret_cast<void*>(offset));
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
}

std::size_t glFormatBytes(GlFormat format) { return formatInfo(format).bytesPerTexel; }

// ---- Video memory ----

GlVideoMemory queryGlVideoMemory() {
  constexpr GLenum kTotalAvailableNvx = 0x9048;    // GL_GPU_MEMORY_INFO_TOTAL_AVAILABLE_MEMORY_NVX
  constexpr GLenum kCurrentAvailableNvx = 0x9049;  // ..._CURRENT_AVAILABLE_VIDMEM_NVX
  GLint extensions = 0;
  // The two values exist only with this extension; asking for them without it would leave a GL
  // error behind for takeGlError.
  glGetIntegerv(GL_NUM_EXTENSIONS, &extensions);
  for (GLint i = 0; i < extensions; ++i) {
    const auto* name = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i)));
    if (name && std::string_view(name) == "GL_NVX_gpu_memory_info") {
      GLint totalKb = 0;
      GLint availableKb = 0;
      glGetIntegerv(kTotalAvailableNvx, &totalKb);
      glGetIntegerv(kCurrentAvailableNvx, &availableKb);
      // Values that contradict each other count as no answer. The check also keeps the subtraction
      // below from going negative.
      if (totalKb <= 0 || availableKb < 0 || availableKb > totalKb) return {};
      // The driver answers in units of 1024 bytes, and the third value is what is in use:
      // 8,388,608 in total with 6,291,456 available leaves 2,097,152, or 2 GiB. Widening comes
      // before the multiplication, which would overflow an int.
      return {true, std::uint64_t(totalKb) * 1024, std::uint64_t(totalKb - availableKb) * 1024};
    }
  }
  return {};
}

}  // namespace pelk
