// The render device's state cache and vertex conversion.
//
// State blocks: one frame replays a recorded sequence of render-state records
// (the passes of a frame, each applied before every one of its draws) on the
// recording test device. With the cache the device passes on only the
// states that change, as a hardware device does; without it every setter
// reaches the hardware. The counter calls_per_frame is the number of device
// calls that would reach the hardware.
//
// Vertices: ConvertVertices of 100,000 vertices from the standard format into
// a packed one, and between equal formats, against memcpy of the same bytes.
//
// Immediate drawing: one frame is 100 small DrawDynamic batches of 6 input
// vertices streamed through the device's dynamic ring (written in the ring's
// layout with the colour, locked, bound and drawn), against memcpy of the
// same vertex bytes into a buffer of the ring's size.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "render/Device/REDevice.h"
#include "render/Device/REImmediate.h"
#include "render/Device/tests/RecordingDevice.h"

namespace {

struct Pass {
  TRERenderStateRecord record;
  int draws;
};

std::vector<Pass> RecordedFrame() {
  std::vector<Pass> passes;
  auto add = [&](int draws, auto edit) {
    Pass pass;
    InitRenderStateRecord(&pass.record);
    edit(pass.record);
    pass.draws = draws;
    passes.push_back(pass);
  };
  add(120, [](TRERenderStateRecord&) {});  // opaque
  add(8, [](TRERenderStateRecord& r) {     // shadow volumes
    r.colorWriteEnable = 0;
    r.depthWriteEnable = 0;
    r.stencilEnable = 1;
    r.twoSidedStencil = 1;
    r.cullMode = kCullNone;
    r.stencilOperations = {kStencilKeep, kStencilIncrementWrap, kStencilKeep};
    r.backStencilOperations = {kStencilKeep, kStencilDecrementWrap, kStencilKeep};
  });
  add(40, [](TRERenderStateRecord& r) {  // alpha-blended
    r.blendMode = kBlendAlpha;
    r.depthWriteEnable = 0;
    r.alphaTestEnable = 1;
    r.alphaReference = 0.5f;
  });
  add(30, [](TRERenderStateRecord& r) {  // additive effects
    r.blendMode = kBlendAdd;
    r.depthWriteEnable = 0;
    r.fogMode = kFogVertexLinear;
    for (int s = 0; s < 2; ++s) r.addressModes[s] = kAddressClamp;
  });
  add(60, [](TRERenderStateRecord& r) {  // interface
    r.blendMode = kBlendAlpha;
    r.depthEnable = 0;
    r.cullMode = kCullNone;
    r.filters[0] = kFilterPoint;
    r.mipFilters[0] = kMipNone;
  });
  return passes;
}

void ReplayFrames(benchmark::State& state, bool cached) {
  const std::vector<Pass> frame = RecordedFrame();
  TRecordingDevice device;
  device.record = false;
  device.filter = cached;
  int64_t frames = 0;
  for (auto _ : state) {
    for (const Pass& pass : frame)
      for (int draw = 0; draw < pass.draws; ++draw) device.ApplyStateBlock(pass.record);
    ++frames;
  }
  state.counters["calls_per_frame"] = benchmark::Counter(static_cast<double>(device.hardwareCalls) /
                                                         static_cast<double>(frames > 0 ? frames : 1));
}

void BM_StateBlocksWithCache(benchmark::State& state) { ReplayFrames(state, true); }
BENCHMARK(BM_StateBlocksWithCache);

void BM_StateBlocksWithoutCache(benchmark::State& state) { ReplayFrames(state, false); }
BENCHMARK(BM_StateBlocksWithoutCache);

constexpr int32_t kVertices = 100000;

TREVertexList& StandardVertices() {
  static TREVertexList list;
  if (list.GetCount() == 0) {
    uint8_t* data = list.AddVertices(kVertices);
    for (int32_t i = 0; i < kVertices; ++i) {
      const float v[8] = {0.5f * i, 1.0f, -2.0f, 0.0f, 1.0f, 0.0f, 0.001f * i, 0.25f};
      std::memcpy(data + 32 * i, v, sizeof(v));
    }
  }
  return list;
}

void BM_ConvertVerticesToPackedFormat(benchmark::State& state) {
  TREVertexList& in = StandardVertices();
  TREVertexFormat packed;
  for (uint32_t code : {kElementPosition, kElementNormalSByte, kElementTexCoordHalf, kElementColor})
    packed.AddElement(code);
  TREVertexList out;
  out.SetFormat(packed);
  out.AddVertices(kVertices);
  for (auto _ : state) {
    ConvertVertices(SpanOf(out), SpanOf(in));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kVertices);
}
BENCHMARK(BM_ConvertVerticesToPackedFormat);

void BM_ConvertVerticesSameFormat(benchmark::State& state) {
  TREVertexList& in = StandardVertices();
  TREVertexList out;
  out.AddVertices(kVertices);
  for (auto _ : state) {
    ConvertVertices(SpanOf(out), SpanOf(in));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kVertices);
}
BENCHMARK(BM_ConvertVerticesSameFormat);

void BM_MemcpyVertices(benchmark::State& state) {
  TREVertexList& in = StandardVertices();
  std::vector<uint8_t> out(static_cast<size_t>(kVertices) * 32);
  for (auto _ : state) {
    std::memcpy(out.data(), in.GetData(), out.size());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kVertices);
}
BENCHMARK(BM_MemcpyVertices);

constexpr int32_t kBatches = 100;
constexpr int32_t kBatchVertices = 6;

void BM_DrawDynamicFrame(benchmark::State& state) {
  TRecordingDevice device;
  device.record = false;
  device.CreateDevice(nullptr);
  device.Ring()->recordLocks = false;
  TREInputVertex vertices[kBatchVertices];
  for (int32_t i = 0; i < kBatchVertices; ++i) vertices[i] = {1.0f * i, 2.0f, 0.0f, 0.5f, 0.25f};
  for (auto _ : state) {
    for (int32_t batch = 0; batch < kBatches; ++batch)
      device.DrawDynamic(kPrimitiveTriangleList, vertices, kBatchVertices, 2, 0);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBatches * kBatchVertices);
}
BENCHMARK(BM_DrawDynamicFrame);

void BM_MemcpyDynamicFrame(benchmark::State& state) {
  std::vector<uint8_t> ring(static_cast<size_t>(kDynamicVertexCount) * kDynamicVertexSize);
  TREDynamicVertex vertices[kBatchVertices];
  for (int32_t i = 0; i < kBatchVertices; ++i) vertices[i] = {1.0f * i, 2.0f, 0.0f, 0.5f, 0.25f, 0xFFFFFFFF};
  size_t position = 0;
  for (auto _ : state) {
    for (int32_t batch = 0; batch < kBatches; ++batch) {
      if (position + sizeof(vertices) > ring.size()) position = 0;
      std::memcpy(ring.data() + position, vertices, sizeof(vertices));
      position += sizeof(vertices);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBatches * kBatchVertices);
}
BENCHMARK(BM_MemcpyDynamicFrame);

}  // namespace
