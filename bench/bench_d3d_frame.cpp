// The Direct3D 9 device layer's own cost: one recorded frame of 2,000 draws
// (scene, clear, per draw a blend mode, a texture, a vertex buffer and a
// triangle-list draw; the end and the present) through TPCDXDevice onto the
// headless graphics device, against the same graphics-device calls made
// directly on the bare stand-in. Call logs are off in both, so the
// difference is what the engine's device adds: its caches, tables,
// bindings, counters and the back-buffer copy at present.
#include <benchmark/benchmark.h>

#include "platform/Graphics/GfxDevice.h"
#include "platform/Window.h"
#include "render/D3D9/DXResources.h"
#include "render/D3D9/PCDXDevice.h"
#include "render/Module/RenderModule.h"

namespace {

namespace gfx = plat::gfx;
// Two benchmarks issue the same pattern of frames, one through the engine's device and one
// straight on the graphics device. Each creates its window, device, texture and 300-vertex buffer
// before the timed loop and releases the device objects after it, so the set-up stays out of the
// figures. The draw count and the vertex ranges must stay alike in both, or the difference between
// the times no longer shows the engine's share.
constexpr int kDraws = 2000;

plat::LResult Proc(plat::WindowHandle window, uint32_t message, plat::WParam w, plat::LParam l) {
  return plat::DefWindowProc(window, message, w, l);
}

// Both resets come before the class is registered, so a window does not depend on what an earlier
// benchmark, or an earlier call of the same one, left behind.
plat::WindowHandle MakeWindow() {
  plat::ResetWindowing();
  gfx::ResetAdapterConfig();
  plat::RegisterWindowClass("Bench", 0, &Proc, 0);
  return plat::CreateWindow(0, "Bench", "Bench", plat::kWsOverlappedWindow, 0, 0, 320, 240, nullptr);
}

void ThroughTheDevice(benchmark::State& state) {
  plat::WindowHandle window = MakeWindow();
  InitRenderEngineModule();
  {
    auto* device = new TPCDXDevice;
    device->InitializeAdapter();
    device->CreateDevice(window);
    TERef surface, texture, buffer;
    TREDisplaySurfaceRequest request;
    request.format = 4;
    request.window = window;
    device->CreateDisplaySurface(surface, request);
    device->SetDisplaySurface(surface.As<TREDisplaySurface>());
    device->CreateTexture(texture, {16, 16, 5, 1});
    TREVertexBufferRequest vertices;
    vertices.format = &device->quadFormat;
    vertices.vertexCount = 300;
    vertices.usage = kBufferManaged;
    device->CreateVertexBuffer(buffer, vertices);
    device->direct3DDevice->SetCallLogEnabled(false);
    for (auto _ : state) {
      device->BeginScene();
      device->Clear(1, 0, 1.0f, 0);
      for (int i = 0; i < kDraws; ++i) {
        // The mode flips on every draw, also from one frame to the next (draw 1999 is alpha, draw
        // 0 is off), so the blend state never repeats, while the texture and the buffer stay the
        // same.
        device->SetBlendMode(i & 1 ? kBlendAlpha : kBlendOff);
        device->SetTexture(0, texture.As<TRETexture>());
        device->SetVertexBuffer(0, buffer.As<TREVertexBuffer>());
        // The start vertex cycles through 0, 6, up to 294. Two triangles read six vertices, so the
        // last range ends at 300, just the size of the buffer.
        device->DrawPrimitives(kPrimitiveTriangleList, (i % 50) * 6, 2);
      }
      device->EndScene();
      device->Present();
    }
    state.counters["draws_per_frame"] = device->GetSceneDrawCount();
    // The resources go before the device that made them, and the block closes before the module
    // shuts down.
    buffer.ReleaseRef();
    texture.ReleaseRef();
    surface.ReleaseRef();
    device->Release();
  }
  ShutdownRenderEngineModule();
}

void BareStandIn(benchmark::State& state) {
  plat::WindowHandle window = MakeWindow();
  gfx::Adapter* adapter = gfx::CreateAdapter(gfx::kSdkVersion);
  gfx::PresentParameters parameters;
  parameters.backBufferWidth = parameters.backBufferHeight = 64;
  gfx::Device* device = nullptr;
  adapter->CreateDevice(gfx::kDefaultAdapter, gfx::kDeviceHal, window, gfx::kCreateHardwareVertexProcessing,
                        &parameters, &device);
  gfx::PresentParameters chainParameters;
  gfx::SwapChain* chain = nullptr;
  device->CreateAdditionalSwapChain(&chainParameters, &chain);
  gfx::Texture* texture = nullptr;
  device->CreateTexture(16, 16, 1, 0, gfx::kFormatA8R8G8B8, gfx::kPoolManaged, &texture);
  gfx::VertexBuffer* buffer = nullptr;
  // A vertex takes 24 bytes: four floats of transformed position (16) and one pair of texture
  // coordinates (8). The vertex format and the stream stride below must agree with this.
  device->CreateVertexBuffer(300 * 24, gfx::kUsageWriteOnly, 0, gfx::kPoolManaged, &buffer);
  device->SetCallLogEnabled(false);
  device->SetFVF(gfx::kFvfXyzRhw | gfx::kFvfTex1);
  for (auto _ : state) {
    device->BeginScene();
    device->Clear(0, nullptr, gfx::kClearTarget, 0, 1.0f, 0);
    for (int i = 0; i < kDraws; ++i) {
      // All three states are sent on every draw, with no check for values already set.
      device->SetRenderState(gfx::kRsAlphaBlendEnable, i & 1);
      device->SetRenderState(gfx::kRsSrcBlend, i & 1 ? 5 : 2);
      device->SetRenderState(gfx::kRsDestBlend, i & 1 ? 6 : 1);
      device->SetTexture(0, texture);
      device->SetStreamSource(0, buffer, 0, 24);
      device->DrawPrimitive(gfx::kPrimitiveTriangleList, (i % 50) * 6, 2);
    }
    device->EndScene();
    chain->Present(nullptr, nullptr, nullptr, nullptr, 0);
  }
  buffer->Release();
  texture->Release();
  chain->Release();
  device->Release();
  adapter->Release();
}

BENCHMARK(ThroughTheDevice)->Unit(benchmark::kMicrosecond);
BENCHMARK(BareStandIn)->Unit(benchmark::kMicrosecond);

}  // namespace
