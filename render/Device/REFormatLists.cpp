/*
 * Answers questions about what a device supports, repairs the element order of vertex formats, and
 * builds the device's default vertex declarations. The lookups scan the device's lists and report
 * a miss as -1, 0 or null. The element rules come in pairs, a check that leaves the format alone
 * and a rewrite that removes a semantic and appends its elements again. CreateDefaultObjects has
 * to run before SetDefaultVertexDeclaration can find an entry to set.
 */
#include "render/Device/REFormatLists.h"

#include "render/Device/REDebugRenderer.h"
#include "render/Device/REDeclaration.h"
#include "render/Device/REDevice.h"
#include "render/Device/REVertexFormat.h"

namespace {

// Usage order of the four one-byte elements of a packed group.
constexpr uint32_t kPackedGroupOrder[4] = {2, 1, 0, 3};

// Compares only the two middle bytes, so the usage in the low byte does not matter. A byte weight
// such as 0x070a0100 leaves 0x0a01 here and is not counted.
bool IsFloatWeight(uint32_t code) { return ((code >> 8) & 0xFFFF) == 0x0a00; }

int32_t CountFloatWeights(const TREVertexFormat& format) {
  int32_t n = 0;
  for (int32_t i = 0; i < format.GetCount(); ++i) n += IsFloatWeight(format.ElementAt(i));
  return n;
}

}  // namespace

int32_t ChooseDepthBufferFormat(const TREDevice* device) {
  // The order of this list is the preference: a device that lists 3, 5 and 6 gets 3.
  for (int32_t code : {1, 8, 2, 3, 4, 5, 7, 6})
    if (device->depthBufferFormats.IndexOf(code) >= 0) return code;
  return -1;
}

int32_t FindMultiSampleFormat(const TREMultiSampleFormatList& list, uint8_t windowed, int32_t sampleCode,
                              int32_t depthFormat) {
  for (int32_t i = list.GetCount() - 1; i >= 0; --i) {
    const TEObject* item = list.GetItem(i);
    // The class is checked before the cast because the list hands out plain TEObject pointers.
    if (!item || !item->IsKindOf(TREMultiSampleFormat::kClassId)) continue;
    const auto* format = static_cast<const TREMultiSampleFormat*>(item);
    if (format->colorFormat == 5 && format->sampleCode == sampleCode && format->windowed == windowed &&
        format->depthFormat == depthFormat)
      return i;
  }
  return -1;
}

int32_t ReduceMultiSampleCode(const TREDevice* device, int32_t requested, int32_t depthFormat,
                              uint8_t windowed) {
  // Negative codes also come back unchanged. For a request of 4 on a device that lists only 1 and
  // 2 for this depth format and window mode, the loop misses 4 and 3 and returns 2.
  if (requested < 1 || requested > 4) return requested;
  for (int32_t code = requested; code >= 1; --code)
    if (FindMultiSampleFormat(device->multiSampleFormats, windowed, code, depthFormat) >= 0) return code;
  return 0;
}

TREVertexDeclaration* FindVertexDeclaration(const TREDevice* device,
                                            const TREVertexDeclarationDesc& description) {
  const TREDeviceResourceList& list = device->vertexDeclarations;
  for (int32_t i = list.GetCount() - 1; i >= 0; --i) {
    auto* declaration = static_cast<TREVertexDeclaration*>(list.GetResource(i));
    if (declaration && declaration->description.Equals(description)) return declaration;
  }
  return nullptr;
}

int32_t CheckPackedElementGroup(const TREVertexFormat& format, uint32_t code) {
  if (format.CountMatching(code, 0x00FFFF00) == 0) return 0;
  // Usage 2 leads the group and fixes where the others must stand: with it at index 3, usages 1, 0
  // and 3 must be at 4, 5 and 6. A missing one gives -1, which never equals first + k.
  const int32_t first = format.IndexOf(code + kPackedGroupOrder[0]);
  if (first < 0) return -1;
  for (int32_t k = 1; k < 4; ++k)
    if (format.IndexOf(code + kPackedGroupOrder[k]) != first + k) return -1;
  return 0;
}

int32_t ReplacePackedElementGroup(TREVertexFormat* format, uint32_t code) {
  // Removal goes by semantic, not encoding, so replacing byte blend weights drops float blend
  // weights too.
  format->RemoveSemantic(code);
  for (uint32_t usage : kPackedGroupOrder) format->AddElement(code + usage);
  return 0;
}

int32_t CheckFloatWeightOrder(const TREVertexFormat& format) {
  const int32_t n = CountFloatWeights(format);
  // A single float weight passes whatever its usage is.
  if (n <= 1) return 0;
  const int32_t first = format.IndexOf(kElementBlendWeight);
  for (int32_t k = 1; k < n; ++k)
    if (format.IndexOf(kElementBlendWeight + static_cast<uint32_t>(k)) != first + k) return -1;
  return 0;
}

int32_t ReorderFloatWeights(TREVertexFormat* format) {
  if (CheckFloatWeightOrder(*format) == 0) return 0;
  // The count must be taken before the removal, which leaves no weights to count. The new elements
  // are numbered 0 to n - 1, whatever usages the old ones had.
  const int32_t n = CountFloatWeights(*format);
  format->RemoveSemantic(kElementBlendWeight);
  for (int32_t k = 0; k < n; ++k) format->AddElement(kElementBlendWeight + static_cast<uint32_t>(k));
  return 0;
}

// ---------------------------------------------------------------------------
// The device's default declarations

namespace {

constexpr uint32_t kDefaultDeclaration2[] = {kElementPosition, kElementNormal, kElementTexCoord};
constexpr uint32_t kDefaultDeclaration3[] = {kElementPosition, kElementPositionW, kElementTexCoord};
constexpr uint32_t kPositionTexture[] = {kElementPosition, kElementTexCoord};
constexpr uint32_t kPositionTextureColor[] = {kElementPosition, kElementTexCoord, kElementColor};
constexpr uint32_t kPositionColorTexture[] = {kElementPosition, kElementColor, kElementTexCoord};

}  // namespace

HRESULT TREDevice::CreateDefaultObjects() {
  // The order here decides the numbers SetDefaultVertexDeclaration accepts: the first declaration
  // added becomes number 2, the second number 3. The codes arrive as plain pointers without a
  // length, so the count of 3 must fit both arrays.
  for (const auto& codes : {kDefaultDeclaration2, kDefaultDeclaration3}) {
    TERef declaration;
    const HRESULT result = CreateVertexDeclarationFromCodes(this, declaration, codes, 3);
    if (result < 0) return result;
    defaultDeclarations.Add(declaration.Get());
  }
  for (int32_t i = 0; i < 2; ++i) {
    if (TREDebugRenderer* debug = GetDebugRenderer(i)) {
      const HRESULT result = debug->CreateDeclaration();
      // A failure ends the setup at once; declarations created before it stay in place.
      if (result < 0) return result;
    }
  }
  HRESULT result =
      CreateVertexDeclarationFromCodes(this, positionTextureColorDeclaration, kPositionTextureColor, 3);
  if (result < 0) return result;
  result = CreateVertexDeclarationFromCodes(this, positionColorTextureDeclaration, kPositionColorTexture, 3);
  if (result < 0) return result;
  result = CreateVertexDeclarationFromCodes(this, positionTextureDeclaration, kPositionTexture, 2);
  return result < 0 ? result : 0;
}

HRESULT TREDevice::SetDefaultVertexDeclaration(uint8_t number) {
  // Numbers start at 2, so 2 selects index 0. Testing number <= 1 keeps the negative indices of 0
  // and 1 away from the list.
  const int32_t index = static_cast<int32_t>(number) - 2;
  if (number <= 1 || index >= defaultDeclarations.GetCount()) return kDeviceFailed;
  return SetVertexDeclaration(static_cast<TREVertexDeclaration*>(defaultDeclarations.GetItem(index)));
}
