#include <gtest/gtest.h>

#include <vector>

#include "render/Device/REDebugRenderer.h"
#include "render/Device/REDevice.h"
#include "render/Device/REFormatLists.h"
#include "render/Device/tests/RecordingDevice.h"

namespace {

void ListDepthFormats(TREDevice& device, std::initializer_list<int32_t> codes) {
  device.depthBufferFormats.SetCount(0);
  for (int32_t code : codes) device.depthBufferFormats.Add(code);
}

void ListMultiSample(TREDevice& device, int32_t sample, uint8_t windowed, int32_t colour, int32_t depth) {
  auto* format = new TREMultiSampleFormat(sample, windowed, colour, depth);
  device.multiSampleFormats.Add(format);
  format->Release();
}

TEST(FormatLists, DepthFormatsByPreference) {
  TREDevice device;
  EXPECT_EQ(ChooseDepthBufferFormat(&device), -1);
  ListDepthFormats(device, {5, 2});
  EXPECT_EQ(ChooseDepthBufferFormat(&device), 2);
  ListDepthFormats(device, {6, 7});
  EXPECT_EQ(ChooseDepthBufferFormat(&device), 7);
  ListDepthFormats(device, {6});
  EXPECT_EQ(ChooseDepthBufferFormat(&device), 6);
  EXPECT_EQ(device.IsDepthBufferFormatSupported(-9, 12345, 6), 0);
  EXPECT_EQ(device.IsDepthBufferFormatSupported(0, 0, 5), kDeviceFailed);
}

TEST(FormatLists, MultiSampleCodesStepDownToWhatIsListed) {
  TREDevice device;
  EXPECT_EQ(ReduceMultiSampleCode(&device, 2, 2, 1), 0);
  ListMultiSample(device, 1, 1, 5, 2);
  ListMultiSample(device, 3, 1, 4, 2);  // colour format 4: never found
  ListMultiSample(device, 2, 0, 5, 2);  // full screen only
  struct Case {
    int32_t requested, depth;
    uint8_t windowed;
    int32_t expected;
  } cases[] = {
      {3, 2, 1, 1}, {4, 2, 1, 1}, {2, 2, 0, 2}, {4, 2, 0, 2},
      {1, 5, 1, 0}, {0, 2, 1, 0}, {5, 2, 1, 5}, {-1, 2, 1, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ReduceMultiSampleCode(&device, c.requested, c.depth, c.windowed), c.expected)
        << c.requested << " " << c.depth << " " << int(c.windowed);
  EXPECT_EQ(FindMultiSampleFormat(device.multiSampleFormats, 1, 3, 2), -1);
  ListMultiSample(device, 1, 1, 5, 2);
  EXPECT_EQ(FindMultiSampleFormat(device.multiSampleFormats, 1, 1, 2), 3);  // the last
}

TEST(FormatLists, DefaultDeclarationsAreMadeOncePerDeviceAndSelectedByNumber) {
  TRecordingDevice device;
  EXPECT_EQ(device.SetDefaultVertexDeclaration(2), kDeviceFailed);  // none made yet
  ASSERT_EQ(device.CreateDevice(nullptr), 0);
  ASSERT_EQ(device.defaultDeclarations.GetCount(), 2);
  EXPECT_EQ(device.SetDefaultVertexDeclaration(0), kDeviceFailed);
  EXPECT_EQ(device.SetDefaultVertexDeclaration(1), kDeviceFailed);
  EXPECT_EQ(device.SetDefaultVertexDeclaration(4), kDeviceFailed);
  ASSERT_EQ(device.SetDefaultVertexDeclaration(2), 0);
  const TREVertexDeclarationDesc& bound = device.vertexDeclaration->description;
  ASSERT_EQ(bound.GetCount(), 3);
  EXPECT_EQ(bound.GetElements()[0].code, kElementPosition);
  EXPECT_EQ(bound.GetElements()[1].code, kElementNormal);
  EXPECT_EQ(bound.GetElements()[2].code, kElementTexCoord);
  ASSERT_EQ(device.SetDefaultVertexDeclaration(3), 0);
  EXPECT_EQ(device.vertexDeclaration->description.GetElements()[1].code, kElementPositionW);
  EXPECT_EQ(device.vertexDeclaration->description.GetElements()[2].offset, 16);

  // The immediate-drawing declarations and the debug renderers' exist.
  auto* colourAfterTexture = device.positionTextureColorDeclaration.As<TREVertexDeclaration>();
  ASSERT_NE(colourAfterTexture, nullptr);
  EXPECT_EQ(colourAfterTexture->description.GetElements()[2].code, kElementColor);
  EXPECT_EQ(
      device.positionColorTextureDeclaration.As<TREVertexDeclaration>()->description.GetElements()[1].code,
      kElementColor);
  EXPECT_EQ(device.positionTextureDeclaration.As<TREVertexDeclaration>()->description.GetCount(), 2);
  EXPECT_NE(device.debugRenderers[1].As<TREDXDebugRenderer>()->GetDeclaration(), nullptr);
  // Equal descriptions share one declaration: both debug renderers hold the
  // same one.
  EXPECT_EQ(device.debugRenderers[0].As<TREDXDebugRenderer>()->GetDeclaration(),
            device.debugRenderers[1].As<TREDXDebugRenderer>()->GetDeclaration());
  EXPECT_EQ(FindVertexDeclaration(&device, bound), device.defaultDeclarations.GetItem(0));

  // Released with the device objects, made again on restore.
  device.ReleaseDeviceObjects();
  EXPECT_EQ(device.defaultDeclarations.GetCount(), 0);
  EXPECT_EQ(device.positionTextureDeclaration.Get(), nullptr);
  EXPECT_EQ(device.vertexDeclarations.GetCount(), 0);
  device.RestoreDeviceObjects();
  EXPECT_EQ(device.defaultDeclarations.GetCount(), 2);
}

TEST(FormatLists, AFailedDeclarationIsReturnedAndWhatWasMadeStays) {
  TRecordingDevice device;
  device.failOn = "CreateVertexDeclaration";
  EXPECT_EQ(device.CreateDefaultObjects(), -7);
  EXPECT_EQ(device.defaultDeclarations.GetCount(), 0);
}

TREVertexFormat FormatOf(std::initializer_list<uint32_t> codes) {
  TREVertexFormat format;
  for (uint32_t code : codes) format.AddElement(code);
  return format;
}

TEST(FormatLists, PackedGroupsStandTogetherInUsageOrderTwoOneZeroThree) {
  EXPECT_EQ(CheckPackedElementGroup(FormatOf({kElementPosition}), kElementBlendIndex), 0);
  const uint32_t i = kElementBlendIndex;
  EXPECT_EQ(CheckPackedElementGroup(FormatOf({kElementPosition, i + 2, i + 1, i, i + 3}), i), 0);
  TREVertexFormat format = FormatOf({i, kElementPosition, i + 1, i + 2, i + 3, kElementTexCoord});
  EXPECT_EQ(CheckPackedElementGroup(format, i), -1);
  EXPECT_EQ(CheckPackedElementGroup(FormatOf({i + 1, i, i + 3}), i), -1);  // no usage 2
  EXPECT_EQ(ReplacePackedElementGroup(&format, i), 0);
  EXPECT_TRUE(FormatOf({kElementPosition, kElementTexCoord, i + 2, i + 1, i, i + 3}).Equals(format));
  EXPECT_EQ(CheckPackedElementGroup(format, i), 0);
  // The byte weights are checked apart from the indices.
  EXPECT_EQ(CheckPackedElementGroup(format, kElementBlendWeightByte), 0);
}

TEST(FormatLists, FloatWeightsAreReorderedAndByteWeightsDropped) {
  const uint32_t w = kElementBlendWeight;
  EXPECT_EQ(CheckFloatWeightOrder(FormatOf({kElementPosition, w + 1})), 0);  // one weight
  EXPECT_EQ(CheckFloatWeightOrder(FormatOf({w, w + 1, w + 2, kElementPosition})), 0);
  TREVertexFormat format = FormatOf({kElementPosition, w + 1, w, kElementBlendWeightByte, kElementTexCoord});
  EXPECT_EQ(CheckFloatWeightOrder(format), -1);
  EXPECT_EQ(ReorderFloatWeights(&format), 0);
  EXPECT_TRUE(FormatOf({kElementPosition, kElementTexCoord, w, w + 1}).Equals(format));
  EXPECT_EQ(format.GetVertexSize(), 12 + 8 + 4 + 4);
  // In order already: nothing changes (the byte weight stays).
  TREVertexFormat ordered = FormatOf({w, w + 1, kElementBlendWeightByte});
  EXPECT_EQ(ReorderFloatWeights(&ordered), 0);
  EXPECT_EQ(ordered.GetCount(), 3);
}

}  // namespace
