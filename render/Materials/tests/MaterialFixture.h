// Material draws on a recording device: every program the families select
// is installed as a fake (vertex variants 1, 4 and 8, pixel 1, 2 and the
// glow pass's 64 and 128) whose device shaders are labelled "Name/variant", so a draw tells which program and variant it
// selected; the renderer is not started, its render list and switches are
// used as they are.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "render/Device/REShaderProgram.h"
#include "render/Device/tests/RecordingDevice.h"
#include "render/Frame/RERenderer.h"
#include "render/Materials/REMaterialFamilies.h"
#include "render/Materials/REMaterialPrograms.h"
#include "render/Models/REModelDraw.h"
#include "render/Module/RenderModule.h"
#include "render/Resources/REMeshResource.h"
#include "render/Resources/REShaderResource.h"
#include "render/Resources/RETextureResource.h"
#include "render/Scene/RECamera.h"

namespace materialtest {

class TMaterialDevice : public TRecordingDevice {
 public:
  struct Drawn {
    std::string vertexShader, pixelShader;
    TRETexture* stages[kTextureStageCount];
    int32_t blendMode;
    uint8_t alphaTest, depthWrite;
    float alphaReference;
    int32_t vertexCount, primitives;
  };

  // The fake programs of every registered name.
  void InstallPrograms() {
    for (int32_t id = 0; id < GetVertexShaderNameCount(); ++id) Install(false, id, GetVertexShaderName(id));
    for (int32_t id = 0; id < GetPixelShaderNameCount(); ++id) Install(true, id, GetPixelShaderName(id));
  }

  HRESULT DrawIndexedPrimitives(int32_t, int32_t, int32_t vertices, int32_t, int32_t primitives) override {
    Drawn d{Label(vertexShader), Label(pixelShader), {},      blendMode, alphaTestEnable, depthWriteEnable,
            alphaReference,      vertices,           primitives};
    for (int32_t s = 0; s < kTextureStageCount; ++s) d.stages[s] = stages[s].texture;
    drawn.push_back(d);
    return 0;
  }

  // The registers of the last upload that wrote `first`, or empty.
  std::vector<TEVector4> Registers(bool pixel, int32_t first) const {
    for (auto it = uploads.rbegin(); it != uploads.rend(); ++it)
      if (it->pixel == pixel && it->first == first) return it->registers;
    return {};
  }

  std::vector<Drawn> drawn;

 private:
  std::string Label(const TEObject* shader) const {
    auto found = labels_.find(shader);
    return found == labels_.end() ? "none" : found->second;
  }
  void Install(bool pixel, int32_t id, const char* name) {
    TREShaderResource* resource = pixel ? static_cast<TREShaderResource*>(new TREPixelShaderResource)
                                        : static_cast<TREShaderResource*>(new TREVertexShaderResource);
    resource->SetSecondName(name);
    const std::vector<uint32_t> keys = pixel ? std::vector<uint32_t>{1, 2, 64, 128} : std::vector<uint32_t>{1, 4, 8};
    for (uint32_t key : keys) {
      TREShaderCode* code = CreateShaderCode();
      code->key = key;
      TEObject* shader = pixel ? static_cast<TEObject*>(new TREPixelShader) : new TREVertexShader;
      code->SetDeviceShader(shader);
      labels_[shader] = std::string(name) + "/" + std::to_string(key);
      shader->Release();
      resource->variants.Add(code);
      code->Release();
    }
    resource->variants.RebuildIndex();
    (pixel ? static_cast<TEObjectList&>(defaultPixelShaders) : defaultVertexShaders).SetItem(id, resource);
    resource->Release();
  }
  std::map<const TEObject*, std::string> labels_;
};

// A texture resource that hands out its own texture, or fails.
class TTestTextureResource : public TRETextureResource {
 public:
  HRESULT GetTexture(TERef& out) override {
    if (fail) return -5;
    out = texture;
    return 0;
  }
  TTestTextureResource() { texture.Adopt(new TRETexture); }
  TERef texture;
  bool fail = false;
};

class MaterialTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GE(InitRenderEngineModule(), 0);
    RegisterEngineShaderNames();
    device_.InstallPrograms();
    mesh_.Adopt(new TREMesh);
    Mesh()->vertexCount = 30;
    Mesh()->primitiveCount = 10;
    Mesh()->cullMode = 2;
    MatrixFromTranslation(&world_, {1.0f, 2.0f, 3.0f});
    info_.drawFlags = 1;
    info_.world = &world_;
    info_.shadowValue = 0;
  }
  void TearDown() override {
    ResetRenderList(&renderer_.GetRenderList());
    UnloadShaderPrograms(&device_);
    ShutdownRenderEngineModule();
  }

  TREMesh* Mesh() { return mesh_.As<TREMesh>(); }
  TREShaderBucket& Row(int32_t row) { return renderer_.GetRenderList().buckets[row]; }
  // The rows holding something.
  std::vector<int32_t> Rows() {
    std::vector<int32_t> rows;
    for (int32_t r = 0; r < kRenderBucketCount; ++r)
      if (Row(r).count > 0) rows.push_back(r);
    return rows;
  }
  HRESULT Queue(TREMaterial& material) { return material.CreateShaderInstance(&renderer_, Mesh(), info_); }
  // Draws the row as the renderer does; the row's result.
  HRESULT DrawRow(int32_t row) {
    return DrawRenderListBucket(row, row, &renderer_.GetRenderList(), &renderer_, &device_);
  }
  TRECustomS* Object(int32_t row, int32_t index = 0) { return static_cast<TRECustomS*>(Row(row).items[index]); }

  TMaterialDevice device_;
  TRERenderer renderer_;
  TERef mesh_;
  TEMatrix4x4 world_;
  TREModelDrawInfo info_;
};

}  // namespace materialtest
