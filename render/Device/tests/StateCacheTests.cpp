/*
 * Checks the render state the device caches and what it passes on to the hardware. Stencil setters
 * compare with the cache and forward changes only; a state record is applied as a fixed sequence
 * of steps that ends at the first failure; the reset functions return part of the cache to
 * defaults. The recording device logs operations by name in calls, so order and number can be read
 * there, while the device's own fields show what it caches. Its Reset clears that log between the
 * phases of a test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/Device/REDevice.h"
#include "render/Device/tests/RecordingDevice.h"

namespace {

TEST(StencilCache, OnlyChangesReachTheHooks) {
  TRecordingDevice device;
  const TREStencilFunction cached = device.stencilFunction;
  // These three setters receive the values already cached, so none of them may reach a hook.
  device.SetStencilFunction(cached);
  device.SetStencilEnable(0);
  device.SetStencilOperations(device.stencilOperations);
  EXPECT_TRUE(device.calls.empty());

  TREStencilFunction masked = cached;
  // One changed field is enough for the function to be applied as a whole. Setting the same value
  // again leaves the count at 1.
  masked.mask = 0x0F;
  device.SetStencilFunction(masked);
  EXPECT_EQ(device.Count("ApplyStencilFunction"), 1);
  EXPECT_EQ(device.stencilFunction.mask, 0x0Fu);
  device.SetStencilFunction(masked);
  EXPECT_EQ(device.Count("ApplyStencilFunction"), 1);

  device.SetBackStencilFunction({kCompareEqual, 1, 0xFF});
  device.SetStencilOperations({kStencilKeep, kStencilKeep, kStencilReplace});
  device.SetBackStencilOperations({kStencilZero, kStencilKeep, kStencilKeep});
  device.SetStencilEnable(1);
  // Each setter above changed something, so each appears once, in call order; the repeated stencil
  // function adds no second entry.
  EXPECT_EQ(device.calls, (std::vector<std::string>{"ApplyStencilFunction", "ApplyBackStencilFunction",
                                                    "ApplyStencilOperations", "ApplyBackStencilOperations",
                                                    "ApplyStencilEnable"}));
}

TEST(StateBlock, DefaultRecordAppliesEveryStepInOrder) {
  TRecordingDevice device;
  TRERenderStateRecord record;
  InitRenderStateRecord(&record);
  // The stencil hooks run only on a change. Both fields start at 0 in the cache, so they are
  // turned on here to make their hooks show in the log.
  record.stencilEnable = 1;
  record.twoSidedStencil = 1;
  EXPECT_EQ(device.ApplyStateBlock(record), 0);
  // Three buffer bindings, the six calls of the first texture stage, and the first call of the
  // second stage.
  const std::vector<std::string> head = {"SetVertexBuffer",  "SetIndexBuffer",        "SetVertexDeclaration",
                                         "SetTexture",       "SetTextureAddressMode", "SetTextureBorderColor",
                                         "SetTextureFilter", "SetTextureMipFilter",   "SetTextureLodBias",
                                         "SetTexture"};
  // Has to be fatal: the line below builds a range of head.size() entries, which would run past
  // the end of a shorter log.
  ASSERT_GT(device.calls.size(), head.size());
  EXPECT_EQ(std::vector<std::string>(device.calls.begin(), device.calls.begin() + head.size()), head);
  EXPECT_EQ(device.Count("SetTexture"), 8);
  // Setting the fog mode puts the fog constant on the hardware too.
  const std::vector<std::string> tail = {
      "SetFogMode",          "SetPixelShaderConstants", "SetCullMode",
      "SetDepthFunction",    "SetDepthEnable",          "SetDepthWriteEnable",
      "SetShadeMode",        "SetAlphaTestEnable",      "SetAlphaReference",
      "SetBlendMode",        "SetVertexShader",         "SetPixelShader",
      "SetColorWriteEnable", "ApplyColorWriteMask",     "ApplyStencilEnable",
      "ApplyTwoSidedStencil"};
  // Skips the 3 bindings and 6 calls for each of 8 texture stages, 51 entries in all. What follows
  // has to match the 16 entries of the tail exactly, with nothing after them.
  EXPECT_EQ(std::vector<std::string>(device.calls.begin() + 3 + 8 * 6, device.calls.end()), tail);
  // No shader, counter-clockwise culling, depth on.
  EXPECT_EQ(device.cullMode, kCullCounterClockwise);
  EXPECT_EQ(device.vertexShader, nullptr);
  EXPECT_EQ(device.stencilEnable, 1);
  EXPECT_EQ(device.twoSidedStencil, 1);
}

TEST(StateBlock, APixelShaderWithoutAVariantStopsBeforeColourAndStencil) {
  TRecordingDevice device;
  TRERenderStateRecord record;
  InitRenderStateRecord(&record);
  // The colour and stencil values below differ from the cached ones, so a step that ran after the
  // failed selection would show.
  record.pixelShaderId = 3;  // no program of that name is loaded
  record.blendMode = kBlendAdd;
  record.colorWriteEnable = 0;
  record.stencilEnable = 1;
  record.stencilFunction.reference = 5;
  EXPECT_EQ(device.ApplyStateBlock(record), kDeviceFailed);
  // Steps before the failure are not undone: blending keeps its new value and the vertex shader
  // was set. The pixel shader fails during variant selection, before its set operation is called.
  EXPECT_EQ(device.blendMode, kBlendAdd);
  EXPECT_EQ(device.Count("SetVertexShader"), 1);
  EXPECT_EQ(device.Count("SetPixelShader"), 0);
  EXPECT_EQ(device.Count("SetColorWriteEnable"), 0);
  EXPECT_EQ(device.colorWriteEnable, 1);
  EXPECT_EQ(device.stencilEnable, 0);
  EXPECT_EQ(device.stencilFunction.reference, 0);
  EXPECT_EQ(device.Count("ApplyStencilEnable"), 0);
}

TEST(StateBlock, TheFirstFailingStepEndsIt) {
  TRecordingDevice device;
  device.failOn = "SetCullMode";
  TRERenderStateRecord record;
  InitRenderStateRecord(&record);
  record.fogMode = kFogVertexLinear;
  record.blendMode = kBlendAlpha;
  EXPECT_EQ(device.ApplyStateBlock(record), -7);
  EXPECT_EQ(device.fogMode, kFogVertexLinear);  // set before the failure
  EXPECT_EQ(device.blendMode, kBlendOff);       // never reached
  // The failing operation is itself logged, and it is the last entry because no later step runs.
  EXPECT_EQ(device.calls.back(), std::string("SetCullMode"));
}

// ResetStates puts the defaults of a state record on the device, which cull counter-clockwise. A
// new device, like ResetStateCache, has kCullNone instead, so the two resets are not
// interchangeable.
TEST(StateBlock, ResetStatesCullsWhatTheResetCacheDoesNot) {
  TRecordingDevice device;
  EXPECT_EQ(device.cullMode, kCullNone);
  device.SetBlendMode(kBlendAdd);
  device.SetDepthEnable(0);
  EXPECT_EQ(device.ResetStates(), 0);
  EXPECT_EQ(device.cullMode, kCullCounterClockwise);
  EXPECT_EQ(device.blendMode, kBlendOff);
  EXPECT_EQ(device.depthEnable, 1);
  EXPECT_EQ(device.stencilEnable, 0);
}

// The body initialiser rewrites the record but leaves the back stencil operations as they were;
// only the full initialiser sets those to keep as well.
TEST(StateBlock, RecordBodyKeepsTheBackStencilOperations) {
  TRERenderStateRecord record;
  record.backStencilOperations = {kStencilInvert, kStencilZero, kStencilReplace};
  record.cullMode = kCullClockwise;
  InitRenderStateRecordBody(&record);
  EXPECT_EQ(record.backStencilOperations.fail, kStencilInvert);
  EXPECT_EQ(record.cullMode, kCullCounterClockwise);
  EXPECT_EQ(record.color, 0xFFFFFFu);
  EXPECT_EQ(record.word, 2);
  InitRenderStateRecord(&record);
  EXPECT_EQ(record.backStencilOperations.fail, kStencilKeep);
}

TEST(StateCache, ResetKeepsBindingsAndReleasesTheTarget) {
  TRecordingDevice device;
  TRETexture texture;
  // Created with one reference, and the device takes another while it is the render target. The
  // count of 1 further down shows that the reset gave the device's reference back, so the final
  // Release frees it.
  TRERenderTarget* target = new TRERenderTarget;
  device.SetTexture(2, &texture);
  device.SetTextureFilter(2, kFilterPoint);
  device.SetDepthBias(0.5f);
  device.SetColorWriteEnable(0);
  device.SetAlphaWriteEnable(0);
  device.SetMaxAnisotropy(8);
  device.SetFogColor(0x123456);
  device.SetCullMode(kCullClockwise);
  device.SetStencilEnable(1);
  device.glowPassActive = 1;
  TREBindingRecord binding;
  device.BeginRenderTarget(target, binding);
  // Cleared by hand so the check below can show that the reset does not mark the fog colour stale,
  // even though it changes the cached colour from 0x123456 to 0x808080.
  device.fogColorStale = 0;
  TEMatrix4x4 view;
  MatrixIdentity(&view);
  view.m[3][0] = 4.0f;
  device.SetViewTransform(view);
  // Empties the log of the setup calls, so whatever it holds afterwards would come from
  // ResetStateCache.
  device.Reset();

  EXPECT_EQ(device.ResetStateCache(), 0);
  EXPECT_TRUE(device.calls.empty());  // no hook, nothing on the hardware
  EXPECT_EQ(device.stages[2].texture, &texture);
  EXPECT_EQ(device.stages[2].filter, kFilterLinear);
  // Depth bias, both write switches and anisotropy survive the reset, as does the texture binding;
  // the filter of that same stage returns to linear.
  EXPECT_EQ(device.depthBias, 0.5f);
  EXPECT_EQ(device.colorWriteEnable, 0);
  EXPECT_EQ(device.alphaWriteEnable, 0);
  EXPECT_EQ(device.maxAnisotropy, 8);
  EXPECT_EQ(device.renderTarget.Get(), nullptr);
  EXPECT_EQ(target->GetRefCount(), 1);
  EXPECT_EQ(device.fogColor, 0x808080u);
  EXPECT_EQ(device.fogColorStale, 0);
  EXPECT_EQ(device.cullMode, kCullNone);
  EXPECT_EQ(device.stencilEnable, 0);
  EXPECT_EQ(device.glowPassActive, 0);
  EXPECT_EQ(device.view.Get().m[3][0], 0.0f);
  target->Release();
}

TEST(StateCache, InvalidatedFogIsAppliedAgain) {
  TRecordingDevice device;
  device.filter = true;
  device.SetFogColor(0x102030);
  device.SetFogMode(kFogTableLinear);
  EXPECT_EQ(device.Count("SetFogColor"), 1);
  EXPECT_EQ(device.Count("SetFogMode"), 1);
  // Applying the colour and the mode clears their stale flags. From then on equal values are
  // dropped, because filter is on.
  EXPECT_EQ(device.fogColorStale, 0);
  EXPECT_EQ(device.fogConstantStale, 0);
  device.SetFogColor(0x102030);
  device.SetFogMode(kFogTableLinear);
  EXPECT_EQ(device.Count("SetFogColor"), 1);
  EXPECT_EQ(device.Count("SetFogMode"), 1);

  // The cached values do not change here, only the flags. A set flag lets an equal value through
  // once more, which raises both counts to 2.
  device.InvalidateFogState();
  EXPECT_EQ(device.fogColorStale, 1);
  EXPECT_EQ(device.fogConstantStale, 1);
  device.SetFogColor(0x102030);
  device.SetFogMode(kFogTableLinear);
  EXPECT_EQ(device.Count("SetFogColor"), 2);
  EXPECT_EQ(device.Count("SetFogMode"), 2);
}

TEST(StateCache, FogAndAlphaConstantGoesToRegister201) {
  TRecordingDevice device;
  device.SetFogMode(kFogVertexLinear);
  device.SetAlphaTestEnable(1);
  device.SetAlphaReference(0.25f);
  // Setting the fog mode already uploads the constant, so earlier uploads are removed to leave
  // exactly the one under test.
  device.uploads.clear();
  device.UploadFogAlphaConstant();
  ASSERT_EQ(device.uploads.size(), 1u);
  EXPECT_TRUE(device.uploads[0].pixel);
  EXPECT_EQ(device.uploads[0].first, 201);
  const TEVector4 v = device.uploads[0].registers.at(0);
  EXPECT_EQ(v.x, 1.0f);
  EXPECT_EQ(v.z, 1.0f);
  EXPECT_EQ(v.w, 0.25f);
  EXPECT_EQ(device.fogConstantStale, 0);
  // The reference of 0.25 is not set back, yet w becomes 0: it carries the reference only while
  // alpha testing is on.
  device.SetFogMode(kFogOff);
  device.SetAlphaTestEnable(0);
  device.uploads.clear();
  device.UploadFogAlphaConstant();
  EXPECT_EQ(device.uploads[0].registers.at(0).x, 0.0f);
  EXPECT_EQ(device.uploads[0].registers.at(0).w, 0.0f);
}

TEST(StateCache, FilteringDropsRepeatedStateBlocks) {
  TRecordingDevice device;
  device.filter = true;
  TRERenderStateRecord record;
  InitRenderStateRecord(&record);
  device.ApplyStateBlock(record);
  const int64_t first = device.hardwareCalls;
  // Also zeroes hardwareCalls. A running total could never fall below first, so the comparison
  // depends on this.
  device.Reset();
  device.ApplyStateBlock(record);
  EXPECT_LT(device.hardwareCalls, first);
  EXPECT_EQ(device.Count("SetCullMode"), 0);
  EXPECT_EQ(device.Count("ApplyStencilEnable"), 0);
}

}  // namespace
