// Every registered vertex program on a test device as a loaded one (its
// variant 1 alone, as the shader library builds them), so that the program
// a draw runs can be told by the device's current vertex shader.
#pragma once
#include <map>
#include <string>

#include "render/Device/REDevice.h"
#include "render/Device/REShaderProgram.h"
#include "render/Resources/REShaderResource.h"

// The name of each fake program's shader.
inline std::map<const TREVertexShader*, std::string> FakeVertexPrograms(TREDevice& device) {
  std::map<const TREVertexShader*, std::string> names;
  for (int32_t id = 0; id < GetVertexShaderNameCount(); ++id) {
    if (device.defaultVertexShaders.GetItem(id)) continue;
    auto* program = new TREVertexShaderResource;
    program->SetSecondName(GetVertexShaderName(id));
    TREShaderCode* code = CreateShaderCode();
    code->key = 1;
    auto* shader = new TREVertexShader;
    code->SetDeviceShader(shader);
    names[shader] = GetVertexShaderName(id);
    shader->Release();
    program->variants.Add(code);
    code->Release();
    program->variants.RebuildIndex();
    device.defaultVertexShaders.SetItem(id, program);
    program->Release();
  }
  return names;
}

// The name of the device's current vertex program ("none" unknown).
inline std::string VertexProgramName(const std::map<const TREVertexShader*, std::string>& names,
                                     const TREVertexShader* shader) {
  const auto at = names.find(shader);
  return at == names.end() ? "none" : at->second;
}
