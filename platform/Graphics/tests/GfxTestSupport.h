// A headless window, adapter and device for the graphics stand-in's tests.
// Tear-down releases the device and the adapter and checks that nothing the
// test made is still held.
#pragma once
#include <gtest/gtest.h>

#include "platform/Graphics/GfxDevice.h"
#include "platform/Window.h"

namespace gfxtest {

using namespace plat::gfx;

inline plat::LResult NullProc(plat::WindowHandle window, uint32_t message, plat::WParam w, plat::LParam l) {
  return plat::DefWindowProc(window, message, w, l);
}

// A vertex program through a matrix with its colour and coordinates, and a
// pixel program tinting a texture by both.
inline constexpr const char* kSceneVertexProgram =
    "float4x4 Transform : register(c0);\n"
    "struct Out { float4 position : POSITION; float2 uv : TEXCOORD0; float4 color : COLOR0; };\n"
    "Out main(float3 position : POSITION, float4 color : COLOR0, float2 uv : TEXCOORD0) {\n"
    "  Out o;\n"
    "  o.position = mul(float4(position, 1.0), Transform);\n"
    "  o.uv = uv;\n"
    "  o.color = color;\n"
    "  return o;\n"
    "}\n";
inline constexpr const char* kScenePixelProgram =
    "sampler2D picture : register(s0);\n"
    "float4 Tint : register(c3);\n"
    "float4 main(float2 uv : TEXCOORD0, float4 color : COLOR0) : COLOR {\n"
    "  return tex2D(picture, uv) * color * Tint;\n"
    "}\n";

class GfxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::ResetWindowing();
    ResetAdapterConfig();
    ASSERT_TRUE(plat::RegisterWindowClass("Gfx Test", 0, &NullProc, 0));
    window_ = plat::CreateWindow(0, "Gfx Test", "Test", plat::kWsOverlappedWindow, 0, 0, 640, 480, nullptr);
    ASSERT_NE(window_, nullptr);
  }

  void TearDown() override {
    if (device_) {
      EXPECT_EQ(device_->Release(), 0u);
      EXPECT_EQ(LastLiveObjectReport().liveObjects, 0) << LastLiveObjectReport().text;
    }
    if (adapter_) {
      EXPECT_EQ(adapter_->Release(), 0u);
    }
    ResetAdapterConfig();
    plat::ResetWindowing();
  }

  // A windowed device with a D24S8 depth surface, of the window's size.
  Device* Make(const AdapterConfig& config = AdapterConfig{}) {
    SetAdapterConfig(config);
    adapter_ = CreateAdapter(kSdkVersion);
    EXPECT_NE(adapter_, nullptr);
    if (!adapter_) return nullptr;
    PresentParameters parameters;
    parameters.enableAutoDepthStencil = 1;
    parameters.autoDepthStencilFormat = kFormatD24S8;
    EXPECT_EQ(adapter_->CreateDevice(kDefaultAdapter, kDeviceHal, window_, kCreateHardwareVertexProcessing,
                                     &parameters, &device_),
              kOk);
    return device_;
  }

  plat::WindowHandle window_ = nullptr;
  Adapter* adapter_ = nullptr;
  Device* device_ = nullptr;
};

}  // namespace gfxtest
