// A recording device the renderer's frame can run on: it makes render
// targets in memory (colour texture and the extra outputs), has a back
// buffer, offers several simultaneous targets and the float formats, and
// notes the target switches, copies, blurs and screen rectangles in its
// call list.
#pragma once
#include <string>
#include <vector>

#include "render/Device/REDisplayMode.h"
#include "render/Device/REShaderProgram.h"
#include "render/Device/tests/RecordingDevice.h"
#include "render/Resources/REShaderResource.h"

class TFrameDevice : public TRecordingDevice {
 public:
  struct Rect {
    TRERect rect;
    TRETexture* texture;
  };

  TFrameDevice() {
    simultaneousRenderTargets = 4;
    for (int32_t format : {5, 17, 18}) {
      auto* entry = new TRETextureFormat(format);
      textureFormats.Add(entry);
      entry->Release();
    }
    viewport = {0, 640, 0, 480, 0.0f, 1.0f};
    TRERenderTargetRequest request;
    request.width = 640;
    request.height = 480;
    request.colorFormat = 5;
    MakeTarget(back, request);
  }

  HRESULT CreateRenderTarget(TERef& out, const TRERenderTargetRequest& request) override {
    if (record) requests.push_back(request);
    Mark("CreateRenderTarget " + std::string(request.name.CStr()));
    if (failCall == "CreateRenderTarget") return -7;
    MakeTarget(out, request);
    return 0;
  }
  TRERenderTarget* GetBackBufferTarget() const override { return back.As<TRERenderTarget>(); }
  // What a failing resolve answers (-1: nothing to resolve).
  HRESULT resolveFailure = -1;
  HRESULT BeginRenderTarget(TRERenderTarget* target, const TREBindingRecord& record) override {
    if (this->record) bindings.push_back(record);
    Mark(std::string("BeginRenderTarget ") + Name(target));
    return failCall == "BeginRenderTarget" ? -7 : 0;
  }
  HRESULT CopyCurrentTargetToTexture(TRETexture* texture, int32_t layout, int32_t view) override {
    Mark("CopyCurrentTargetToTexture " + std::to_string(layout) + " " + std::to_string(view));
    if (record) copies.push_back({texture, layout, static_cast<int>(calls.size())});
    return 0;
  }
  HRESULT ResolveCurrentTarget() override {
    Mark("ResolveCurrentTarget");
    return failCall == "ResolveCurrentTarget" ? resolveFailure : 0;
  }
  HRESULT BlurTexture(TRETexture*, TRERenderTarget*, TRERenderTarget*, const TREBlurParameters& parameters,
                      TRETexture*) override {
    if (record) blurWeights.push_back(parameters.weightScale);
    Mark("BlurTexture");
    return 0;
  }
  HRESULT DrawRectangle(const TRERectangleRecord& record) override {
    if (this->record) rects.push_back({{record.left, record.top, record.right, record.bottom}, stages[0].texture});
    Mark("DrawRectangle");
    return failCall == "DrawRectangle" ? -7 : 0;
  }
  HRESULT DrawDebugLine(const TEVector3&, const TEVector3&, uint32_t colour, uint8_t) override {
    if (record) lineColours.push_back(colour);
    return 0;
  }
  HRESULT DrawDebugScreenLine(const TEVector2&, const TEVector2&, uint32_t) override {
    Mark("DrawDebugScreenLine");
    return 0;
  }
  HRESULT SelectPixelShader(int32_t id, int32_t variant) override {
    // Programs are not loaded here: a named one counts as bound.
    if (id < 0) return TRecordingDevice::SelectPixelShader(id, variant);
    const char* name = GetPixelShaderName(id);
    Mark(std::string("SelectPixelShader ") + (name ? name : "?"));
    if (record && name) shaderReads.push_back({name, stages[0].texture, static_cast<int>(calls.size())});
    return 0;
  }

  // Every registered vertex program as a loaded one (variant 1), as the
  // program's shader library gives them; programs are not built here.
  void FakeVertexPrograms() {
    for (int32_t id = 0; id < GetVertexShaderNameCount(); ++id) {
      if (defaultVertexShaders.GetItem(id)) continue;
      auto* program = new TREVertexShaderResource;
      program->SetSecondName(GetVertexShaderName(id));
      TREShaderCode* code = CreateShaderCode();
      code->key = 1;
      auto* shader = new TREVertexShader;
      code->SetDeviceShader(shader);
      shader->Release();
      program->variants.Add(code);
      code->Release();
      program->variants.RebuildIndex();
      defaultVertexShaders.SetItem(id, program);
      program->Release();
    }
  }

  // Index of the first call starting with `prefix` at or after `from`.
  int Find(const std::string& prefix, size_t from = 0) const {
    for (size_t i = from; i < calls.size(); ++i)
      if (calls[i].rfind(prefix, 0) == 0) return static_cast<int>(i);
    return -1;
  }
  int CountPrefix(const std::string& prefix) const {
    int n = 0;
    for (const std::string& call : calls) n += call.rfind(prefix, 0) == 0;
    return n;
  }
  void Clear() {
    Reset();
    bindings.clear();
    requests.clear();
    rects.clear();
    blurWeights.clear();
    lineColours.clear();
    copies.clear();
    shaderReads.clear();
  }

  // Each copy's texture and layout, and each program's stage 0 texture as it
  // was selected, with the call list's length then.
  struct Copy {
    TRETexture* texture;
    int32_t layout;
    int call;
  };
  struct ShaderRead {
    std::string shader;
    TRETexture* texture;
    int call;
  };

  std::string failCall;
  TERef back;
  std::vector<Copy> copies;
  std::vector<ShaderRead> shaderReads;
  std::vector<TRERenderTargetRequest> requests;
  std::vector<TREBindingRecord> bindings;
  std::vector<Rect> rects;
  std::vector<float> blurWeights;
  std::vector<uint32_t> lineColours;

 private:
  void Mark(const std::string& call) {
    if (record) calls.push_back(call);
  }
  static const char* Name(TRERenderTarget* target) {
    return target == nullptr ? "none" : target->name.Length() ? target->name.CStr() : "back";
  }
  void MakeTarget(TERef& out, const TRERenderTargetRequest& request) {
    auto* target = new TRERenderTarget;
    target->width = request.width;
    target->height = request.height;
    target->name = request.name.CStr();
    TERef* textures[4] = {&target->colorTexture, &target->auxiliaryTexture1, &target->auxiliaryTexture2,
                          &target->auxiliaryTexture3};
    for (TERef* slot : textures) {
      auto* texture = new TRETexture;
      texture->width = request.width;
      texture->height = request.height;
      *slot = texture;
      texture->Release();
    }
    out = target;
    target->Release();
  }
};
