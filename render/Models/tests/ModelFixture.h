// Models for tests: meshes registered in a render resource manager on a
// recording device, a material whose live objects record every draw, and a
// model whose components link to them and are read, resolved and put in use
// the way a pack does it.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/Storage/EObjectCopy.h"
#include "base/Storage/EStream.h"
#include "render/Device/tests/RecordingDevice.h"
#include "render/Materials/REMaterial.h"
#include "render/Models/REModelDraw.h"
#include "render/Models/REModelResource.h"
#include "render/Module/RenderModule.h"
#include "render/Resources/REMeshResource.h"
#include "render/Resources/REResourceManager.h"

namespace modeltest {

// One draw as the material saw it, with the matrices copied.
struct RecordedDraw {
  TEObject* meshInstance;
  TREModelDrawInfo info;
  TEMatrix4x4 world;
  std::vector<TEMatrix4x4> bones;
  std::vector<const TEMatrix4x4*> offsets;
  TRERenderer* renderer = nullptr;
};

inline std::vector<RecordedDraw>& Draws() {
  static std::vector<RecordedDraw> draws;
  return draws;
}

class TRecordingMaterial : public TREMaterial {
  TE_CLASS_INFO(TRecordingMaterial, TREMaterial, 0x7F4601)

 public:
  HRESULT CreateShaderInstance(TRERenderer* renderer, TEObject* meshInstance, const TREModelDrawInfo& info) override {
    RecordedDraw draw{meshInstance, info, *info.world, {}, {}, renderer};
    for (int32_t j = 0; j < info.boneCount; ++j) {
      draw.bones.push_back(*info.boneMatrices[j]);
      draw.offsets.push_back(info.boneOffsets[j]);
    }
    Draws().push_back(draw);
    return S_OK;
  }
};

class TRecordingMaterialResource : public TREMaterialResource {
  TE_CLASS_INFO(TRecordingMaterialResource, TREMaterialResource, 0x7F4602)

 public:
  void NewMaterial(TERef& holder) override { holder.Adopt(new TRecordingMaterial); }
};

inline TEMatrix4x4 Translation(float x, float y, float z) {
  TEMatrix4x4 m;
  MatrixFromTranslation(&m, {x, y, z});
  return m;
}

// A mesh frame: a root, or a child appended to its parent's chain.
inline int32_t AddMeshFrame(TREMeshFrameSet& set, const char* name, int32_t parent, int32_t slot,
                            const TEMatrix4x4& local) {
  TREMeshFrame frame = {};
  std::strncpy(frame.name, name, sizeof frame.name - 1);
  std::memcpy(frame.local, &local, sizeof frame.local);
  frame.matrixIndex = slot;
  frame.hitBoxIndex = -1;
  frame.parent = parent;
  frame.nextSibling = -1;
  frame.firstChild = -1;
  const int32_t index = static_cast<int32_t>(set.frames.size());
  set.frames.push_back(frame);
  int32_t* link = parent < 0 ? &set.frameIndexA : &set.frames[static_cast<size_t>(parent)].firstChild;
  while (*link >= 0) link = &set.frames[static_cast<size_t>(*link)].nextSibling;
  *link = index;
  return index;
}

// A mesh skinned to a chain of bones (slot i for bone i, each 1 above its
// parent), its offset matrices translations by -i.
inline TREMeshResource* MakeSkinnedMesh(std::initializer_list<const char*> bones) {
  auto* mesh = new TREMeshResource;
  int32_t parent = -1;
  int32_t slot = 0;
  for (const char* name : bones) {
    parent = AddMeshFrame(mesh->frameSet, name, parent, slot, Translation(0.0f, slot == 0 ? 0.0f : 1.0f, 0.0f));
    ++slot;
  }
  for (int32_t i = 0; i < slot; ++i) mesh->frameSet.boneOffsets.Add(Translation(0.0f, -1.0f * i, 0.0f));
  return mesh;
}

// A rigid mesh hanging from `attach` (a root frame at the offset) with the
// given vertex positions.
inline TREMeshResource* MakeRigidMesh(const char* attach, const TEMatrix4x4& offset,
                                      std::initializer_list<TEVector3> points) {
  auto* mesh = new TREMeshResource;
  if (attach) mesh->frameSet.frameIndexB = AddMeshFrame(mesh->frameSet, attach, -1, -1, offset);
  TREVertexFormat format;
  format.AddElement(kElementPosition);
  mesh->vertices.SetFormat(format);
  for (const TEVector3& p : points) std::memcpy(mesh->vertices.AddVertices(1), &p, sizeof p);
  return mesh;
}

class ModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GE(InitRenderEngineModule(), 0);
    RegisterObjectClass<TRecordingMaterial>();
    RegisterObjectClass<TRecordingMaterialResource>();
    Draws().clear();
    material_ = new TRecordingMaterialResource;
    ASSERT_EQ(manager_.RegisterResource(material_, "Paint", -1), S_OK);
    ASSERT_EQ(manager_.AttachDevice(&device_), S_OK);
  }
  void TearDown() override {
    Draws().clear();
    for (TREModelResource* model : inUse_) {
      model->ReleaseUse();
      if (model->GetFlags() & TEResource::kFlagLinksResolved) manager_.ReleaseResourceLinks(model);
    }
    for (TEObject* object : owned_) object->Release();
    material_->Release();
    ShutdownRenderEngineModule();
  }

  // Registers the resource under the name; the fixture keeps one reference.
  template <class T>
  T* Register(T* resource, const char* name) {
    EXPECT_EQ(manager_.RegisterResource(resource, name, -1), S_OK);
    owned_.push_back(resource);
    return resource;
  }

  // A model of one component per mesh name (painted, or without a material
  // when the name is null), stored and read back as a pack does, registered,
  // resolved and in use: frames, maps and live materials are ready.
  TREModelResource* MakeModel(std::initializer_list<const char*> meshes, bool painted = true) {
    TREModelResource written;
    for (const char* mesh : meshes) {
      auto* component = new TREModelComponent;
      component->meshLink.SetTargetByName(mesh);
      if (painted) component->materialLink.SetTargetByName("Paint");
      written.components.Add(component);
      component->Release();
    }
    TEMemoryStream stream;
    EXPECT_EQ(WriteObjectToStream(&written, &stream), S_OK);
    stream.Seek(0, 0);
    auto* model = new TREModelResource;
    EXPECT_EQ(ReadObjectFromStream(model, &stream), S_OK);
    Register(model, ("Model" + std::to_string(owned_.size())).c_str());
    EXPECT_EQ(manager_.ResolveResourceLinks(model), S_OK);
    model->RebuildFrameSet();
    model->AddUse();
    inUse_.push_back(model);
    return model;
  }

  TRecordingDevice device_;
  TREResourceManager manager_;  // goes first: it detaches from the device
  TRecordingMaterialResource* material_ = nullptr;
  std::vector<TEObject*> owned_;
  std::vector<TREModelResource*> inUse_;
};

}  // namespace modeltest
