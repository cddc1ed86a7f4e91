/*
 * Runs the interface's batching manager against an in-memory device that notes draws instead of
 * showing them. A test queues images or glyphs, flushes, and then compares the noted batches and
 * the raw vertex bytes with numbers worked out by hand. The fixture packs two small pictures into
 * an atlas, registers it under the name the manager looks for, and attaches the device before its
 * buffers are created. Immediate drawing skips the queue and is noted in a list of its own. The
 * last tests use a second manager, to reach building an atlas from loose pictures and a failing
 * device.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "render/Device/REShaderProgram.h"
#include "render/Module/RenderModule.h"
#include "render/Resources/REImage.h"
#include "render/Resources/REResourceManager.h"
#include "render/Resources/REShaderResource.h"
#include "render/Resources/RETextureAtlas.h"
#include "render/Resources/tests/MemoryTextureDevice.h"
#include "testsupport/DebugCapture.h"
#include "ui/ResourceManager.h"

namespace {

// Notes every indexed draw with what is bound and selected for it.
class BatchDevice : public TMemoryTextureDevice {
 public:
  // One draw call with the state bound at that moment. The state has to be copied per draw,
  // because the next batch of the same flush may already bind another texture or shader.
  struct Batch {
    int32_t minVertex, vertices, startIndex, primitives;
    TREVertexBuffer* buffer;
    TRETexture* texture;
    int32_t pixelShader;
    int32_t mipFilter;
  };
  // The same 1440 x 1080 that the vertex expectations divide by; change both together.
  BatchDevice() { viewport = {0, 1440, 0, 1080, 0.0f, 1.0f}; }
  HRESULT DrawIndexedPrimitives(int32_t type, int32_t minVertex, int32_t vertices, int32_t startIndex,
                                int32_t primitives) override {
    // A non-fatal check, since the fatal kind returns void and cannot stand in a function with a
    // result. The draw is noted even when the check fails.
    EXPECT_EQ(type, 0);
    batches.push_back({minVertex, vertices, startIndex, primitives, boundVertexBuffer, stages[0].texture,
                       selectedPixel, stages[0].mipFilter});
    return 0;
  }
  HRESULT SelectPixelShader(int32_t id, int32_t variant) override {
    // Kept here so that later draws can be tied to their program; it stays -1 until a first
    // selection. The base class still does its own work and supplies the result.
    selectedPixel = id;
    return TMemoryTextureDevice::SelectPixelShader(id, variant);
  }
  // The immediate path's rectangles.
  struct Immediate {
    int32_t rect[4];
    uint32_t colour;
    TEMatrix4x4 matrix;
    TRETexture* texture;
    int32_t pixelShader;
  };
  HRESULT DrawColoredRectangle(const TRERectangleRecord& r, uint32_t colour) override {
    // The matrix is copied out through the record's pointer, so the note stays readable after the
    // caller's record is gone.
    immediates.push_back({{r.left, r.top, r.right, r.bottom}, colour, *r.matrix1, stages[0].texture, selectedPixel});
    return 0;
  }
  std::vector<Batch> batches;
  std::vector<Immediate> immediates;
  int32_t selectedPixel = -1;
};

// The interface programs loaded on the device, one plain variant each.
template <class Resource, class Shader>
void InstallProgram(TEObjectList& programs, int32_t id) {
  // An id below 0 has no slot, and a slot already filled is left alone, so calling this twice for
  // an id installs one program.
  if (id < 0 || programs.GetItem(id)) return;
  auto* program = new Resource;
  TREShaderCode* code = CreateShaderCode();
  // The key is set before the code joins the variants and the index is rebuilt after it, so the
  // index is built over the final key. Each local reference is released once its object has been
  // handed on.
  code->key = kVariantBasic;
  auto* shader = new Shader;
  code->SetDeviceShader(shader);
  shader->Release();
  program->variants.Add(code);
  code->Release();
  program->variants.RebuildIndex();
  programs.SetItem(id, program);
  program->Release();
}

// One vertex program and the three pixel programs that tell plain images, text and blurred text
// apart. The batch tests compare the selected pixel shader with these same ids.
void InstallInterfacePrograms(TREDevice& device) {
  InstallProgram<TREVertexShaderResource, TREVertexShader>(device.defaultVertexShaders,
                                                           g_engineShaders.interfaceVertex);
  for (int32_t id : {g_engineShaders.interfacePixel, g_engineShaders.interfaceTextPixel,
                     g_engineShaders.interfaceTextBlurPixel})
    InstallProgram<TREPixelShaderResource, TREPixelShader>(device.defaultPixelShaders, id);
}

TERef MakePicture(const char* name, int32_t w, int32_t h) {
  // Four bytes a pixel in tightly packed rows: a 10 x 20 picture takes 800 bytes with 40 to the
  // row. The buffer lives only as long as this call.
  std::vector<uint8_t> bytes(static_cast<size_t>(w * h * 4), 0x80);
  TERef ref;
  ref.Adopt(new TREPicture32);
  auto* picture = ref.As<TREPicture32>();
  picture->SetName(name);
  picture->CreateFromSurface({w, h, 5, bytes.data(), w * 4}, {0, 0, w, h});
  return ref;
}

// Laid over the raw bytes of a vertex buffer, so it must match the manager's format exactly: five
// floats and a colour make the 24 bytes checked below.
struct Vertex {
  float x, y, z, u, v;
  uint32_t colour;
};

class Batcher : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GE(InitRenderEngineModule(), 0);
    InstallInterfacePrograms(device_);
    atlas_.Adopt(new TRETextureAtlas);
    // Texture coordinates in the expectations are divided by this 64.
    Atlas()->width = Atlas()->height = 64;
    square_ = MakePicture("square", 10, 10);
    tall_ = MakePicture("tall", 10, 20);
    ASSERT_TRUE(Atlas()->AddAtlasImage(square_.Get()));
    ASSERT_TRUE(Atlas()->AddAtlasImage(tall_.Get()));
    // The packs' atlas, found by its name.
    ASSERT_EQ(owner_.RegisterResource(Atlas(), TintResourceManager::kAtlasName, -1), 0);
    // Comes after the registration, because the atlas is searched for by name here. The check that
    // follows makes sure the registered atlas was found and none was built in its place.
    manager_.Initialize(&owner_);
    ASSERT_EQ(manager_.GetInterfaceAtlas(), Atlas());
    manager_.AddAtlas(Atlas());
    manager_.SetDevice(&device_);
    // Needs the device set on the line before, since the vertex ring and the index buffer are
    // created on it.
    ASSERT_EQ(manager_.CreateDeviceObjects(), 0);
  }
  void TearDown() override {
    // Device objects go first, while the device and the engine module are both still there; the
    // module is shut down last.
    manager_.ReleaseDeviceObjects();
    owner_.UnregisterResource(Atlas());
    ShutdownRenderEngineModule();
  }
  TRETextureAtlas* Atlas() const { return atlas_.As<TRETextureAtlas>(); }
  void Images(int32_t n, const char* name = "square") {
    // Image i sits at x = i with all four clips off. A failed check leaves only this helper, not
    // the test that called it.
    for (int32_t i = 0; i < n; ++i)
      ASSERT_TRUE(manager_.QueueImage(name, i, 0, 0xFF112233u, 1.0f, 1.0f, -1, -1, -1, -1, 1.0f, 1.0f));
  }
  // The vertices of queue position `index` in the buffer of the last flush.
  const Vertex* Quad(const TREVertexBuffer* buffer, int32_t index) const {
    // Four vertices belong to each queue position, so index 1 starts at vertex 4, which is byte
    // 96.
    return reinterpret_cast<const Vertex*>(static_cast<const TMemoryVertexBuffer*>(buffer)->bytes.data()) +
           4 * index;
  }

  // Members are destroyed from the last to the first, so the manager goes before the atlas, the
  // owner and the device it points to.
  BatchDevice device_;
  TREResourceManager owner_;
  TERef atlas_, square_, tall_;
  TintResourceManager manager_;
};

TEST_F(Batcher, CreatesTheRingAndASharedQuadIndexBuffer) {
  // 37 buffers of 1600 vertices hold 400 quads each, 14,800 in all. That is fewer than the 15,000
  // calls the two pools allow, which the pool test relies on.
  EXPECT_EQ(manager_.GetRing().GetCount(), 37);
  EXPECT_EQ(manager_.GetVertexFormat().GetVertexSize(), 24);
  auto* first = static_cast<TMemoryVertexBuffer*>(manager_.GetRing().GetItem(0));
  EXPECT_EQ(first->vertexCount, 1600);
  ASSERT_EQ(device_.indexBuffers.GetCount(), 1);
  auto* indices = reinterpret_cast<TMemoryIndexBuffer*>(device_.indexBuffers.GetAt(0));
  // 400 quads at six indices each. One index buffer serves the whole ring, because every vertex
  // buffer numbers its quads from 0.
  ASSERT_EQ(indices->count, 2400);
  const auto* words = reinterpret_cast<const uint16_t*>(indices->bytes.data());
  const uint16_t quad7[6] = {28, 29, 30, 28, 30, 31};
  // Quad 7 begins at word 6 x 7 = 42 and at vertex 4 x 7 = 28; its two triangles share the
  // diagonal from 28 to 30.
  EXPECT_EQ(std::memcmp(words + 42, quad7, sizeof quad7), 0);
  // The last quad is 399, so its last vertex is 4 x 399 + 3 = 1599.
  EXPECT_EQ(words[2399], 1599);
  EXPECT_EQ(manager_.GetFreeImageCalls(), 5000);
  EXPECT_EQ(manager_.GetFreeGlyphCalls(), 10000);
}

TEST_F(Batcher, FourHundredAndOneImagesDrawAsTwoBatchesInTwoBuffers) {
  // Exactly one full buffer: 400 quads are 800 triangles and must not spill into a second batch.
  Images(400);
  ASSERT_EQ(manager_.Flush(false), 0);
  ASSERT_EQ(device_.batches.size(), 1u);
  EXPECT_EQ(device_.batches[0].primitives, 800);
  // Forgets the first flush's draws only; the manager's place in the ring moves on, which the
  // buffer checks below depend on.
  device_.batches.clear();
  Images(401);
  ASSERT_EQ(manager_.Flush(false), 0);
  ASSERT_EQ(device_.batches.size(), 2u);
  EXPECT_EQ(device_.batches[0].primitives, 800);
  EXPECT_EQ(device_.batches[1].primitives, 2);
  // The 401st image starts a new buffer, so its index and vertex positions begin at 0 again.
  EXPECT_EQ(device_.batches[1].startIndex, 0);
  EXPECT_EQ(device_.batches[1].minVertex, 0);
  EXPECT_NE(device_.batches[0].buffer, device_.batches[1].buffer);
  // Buffers are taken from the ring in turn: the first flush had 1, this one 2 and 3.
  EXPECT_EQ(device_.batches[0].buffer, manager_.GetRing().GetItem(2));
  EXPECT_EQ(device_.batches[1].buffer, manager_.GetRing().GetItem(3));
  EXPECT_EQ(device_.batches[0].texture, Atlas()->GetAtlasTexture());
  EXPECT_EQ(device_.batches[0].pixelShader, g_engineShaders.interfacePixel);
  EXPECT_EQ(device_.batches[0].mipFilter, 2);
  EXPECT_EQ(manager_.GetQueuedCount(), 0);
  // Flushed calls return to their pool, so the full 5000 are free again.
  EXPECT_EQ(manager_.GetFreeImageCalls(), 5000);
}

TEST_F(Batcher, KindsAndFontsSplitBatches) {
  // The manager keeps the fonts' atlases listed (held) past the test's end.
  TERef heldA, heldB;
  heldA.Adopt(new TRETextureAtlas);
  heldB.Adopt(new TRETextureAtlas);
  TRETextureAtlas& fontA = *heldA.As<TRETextureAtlas>();
  TRETextureAtlas& fontB = *heldB.As<TRETextureAtlas>();
  for (TRETextureAtlas* font : {&fontA, &fontB}) {
    // The size is set before the cells are laid out.
    font->width = font->height = 64;
    font->InitAtlasCells();
  }
  // The only difference between the two fonts; it makes the glyphs of this one use the blur
  // program.
  fontB.blur = 1.0f;
  Images(1);
  ASSERT_TRUE(manager_.QueueGlyph(&fontA, 3, 12, 0, 0, 0xFFFFFFFFu, 1.0f, 1.0f));
  Images(1);
  for (int32_t i = 0; i < 4; ++i)
    ASSERT_TRUE(manager_.QueueGlyph(i % 2 ? &fontB : &fontA, 3, 12, i, 0, 0xFFFFFFFFu, 1.0f, 1.0f));
  ASSERT_EQ(manager_.Flush(false), 0);
  // The queue is image, A, image, A, B, A, B. Neighbours differ everywhere, and batches of the
  // same font are not joined across another, so the queue order is kept: seven batches.
  ASSERT_EQ(device_.batches.size(), 7u);
  for (size_t i = 0; i < device_.batches.size(); ++i) {
    EXPECT_EQ(device_.batches[i].primitives, 2) << i;
    // All seven quads share one buffer. Batch 3, for example, starts at index 18 and covers
    // vertices 12 up to 16.
    EXPECT_EQ(device_.batches[i].startIndex, static_cast<int32_t>(6 * i)) << i;
    EXPECT_EQ(device_.batches[i].minVertex, static_cast<int32_t>(4 * i)) << i;
    // The third value is the end of the vertex range, as the device takes it.
    EXPECT_EQ(device_.batches[i].vertices, static_cast<int32_t>(4 * i + 4)) << i;
  }
  EXPECT_EQ(device_.batches[1].pixelShader, g_engineShaders.interfaceTextPixel);
  EXPECT_EQ(device_.batches[1].texture, fontA.GetAtlasTexture());
  EXPECT_EQ(device_.batches[1].mipFilter, 0);
  EXPECT_EQ(device_.batches[2].pixelShader, g_engineShaders.interfacePixel);
  EXPECT_EQ(device_.batches[4].pixelShader, g_engineShaders.interfaceTextBlurPixel);
  EXPECT_EQ(device_.batches[4].texture, fontB.GetAtlasTexture());
  // The fonts' atlases are listed once each.
  EXPECT_EQ(manager_.GetAtlases().GetCount(), 3);
  // The fixture's tear-down calls this again, so a second release has to be harmless.
  manager_.ReleaseDeviceObjects();
  EXPECT_EQ(manager_.GetAtlases().GetCount(), 2);
}

TEST_F(Batcher, VerticesMapCanvasPixelsToClipSpaceWithSwappedColour) {
  // The position is the middle of the canvas, which maps to clip space 0, 0. The scale of 2 is
  // horizontal only, so the 10 x 10 picture covers 20 x 10 pixels.
  ASSERT_TRUE(manager_.QueueImage("square", 720, 540, 0x80112233u, 1.0f, 1.0f, -1, -1, -1, -1, 2.0f, 1.0f));
  ASSERT_TRUE(manager_.QueueImage("tall", 0, 0, 0xFFFFFFFFu, 1.0f, 1.0f, -1, -1, -1, -1, 1.0f, 1.0f));
  // Queueing succeeds for an unknown name as well; the lookup shows its result only in the flushed
  // vertices.
  ASSERT_TRUE(manager_.QueueImage("gone", 0, 0, 0xFFFFFFFFu, 1.0f, 1.0f, -1, -1, -1, -1, 1.0f, 1.0f));
  ASSERT_EQ(manager_.Flush(false), 0);
  ASSERT_EQ(device_.batches.size(), 1u);
  const Vertex* q = Quad(device_.batches[0].buffer, 0);
  EXPECT_FLOAT_EQ(q[0].x, 0.0f);
  EXPECT_FLOAT_EQ(q[0].y, 0.0f);
  EXPECT_FLOAT_EQ(q[1].x, 2.0f * (720 + 20) / 1440 - 1.0f);
  // Canvas y runs down and clip y runs up, hence 1 minus the scaled value: the bottom edge at 550
  // gives about -0.0185.
  EXPECT_FLOAT_EQ(q[2].y, 1.0f - 2.0f * (540 + 10) / 1080);
  // Red and blue change places while alpha stays: 0x80112233 becomes 0x80332211.
  EXPECT_EQ(q[0].colour, 0x80332211u);
  int32_t r[4];
  uint8_t rotated = 0;
  ASSERT_TRUE(Atlas()->FindAtlasImage("square", r, &rotated));
  // The half texel puts the coordinate on a texel's centre instead of its border.
  EXPECT_FLOAT_EQ(q[0].u, (r[0] + 0.5f) / 64);
  EXPECT_FLOAT_EQ(q[2].v, (r[3] + 0.5f) / 64);
  // The tall picture is stored quarter-turned and still draws upright: 10
  // wide, 20 high, its first vertex (tu0, tv0), its second (tu0, tv1).
  ASSERT_TRUE(Atlas()->FindAtlasImage("tall", r, &rotated));
  ASSERT_EQ(rotated, 1);
  const Vertex* t = Quad(device_.batches[0].buffer, 1);
  EXPECT_FLOAT_EQ(t[1].x, 2.0f * 10 / 1440 - 1.0f);
  EXPECT_FLOAT_EQ(t[2].y, 1.0f - 2.0f * 20 / 1080);
  // The four corners read (u0, v0), (u0, v1), (u1, v1), (u1, v0): going right on the screen runs
  // down the atlas, which undoes the quarter turn.
  EXPECT_FLOAT_EQ(t[0].u, (r[0] + 0.5f) / 64);
  EXPECT_FLOAT_EQ(t[0].v, (r[1] + 0.5f) / 64);
  EXPECT_FLOAT_EQ(t[1].u, (r[0] + 0.5f) / 64);
  EXPECT_FLOAT_EQ(t[1].v, (r[3] + 0.5f) / 64);
  EXPECT_FLOAT_EQ(t[2].u, (r[2] + 0.5f) / 64);
  EXPECT_FLOAT_EQ(t[3].v, (r[1] + 0.5f) / 64);
  // A missing image leaves a collapsed, clear quad.
  const Vertex* g = Quad(device_.batches[0].buffer, 2);
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(g[i].colour, 0u);
  EXPECT_EQ(g[0].x, g[2].x);
}

TEST_F(Batcher, ClipSidesMoveTheSourceAndZeroSwitchesASideOff) {
  // Left clip 4 cuts 4 canvas pixels = 2 texels at scale 2; right clip 0 is off.
  ASSERT_TRUE(manager_.QueueImage("square", 0, 0, 0, 1.0f, 1.0f, 4, -1, 0, -1, 2.0f, 1.0f));
  // Right clip 15 and bottom clip 5 cut the square at scale 1.
  ASSERT_TRUE(manager_.QueueImage("square", 10, 0, 0, 1.0f, 1.0f, -1, -1, 15, 5, 1.0f, 1.0f));
  ASSERT_EQ(manager_.Flush(false), 0);
  int32_t r[4];
  uint8_t rotated = 0;
  ASSERT_TRUE(Atlas()->FindAtlasImage("square", r, &rotated));
  const Vertex* a = Quad(device_.batches[0].buffer, 0);
  EXPECT_FLOAT_EQ(a[0].x, 2.0f * 4 / 1440 - 1.0f);
  // The right edge stays at 10 x 2 = 20, because a clip of 0 counts as no clip and not as a cut at
  // pixel 0.
  EXPECT_FLOAT_EQ(a[1].x, 2.0f * 20 / 1440 - 1.0f);
  EXPECT_FLOAT_EQ(a[0].u, (r[0] + 2 + 0.5f) / 64);
  EXPECT_FLOAT_EQ(a[1].u, (r[2] + 0.5f) / 64);
  const Vertex* b = Quad(device_.batches[0].buffer, 1);
  // The picture spans 10 to 20 and is cut at 15, so five pixels and, at scale 1, five texels go
  // from the right.
  EXPECT_FLOAT_EQ(b[1].x, 2.0f * 15 / 1440 - 1.0f);
  EXPECT_FLOAT_EQ(b[1].u, (r[2] - 5 + 0.5f) / 64);
  EXPECT_FLOAT_EQ(b[2].y, 1.0f - 2.0f * 5 / 1080);
  EXPECT_FLOAT_EQ(b[2].v, (r[3] - 5 + 0.5f) / 64);

  // The integer form used by immediate drawing, on a quarter-turned entry.
  TintResourceManagerRenderCallImage call;
  call.clip[0] = 3;
  call.clip[3] = 8;
  // With the axes swapped, the left clip of 3 moves the source's top from 0 to 3, and the bottom
  // clip of 8 takes 10 - 8 = 2 off the source's right, 9 to 7.
  int32_t position[4] = {0, 0, 10, 10}, source[4] = {0, 0, 9, 9};
  call.ClipRect(position, source, true);
  EXPECT_EQ(position[0], 3);
  EXPECT_EQ(source[1], 3);
  EXPECT_EQ(position[3], 8);
  EXPECT_EQ(source[2], 7);
}

// An immediate image draws at once on the interface atlas: its integer
// rectangle one texel short of the queued one, clipped, times the screen
// scale; a quarter-turned entry swaps the texture axes; a missing image
// draws nothing.
TEST_F(Batcher, AnImmediateImageDrawsItsClippedRectangleAtOnce) {
  TintResourceManagerRenderCallImage call;
  call.image.Assign("square");
  call.x = 4;
  call.y = 6;
  call.colour = 0x80332211u;
  call.screenScaleX = call.screenScaleY = 2.0f;
  // Clears the texture stage, so the texture noted below can only have been bound by the draw
  // itself.
  device_.SetTexture(0, nullptr);
  ASSERT_EQ(call.DrawImmediate(&device_, &manager_), 0);
  ASSERT_EQ(device_.immediates.size(), 1u);
  // The atlas is laid out by the draw.
  int32_t r[4], t[4];
  uint8_t rotated = 0;
  ASSERT_TRUE(Atlas()->FindAtlasImage("square", r, &rotated));
  ASSERT_TRUE(Atlas()->FindAtlasImage("tall", t, &rotated));
  ASSERT_EQ(rotated, 1);
  const auto& a = device_.immediates[0];
  // The 10-pixel picture is 9 wide here: x 4 to 13 and y 6 to 15, doubled by the screen scale.
  EXPECT_EQ(std::vector<int32_t>(a.rect, a.rect + 4), (std::vector<int32_t>{8, 12, 26, 30}));
  // The colour passes through unchanged; the byte swap seen in the queued path is not repeated
  // here.
  EXPECT_EQ(a.colour, 0x80332211u);
  EXPECT_EQ(a.texture, Atlas()->GetAtlasTexture());
  EXPECT_NE(a.texture, nullptr);
  EXPECT_EQ(a.pixelShader, g_engineShaders.interfacePixel);
  // The matrix maps the rectangle onto the atlas: its diagonal holds the extent and row 3 the
  // start, with the same half texel as above.
  EXPECT_FLOAT_EQ(a.matrix.m[0][0], (r[2] - r[0]) / 64.0f);
  EXPECT_FLOAT_EQ(a.matrix.m[1][1], (r[3] - r[1]) / 64.0f);
  EXPECT_FLOAT_EQ(a.matrix.m[3][0], (r[0] + 0.5f) / 64.0f);
  EXPECT_FLOAT_EQ(a.matrix.m[3][1], (r[1] + 0.5f) / 64.0f);

  call.image.Assign("tall");
  call.x = call.y = 0;
  call.screenScaleX = call.screenScaleY = 1.0f;
  call.clip[2] = 5;
  // With no device given, the one set on the manager is used.
  ASSERT_EQ(call.DrawImmediate(nullptr, &manager_), 0) << "the attached device";
  ASSERT_EQ(device_.immediates.size(), 2u);
  const auto& b = device_.immediates[1];
  // The 10 x 20 picture gives 9 x 19, and the right clip at 5 shortens the 9 to 5.
  EXPECT_EQ(std::vector<int32_t>(b.rect, b.rect + 4), (std::vector<int32_t>{0, 0, 5, 19}));
  EXPECT_FLOAT_EQ(b.matrix.m[0][0], 0.0f);
  EXPECT_FLOAT_EQ(b.matrix.m[1][0], (t[2] - t[0]) / 64.0f);
  // Clipping 4 pixels off the right takes them off the entry's vertical run.
  EXPECT_FLOAT_EQ(b.matrix.m[0][1], (t[3] - 4 - t[1]) / 64.0f);

  call.image.Assign("gone");
  // The answer 1 means nothing was drawn; a missing manager and a glyph without an atlas give the
  // same, and the count of draws stays at 2.
  EXPECT_EQ(call.DrawImmediate(&device_, &manager_), 1);
  EXPECT_EQ(call.DrawImmediate(&device_, nullptr), 1);
  TintResourceManagerRenderCallGlyph glyph;
  EXPECT_EQ(glyph.DrawImmediate(&device_, &manager_), 1) << "no glyph atlas";
  EXPECT_EQ(device_.immediates.size(), 2u);
}

TEST_F(Batcher, PoolsHoldFiveThousandImagesAndTenThousandGlyphsAndAllOfThemDraw) {
  testsupport::DebugCapture log;
  Images(5000);
  // The pool is empty, so both calls are refused, yet only the first of them logs a warning.
  EXPECT_FALSE(manager_.QueueImage("square", 0, 0, 0, 1.0f, 1.0f, -1, -1, -1, -1, 1.0f, 1.0f));
  EXPECT_FALSE(manager_.QueueImage("square", 0, 0, 0, 1.0f, 1.0f, -1, -1, -1, -1, 1.0f, 1.0f));
  TERef held;
  held.Adopt(new TRETextureAtlas);
  TRETextureAtlas& font = *held.As<TRETextureAtlas>();
  font.width = font.height = 64;
  font.InitAtlasCells();
  for (int32_t i = 0; i < 10000; ++i) ASSERT_TRUE(manager_.QueueGlyph(&font, 1, 12, 0, 0, 0, 1.0f, 1.0f));
  EXPECT_FALSE(manager_.QueueGlyph(&font, 1, 12, 0, 0, 0, 1.0f, 1.0f));
  int32_t warnings = 0;
  // Searching from position 0 only makes this a prefix test, which adds 1 for each matching
  // message.
  for (const std::string& m : log.Messages()) warnings += m.rfind("4:Interface: more than", 0) == 0;
  EXPECT_EQ(warnings, 2);
  // 15,000 quads need 38 buffers, one more than the ring: the flush draws in
  // rounds, each buffer written before its own draws only.
  ASSERT_EQ(manager_.Flush(true), 0);
  int32_t quads = 0;
  // Two triangles make a quad. Summing over all batches keeps the check independent of how the
  // rounds are divided.
  for (const BatchDevice::Batch& batch : device_.batches) quads += batch.primitives / 2;
  EXPECT_EQ(quads, 15000);
  EXPECT_EQ(manager_.GetFreeImageCalls(), 5000);
  EXPECT_EQ(manager_.GetFreeGlyphCalls(), 10000);
  // The next frame warns again, once for each kind.
  Images(5000);
  EXPECT_FALSE(manager_.QueueImage("square", 0, 0, 0, 1.0f, 1.0f, -1, -1, -1, -1, 1.0f, 1.0f));
  for (int32_t i = 0; i < 10000; ++i) ASSERT_TRUE(manager_.QueueGlyph(&font, 1, 12, 0, 0, 0, 1.0f, 1.0f));
  EXPECT_FALSE(manager_.QueueGlyph(&font, 1, 12, 0, 0, 0, 1.0f, 1.0f));
  warnings = 0;
  for (const std::string& m : log.Messages()) warnings += m.rfind("4:Interface: more than", 0) == 0;
  // The capture is never cleared, so the two earlier warnings are counted again with the two new
  // ones.
  EXPECT_EQ(warnings, 4);
  manager_.Flush(true);
}

TEST_F(Batcher, WithoutADeviceTheQueueWaitsAndAnEmptyFlushStillClearsUsedMarks) {
  manager_.SetDevice(nullptr);
  Images(3);
  // A flush without a device reports success but must keep the calls; emptying the queue here
  // would lose them.
  EXPECT_EQ(manager_.Flush(false), 0);
  EXPECT_EQ(manager_.GetQueuedCount(), 3);
  // Setting the device again is enough: the buffers made in the set-up were not released with it.
  manager_.SetDevice(&device_);
  ASSERT_EQ(manager_.Flush(false), 0);
  EXPECT_EQ(device_.batches.size(), 1u);
  ASSERT_GT(Atlas()->GetEntryCount(), 0);
  // The flush with false leaves the mark on the entry it drew; the one with true clears every mark
  // although nothing is queued.
  EXPECT_EQ(Atlas()->GetEntry(0)->used, 1);
  ASSERT_EQ(manager_.Flush(true), 0);
  for (int32_t i = 0; i < Atlas()->GetEntryCount(); ++i) EXPECT_EQ(Atlas()->GetEntry(i)->used, 0);
}

TEST_F(Batcher, WithoutAPackAtlasEveryImageOfTheOwnerIsPackedOnce) {
  TREResourceManager owner;
  TERef a = MakePicture("A", 4, 4), b = MakePicture("B", 6, 3);
  ASSERT_EQ(owner.RegisterResource(a.As<TEResource>(), "A", -1), 0);
  ASSERT_EQ(owner.RegisterResource(b.As<TEResource>(), "B", -1), 0);
  TintResourceManager other;
  // This owner has no atlas under the expected name, so the manager builds one from the owner's
  // two pictures. No device is needed for that.
  other.Initialize(&owner);
  TRETextureAtlas* built = other.GetInterfaceAtlas();
  ASSERT_NE(built, nullptr);
  EXPECT_EQ(built->GetWidth(), 2048);
  EXPECT_EQ(built->GetEntryCount(), 2);
  EXPECT_EQ(other.GetAtlases().IndexOf(built), 0);
  // Again with the same owner: nothing is added twice, the pools do not grow.
  other.Initialize(&owner);
  EXPECT_EQ(built->GetEntryCount(), 2);
  EXPECT_EQ(other.GetFreeImageCalls(), 5000);
  // Locals go in reverse order, which would let the pictures go before the owner, so they are
  // taken out of it first.
  owner.UnregisterResource(a.As<TEResource>());
  owner.UnregisterResource(b.As<TEResource>());
}

TEST_F(Batcher, DeviceObjectCreationStopsAtTheFirstFailure) {
  TintResourceManager other;
  BatchDevice failing;
  failing.failOn = "CreateIndexBuffer";
  other.SetDevice(&failing);
  EXPECT_EQ(other.CreateDeviceObjects(), -7);
  // The ring was already filled when the index buffer failed, and it stays until it is released.
  EXPECT_EQ(other.GetRing().GetCount(), 37);
  // The device is declared after the manager and dies first. The release clears the manager's
  // pointer to it as well as the ring.
  other.ReleaseDeviceObjects();
  EXPECT_EQ(other.GetRing().GetCount(), 0);
  EXPECT_EQ(other.GetDevice(), nullptr);
}

}  // namespace
