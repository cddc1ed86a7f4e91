// The GL executor's own cost: one 1280 x 720 frame on the graphics device
// (scene, clear, a half-size render target cleared and stretched onto the
// back buffer, present) on the GL executor (upload, show in a real window,
// read back) against the same frame on the recording executor. Counters
// give frames per second. The GL side needs a display and runs only with
// VT_DISPLAY_TESTS set, e.g. under Mesa's software renderer:
//   xvfb-run -a -s "-screen 0 1920x1080x24" env VT_DISPLAY_TESTS=1
//     LIBGL_ALWAYS_SOFTWARE=1 build/release/bench/vt_bench
//     --benchmark_filter=Frame1280x720
// Without it the GL side is skipped (the X and GL libraries' own leftovers
// would trip the leak check of a sanitizer build).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "platform/Desktop.h"
#include "platform/Graphics/GfxDevice.h"
#include "platform/Window.h"

namespace {

namespace gfx = plat::gfx;

plat::LResult Proc(plat::WindowHandle window, uint32_t message, plat::WParam w, plat::LParam l) {
  return plat::DefWindowProc(window, message, w, l);
}

void Frame(benchmark::State& state, uint32_t executor) {
  const bool gl = executor == gfx::kExecutorGl;
  if (gl && (!std::getenv("VT_DISPLAY_TESTS") || !plat::DisplayPresent() || !plat::StartDesktop())) {
    state.SkipWithError("needs a display and VT_DISPLAY_TESTS");
    return;
  }
  plat::ResetWindowing();
  plat::RegisterWindowClass("Bench", 0, &Proc, 0);
  plat::WindowHandle window =
      plat::CreateWindow(0, "Bench", "Bench", plat::kWsOverlappedWindow, 0, 0, 1280, 720, nullptr);
  plat::ShowWindow(window, plat::kSwShow);
  gfx::AdapterConfig config;
  config.executor = executor;
  gfx::SetAdapterConfig(config);
  gfx::Adapter* adapter = gfx::CreateAdapter(gfx::kSdkVersion);
  gfx::PresentParameters parameters;
  gfx::Device* device = nullptr;
  gfx::Surface* back = nullptr;
  gfx::Surface* target = nullptr;
  if (adapter->CreateDevice(gfx::kDefaultAdapter, gfx::kDeviceHal, window, gfx::kCreateHardwareVertexProcessing,
                            &parameters, &device) < 0 ||
      (gl && std::string(device->ExecutorName()) != "gl")) {
    state.SkipWithError("no device on that executor");
  } else {
    device->SetCallLogEnabled(false);
    device->GetBackBuffer(0, 0, gfx::kBackBufferMono, &back);
    device->CreateRenderTarget(640, 360, gfx::kFormatX8R8G8B8, 0, 0, 0, &target);
    for (auto _ : state) {
      device->BeginScene();
      device->SetRenderTarget(0, target);
      device->Clear(0, nullptr, gfx::kClearTarget, 0xFF336699u, 1.0f, 0);
      device->SetRenderTarget(0, back);
      device->Clear(0, nullptr, gfx::kClearTarget, 0xFF000000u, 1.0f, 0);
      device->StretchRect(target, nullptr, back, nullptr, gfx::kFilterLinear);
      device->EndScene();
      device->Present(nullptr, nullptr, nullptr, nullptr);
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  }
  if (target) target->Release();
  if (back) back->Release();
  if (device) device->Release();
  adapter->Release();
  gfx::ResetAdapterConfig();
  plat::ResetWindowing();
  if (gl) plat::StopDesktop();
}

void BM_Frame1280x720OnGl(benchmark::State& state) { Frame(state, gfx::kExecutorGl); }
BENCHMARK(BM_Frame1280x720OnGl)->Unit(benchmark::kMillisecond);

void BM_Frame1280x720Recorded(benchmark::State& state) { Frame(state, gfx::kExecutorRecording); }
BENCHMARK(BM_Frame1280x720Recorded)->Unit(benchmark::kMillisecond);

}  // namespace
