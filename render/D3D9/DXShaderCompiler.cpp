// TDXDevice: shader source compiled through the extension library's
// compiler, its #include files taken from loaded include shader resources,
// and the compiler's messages handed line by line to a sink.
#include <cstring>
#include <string>
#include <vector>

#include "base/Resource/EResource.h"
#include "base/Text/EStrings.h"
#include "platform/Graphics/GfxExtensions.h"
#include "render/D3D9/DXDevice.h"
#include "render/Resources/REShaderResource.h"

using namespace plat::gfx;

// The compiler's view of the include list: a file named in an #include is
// the include resource whose second text is that name (the last one, any
// letter case). The text stays the resource's.
class TREDXIncludeManager : public ext::Include {
 public:
  explicit TREDXIncludeManager(TEResourceList* includes) : includes_(includes) {}

  int32_t Open(uint32_t, const char* name, const void*, const void** data, uint32_t* bytes) override {
    if (!includes_ || !data || !bytes) return kFail;
    TEResource* resource = includes_->GetResource(includes_->IndexOfSecondName(name));
    if (!resource || !resource->IsKindOf(TREIncludeShaderResource::kClassId)) return kFail;
    const char* text = static_cast<TREIncludeShaderResource*>(resource)->includeText.CStr();
    *data = text;
    *bytes = static_cast<uint32_t>(std::strlen(text));
    return kOk;
  }
  int32_t Close(const void*) override { return kOk; }

  TEStringList messages;

 private:
  TEResourceList* includes_;
};

namespace {

void HandTo(TEStrings* sink, const TEStrings& lines) {
  if (!sink) return;
  for (int32_t i = 0; i < lines.GetCount(); ++i) sink->Add(lines.GetItem(i)->CStr(), 0);
}

// Lines split at CR, LF or CR LF; empty ones are dropped.
void AddLines(TEStrings* sink, const char* text, size_t size) {
  std::string line;
  for (size_t i = 0; i < size && text[i] != '\0'; ++i) {
    if (text[i] != '\r' && text[i] != '\n') {
      line.push_back(text[i]);
      continue;
    }
    if (!line.empty()) sink->Add(line.c_str(), 0);
    line.clear();
  }
  if (!line.empty()) sink->Add(line.c_str(), 0);
}

// The compile of CompileShader with the defines as the compiler's macros.
HRESULT CompileWithMacros(const char* source, TEResourceList* includes, const ext::Macro* macros, Blob** code,
                          uint8_t vertex, TEStrings* sink) {
  if (code) *code = nullptr;
  TREDXIncludeManager handler(includes);
  // A missing source or output is refused as a missing include list is,
  // rather than read through.
  if (!includes || !source || !code) {
    handler.messages.Add("Internal error: Invalid parameter!", 0);
    HandTo(sink, handler.messages);
    return kDeviceFailed;
  }
  Blob* messages = nullptr;
  const HRESULT result =
      ext::CompileShader(source, static_cast<uint32_t>(std::strlen(source)), macros, &handler, "main",
                         vertex ? "vs_2_0" : "ps_2_0", ext::kShaderPackMatrixRowMajor, code, &messages, nullptr);
  if (messages && messages->GetBufferPointer() && messages->GetBufferSize() > 0) {
    // Warnings count as failure: every message is a fault in the source.
    if (sink) AddLines(sink, static_cast<const char*>(messages->GetBufferPointer()), messages->GetBufferSize());
    messages->Release();
    return kDeviceFailed;
  }
  if (messages) messages->Release();
  if (result < 0) {
    if (sink) sink->Add("Unknown compilation or system error!", 0);
    return result;
  }
  return 0;
}

}  // namespace

HRESULT TDXDevice::CompileShader(const char* source, TEResourceList* includes, Blob** code, uint8_t vertex,
                                 TEStrings* sink) {
  const ext::Macro noDefines[] = {{nullptr, nullptr}};
  return CompileWithMacros(source, includes, noDefines, code, vertex, sink);
}

HRESULT TDXDevice::CompileShaderCode(const char* source, TEResourceList* includes, const TEStrings* defines,
                                     uint8_t vertex, std::string* code, TEStrings* sink) {
  if (code) code->clear();
  // "NAME=VALUE" split at its first "="; a bare name is defined empty.
  std::vector<std::string> names, values;
  for (int32_t i = 0; defines && i < defines->GetCount(); ++i) {
    const char* text = defines->GetItem(i)->CStr();
    std::string define = text ? text : "";
    if (define.empty()) continue;
    const size_t equals = define.find('=');
    names.push_back(define.substr(0, equals));
    values.push_back(equals == std::string::npos ? std::string() : define.substr(equals + 1));
  }
  std::vector<ext::Macro> macros;
  for (size_t i = 0; i < names.size(); ++i) macros.push_back({names[i].c_str(), values[i].c_str()});
  macros.push_back({nullptr, nullptr});
  Blob* blob = nullptr;
  const HRESULT result = CompileWithMacros(source, includes, macros.data(), &blob, vertex, sink);
  if (blob) {
    if (result >= 0 && code)
      code->assign(static_cast<const char*>(blob->GetBufferPointer()), blob->GetBufferSize());
    blob->Release();
  }
  return result;
}

HRESULT TDXDevice::CompileAndCreate(TERef& out, const char* source, TEResourceList* includes, TEStrings* sink,
                                    uint8_t vertex, bool alternate) {
  out.ReleaseRef();
  Blob* code = nullptr;
  HRESULT result = alternate ? CompileShaderAlternate(source, includes, &code, vertex, sink)
                             : CompileShader(source, includes, &code, vertex, sink);
  if (result >= 0 && code) {
    const int32_t size = static_cast<int32_t>(code->GetBufferSize());
    result = vertex ? CreateVertexShader(out, code->GetBufferPointer(), size)
                    : CreatePixelShader(out, code->GetBufferPointer(), size);
  }
  if (code) code->Release();
  return result;
}

HRESULT TDXDevice::CompileVertexShader(TERef& out, const char* source, TEResourceList* includes, TEStrings* sink) {
  return CompileAndCreate(out, source, includes, sink, 1, false);
}

HRESULT TDXDevice::CompilePixelShader(TERef& out, const char* source, TEResourceList* includes, TEStrings* sink) {
  return CompileAndCreate(out, source, includes, sink, 0, false);
}

HRESULT TDXDevice::CompileVertexShaderAlternate(TERef& out, const char* source, TEResourceList* includes,
                                                TEStrings* sink) {
  return CompileAndCreate(out, source, includes, sink, 1, true);
}

HRESULT TDXDevice::CompilePixelShaderAlternate(TERef& out, const char* source, TEResourceList* includes,
                                               TEStrings* sink) {
  return CompileAndCreate(out, source, includes, sink, 0, true);
}

HRESULT TDXDevice::ReportShaderVersions(TEStrings* sink) {
  if (!sink) return 0;
  const std::string vertexLine =
      "Vertex Shader Version: " + std::to_string(vertexShaderMajor) + "." + std::to_string(vertexShaderMinor);
  const std::string pixelLine =
      "Pixel Shader Version: " + std::to_string(pixelShaderMajor) + "." + std::to_string(pixelShaderMinor);
  sink->Add(vertexLine.c_str(), 0);
  sink->Add(pixelLine.c_str(), 0);
  return 0;
}
