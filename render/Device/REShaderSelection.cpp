// Shader selection: drawing code names a program by its name id and a
// variant key; the device finds the variant in its program tables and binds
// its device shader. Pixel selection adds the device's own variant bits
// (alpha testing off, extra colour outputs, the glow pass) and falls back to
// a simpler variant, with a warning, when the exact one was not built.
#include <vector>

#include "base/Storage/EStream.h"
#include "base/System/EDebug.h"
#include "render/Device/REDevice.h"
#include "render/Device/REShaderProgram.h"
#include "render/Resources/REShaderResource.h"

namespace {

TREShaderResource* ProgramOf(const TEObjectList& table, int32_t id) {
  TEObject* entry = table.GetItem(id);
  return entry && entry->IsKindOf(TREShaderResource::kClassId) ? static_cast<TREShaderResource*>(entry)
                                                               : nullptr;
}

// The device shader of the key's variant when it is of the class, else null.
TEObject* DeviceShaderOf(const TREShaderResource& program, uint32_t key, uint32_t classId) {
  const TREShaderCode* code = program.variants.Find(key);
  TEObject* shader = code ? code->GetDeviceShader() : nullptr;
  return shader && shader->IsKindOf(classId) ? shader : nullptr;
}

// The whole file, or nothing when it cannot be read.
std::vector<uint8_t> ReadWholeFile(const char* fileName) {
  std::vector<uint8_t> bytes;
  TEFileStream file;
  if (!fileName || file.Open(TEFileStream::kModeRead, fileName, true) < 0) return bytes;
  const int32_t size = file.GetSize();
  if (size <= 0) return bytes;
  bytes.resize(static_cast<size_t>(size));
  if (file.Read(bytes.data(), size) != size) bytes.clear();
  return bytes;
}

}  // namespace

HRESULT TREDevice::SelectVertexShader(int32_t shaderId, int32_t variantKey) {
  if (shaderId == -1) return SetVertexShader(nullptr);
  const TREShaderResource* program = ProgramOf(defaultVertexShaders, shaderId);
  if (!program) return kDeviceFailed;
  TEObject* shader = DeviceShaderOf(*program, static_cast<uint32_t>(variantKey), TREVertexShader::kClassId);
  if (!shader) return kDeviceFailed;
  return SetVertexShader(static_cast<TREVertexShader*>(shader));
}

HRESULT TREDevice::SelectPixelShader(int32_t shaderId, int32_t variantKey) {
  if (shaderId == -1) return SetPixelShader(nullptr);
  const TREShaderResource* program = ProgramOf(defaultPixelShaders, shaderId);
  if (!program) return kDeviceFailed;
  uint32_t key = static_cast<uint32_t>(variantKey);
  if (!alphaTestEnable && (program->variants.GetPresentKeys() & kVariantDisableAlphaTest))
    key |= kVariantDisableAlphaTest;
  if (glowPassActive) {
    key |= glowEnabledOnce ? kVariantGlowEnabled : kVariantGlowDisabled;
    glowEnabledOnce = 0;
  }
  if (extraColorOutput1) key |= kVariantGBuffer1;
  if (extraColorOutput2) key |= kVariantGBuffer2;
  if (key == 0) key = kVariantBasic;
  if (key != kVariantBasic) key &= ~kVariantBasic;

  TEObject* shader = DeviceShaderOf(*program, key, TREPixelShader::kClassId);
  if (!shader) {
    DebugPrintf("WARNING: Pixel shader config not found for \"%s\" - shader compiled with 'develop debug'?\n",
                4, program->GetSecondName().CStr());
    const uint32_t fallback = (key & kVariantGlowEnabled)    ? kVariantGlowEnabled
                              : (key & kVariantGlowDisabled) ? kVariantGlowDisabled
                                                             : kVariantBasic;
    shader = DeviceShaderOf(*program, fallback, TREPixelShader::kClassId);
    if (!shader) return kDeviceFailed;
  }
  return SetPixelShader(static_cast<TREPixelShader*>(shader));
}

HRESULT TREDevice::CreateVertexShaderFromFile(TERef& out, const char* fileName) {
  const std::vector<uint8_t> bytes = ReadWholeFile(fileName);
  return CreateVertexShader(out, bytes.data(), static_cast<int32_t>(bytes.size()));
}

HRESULT TREDevice::CreatePixelShaderFromFile(TERef& out, const char* fileName) {
  const std::vector<uint8_t> bytes = ReadWholeFile(fileName);
  return CreatePixelShader(out, bytes.data(), static_cast<int32_t>(bytes.size()));
}
