// Particle pools: the two ends, batches, set-up on a recording device, the
// frame table and how the renderer drives a pool through a frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "base/Storage/EDataBuffer.h"
#include "base/Storage/EStream.h"
#include "render/Device/REDeclaration.h"
#include "render/Device/REHelpers.h"
#include "render/Device/REShaderProgram.h"
#include "render/Effects/tests/EffectDevice.h"
#include "render/Frame/RERenderer.h"
#include "render/Scene/RECamera.h"
#include "render/Scene/REScene.h"

namespace {

// The pending buffer is shared by the whole program. An ASSERT here leaves only this helper, so
// the calling test goes on after a failure.
void SetPendingMap(const std::vector<uint8_t>& bytes) {
  TEDataBuffer& data = PendingParticleMapData();
  ASSERT_TRUE(data.Allocate(static_cast<int32_t>(bytes.size())));
  // An empty vector may have a null data pointer, which memcpy must not be given.
  if (!bytes.empty()) std::memcpy(data.GetData(), bytes.data(), bytes.size());
}

struct PoolFixture : ::testing::Test {
  PoolFixture() {
    RegisterEngineShaderNames();
    RegisterRendererShaderNames();
  }
  // Map bytes that a test leaves behind would otherwise be picked up by the next system to load a
  // table.
  ~PoolFixture() override { PendingParticleMapData().Free(); }
  // Makes the fixture's system with the given capacity. The map is set afresh each time because a
  // successful load frees it.
  TREParticleSubset& Pool(int32_t capacity, int32_t pies = 2) {
    SetPendingMap(ParticleMapBytes(100, 100));
    EXPECT_EQ(system.Initialize(&device, pies, capacity, nullptr), 0);
    return system.pool;
  }
  // Adds a plain particle at the front (end 0) or the back (end 1) and passes on the record, or
  // null when the pool refuses it.
  TREParticleRecord* Add(int32_t end) {
    const float half[2] = {1.0f, 1.0f};
    return system.pool.AddBillboardParticle({0.0f, 0.0f, 0.0f}, end, 1, half, 0.0f, 0xFFFFFFFF);
  }

  TEffectDevice device;
  TREParticles system;
};

TEST_F(PoolFixture, TheTwoEndsFillThePoolAndEmptyingRestoresTheBackIndex) {
  TREParticleSubset& pool = Pool(3);
  // backIndex is the next free back slot, so an empty pool of 3 starts at 2 and counts down.
  EXPECT_EQ(pool.backIndex, 2);
  EXPECT_EQ(Add(0), &pool.particles[0]);
  EXPECT_EQ(Add(1), &pool.particles[2]);
  // Slot 1 is the last free one, and either end could have taken it. Afterwards frontCount is 2
  // and backIndex 1: the two have crossed, and usedCount is what equals the capacity.
  EXPECT_EQ(Add(0), &pool.particles[1]);
  EXPECT_EQ(pool.frontCount, 2);
  EXPECT_EQ(pool.backIndex, 1);
  EXPECT_EQ(pool.usedCount, 3);
  // A full pool refuses both ends and leaves all three counters as they were.
  for (int32_t end : {0, 1}) {
    EXPECT_EQ(Add(end), nullptr);
    EXPECT_EQ(pool.frontCount, 2);
    EXPECT_EQ(pool.backIndex, 1);
    EXPECT_EQ(pool.usedCount, 3);
  }
  pool.Empty();
  EXPECT_EQ(pool.backIndex, 2);
  EXPECT_EQ(pool.usedCount, 0);
  EXPECT_EQ(pool.frontCount, 0);

  // Released, the pool takes nothing.
  system.Release();
  EXPECT_EQ(Add(0), nullptr);
  EXPECT_EQ(system.GetDevice(), nullptr);
}

TEST_F(PoolFixture, AddOperationsFillTheRecord) {
  TREParticleSubset& pool = Pool(8);
  TREParticleDescription d;
  d.frame = 0x10005;  // only the low 16 bits count
  d.position[0] = 1.0f;
  d.halfWidth = 2.0f;
  d.halfHeight = 3.0f;
  d.angle = 0.5f;
  d.colour = 0x11223344;
  d.end = 1;
  TREParticleRecord* r = pool.AddParticleRecord(d);
  ASSERT_EQ(r, &pool.particles[7]);
  EXPECT_EQ(r->frame, 5);
  EXPECT_EQ(r->oriented, 0);
  EXPECT_FLOAT_EQ(r->shape[0], 2.0f);
  // For a billboard, shape holds sizes and an angle: the half width in 0, the angle in 2. An
  // oriented particle uses the same array for two axes, the first from 0 and the second from 3.
  EXPECT_FLOAT_EQ(r->shape[2], 0.5f);
  EXPECT_EQ(r->colour, 0x11223344u);

  // A quarter turn about z: the first row of the rotation is (0, 1, 0).
  const float half[2] = {2.0f, 4.0f};
  r = pool.AddRotatedParticle({0, 0, 0}, 0, 1, {0.0f, 0.0f, 1.5707964f}, half, 0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->oriented, 1);
  EXPECT_NEAR(r->shape[0], 0.0f, 1e-6f);
  // The turned first axis lies along y with length 2 and the second along x with length 4. The
  // signs are left open by fabs.
  EXPECT_NEAR(std::fabs(r->shape[1]), 2.0f, 1e-6f);
  EXPECT_NEAR(std::fabs(r->shape[3]), 4.0f, 1e-6f);

  // In a frame that scales by 3, the axes grow with it.
  TEMatrix4x4 world;
  MatrixIdentity(&world);
  world.m[0][0] = world.m[1][1] = world.m[2][2] = 3.0f;
  r = pool.AddRotatedParticleInFrame({0, 0, 0}, 0, 1, {0, 0, 0}, world, half, 0);
  ASSERT_NE(r, nullptr);
  // The half sizes 2 and 4 are multiplied by the frame's scale of 3, giving 6 along x for the
  // first axis and 12 along y for the second.
  EXPECT_FLOAT_EQ(r->shape[0], 6.0f);
  EXPECT_FLOAT_EQ(r->shape[4], 12.0f);
}

TEST_F(PoolFixture, BatchesKeepTheirStartsAndDropEmptyOnes) {
  TREParticleSubset& pool = Pool(16);
  pool.EndParticleBatch();  // nothing open: nothing happens
  EXPECT_EQ(pool.batchCount, 0);

  pool.BeginParticleBatch({1, 2, 3});
  Add(0);
  // The batch is still open, so its start and the particle already added are kept: it ends with
  // both particles and the newer emitter.
  pool.BeginParticleBatch({4, 5, 6});  // moves the sort point only
  Add(0);
  pool.EndParticleBatch();
  ASSERT_EQ(pool.batchCount, 1);
  const TREParticleBatch& first = pool.batches[0];
  EXPECT_EQ(first.frontStart, 0);
  EXPECT_EQ(first.frontCount, 2);
  EXPECT_EQ(first.backCount, 0);
  EXPECT_FLOAT_EQ(first.emitter[0], 4.0f);

  pool.BeginParticleBatch({0, 0, 0});  // adds nothing: not kept
  pool.EndParticleBatch();
  EXPECT_EQ(pool.batchCount, 1);

  pool.BeginParticleBatch({0, 0, 0});
  // In a pool of 16 these take slots 15, 14 and 13. The batch records the lowest, so its range can
  // be drawn upwards from there.
  for (int i = 0; i < 3; ++i) Add(1);
  pool.EndParticleBatch();
  ASSERT_EQ(pool.batchCount, 2);
  EXPECT_EQ(pool.batches[1].frontCount, 0);
  EXPECT_EQ(pool.batches[1].backCount, 3);
  EXPECT_EQ(pool.batches[1].backStart, 13) << "the lowest back slot used";
}

TEST_F(PoolFixture, PastTheLastKeptBatchParticlesAreAddedButNotQueued) {
  TREParticleSubset& pool = Pool(1000);
  // Eleven batches more than the 749 that can be drawn. The pool has room for all 760 particles,
  // so what runs out is the batch list, not the slots.
  for (int i = 0; i < 760; ++i) {
    pool.BeginParticleBatch({0, 0, static_cast<float>(i)});
    Add(0);
    pool.EndParticleBatch();
  }
  EXPECT_EQ(pool.batchCount, TREParticleSubset::kKeptBatches);
  EXPECT_EQ(pool.usedCount, 760);
  // A code above 0 also counts as success here, and no camera is given because only the batch
  // counts matter.
  ASSERT_GE(pool.PrepareParticleVertices(nullptr, nullptr, system.FrameTable().GetFrames()), 0);
  EXPECT_EQ(pool.drawableBatchCount, 749);

  TRERenderer renderer;
  // This renderer is never initialized, so its render list needs its capacities before anything
  // can be queued.
  ASSERT_EQ(renderer.GetRenderList().SetCapacities(TRERenderer::kObjectArenaBytes,
                                                   TRERenderer::kParameterArenaBytes),
            0);
  ASSERT_EQ(system.QueueParticleBatches(&renderer), 0);
  EXPECT_EQ(renderer.GetRenderList().buckets[4].count, 749);
  EXPECT_EQ(system.renderer, &renderer);
}

TEST_F(PoolFixture, SetUpMakesTheFixedIndexBufferAndTheDynamicVertexBuffer) {
  TREParticleSubset& pool = Pool(5, 3);
  auto* indices = pool.indexBuffer.As<TMemoryIndexBuffer>();
  ASSERT_NE(indices, nullptr);
  EXPECT_EQ(indices->indexSize, 1) << "16-bit";
  // Six indices for each of the 5 slots; likewise 5 x 4 = 20 vertices, and 12 vertices for each of
  // the 3 pies, four triangles apiece.
  EXPECT_EQ(indices->count, 30);
  const auto* i16 = reinterpret_cast<const uint16_t*>(indices->bytes.data());
  // Slot 2 starts at vertex 8 and at index 12, with corners 0 1 3 and 0 3 2.
  const uint16_t slot2[6] = {8, 9, 11, 8, 11, 10};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(i16[12 + k], slot2[k]);

  auto* vertices = pool.vertexBuffer.As<TMemoryVertexBuffer>();
  ASSERT_NE(vertices, nullptr);
  EXPECT_EQ(vertices->vertexCount, 20);
  // Three floats of position, a 32-bit colour and two texture coordinates: 12 + 4 + 8 bytes, in
  // the three elements checked below.
  EXPECT_EQ(vertices->format.GetVertexSize(), 24);
  EXPECT_EQ(pool.pieVertexBuffer.As<TMemoryVertexBuffer>()->vertexCount, 36);
  auto* declaration = pool.declaration.As<TREVertexDeclaration>();
  ASSERT_NE(declaration, nullptr);
  EXPECT_EQ(declaration->description.GetCount(), 3);

  // Past 16-bit vertex numbers, and without a device, nothing is made.
  TREParticles big;
  EXPECT_LT(big.Initialize(&device, 0, TREParticleSubset::kMaxCapacity + 1, nullptr), 0);
  TREParticles none;
  EXPECT_EQ(none.Initialize(nullptr, 0, 10, nullptr), E_FAIL);
  // A second system takes the first one's device and table.
  TREParticles second;
  // No map is pending any more, as the first system's load freed it, so the table can only come
  // from `system`.
  EXPECT_EQ(second.Initialize(nullptr, 2, 10, &system), 0);
  EXPECT_EQ(second.GetDevice(), &device);
  // The addresses are compared because the table is shared, not copied.
  EXPECT_EQ(&second.FrameTable(), &system.FrameTable());
  EXPECT_EQ(second.pool.frameCount, 100);
}

TEST_F(PoolFixture, ADeviceFailureIsReturnedAndTheMadeObjectsStayUntilReleased) {
  // The device refuses this one call with -7. The vertex buffer is made before it and therefore
  // exists after the failure.
  device.failOn = "CreateIndexBuffer";
  SetPendingMap(ParticleMapBytes(1, 1));
  EXPECT_EQ(system.Initialize(&device, 2, 8, nullptr), -7);
  EXPECT_NE(system.pool.vertexBuffer.Get(), nullptr);
  EXPECT_EQ(system.FrameTable().GetFrameCount(), 1) << "the map still loads";
  // Release must also clear up a system whose set-up stopped halfway.
  system.Release();
  EXPECT_EQ(system.pool.vertexBuffer.Get(), nullptr);
  EXPECT_EQ(system.pool.declaration.Get(), nullptr);
}

// ---- Frame table -----------------------------------------------------------------------

TEST(ParticleMapFile, ReadsWellFormedDataAndRefusesTheRest) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool ok;
    int32_t frames;
  };
  std::vector<uint8_t> wrongTag = ParticleMapBytes(1, 1);
  wrongTag[2] = 'X';
  // The tag and only one of the two count bytes.
  std::vector<uint8_t> shortCount = {'C', 'P', 'T', 1};
  std::vector<uint8_t> partRect = ParticleMapBytes(1, 1);
  // Leaves 15 of the rectangle's 16 bytes, so a partly stored rectangle is refused like a missing
  // one.
  partRect.pop_back();
  const Case cases[] = {
      {"count 0", ParticleMapBytes(0, 0), true, 0},
      {"two frames", ParticleMapBytes(2, 2), true, 2},
      {"count 4, three rectangles", ParticleMapBytes(4, 3), false, 0},
      {"a rectangle cut short", partRect, false, 0},
      {"no count", shortCount, false, 0},
      {"empty", {}, false, 0},
  };
  for (const Case& c : cases) {
    TREParticleMapFile table;
    TEDataReadStream stream(static_cast<const void*>(c.bytes.data()), static_cast<int32_t>(c.bytes.size()));
    EXPECT_EQ(table.Read(&stream), c.ok) << c.name;
    EXPECT_EQ(table.GetFrameCount(), c.frames) << c.name;
    // A valid map with count 0 also has no frame array, so callers can't tell it from a failed
    // read by the pointer alone.
    if (c.frames == 0) {
      EXPECT_EQ(table.GetFrames(), nullptr) << c.name;
    }
  }

  // The rectangles as stored; a wrong tag changes nothing, a short block empties.
  TREParticleMapFile table;
  std::vector<uint8_t> two = ParticleMapBytes(2, 2);
  TEDataReadStream stream(static_cast<const void*>(two.data()), static_cast<int32_t>(two.size()));
  ASSERT_TRUE(table.Read(&stream));
  EXPECT_FLOAT_EQ(table.GetFrames()[1].uA, 1.0f);
  // Frame 1 runs from u 1 to 1.25 and from v 1.5 to 1.75.
  EXPECT_FLOAT_EQ(table.GetFrames()[1].vB, 1.75f);
  TEDataReadStream wrong(static_cast<const void*>(wrongTag.data()), static_cast<int32_t>(wrongTag.size()));
  EXPECT_FALSE(table.Read(&wrong));
  // The tag is checked before the table is touched, so the two frames read earlier survive.
  EXPECT_EQ(table.GetFrameCount(), 2);
  // Three rectangles are promised and one is there. By then the old frames are already given up,
  // so the table ends empty instead of keeping them.
  std::vector<uint8_t> cut = ParticleMapBytes(3, 1);
  TEDataReadStream shortStream(static_cast<const void*>(cut.data()), static_cast<int32_t>(cut.size()));
  EXPECT_FALSE(table.Read(&shortStream));
  EXPECT_EQ(table.GetFrameCount(), 0);
}

TEST(ParticleMapFile, TheFirstSystemTakesThePendingDataOnce) {
  TREParticles first;
  // Counts on no earlier test having left map data pending.
  EXPECT_EQ(first.LoadParticleMap(nullptr), -1) << "no data";

  std::vector<uint8_t> bad = ParticleMapBytes(2, 2);
  bad[0] = 'X';
  SetPendingMap(bad);
  EXPECT_EQ(first.LoadParticleMap(nullptr), -1);
  EXPECT_EQ(PendingParticleMapData().GetSize(), static_cast<int32_t>(bad.size())) << "kept on a failure";

  SetPendingMap(ParticleMapBytes(3, 3));
  EXPECT_EQ(first.LoadParticleMap(nullptr), 0);
  EXPECT_EQ(PendingParticleMapData().GetSize(), 0) << "freed once read";
  EXPECT_EQ(first.pool.frameCount, 3);
  // Nothing is pending now, so success shows that a loaded table is kept and the pending data
  // isn't looked at.
  EXPECT_EQ(first.LoadParticleMap(nullptr), 0) << "already loaded";

  TREParticles second;
  EXPECT_EQ(second.LoadParticleMap(&first), 0);
  EXPECT_EQ(second.pool.frameCount, 3);
  // Equal pointers: both systems read one frame array.
  EXPECT_EQ(second.FrameTable().GetFrames(), first.FrameTable().GetFrames());
}

// ---- Through the renderer ------------------------------------------------------------------

struct RendererParticles : PoolFixture {
  RendererParticles() {
    auto* camera = new TRECamera;
    // The camera looks down -z from z = 10, so a batch at z = 0 is 10 units away and one at z = 8
    // only 2.
    camera->SetPosition({0.0f, 0.0f, 10.0f});
    camera->UpdateProjection();
    scene.camera = camera;
    camera->Release();
    // The renderer's own particle systems load their table during Initialize, so the map has to be
    // pending by then.
    SetPendingMap(ParticleMapBytes(100, 100));
    EXPECT_EQ(renderer.Initialize(nullptr, &device), 0);
    device.Clear();
    // The trace belongs to the derived device, so Clear on the base doesn't reach it.
    device.trace.clear();
  }
  // The base fixture's destructor and its device come after this, so the device outlives the
  // renderer's shutdown.
  ~RendererParticles() override { renderer.Shutdown(); }
  HRESULT Frame() {
    const HRESULT begun = renderer.BeginScene(&scene);
    return begun < 0 ? begun : renderer.EndScene();
  }
  // Goes through the renderer instead of a pool; the particle ends up in the first pool, in
  // whichever batch is open there.
  void Emit(int32_t end, float z) {
    TREParticleEmission e = {};
    e.frame = 2;
    e.position[2] = z;
    e.halfWidth = e.halfHeight = 1.0f;
    e.colour = 0xFF0000FF;
    e.end = end;
    renderer.EmitParticle(e);
  }

  TREScene scene;
  TRERenderer renderer;
};

TEST_F(RendererParticles, AFrameDrawsEachKeptBatchInBucketFourAndEmptiesThePool) {
  TREParticleSubset& pool = renderer.particlePools[0].pool;
  EXPECT_EQ(pool.frameCount, 100);
  // Two batches: the far one (two alpha particles) is drawn first.
  pool.BeginParticleBatch({0, 0, 0});
  Emit(0, 0.0f);
  Emit(0, 0.0f);
  pool.EndParticleBatch();
  pool.BeginParticleBatch({0, 0, 8});
  Emit(1, 8.0f);
  pool.EndParticleBatch();
  ASSERT_EQ(Frame(), 0);

  EXPECT_EQ(renderer.lastBucketCounts[4], 2);
  // Two front particles: vertices 0 to 8, 4 triangles.
  const int far = device.At("indexed 0 0 8 0 4");
  // The back particle is in the last slot, 15999: vertices 63996 to 64000, first index 15999 x 6 =
  // 95994, 2 triangles.
  const int nearAdditive = device.At("indexed 0 63996 64000 95994 2");
  ASSERT_GE(far, 0);
  ASSERT_GE(nearAdditive, 0);
  EXPECT_LT(far, nearAdditive) << "back to front";

  EXPECT_EQ(pool.usedCount, 0);
  EXPECT_EQ(pool.batchCount, 0);
  EXPECT_EQ(pool.backIndex, TREParticles::kParticleCount - 1);

  // Vertices were written at the particles' own slots, colour in vertex order.
  const auto* v = reinterpret_cast<const TREEffectVertex*>(pool.vertexBuffer.As<TMemoryVertexBuffer>()->bytes.data());
  EXPECT_EQ(v[0].colour, 0xFFFF0000u);
  EXPECT_FLOAT_EQ(v[4 * 15999 + 3].z, 8.0f);
}

TEST_F(RendererParticles, DrawnAtOnceWhileTheRendererDrawsImmediately) {
  TREParticleSubset& pool = renderer.particlePools[0].pool;
  pool.BeginParticleBatch({0, 0, 0});
  Emit(0, 0.0f);
  pool.EndParticleBatch();
  // There is no BeginScene here to set the camera, so it is lent by hand and taken back before the
  // checks.
  renderer.camera = scene.GetCamera();
  ASSERT_GE(renderer.particlePools[0].PrepareFrame(renderer.camera, nullptr), 0);
  renderer.drawAtOnce = 1;
  ASSERT_EQ(renderer.particlePools[0].QueueParticleBatches(&renderer), 0);
  renderer.drawAtOnce = 0;
  renderer.camera = nullptr;
  // The batch was drawn straight away, as the next check shows, and must not wait in the bucket as
  // well, or it would be drawn twice.
  EXPECT_EQ(renderer.GetRenderList().buckets[4].count, 0);
  EXPECT_GE(device.At("indexed 0 0 4 0 2"), 0);
}

}  // namespace

namespace {

TEST(EffectVectorHelpers, SegmentsBoxesAndRotations) {
  // The differences are 3, 4 and 0, so the length is 5.
  EXPECT_FLOAT_EQ(SegmentLength({1, 2, 3}, {4, 6, 3}), 5.0f);
  EXPECT_FLOAT_EQ(SegmentLength({1, 2, 3}, {1, 2, 3}), 0.0f);
  TEVector3 minimum, size;
  // The box is given by centre and half size: the minimum is centre minus half (1 - 0.5, 3 - 2),
  // the size twice the half (2 x 1).
  BoxMinAndSize({1, 2, 3}, {0.5f, 1.0f, 2.0f}, &minimum, &size);
  EXPECT_FLOAT_EQ(minimum.x, 0.5f);
  EXPECT_FLOAT_EQ(minimum.z, 1.0f);
  EXPECT_FLOAT_EQ(size.y, 2.0f);
  // Row vectors: x goes to the first row; the translation is left out.
  TEMatrix4x4 m;
  MatrixIdentity(&m);
  m.m[0][0] = 0.0f;
  m.m[0][1] = 1.0f;
  m.m[3][0] = 9.0f;
  TEVector3 turned;
  // (2, 0, 0) takes twice the first row, (0, 1, 0), which is (0, 2, 0); the 9 in the last row
  // stays out because this is a direction.
  RotateVector(m, {2, 0, 0}, &turned);
  EXPECT_FLOAT_EQ(turned.x, 0.0f);
  EXPECT_FLOAT_EQ(turned.y, 2.0f);
  TREAlignedMatrix holder;
  holder = m;
  TEVector3 point = {2, 0, 0};
  // As a point the same vector also gets the translation, so x becomes 0 + 9.
  AlignedMatrixTransformPointInPlace(holder, &point);
  EXPECT_FLOAT_EQ(point.x, 9.0f);
  EXPECT_FLOAT_EQ(point.y, 2.0f);
  // The angle is in radians: a quarter of pi has a tangent of 1.
  EXPECT_NEAR(FloatTan(0.7853982f), 1.0f, 1e-6f);
}

}  // namespace
