// The GL executor's own cost: one 1280 x 720 frame on the graphics device
// (scene, clear, a half-size render target cleared and stretched onto the
// back buffer, present) on the GL executor (upload, show in a real window,
// read back) against the same frame on the recording executor; and the
// same frame with 200 blended, textured quads drawn by a translated program
// pair, their constants changed between draws (what each draw costs: states,
// constants, the target kept in GL until the present). Counters give frames
// per second. The GL side needs a display and runs only with
// VT_DISPLAY_TESTS set, e.g. under Mesa's software renderer:
//   xvfb-run -a -s "-screen 0 1920x1080x24" env VT_DISPLAY_TESTS=1
//     LIBGL_ALWAYS_SOFTWARE=1 build/release/bench/vt_bench
//     --benchmark_filter=Frame1280x720
// Without it the GL side is skipped (the X and GL libraries' own leftovers
// would trip the leak check of a sanitizer build).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Desktop.h"
#include "platform/Graphics/GfxDevice.h"
#include "platform/Graphics/GfxExtensions.h"
#include "platform/Window.h"

namespace {

namespace gfx = plat::gfx;

// Draws one fixed frame through a chosen executor and times it. Frame does the whole run: it opens
// a window, selects the executor in the adapter configuration, creates the device, loops over the
// frame and takes everything down again. Quads holds the shaders, geometry and texture for the
// runs with draws, and is filled through Compile once a device exists. The benchmark functions
// differ in executor and draw count alone. Windowing and adapter configuration are shared by the
// process, so Frame resets both before it returns from a run that got past the display check.
plat::LResult GlFrameProc(plat::WindowHandle window, uint32_t message, plat::WParam w, plat::LParam l) {
  return plat::DefWindowProc(window, message, w, l);
}

// Place holds the offset in xy and the size in zw. With (-1, -1, 0.4, 0.5) the corner (1, 1) lands
// at (-0.6, -0.5) in clip space; the same 0 to 1 corner serves as the texture coordinate.
constexpr const char* kVertexProgram =
    "float4 Place : register(c0);\n"
    "struct Out { float4 position : POSITION; float2 uv : TEXCOORD0; };\n"
    "Out main(float2 corner : POSITION) {\n"
    "  Out o; o.position = float4(Place.xy + corner * Place.zw, 0.5, 1.0); o.uv = corner; return o;\n"
    "}\n";
// The texture is opaque, so the alpha that reaches the blender is the tint's own, 0.3 in Draw.
constexpr const char* kPixelProgram =
    "sampler2D picture : register(s0);\n"
    "float4 Tint : register(c0);\n"
    "float4 main(float2 uv : TEXCOORD0) : COLOR { return tex2D(picture, uv) * Tint; }\n";

// Returns the shader code as 32-bit words, or an empty vector when compiling fails. The compiler's
// messages are released unread, and either blob may be null.
std::vector<uint32_t> Compile(const char* source, const char* profile) {
  gfx::Blob* code = nullptr;
  gfx::Blob* messages = nullptr;
  std::vector<uint32_t> words;
  if (gfx::ext::CompileShader(source, static_cast<uint32_t>(std::strlen(source)), nullptr, nullptr, "main", profile, 0,
                              &code, &messages, nullptr) >= 0 &&
      code) {
    words.resize(code->GetBufferSize() / 4);
    std::memcpy(words.data(), code->GetBufferPointer(), code->GetBufferSize());
  }
  if (code) code->Release();
  if (messages) messages->Release();
  return words;
}

// What the quads draw with.
struct Quads {
  // The pointers start as null so that Release can run after Make stopped halfway, or was not
  // called at all.
  gfx::VertexShader* vertex = nullptr;
  gfx::PixelShader* pixel = nullptr;
  gfx::VertexDeclaration* declaration = nullptr;
  gfx::VertexBuffer* corners = nullptr;
  gfx::Texture* texture = nullptr;

  // Stops at the first failing call and returns false. What was created up to then stays in the
  // members, and Frame releases it on that path too.
  bool Make(gfx::Device* device) {
    const std::vector<uint32_t> vs = Compile(kVertexProgram, "vs_2_0"), ps = Compile(kPixelProgram, "ps_2_0");
    // A vertex is just two floats, 8 bytes, which has to match the stride given to SetStreamSource
    // in Draw.
    const gfx::VertexElement elements[] = {{0, 0, gfx::kDeclFloat2, 0, gfx::kUsagePosition, 0}, gfx::kDeclEnd};
    // The corners go round the square, as a triangle fan needs: the two triangles share the first
    // and third corner.
    const float square[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    void* data = nullptr;
    gfx::LockedRect locked;
    // The order matters: the chain ends at the first failure, so Lock is reached only with a
    // buffer that was created.
    if (device->CreateVertexShader(vs.data(), static_cast<uint32_t>(vs.size() * 4), &vertex) < 0 ||
        device->CreatePixelShader(ps.data(), static_cast<uint32_t>(ps.size() * 4), &pixel) < 0 ||
        device->CreateVertexDeclaration(elements, 2, &declaration) < 0 ||
        device->CreateVertexBuffer(sizeof square, gfx::kUsageWriteOnly, 0, gfx::kPoolManaged, &corners) < 0 ||
        corners->Lock(0, 0, &data, 0) < 0)
      return false;
    std::memcpy(data, square, sizeof square);
    corners->Unlock();
    if (device->CreateTexture(64, 64, 1, 0, gfx::kFormatA8R8G8B8, gfx::kPoolManaged, &texture) < 0 ||
        texture->LockRect(0, &locked, nullptr, 0) < 0)
      return false;
    // Checkerboard of 8 x 8 texel squares: x = 8, y = 0 gives white, x = 8, y = 8 gives grey. The
    // pitch is in bytes and may exceed 64 * 4, so the row step comes from it and not from the
    // width.
    for (int32_t y = 0; y < 64; ++y)
      for (int32_t x = 0; x < 64; ++x)
        static_cast<uint32_t*>(locked.bits)[y * locked.pitch / 4 + x] = ((x ^ y) & 8) ? 0xFFFFFFFFu : 0xFF404040u;
    texture->UnlockRect(0);
    return true;
  }

  void Draw(gfx::Device* device, int32_t count) {
    device->SetVertexShader(vertex);
    device->SetPixelShader(pixel);
    device->SetVertexDeclaration(declaration);
    device->SetStreamSource(0, corners, 0, 8);
    device->SetTexture(0, texture);
    device->SetRenderState(gfx::kRsAlphaBlendEnable, 1);
    device->SetRenderState(gfx::kRsSrcBlend, 5);
    device->SetRenderState(gfx::kRsDestBlend, 6);
    device->SetRenderState(gfx::kRsCullMode, 1);
    // New constants before each draw keep the quads from sharing one upload. At i = 199 the offset
    // is (-0.51, -0.715) and the red tint 0.996, so 200 draws stay below 1; a larger count would
    // pass it.
    for (int32_t i = 0; i < count; ++i) {
      const float place[4] = {-1.0f + 0.01f * static_cast<float>(i % 150), -1.0f + 0.015f * static_cast<float>(i % 90),
                              0.4f, 0.5f};
      const float tint[4] = {0.2f + 0.004f * static_cast<float>(i), 0.5f, 0.8f, 0.3f};
      device->SetVertexShaderConstantF(0, place, 1);
      device->SetPixelShaderConstantF(0, tint, 1);
      device->DrawPrimitive(gfx::kPrimitiveTriangleFan, 0, 2);
    }
    // Blending goes off again so that the next frame's clears and stretch start without it.
    device->SetRenderState(gfx::kRsAlphaBlendEnable, 0);
  }

  // Drops one reference per object and leaves the pointers as they are, so it may run once only
  // for each Quads.
  void Release() {
    for (gfx::Object* object : std::initializer_list<gfx::Object*>{vertex, pixel, declaration, corners, texture})
      if (object) object->Release();
  }
};

void Frame(benchmark::State& state, uint32_t executor, int32_t draws = 0) {
  const bool gl = executor == gfx::kExecutorGl;
  // Tested from left to right: the desktop is started only if the variable is set and a display is
  // present. Returning here needs no cleanup, as no window or device exists yet.
  if (gl && (!std::getenv("VT_DISPLAY_TESTS") || !plat::DisplayPresent() || !plat::StartDesktop())) {
    state.SkipWithError("needs a display and VT_DISPLAY_TESTS");
    return;
  }
  // The benchmark library may call this function several times while it looks for an iteration
  // count, so each call starts with fresh windowing before it registers the same class name.
  plat::ResetWindowing();
  plat::RegisterWindowClass("Bench", 0, &GlFrameProc, 0);
  plat::WindowHandle window =
      plat::CreateWindow(0, "Bench", "Bench", plat::kWsOverlappedWindow, 0, 0, 1280, 720, nullptr);
  plat::ShowWindow(window, plat::kSwShow);
  // The executor has to be in the configuration before the adapter and device are created from it.
  gfx::AdapterConfig config;
  config.executor = executor;
  gfx::SetAdapterConfig(config);
  gfx::Adapter* adapter = gfx::CreateAdapter(gfx::kSdkVersion);
  gfx::PresentParameters parameters;
  gfx::Device* device = nullptr;
  gfx::Surface* back = nullptr;
  gfx::Surface* target = nullptr;
  Quads quads;
  // The name check keeps a device that came up on another executor from being timed as GL. Quads
  // are made last because they need the device, and not at all when there are no draws.
  if (adapter->CreateDevice(gfx::kDefaultAdapter, gfx::kDeviceHal, window, gfx::kCreateHardwareVertexProcessing,
                            &parameters, &device) < 0 ||
      (gl && std::string(device->ExecutorName()) != "gl") || (draws > 0 && !quads.Make(device))) {
    state.SkipWithError("no device on that executor");
  } else {
    // Turned off ahead of the loop so that logging calls is not part of the frame time.
    device->SetCallLogEnabled(false);
    device->GetBackBuffer(0, 0, gfx::kBackBufferMono, &back);
    // Half of 1280 x 720 on each side, so the stretch below enlarges the picture by two.
    device->CreateRenderTarget(640, 360, gfx::kFormatX8R8G8B8, 0, 0, 0, &target);
    for (auto _ : state) {
      device->BeginScene();
      // The small target is filled before it is read. The stretch then covers the whole back
      // buffer, as null rectangles mean full surfaces, and the quads come after it or they would
      // be painted over.
      device->SetRenderTarget(0, target);
      device->Clear(0, nullptr, gfx::kClearTarget, 0xFF336699u, 1.0f, 0);
      device->SetRenderTarget(0, back);
      device->Clear(0, nullptr, gfx::kClearTarget, 0xFF000000u, 1.0f, 0);
      device->StretchRect(target, nullptr, back, nullptr, gfx::kFilterLinear);
      if (draws > 0) quads.Draw(device, draws);
      device->EndScene();
      device->Present(nullptr, nullptr, nullptr, nullptr);
    }
    // A rate counter divides the iterations by the measured seconds, and one iteration is one
    // frame.
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  }
  // Reached after a failed setup as well, hence the null checks. Resources go before the device,
  // and the device before the adapter that made it.
  quads.Release();
  if (target) target->Release();
  if (back) back->Release();
  if (device) device->Release();
  adapter->Release();
  gfx::ResetAdapterConfig();
  plat::ResetWindowing();
  if (gl) plat::StopDesktop();
}

// The draw count defaults to 0, so this run makes no shaders or textures and times clears, stretch
// and present.
void BM_Frame1280x720OnGl(benchmark::State& state) { Frame(state, gfx::kExecutorGl); }
BENCHMARK(BM_Frame1280x720OnGl)->Unit(benchmark::kMillisecond);

void BM_Frame1280x720Recorded(benchmark::State& state) { Frame(state, gfx::kExecutorRecording); }
BENCHMARK(BM_Frame1280x720Recorded)->Unit(benchmark::kMillisecond);

void BM_Frame1280x720With200DrawsOnGl(benchmark::State& state) { Frame(state, gfx::kExecutorGl, 200); }
BENCHMARK(BM_Frame1280x720With200DrawsOnGl)->Unit(benchmark::kMillisecond);

void BM_Frame1280x720With200DrawsRecorded(benchmark::State& state) { Frame(state, gfx::kExecutorRecording, 200); }
BENCHMARK(BM_Frame1280x720With200DrawsRecorded)->Unit(benchmark::kMillisecond);

}  // namespace
