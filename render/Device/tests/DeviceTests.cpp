#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "render/Device/REDebugRenderer.h"
#include "render/Device/REDevice.h"
#include "render/Device/tests/RecordingDevice.h"

namespace {

// Appends "<tag>" to the log given as user data.
struct CallbackLog {
  std::vector<std::string> entries;
  static void First(void* user, void*) { static_cast<CallbackLog*>(user)->entries.push_back("first"); }
  static void Second(void* user, void*) { static_cast<CallbackLog*>(user)->entries.push_back("second"); }
};

TEST(Device, NewDeviceHasDefaultsAndTwoDebugRenderers) {
  for (int round = 0; round < 2; ++round) {  // a second device still gets its renderers
    TREDevice device;
    EXPECT_EQ(device.stateFlags, 0u);
    EXPECT_EQ(device.cullMode, kCullNone);
    EXPECT_EQ(device.fillMode, kFillSolid);
    EXPECT_EQ(device.alphaReference, 0.7f);
    EXPECT_EQ(device.fogColor, 0x808080u);
    EXPECT_EQ(device.fogColorStale, 1);
    EXPECT_EQ(device.fogConstantStale, 1);
    EXPECT_EQ(device.aspect, 1.3333334f);
    EXPECT_EQ(device.gamma, 1.0f);
    EXPECT_EQ(device.drawingEnabled, 1);
    EXPECT_EQ(device.colorWriteEnable, 1);
    EXPECT_EQ(device.stencilFunction.mask, 0xFFu);
    EXPECT_EQ(device.stages[7].mipFilter, kMipLinear);
    EXPECT_EQ(device.viewport.maxDepth, 1.0f);
    EXPECT_EQ(device.displaySurfaces.GetCount(), 0);
    EXPECT_EQ(device.dynamicFormat.GetVertexSize(), 24);
    EXPECT_EQ(device.vertexBuffers.owner, &device);
    EXPECT_EQ(device.view.Get().m[0][0], 1.0f);
    for (int i = 0; i < 2; ++i) {
      auto* debug = device.debugRenderers[i].As<TREDXDebugRenderer>();
      ASSERT_NE(debug, nullptr);
      EXPECT_EQ(debug->GetDevice(), &device);
      EXPECT_EQ(debug->GetLineQueue().GetStride(), 16);
    }
    EXPECT_NE(device.debugRenderers[0].Get(), device.debugRenderers[1].Get());
  }
}

TEST(Device, LifecycleRefusesOutOfOrderCalls) {
  TREDevice device;
  struct Step {
    const char* name;
    std::function<HRESULT()> call;
    HRESULT expected;
    uint32_t flagsAfter;
  };
  const Step steps[] = {
      {"BeginScene before CreateDevice", [&] { return device.BeginScene(); }, kDeviceNotCreated, 0},
      {"EndScene before CreateDevice", [&] { return device.EndScene(); }, kDeviceNotCreated, 0},
      {"ReleaseDevice before CreateDevice", [&] { return device.ReleaseDevice(); }, kDeviceNotCreated, 0},
      {"ReleaseAdapter before InitializeAdapter", [&] { return device.ReleaseAdapter(); }, kDeviceFailed, 0},
      {"Present before CreateDevice", [&] { return device.Present(); }, kDeviceNotCreated, 0},
      {"InitializeAdapter", [&] { return device.InitializeAdapter(); }, 0, 1},
      {"InitializeAdapter again", [&] { return device.InitializeAdapter(); }, kDeviceFailed, 1},
      {"CreateDevice", [&] { return device.CreateDevice(nullptr); }, 0, 3},
      {"CreateDevice again", [&] { return device.CreateDevice(nullptr); }, kDeviceFailed, 3},
      {"BeginScene", [&] { return device.BeginScene(); }, 0, 7},
      {"EndScene", [&] { return device.EndScene(); }, 0, 3},
      {"RestoreDeviceObjects while not released", [&] { return device.RestoreDeviceObjects(); },
       kDeviceFailed, 3},
      {"ReleaseDeviceObjects", [&] { return device.ReleaseDeviceObjects(); }, 0, 11},
      {"BeginScene while released", [&] { return device.BeginScene(); }, kDeviceLost, 11},
      {"ReleaseDeviceObjects again", [&] { return device.ReleaseDeviceObjects(); }, kDeviceFailed, 11},
      {"RestoreDeviceObjects", [&] { return device.RestoreDeviceObjects(); }, 0, 3},
      {"BeginScene after restore", [&] { return device.BeginScene(); }, 0, 7},
      {"EndScene after restore", [&] { return device.EndScene(); }, 0, 3},
      {"ReleaseDevice", [&] { return device.ReleaseDevice(); }, 0, 9},
      {"ReleaseAdapter", [&] { return device.ReleaseAdapter(); }, 0, 8},
  };
  for (const Step& step : steps) {
    EXPECT_EQ(step.call(), step.expected) << step.name;
    EXPECT_EQ(device.stateFlags, step.flagsAfter) << step.name;
  }
}

TEST(Device, ReleaseAndRestoreRunTheirCallbacksLastAddedFirst) {
  CallbackLog released, restored;  // outlive the device, whose destruction releases again
  TRecordingDevice device;
  device.CreateDevice(nullptr);
  device.releaseCallbacks.Add(&released, &CallbackLog::First);
  device.releaseCallbacks.Add(&released, &CallbackLog::Second);
  device.restoreCallbacks.Add(&restored, &CallbackLog::First);
  device.restoreCallbacks.Add(&restored, &CallbackLog::Second);
  device.Reset();

  EXPECT_EQ(device.ReleaseDeviceObjects(), 0);
  EXPECT_EQ(device.ReleaseDeviceObjects(), kDeviceFailed);
  EXPECT_EQ(released.entries, (std::vector<std::string>{"second", "first"}));
  EXPECT_TRUE(restored.entries.empty());
  // The bindings go first: declaration, shaders, then stages 0-3.
  EXPECT_EQ(device.IndexOf("SetVertexDeclaration"), 0);
  EXPECT_EQ(device.IndexOf("SetVertexShader"), 1);
  EXPECT_EQ(device.IndexOf("SetPixelShader"), 2);
  EXPECT_EQ(device.Count("SetTexture"), 4);

  EXPECT_EQ(device.RestoreDeviceObjects(), 0);
  EXPECT_EQ(restored.entries, (std::vector<std::string>{"second", "first"}));
  EXPECT_EQ(released.entries.size(), 2u);
}

TEST(Device, ReleaseDropsTheBoundTargetsAndShaderTables) {
  TREDevice device;
  device.CreateDevice(nullptr);
  TRERenderTarget* target = new TRERenderTarget;
  TREDepthBuffer* depth = new TREDepthBuffer;
  TREBindingRecord binding;
  EXPECT_EQ(device.BeginRenderTarget(target, binding), 0);
  EXPECT_EQ(device.SetDepthBuffer(depth), 0);
  EXPECT_EQ(target->GetRefCount(), 2);
  binding.targetIndex = 2;  // an extra output leaves the binding alone
  EXPECT_EQ(device.BeginRenderTarget(nullptr, binding), 0);
  EXPECT_EQ(device.renderTarget.Get(), target);
  device.defaultPixelShaders.Add(depth);
  device.ReleaseDeviceObjects();
  EXPECT_EQ(device.renderTarget.Get(), nullptr);
  EXPECT_EQ(device.depthBuffer.Get(), nullptr);
  EXPECT_EQ(device.defaultPixelShaders.GetCount(), 0);
  EXPECT_EQ(device.defaultPixelShaders.GetCapacity(), 0);
  EXPECT_EQ(target->GetRefCount(), 1);
  EXPECT_EQ(depth->GetRefCount(), 1);
  target->Release();
  depth->Release();
}

TEST(Device, DestroyingACreatedDeviceReleasesItsObjectsOnce) {
  CallbackLog log;
  {
    TREDevice device;
    device.CreateDevice(nullptr);
    device.releaseCallbacks.Add(&log, &CallbackLog::First);
  }
  EXPECT_EQ(log.entries.size(), 1u);
  {
    TREDevice device;  // released already: the destructor adds nothing
    device.CreateDevice(nullptr);
    device.releaseCallbacks.Add(&log, &CallbackLog::First);
    device.ReleaseDeviceObjects();
  }
  EXPECT_EQ(log.entries.size(), 2u);
  {
    TREDevice device;  // never created: nothing to release
    device.releaseCallbacks.Add(&log, &CallbackLog::First);
  }
  EXPECT_EQ(log.entries.size(), 2u);
}

TEST(Device, ShaderAndDeclarationChangesAreCountedPerScene) {
  TREDevice device;
  device.CreateDevice(nullptr);
  TREVertexShader shader;
  TREPixelShader pixel;
  TREVertexDeclaration declaration;
  device.SetVertexShader(&shader);
  device.SetVertexShader(&shader);
  device.SetVertexShader(nullptr);
  device.SetPixelShader(&pixel);
  device.SetVertexDeclaration(nullptr);
  device.SetVertexDeclaration(&declaration);
  EXPECT_EQ(device.vertexShaderChanges, 2);
  EXPECT_EQ(device.pixelShaderChanges, 1);
  EXPECT_EQ(device.declarationChanges, 1);
  device.sceneVertexCount = 9;
  device.BeginScene();
  EXPECT_EQ(device.vertexShaderChanges, 0);
  EXPECT_EQ(device.pixelShaderChanges, 0);
  EXPECT_EQ(device.declarationChanges, 0);
  EXPECT_EQ(device.sceneVertexCount, 0);
  device.EndScene();
}

TEST(Device, EndSceneDrawsTheQueuedDebugGeometry) {
  TRecordingDevice device;
  device.CreateDevice(nullptr);
  device.BeginScene();
  const TEVector3 pairs[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  EXPECT_EQ(device.DrawDebugLines(pairs, 2, 0xFF0000FF, 0), 0);
  EXPECT_EQ(device.DrawDebugTriangle(pairs[0], pairs[1], pairs[2], 0x11223344), 0);
  auto* debug = device.debugRenderers[0].As<TREDXDebugRenderer>();
  ASSERT_EQ(debug->GetLineQueue().GetCount(), 4);
  // Red and blue trade places in the vertex.
  uint32_t colour;
  std::memcpy(&colour, debug->GetLineQueue().GetData() + 12, 4);
  EXPECT_EQ(colour, 0xFFFF0000u);
  EXPECT_TRUE(device.draws.empty());

  EXPECT_EQ(device.EndScene(), 0);
  ASSERT_EQ(device.draws.size(), 2u);
  EXPECT_EQ(device.draws[0].type, kPrimitiveTriangleList);
  EXPECT_EQ(device.draws[0].primitives, 1);
  EXPECT_EQ(device.draws[1].type, kPrimitiveLineList);
  EXPECT_EQ(device.draws[1].primitives, 2);
  EXPECT_EQ(debug->GetLineQueue().GetCount(), 0);
  EXPECT_EQ(debug->GetTriangleQueue().GetCount(), 0);

  // Immediate lines draw at once; queued ones can be dropped.
  EXPECT_EQ(device.DrawDebugLine(pairs[0], pairs[1], 0, 1), 0);
  EXPECT_EQ(device.draws.size(), 3u);
  device.DrawDebugLine(pairs[0], pairs[1], 0, 0);
  EXPECT_EQ(device.ClearDebugGeometry(), 0);
  EXPECT_EQ(debug->GetLineQueue().GetCount(), 0);
}

TEST(Device, OnTheBaseTheDebugFlushFailsAndKeepsTheQueue) {
  TREDevice device;  // makes no buffers
  device.CreateDevice(nullptr);
  EXPECT_EQ(device.CreateInternalObjects(), kDeviceFailed);
  device.DrawDebugLine({0, 0, 0}, {1, 1, 1}, 0, 0);
  EXPECT_EQ(device.FlushDebugGeometry(), kDeviceFailed);
  EXPECT_EQ(device.debugRenderers[0].As<TREDXDebugRenderer>()->GetLineQueue().GetCount(), 2);
  TREDebugRenderer plain;
  EXPECT_EQ(plain.ClearAll(), kDeviceNotSupported);
}

TEST(Device, TheLineQueueStopsPastAMillionVertices) {
  TREDXDebugRenderer debug;
  TREDevice device;
  debug.AttachToDevice(&device);
  const TEVector3 a = {0, 0, 0}, b = {1, 0, 0};
  int32_t refused = -1;
  for (int32_t i = 0; i < 600000 && refused < 0; ++i)
    if (debug.DrawLine(a, b, 0, 0) < 0) refused = i;
  EXPECT_EQ(refused, 500001);  // 1,000,002 vertices queued
  EXPECT_EQ(debug.GetLineQueue().GetCount(), 1000002);
}

TEST(Device, BaseAnswersForWhatOnlyHardwareCanDo) {
  TREDevice device;
  TERef out;
  EXPECT_STREQ(device.GetTextureFileExtension(), "");
  EXPECT_EQ(device.CreateTextureFromFileData(out, nullptr, 0), kDeviceNotSupported);
  EXPECT_EQ(device.CreateCubeTexture(out, 1, 1, 1, 5), kDeviceNotSupported);
  EXPECT_EQ(device.Clear(7, 0, 1.0f, 0), kDeviceNotSupported);
  EXPECT_EQ(device.SetFullScreenMode(nullptr, nullptr), kDeviceNotSupported);
  EXPECT_EQ(device.SetWindowedMode(), kDeviceNotSupported);
  EXPECT_EQ(device.RecreateDeviceObjects(), kDeviceNotSupported);
  EXPECT_EQ(device.DrawPrimitives(0, 0, 1), kDeviceNotSupported);
  EXPECT_EQ(device.ValidateVertexFormat(device.dynamicFormat), kDeviceFailed);
  EXPECT_EQ(device.SaveScreenshot("Shot"), kDeviceFailed);
  TREVertexList list;
  EXPECT_EQ(device.CreateVertexBufferFromList(out, list, 0, 0), kDeviceFailed);
  EXPECT_EQ(out.Get(), nullptr);
  TREVertexFormat adapted;
  EXPECT_EQ(device.AdaptVertexFormat(&adapted, device.dynamicFormat), 0);
  EXPECT_TRUE(adapted.Equals(device.dynamicFormat));
  int32_t format = 0;
  EXPECT_EQ(device.AdjustTextureFormat(&format, 9), 0);
  EXPECT_EQ(format, 9);
  EXPECT_EQ(device.SetTexture(8, nullptr), kDeviceFailed);
  EXPECT_EQ(device.SetTextureFilter(-1, 0), kDeviceFailed);
  EXPECT_EQ(device.SetRenderTargetMask(5), 1);
  EXPECT_EQ(device.extraColorOutput1, 1);
  EXPECT_EQ(device.extraColorOutput2, 0);
  EXPECT_EQ(device.SetRenderTargetMask(3), 0);
}

TEST(Device, DepthFormatsAndDisplaySurfaces) {
  TREDevice device;
  device.depthBufferFormats.Add(2);
  EXPECT_EQ(device.IsDepthBufferFormatSupported(0, 0, 2), 0);
  EXPECT_EQ(device.IsDepthBufferFormatSupported(0, 0, 5), kDeviceFailed);

  auto* a = reinterpret_cast<TREDisplaySurface*>(uintptr_t{0x100});
  auto* b = reinterpret_cast<TREDisplaySurface*>(uintptr_t{0x200});
  device.displaySurfaces.Add(a);
  device.displaySurfaces.Add(b);
  device.currentDisplaySurface = b;
  EXPECT_EQ(device.RemoveDisplaySurface(reinterpret_cast<TREDisplaySurface*>(uintptr_t{0x300})),
            kDeviceFailed);
  EXPECT_EQ(device.RemoveDisplaySurface(a), 0);
  EXPECT_EQ(device.currentDisplaySurface, b);
  EXPECT_EQ(device.RemoveDisplaySurface(b), 0);
  EXPECT_EQ(device.currentDisplaySurface, nullptr);
  EXPECT_EQ(device.displaySurfaces.GetCount(), 0);
}

TEST(Device, DesktopModeAndModeCopies) {
  TREDevice device;
  EXPECT_EQ(device.FindDesktopDisplayMode(), nullptr);
  for (auto [w, h] : {std::pair{0, 0}, std::pair{800, 600}, std::pair{0, 0}, std::pair{1024, 768}}) {
    TREDisplayMode* mode = new TREDisplayMode(w, h, 5, 60);
    device.displayModes.Add(mode);
    mode->Release();
  }
  EXPECT_EQ(device.FindDesktopDisplayMode(), device.displayModes.GetMode(2));
  TEObjectList copy;
  EXPECT_EQ(device.CopyDisplayModes(&copy), 0);
  ASSERT_EQ(copy.GetCount(), 4);
  EXPECT_EQ(copy.GetItem(3), device.displayModes.GetItem(3));
  EXPECT_EQ(copy.GetItem(3)->GetRefCount(), 2);
}

}  // namespace
