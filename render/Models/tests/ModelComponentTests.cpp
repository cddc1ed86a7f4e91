/*
 * Checks the components that tie a mesh, a material and draw settings to a model: their
 * properties, stored form, use counts and the rebuild of the owner's frames. The fixture registers
 * two small meshes and a material by name with a resource manager, and a recording device stands
 * in for the graphics device. Links have to be attached to the manager before their targets
 * resolve. Mesh and material instances exist while a component is both in use and has its device
 * objects enabled, in whichever order the two were asked for.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "base/Object/EProperty.h"
#include "base/Storage/EObjectCopy.h"
#include "base/Storage/EStream.h"
#include "render/Device/tests/RecordingDevice.h"
#include "render/Models/REModelComponent.h"
#include "render/Models/REModelResource.h"
#include "render/Module/RenderModule.h"
#include "render/Resources/REMeshResource.h"
#include "render/Resources/REResourceManager.h"

namespace {

// A mesh skinned to the named bones (slot i for bone i), all roots.
TREMeshResource* MakeMesh(std::initializer_list<const char*> bones) {
  auto* mesh = new TREMeshResource;
  TREMeshFrameSet& set = mesh->frameSet;
  int32_t slot = 0;
  for (const char* name : bones) {
    TREMeshFrame frame = {};
    // The frame is zeroed above and one byte is held back, so a name that is cut off still ends in
    // a null.
    std::strncpy(frame.name, name, sizeof frame.name - 1);
    // Elements 0, 5, 10 and 15 are the diagonal of the 4x4 matrix, which makes it the identity.
    frame.local[0] = frame.local[5] = frame.local[10] = frame.local[15] = 1.0f;
    frame.matrixIndex = slot;
    frame.parent = -1;
    frame.firstChild = -1;
    frame.nextSibling = -1;
    // Chains the roots: for Hips and Spine, frame 0 points to frame 1. It runs before push_back,
    // while back() is still the previous frame.
    if (slot > 0) set.frames.back().nextSibling = slot;
    set.frames.push_back(frame);
    ++slot;
  }
  // The first root is frame 0; a mesh without bones has none, marked by -1.
  set.frameIndexA = slot > 0 ? 0 : -1;
  // One offset per slot, so that every matrixIndex above has its entry.
  set.boneOffsets.SetCount(slot);
  return mesh;
}

class ModelComponents : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GE(InitRenderEngineModule(), 0);
    body_ = MakeMesh({"Hips", "Spine"});
    armour_ = MakeMesh({"Spine", "Chest"});
    material_ = new TREMaterialResource;
    ASSERT_EQ(manager_.RegisterResource(body_, "Body", -1), S_OK);
    ASSERT_EQ(manager_.RegisterResource(armour_, "Armour", -1), S_OK);
    ASSERT_EQ(manager_.RegisterResource(material_, "Skin", -1), S_OK);
    // Meshes build their draw objects only on the manager's device.
    ASSERT_EQ(manager_.AttachDevice(&device_), S_OK);
  }
  void TearDown() override {
    // Gives back the references from new.
    body_->Release();
    armour_->Release();
    material_->Release();
    ShutdownRenderEngineModule();
  }

  // Members are destroyed in reverse order, so being declared before the manager keeps the device
  // alive while the manager detaches.
  TRecordingDevice device_;
  TREResourceManager manager_;  // goes first: it detaches from the device
  TREMeshResource* body_ = nullptr;
  TREMeshResource* armour_ = nullptr;
  TREMaterialResource* material_ = nullptr;
};

TEST_F(ModelComponents, SettingsPropertiesAndStoredForm) {
  TREModelComponentSettings settings;
  TEPropertyInfoList names;
  EnumerateObjectProperties(&settings, &names);
  ASSERT_EQ(names.count, 5);
  EXPECT_EQ(names.items[0].type, kPropertyTypeBool);
  const char* order[] = {"Cast Shadow", "Use Shadow Mask", "Receive Shadow", "Self Shadowing", "Shimmer"};
  // The order of the properties is checked as well as their names.
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(names.IndexOf(order[i]), i);
  uintptr_t word = 0;
  ASSERT_TRUE(GetObjectProperty(&settings, "Cast Shadow", &word));
  EXPECT_EQ(word, 1u);
  ASSERT_TRUE(SetObjectProperty(&settings, "Shimmer", 7));
  // The property is a bool: any value other than 0 is stored as 1.
  EXPECT_EQ(settings.shimmer, 1);
  ASSERT_TRUE(SetObjectProperty(&settings, "Receive Shadow", 0));

  TEMemoryStream stream;
  ASSERT_EQ(WriteObjectToStream(&settings, &stream), S_OK);
  // Writing left the position at the end, so reading has to start again from 0.
  stream.Seek(0, 0);
  TREModelComponentSettings read;
  ASSERT_EQ(ReadObjectFromStream(&read, &stream), S_OK);
  EXPECT_EQ(read.shimmer, 1);
  EXPECT_EQ(read.receiveShadow, 0);
  // This one and the next were not changed, so they show the defaults after the round trip:
  // casting on, the mask off.
  EXPECT_EQ(read.castShadow, 1);
  EXPECT_EQ(read.useShadowMask, 0);
}

TEST_F(ModelComponents, UsesHoldTheMeshAndDeviceObjects) {
  TERef holder;
  holder.Adopt(new TREModelComponent);
  auto* component = holder.As<TREModelComponent>();
  // A null owner is allowed; the component then answers for its own links.
  component->meshLink.Attach(nullptr, &manager_, nullptr);
  component->meshLink.SetTarget(body_);
  component->materialLink.Attach(nullptr, &manager_, nullptr);
  component->materialLink.SetTarget(material_);
  ASSERT_EQ(component->Attach(nullptr, &manager_, nullptr), S_OK);
  EXPECT_EQ(component->GetStateFlags(), kComponentAttached);
  EXPECT_EQ(component->GetMesh(), body_);

  component->AddUse();
  // The first use of the component is passed on to the mesh, even though there are no instances
  // yet.
  EXPECT_EQ(body_->GetUseCount(), 1);
  EXPECT_EQ(component->GetMeshInstance(), nullptr);  // device objects not wanted yet
  component->EnableDeviceObjects();
  EXPECT_NE(component->GetMeshInstance(), nullptr);
  ASSERT_NE(component->GetMaterialInstance(), nullptr);
  EXPECT_TRUE(component->GetMaterialInstance()->IsKindOf(TREMaterial::kClassId));
  // Uses are counted: after two and one release the component is still in use and keeps its
  // instances.
  component->AddUse();
  component->ReleaseUse();
  EXPECT_NE(component->GetMeshInstance(), nullptr);

  // A new mesh while in use takes the use over.
  component->SetMesh(armour_);
  EXPECT_EQ(body_->GetUseCount(), 0);
  EXPECT_EQ(armour_->GetUseCount(), 1);
  // The last use goes, and with it the mesh's use and both instances.
  component->ReleaseUse();
  EXPECT_EQ(armour_->GetUseCount(), 0);
  EXPECT_EQ(component->GetMeshInstance(), nullptr);
  EXPECT_EQ(component->GetMaterialInstance(), nullptr);
  component->ReleaseUse();  // not in use: nothing
  EXPECT_EQ(component->GetMeshUses(), 0);

  // Without an owner a link change refreshes this component only.
  component->SetMesh(nullptr);
  component->meshLink.SetTarget(armour_);
  EXPECT_EQ(component->GetMesh(), armour_);

  component->AddUse();
  EXPECT_EQ(armour_->GetUseCount(), 1);
  holder = nullptr;  // detaches and gives the mesh's use back
  EXPECT_EQ(armour_->GetUseCount(), 0);
}

TEST_F(ModelComponents, LinkChangesRebuildTheOwnersFrames) {
  TERef model;
  model.Adopt(new TREModelResource);
  auto* resource = model.As<TREModelResource>();
  for (int32_t i = 0; i < 2; ++i) {
    auto* component = new TREModelComponent;
    component->SetOwner(resource);
    resource->components.Add(component);
    component->Release();
    component->meshLink.Attach(resource, &manager_, nullptr);
  }
  TREModelComponent* first = resource->components.GetComponent(0);
  TREModelComponent* second = resource->components.GetComponent(1);
  // The frames are built when the meshes of all components resolve, so the set stays empty after
  // this first link.
  first->meshLink.SetTarget(body_);  // the second resolves to nothing yet
  EXPECT_EQ(resource->frameSet.GetCount(), 0);
  EXPECT_EQ(first->GetMesh(), body_);

  second->meshLink.SetTarget(armour_);
  ASSERT_EQ(resource->frameSet.GetCount(), 3);  // Hips, Spine, Chest: shared by name
  EXPECT_EQ(resource->frameSet.GetMatrixCount(), 3);
  ASSERT_EQ(resource->matrixMaps.GetCount(), 2);
  auto* armourMap = static_cast<TREModelMatrixMap*>(resource->matrixMaps.GetItem(1));
  ASSERT_EQ(armourMap->GetCount(), 2);
  // A map leads from the mesh's own bone slot to the matrix index in the model: slot 0 of the
  // armour is Spine and slot 1 is Chest.
  EXPECT_EQ(armourMap->GetAt(0), resource->frameSet.GetFrameMatrixIndex("Spine"));
  EXPECT_EQ(armourMap->GetAt(1), resource->frameSet.GetFrameMatrixIndex("Chest"));
  EXPECT_EQ(body_->GetUseCount(), 0);  // the rebuild gave back its uses

  // A component losing its mesh keeps the last frames but not its map.
  second->meshLink.SetTarget(nullptr);
  EXPECT_EQ(second->GetMesh(), nullptr);
  EXPECT_EQ(resource->frameSet.GetCount(), 3);
  resource->RebuildMatrixMaps();
  // The map stays in the list, empty, so that the position in the list still matches the
  // component.
  EXPECT_EQ(static_cast<TREModelMatrixMap*>(resource->matrixMaps.GetItem(1))->GetCount(), 0);
  // The links are let go while their owner and the manager still exist.
  for (int32_t i = 0; i < 2; ++i) resource->components.GetComponent(i)->meshLink.Detach();
}

TEST_F(ModelComponents, StoredComponentsKeepLinksAndSettings) {
  TREModelComponentList list;
  auto* component = new TREModelComponent;
  component->meshLink.Attach(nullptr, &manager_, nullptr);
  component->meshLink.SetTarget(body_);
  component->materialLink.Attach(nullptr, &manager_, nullptr);
  component->materialLink.SetTarget(material_);
  component->GetSettings()->castShadow = 0;
  list.Add(component);
  // The pointer stays usable below because the list holds a reference.
  component->Release();
  TEMemoryStream stream;
  ASSERT_EQ(WriteObjectToStream(&list, &stream), S_OK);
  stream.Seek(0, 0);
  TREModelComponentList read;
  ASSERT_EQ(ReadObjectFromStream(&read, &stream), S_OK);
  ASSERT_EQ(read.GetCount(), 1);
  TREModelComponent* copy = read.GetComponent(0);
  ASSERT_NE(copy, nullptr);
  // The link is stored as the name of its target and not as the object, so it needs a manager
  // again before it resolves.
  EXPECT_STREQ(copy->meshLink.GetReference().CStr(), "Body");
  EXPECT_STREQ(copy->materialLink.GetReference().CStr(), "Skin");
  EXPECT_EQ(copy->GetSettings()->castShadow, 0);
  // Finds the name in the same manager and therefore ends at the very same mesh.
  EXPECT_EQ(read.AttachAll(nullptr, &manager_, nullptr), S_OK);
  EXPECT_EQ(copy->GetMesh(), body_);
  EXPECT_TRUE(read.AllMeshesResolve());
  // The other order than above: enabled first, used second. The instances appear with the use.
  read.EnableDeviceObjectsAll();
  read.AddUseAll();
  EXPECT_NE(copy->GetMaterialInstance(), nullptr);
  // Switching the device objects off removes the instances although the components are still in
  // use.
  read.DisableDeviceObjectsAll();
  EXPECT_EQ(copy->GetMaterialInstance(), nullptr);
  read.ReleaseUseAll();
  read.DetachAll();
  component->meshLink.Detach();
  component->materialLink.Detach();

  // A stored list creates components only.
  TEObjectList mixed;
  TERef other;
  other.Adopt(new TREModelComponentSettings);
  mixed.Add(other.Get());
  mixed.Add(component);
  TEMemoryStream second;
  ASSERT_EQ(WriteObjectToStream(&mixed, &second), S_OK);
  second.Seek(0, 0);
  TREModelComponentList only;
  ASSERT_EQ(ReadObjectFromStream(&only, &second), S_OK);
  // Two objects were written; the settings object is not a component and is left out on reading.
  ASSERT_EQ(only.GetCount(), 1);
  EXPECT_NE(only.GetComponent(0), nullptr);
  mixed.SetCount(0);
}

}  // namespace
