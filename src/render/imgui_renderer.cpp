/*
 * Draws Dear ImGui's draw data with OpenGL. The pipeline and the font atlas are set up once; each
 * render then packs all draw lists into one vertex and one index buffer, applies the pipeline
 * state and walks the commands, once per rectangle to be redrawn. The target and scale are kept in
 * the renderer during that walk, because a command may ask for the state to be set again. The
 * frame signature hashes the same draw data, so two frames can be compared without drawing them.
 */
#include "render/imgui_renderer.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "model/fnv_hash.hpp"
#include "render/embedded_shaders.hpp"

namespace pelk {

namespace {

// Bindings of shaders/imgui.glsl.
constexpr unsigned kProjectionBinding = 0;
constexpr unsigned kTextureUnit = 0;

// Offsets are taken from ImDrawVert itself, so they follow its layout. The colour is read as four
// normalized bytes: 255 reaches the shader as 1.0.
constexpr GlVertexAttribute kImguiAttributes[] = {
    {0, 2, GlAttributeType::float32, offsetof(ImDrawVert, pos)},
    {1, 2, GlAttributeType::float32, offsetof(ImDrawVert, uv)},
    {2, 4, GlAttributeType::unorm8, offsetof(ImDrawVert, col)},
};
// ImGui lets a build choose a wider index type; the index upload and drawGlIndexed16 both rely on
// two bytes.
static_assert(sizeof(ImDrawIdx) == 2, "the backend draws 16-bit indices");

// Room to spare, so a growing interface does not re-create its buffers every frame.
constexpr std::size_t kVertexSlack = 5000;
constexpr std::size_t kIndexSlack = 10000;

// Reverses the cast in imguiTextureId; a null id becomes name 0, GL's "no texture".
unsigned textureName(ImTextureID id) {
  return unsigned(reinterpret_cast<std::uintptr_t>(id));
}

// FNV-1a's step taken over 64-bit words, so a large interface's megabytes of vertices cost a
// fraction of a millisecond.
struct FrameHash {
  std::uint64_t state = kFnvOffsetBasis;
  void step(std::uint64_t word) { state = fnv1aStep(state, word); }
  void add(const void* bytes, std::size_t count) {
    const auto* p = static_cast<const unsigned char*>(bytes);
    std::size_t i = 0;
    // Whole words first, then the rest byte by byte: 20 bytes take two word steps and four byte
    // steps. The copy through memcpy allows any alignment.
    for (; i + 8 <= count; i += 8) {
      std::uint64_t word = 0;
      std::memcpy(&word, p + i, 8);
      step(word);
    }
    for (; i < count; ++i) step(p[i]);
  }
  template <typename T>
  void add(const T& value) {
    // Hashes the value's raw bytes, so it suits only types without padding, whose unused bytes
    // could differ between equal values.
    add(&value, sizeof value);
  }
};

}  // namespace

void initializeImguiRenderer(ImguiRenderer& renderer) {
  ImGuiIO& io = ImGui::GetIO();
  io.BackendRendererName = "pelk_gl";
  // Permits ImGui to put more than 65,536 vertices in one list by giving commands a VtxOffset,
  // which 16-bit indices alone could not reach.
  io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
  initializeImguiPipeline(renderer);
  uploadImguiFontAtlas(renderer);
}

void initializeImguiPipeline(ImguiRenderer& renderer) {
  const std::vector<std::uint8_t> vs = loadEmbeddedShader("shaders/imgui.glsl", "VS", "vs_4_0");
  const std::vector<std::uint8_t> ps = loadEmbeddedShader("shaders/imgui.glsl", "PS", "ps_4_0");
  const GlShaderCode stages[] = {{GlStage::vertex, vs}, {GlStage::fragment, ps}};
  renderer.program = createGlProgram(stages);
  renderer.input = createGlVertexArray(kImguiAttributes);
  // Room for the one 4x4 float matrix that setupImguiRenderState writes.
  renderer.projection = createGlBuffer(sizeof(float) * 16);
  renderer.sampler = createGlLinearClampSampler();
}

void uploadImguiFontAtlas(ImguiRenderer& renderer) {
  ImGuiIO& io = ImGui::GetIO();
  unsigned char* pixels = nullptr;
  int width = 0;
  int height = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
  renderer.font = createGlTexture2d(width, height, GlFormat::rgba8);
  uploadGlTexture(renderer.font, pixels);
  // Shared by all renderers and counted from 1, so 0 means "no atlas uploaded". GL can reuse a
  // deleted texture's name, so the name alone would not tell two uploads apart.
  static std::uint64_t uploads = 0;
  renderer.fontUpload = ++uploads;
  // Commands that use the atlas carry this id, so it has to be set before the frame's draw data is
  // rendered.
  io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(std::uintptr_t(renderer.font.handle.name)));
}

void refreshImguiFontAtlas(ImguiRenderer& renderer) {
  // A renderer set up with initializeImguiPipeline alone keeps fontUpload at 0 and so never
  // uploads here.
  if (ImGui::GetCurrentContext() && renderer.fontUpload != 0 && !ImGui::GetIO().Fonts->TexID)
    uploadImguiFontAtlas(renderer);
}

void shutdownImguiRenderer(ImguiRenderer& renderer) {
  if (ImGui::GetCurrentContext()) {
    ImGuiIO& io = ImGui::GetIO();
    io.Fonts->SetTexID(nullptr);
    io.BackendRendererName = nullptr;
    io.BackendFlags &= ~ImGuiBackendFlags_RendererHasVtxOffset;
  }
  // Resets the capacities together with the buffers; a leftover capacity would make the next
  // render skip creating them.
  renderer = ImguiRenderer{};
}

void setupImguiRenderState(ImguiRenderer& renderer, const ImDrawData& data) {
  // Reads renderer.target, which is set only during renderImguiDrawData, so this may be called
  // only from there or from a callback it runs.
  bindGlFramebuffer(*renderer.target);
  // Display rectangle to clip space with row 0 at the top; row-vector convention.
  const float l = data.DisplayPos.x;
  const float r = data.DisplayPos.x + data.DisplaySize.x;
  const float t = data.DisplayPos.y;
  const float b = data.DisplayPos.y + data.DisplaySize.y;
  // For an 800x600 display at the origin, x maps as x / 400 - 1 and y as 1 - y / 300: (0, 0) goes
  // to (-1, 1) and (800, 600) to (1, -1). A display of zero width or height would divide by zero;
  // renderImguiDrawData returns before that.
  const float projection[16] = {
      2.0f / (r - l),    0.0f,              0.0f, 0.0f,
      0.0f,              2.0f / (t - b),    0.0f, 0.0f,
      0.0f,              0.0f,              0.5f, 0.0f,
      (r + l) / (l - r), (t + b) / (b - t), 0.5f, 1.0f,
  };
  updateGlBuffer(renderer.projection, 0, sizeof projection, projection);
  // Colour is mixed by source alpha, while alpha accumulates: 0.25 over an opaque target gives
  // 0.25 + 1 * 0.75 = 1, so the target stays opaque.
  applyGlBlend({true, GlBlendState::Factor::sourceAlpha, GlBlendState::Factor::oneMinusSourceAlpha,
                GlBlendState::Factor::one, GlBlendState::Factor::oneMinusSourceAlpha});
  applyGlDepth({false, false, GlCompare::always});
  applyGlRaster({false, true, true, true});
  useGlProgram(renderer.program);
  bindGlUniformBuffer(kProjectionBinding, renderer.projection);
  bindGlSampler(kTextureUnit, renderer.sampler);
  // Attached on each setup because renderImguiDrawData may have replaced the buffers with larger
  // ones.
  setGlVertexBuffer(renderer.input, renderer.vertices, sizeof(ImDrawVert));
  setGlIndexBuffer(renderer.input, renderer.indices);
  bindGlVertexArray(renderer.input);
}

ImTextureID imguiTextureId(const GlTexture& texture) {
  holdGlTextureForFrame(texture.handle.name);
  return reinterpret_cast<ImTextureID>(std::uintptr_t(texture.handle.name));
}

void bindImguiSampler(const ImDrawList*, const ImDrawCmd* command) {
  // Null user data leaves the sampler in use as it was.
  if (const auto* sampler = static_cast<const GlSampler*>(command->UserCallbackData))
    bindGlSampler(kTextureUnit, *sampler);
}

std::uint64_t imguiFrameSignature(const ImguiRenderer& renderer, const ImDrawData& data,
                                  const GlFramebuffer& target) {
  const ImTextureID font =
      reinterpret_cast<ImTextureID>(std::uintptr_t(renderer.font.handle.name));
  FrameHash hash;
  // The upload number stands for the atlas contents, which is why the atlas is left out of the
  // content versions below.
  hash.add(renderer.fontUpload);
  hash.add(target.width);
  hash.add(target.height);
  hash.add(data.DisplayPos);
  hash.add(data.DisplaySize);
  hash.add(data.CmdListsCount);
  for (int n = 0; n < data.CmdListsCount; ++n) {
    const ImDrawList& list = *data.CmdLists[n];
    for (int c = 0; c < list.CmdBuffer.Size; ++c) {
      const ImDrawCmd& cmd = list.CmdBuffer[c];
      if (cmd.UserCallback == ImDrawCallback_ResetRenderState) {
        hash.add(0x5e5e7u);
      } else if (cmd.UserCallback == bindImguiSampler) {
        hash.add(reinterpret_cast<std::uintptr_t>(cmd.UserCallbackData));
      } else if (cmd.UserCallback) {
        // An unknown callback could draw anything, so no hash of the lists can vouch for the
        // pixels.
        return 0;
      }
      // A texture other than the atlas counts with the version of its contents.
      const ImTextureID texture = cmd.GetTexID();
      hash.add(reinterpret_cast<std::uintptr_t>(texture));
      if (texture != font) {
        hash.add(glTextureContentVersion(unsigned(reinterpret_cast<std::uintptr_t>(texture))));
      }
      hash.add(cmd.ClipRect);
      hash.add(cmd.VtxOffset);
      hash.add(cmd.IdxOffset);
      hash.add(cmd.ElemCount);
    }
    hash.add(list.CmdBuffer.Size);
    // The sizes go in beside the data, so bytes moving from one list or buffer to the next do not
    // hash as the same stream.
    hash.add(list.VtxBuffer.Size);
    hash.add(list.VtxBuffer.Data, std::size_t(list.VtxBuffer.Size) * sizeof(ImDrawVert));
    hash.add(list.IdxBuffer.Size);
    hash.add(list.IdxBuffer.Data, std::size_t(list.IdxBuffer.Size) * sizeof(ImDrawIdx));
  }
  // 0 is reserved for "cannot tell", so a hash that happens to be 0 is reported as 1.
  return hash.state != 0 ? hash.state : 1;
}

namespace {

// The draw lists' commands clipped to `part` of the target.
void drawImguiCommands(ImguiRenderer& renderer, const ImDrawData& data, const PixelRect& part) {
  // Start of the current list within the shared buffers; both advance in the order
  // renderImguiDrawData uploaded the lists.
  int globalVertex = 0;
  int globalIndex = 0;
  const ImVec2 origin = data.DisplayPos;
  const ImVec2 scale = renderer.scale;
  for (int n = 0; n < data.CmdListsCount; ++n) {
    const ImDrawList& list = *data.CmdLists[n];
    for (int c = 0; c < list.CmdBuffer.Size; ++c) {
      const ImDrawCmd& cmd = list.CmdBuffer[c];
      if (cmd.UserCallback) {
        // ImGui's reset callback is a marker value and not a function, so it has to be recognised
        // before the call below.
        if (cmd.UserCallback == ImDrawCallback_ResetRenderState) {
          setupImguiRenderState(renderer, data);
        } else {
          cmd.UserCallback(&list, &cmd);
        }
        continue;
      }
      // Clip rectangle in framebuffer pixels from the top-left corner.
      const float x1 = (cmd.ClipRect.x - origin.x) * scale.x;
      const float y1 = (cmd.ClipRect.y - origin.y) * scale.y;
      const float x2 = (cmd.ClipRect.z - origin.x) * scale.x;
      const float y2 = (cmd.ClipRect.w - origin.y) * scale.y;
      if (x2 <= x1 || y2 <= y1) continue;
      // The scissor of the whole target, within the part.
      const int left = std::max(int(x1), part.x), top = std::max(int(y1), part.y);
      // The far edge is the truncated near edge plus the truncated width, whatever the part, so a
      // part can narrow the scissor but not shift it. With x1 = 10.6, x2 = 20.4 and a part
      // covering 0 to 15, the draw spans 10 to 15.
      const int right = std::min(int(x1) + int(x2 - x1), part.x + part.width);
      const int bottom = std::min(int(y1) + int(y2 - y1), part.y + part.height);
      if (right <= left || bottom <= top) continue;
      setGlScissor(left, top, right - left, bottom - top);
      bindGlTextureName(kTextureUnit, textureName(cmd.GetTexID()));
      // Offsets within a list become offsets in the shared buffers. After a list of 100 vertices
      // and 150 indices, a command with IdxOffset 6 and VtxOffset 0 starts at byte (6 + 150) * 2 =
      // 312 with base vertex 100.
      drawGlIndexed16(int(cmd.ElemCount),
                      (std::size_t(cmd.IdxOffset) + std::size_t(globalIndex)) * sizeof(ImDrawIdx),
                      int(cmd.VtxOffset) + globalVertex);
    }
    globalVertex += list.VtxBuffer.Size;
    globalIndex += list.IdxBuffer.Size;
  }
}

}  // namespace

void renderImguiDrawData(ImguiRenderer& renderer, const ImDrawData& data,
                         const GlFramebuffer& target, std::span<const PixelRect> within) {
  // The display size is a divisor for the scale and the projection. With no vertices the callbacks
  // are not run either.
  if (data.DisplaySize.x <= 0.0f || data.DisplaySize.y <= 0.0f || target.width <= 0 ||
      target.height <= 0 || data.TotalVtxCount == 0) {
    return;
  }
  // The buffers only grow: 3,000 vertices allocate room for 8,000, and nothing is created again
  // until a frame exceeds that. This has to precede the setup, which attaches the buffers.
  if (renderer.vertexCapacity < std::size_t(data.TotalVtxCount)) {
    renderer.vertexCapacity = std::size_t(data.TotalVtxCount) + kVertexSlack;
    renderer.vertices = createGlBuffer(renderer.vertexCapacity * sizeof(ImDrawVert));
  }
  if (renderer.indexCapacity < std::size_t(data.TotalIdxCount)) {
    renderer.indexCapacity = std::size_t(data.TotalIdxCount) + kIndexSlack;
    renderer.indices = createGlBuffer(renderer.indexCapacity * sizeof(ImDrawIdx));
  }
  std::size_t vertexBytes = 0;
  std::size_t indexBytes = 0;
  for (int n = 0; n < data.CmdListsCount; ++n) {
    const ImDrawList& list = *data.CmdLists[n];
    const std::size_t v = std::size_t(list.VtxBuffer.Size) * sizeof(ImDrawVert);
    const std::size_t i = std::size_t(list.IdxBuffer.Size) * sizeof(ImDrawIdx);
    updateGlBuffer(renderer.vertices, vertexBytes, v, list.VtxBuffer.Data);
    updateGlBuffer(renderer.indices, indexBytes, i, list.IdxBuffer.Data);
    vertexBytes += v;
    indexBytes += i;
  }

  renderer.target = &target;
  // A 1600-pixel-wide target showing 800 display units gives a scale of 2.
  renderer.scale = {float(target.width) / data.DisplaySize.x,
                    float(target.height) / data.DisplaySize.y};
  setupImguiRenderState(renderer, data);

  const PixelRect whole{0, 0, target.width, target.height};
  for (const PixelRect& part : within.empty() ? std::span<const PixelRect>(&whole, 1) : within) {
    // A callback may have left another sampler bound at the end of the previous part, so later
    // parts start from fresh state. The first given rectangle uses the setup made just above.
    if (&part != within.data()) setupImguiRenderState(renderer, data);
    drawImguiCommands(renderer, data, part);
  }
  applyGlRaster({false, true, true, false});
  // The target belongs to the caller and may not outlive this call.
  renderer.target = nullptr;
}

}  // namespace pelk
