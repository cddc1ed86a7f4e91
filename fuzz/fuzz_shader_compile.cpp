// Compiles arbitrary bytes as shader source through the device's compiler:
// the bytes up to the first zero are the source, the rest the text of the
// include resources "a.h" and "Common.h". A compile that succeeds leaves
// byte code of the vertex profile and no message; any message fails it; no
// message line handed on is empty or holds a line break.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/Resource/EResource.h"
#include "base/Text/EStrings.h"
#include "platform/Graphics/GfxObjects.h"
#include "render/D3D9/DXDevice.h"
#include "render/Module/RenderModule.h"
#include "render/Resources/REShaderResource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  static const HRESULT started = InitRenderEngineModule();
  (void)started;
  static TDXDevice* device = new TDXDevice;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const size_t split = bytes.find('\0');
  const std::string source = bytes.substr(0, split);
  const std::string included = split == std::string::npos ? "" : bytes.substr(split + 1);

  TEResourceList includes;
  for (const char* name : {"a.h", "Common.h"}) {
    auto* resource = new TREIncludeShaderResource;
    resource->SetSecondName(name);
    resource->includeText = included.c_str();
    includes.Add(resource);
    resource->Release();
  }
  TEStringList sink;
  plat::gfx::Blob* code = nullptr;
  const HRESULT result = device->CompileShader(source.c_str(), &includes, &code, 1, &sink);
  for (int32_t i = 0; i < sink.GetCount(); ++i) {
    const char* line = sink.GetItem(i)->CStr();
    if (!*line || std::strpbrk(line, "\r\n")) abort();
  }
  if (result >= 0) {
    if (sink.GetCount() != 0 || !code || code->GetBufferSize() < 8) abort();
    uint32_t version;
    std::memcpy(&version, code->GetBufferPointer(), 4);
    if (version != 0xFFFE0200u) abort();
  } else if (sink.GetCount() == 0) {
    abort();
  }
  if (code) code->Release();
  return 0;
}
