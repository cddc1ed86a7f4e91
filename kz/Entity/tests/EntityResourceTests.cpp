// Entity resources: spawning, component resources, link resolution, the local
// entity resource's scripts and properties, and their archives (whole,
// truncated and damaged).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/Storage/EObjectCopy.h"
#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "base/Storage/EStream.h"
#include "kz/Entity/KZEntity.h"
#include "kz/Entity/KZEntityResource.h"
#include "kz/Entity/KZLocalEntity.h"
#include "kz/World/KZWorldClock.h"

namespace {

class LocalOnlyEntity : public TKZEntity {
 public:
  uint32_t GetResourceClassId() override { return TKZLocalEntityResource::kClassId; }
};

// A resource whose entities refuse it.
class RefusedResource : public TKZEntityResource {
 public:
  HRESULT CreateEntity(TERef& out) override {
    auto* entity = new LocalOnlyEntity;
    out = entity;
    entity->Release();
    return 0;
  }
};

// A component resource that accepts no list holding a component resource of
// its own class.
class SingleR : public TKZEComponentR {
  TE_CLASS_INFO(SingleR, TKZEComponentR, 0x7F2E20)

 public:
  bool AcceptsList(TEObjectList* list) override { return !FindComponentResourceOfClass(list, kClassId); }
  HRESULT ReleaseLinks() override {
    ++releases;
    return 0;
  }
  int releases = 0;
};

TKZEComponentR* AddDynamic(TKZEntityResource& resource, int32_t index, const char* name = nullptr) {
  auto* item = new TKZEComponentR;
  item->index = index;
  if (name) item->SetName(name);
  resource.dynamicComponents.Add(item);
  item->Release();
  return item;
}

class EntityResourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterEntityClasses();
    RegisterObjectClass<SingleR>();
  }
};

TEST_F(EntityResourceTest, ResourcesCreatedByClassIdSpawnBoundEntities) {
  for (uint32_t classId : {TKZEntityResource::kClassId, TKZLocalEntityResource::kClassId}) {
    TERef object;
    ASSERT_EQ(CreateObjectByClassId(classId, object), S_OK);
    auto* resource = object.As<TKZEntityResource>();
    ASSERT_NE(resource, nullptr);
    resource->stamp = 11;
    resource->SetId(21);
    TERef spawned;
    ASSERT_EQ(resource->SpawnEntity(spawned), 0);
    auto* entity = spawned.As<TKZEntity>();
    ASSERT_NE(entity, nullptr);
    EXPECT_EQ(entity->GetRefCount(), 1);
    EXPECT_EQ(entity->GetResource(), resource);
    EXPECT_EQ(entity->resourceStamp, 11);
    EXPECT_EQ(entity->resourceId, 21);
  }
}

TEST_F(EntityResourceTest, SpawnRefusedByTheEntityLeavesTheReferenceEmpty) {
  RefusedResource resource;
  TERef out = new TKZEntity;
  out->Release();
  EXPECT_EQ(resource.SpawnEntity(out), -1);
  EXPECT_FALSE(out);
}

TEST_F(EntityResourceTest, ComponentResourceIndexes) {
  TKZEntityResource resource;
  AddDynamic(resource, 1);
  AddDynamic(resource, 2);
  auto* added = new TKZEComponentR;
  TERef keep(added);
  added->Release();
  ASSERT_EQ(resource.AddComponentResource(added), 0);
  EXPECT_EQ(added->index, 3);
  EXPECT_EQ(resource.lastComponentIndex, 3);
  EXPECT_EQ(resource.dynamicComponents.GetCount(), 3);

  // An index given is kept.
  auto* given = new TKZEComponentR;
  given->index = 40;
  ASSERT_EQ(resource.AddComponentResource(given), 0);
  given->Release();
  EXPECT_EQ(given->index, 40);

  // The index never wraps.
  resource.lastComponentIndex = INT32_MAX;
  auto* late = new TKZEComponentR;
  EXPECT_EQ(resource.AddComponentResource(late), -1);
  late->Release();
}

TEST_F(EntityResourceTest, ComponentResourcesMayRefuseTheLists) {
  TKZEntityResource resource;
  auto* first = new SingleR;
  ASSERT_EQ(resource.AddComponentResource(first), 0);
  first->Release();
  auto* second = new SingleR;
  TERef keep(second);
  second->Release();
  EXPECT_EQ(resource.AddComponentResource(second), -1);
  EXPECT_EQ(resource.dynamicComponents.GetCount(), 1);
  EXPECT_TRUE(first->AcceptsResource(&resource));

  // Removal releases the links only while they are resolved.
  TERef held(first);
  ASSERT_EQ(resource.ResolveLinks(), 0);
  EXPECT_EQ(first->ownerResource, &resource);
  EXPECT_EQ(resource.RemoveComponentResource(first), 0);
  EXPECT_EQ(first->releases, 1);
  EXPECT_EQ(resource.dynamicComponents.GetCount(), 0);

  // Added while resolved: resolved at once.
  EXPECT_EQ(resource.AddComponentResource(second), 0);
  EXPECT_EQ(second->ownerResource, &resource);
}

TEST_F(EntityResourceTest, ResolveAndReleaseAnswerFailureWhenRepeated) {
  TKZEntityResource resource;
  EXPECT_EQ(resource.ReleaseLinks(), E_FAIL);
  EXPECT_EQ(resource.ResolveLinks(), 0);
  EXPECT_TRUE(resource.LinksResolved());
  EXPECT_EQ(resource.ResolveLinks(), E_FAIL);
  EXPECT_EQ(resource.ReleaseLinks(), 0);
  EXPECT_FALSE(resource.LinksResolved());
  EXPECT_EQ(resource.ReleaseLinks(), E_FAIL);
}

TEST_F(EntityResourceTest, LocalResourceScriptControlHasFiveTriggers) {
  TKZLocalEntityResourceRSC control;
  const char* names[] = {"OnSimStart", "OnCreation", "OnDestruction", "OnEnabled", "OnDisabled"};
  ASSERT_EQ(control.triggers.GetCount(), 5);
  for (int32_t i = 0; i < 5; ++i) {
    EXPECT_STREQ(control.triggers.GetTrigger(i)->name.CStr(), names[i]);
    EXPECT_EQ(control.triggers.GetTrigger(i)->owner, &control);
    EXPECT_EQ(control.triggers.GetTrigger(i)->links.GetCount(), 0);
  }
}

TEST_F(EntityResourceTest, LocalResourcePropertiesAndBinding) {
  TKZLocalEntityResource resource;
  TEPropertyInfoList list;
  EnumerateObjectProperties(&resource, &list);
  ASSERT_EQ(list.count, 5);
  EXPECT_STREQ(list.items[0].name, "OnSimulationStart Script");
  EXPECT_EQ(list.items[0].type, kPropertyTypeScriptData);
  EXPECT_STREQ(list.items[3].name, "Resource Scripts");
  EXPECT_EQ(list.items[3].type, kPropertyTypeScriptControl);
  EXPECT_STREQ(list.items[4].name, "Visibility Range");
  uintptr_t word = 0;
  ASSERT_TRUE(GetObjectProperty(&resource, "Visibility Range", &word));
  EXPECT_EQ(IntFromPropertyWord(word), 127);
  ASSERT_TRUE(SetObjectProperty(&resource, "Visibility Range", PropertyWordFromInt(3)));
  EXPECT_EQ(resource.helper.viewRegionKind, 3);
  ASSERT_TRUE(GetObjectProperty(&resource, "OnEntityCreation Script", &word));
  EXPECT_EQ(reinterpret_cast<TKZScriptData*>(word), &resource.helper.creationScript);

  // Resolving binds the triggers' links to the script list.
  auto* script = new TKZResourceScript;
  script->scriptId = 9;
  resource.helper.scripts.Add(script);
  script->Release();
  auto* link = new TKZResourceScriptLink;
  link->scriptId = 9;
  resource.helper.scriptControl.triggers.GetTrigger(1)->links.Add(link);
  link->Release();
  ASSERT_EQ(resource.ResolveLinks(), 0);
  EXPECT_EQ(resource.helper.scriptControl.bound, 1);
  EXPECT_EQ(resource.helper.scriptControl.scriptList, &resource.helper.scripts);
  EXPECT_EQ(link->script.Get(), script);
}

std::vector<std::pair<int32_t, std::string>> g_dispatched;
bool g_editing = false;

TEST_F(EntityResourceTest, LifecycleScriptsAreDispatchedInOrder) {
  TKZWorldClockHooks hooks;
  hooks.dispatchEntityScript = [](TKZWorld*, TKZScriptDispatcher dispatcher, TKZEntity*, TKZScriptData* script) {
    g_dispatched.emplace_back(dispatcher, script->name.CStr());
    return true;
  };
  hooks.editingMode = [] { return g_editing; };
  SetWorldClockHooks(&hooks);
  g_dispatched.clear();

  TKZLocalEntityResource resource;
  const uint8_t chunk[] = {27};
  resource.helper.simulationStartScript.name = "start";
  resource.helper.simulationStartScript.SetChunk(chunk, 1);
  resource.helper.creationScript.name = "create";
  resource.helper.creationScript.runCount = 1;  // a run count alone counts
  resource.helper.destructionScript.name = "destroy";
  resource.helper.destructionScript.SetChunk(chunk, 1);
  auto addLinked = [&](int32_t trigger, int32_t id, const char* name, bool withScript) {
    auto* script = new TKZResourceScript;
    script->scriptId = id;
    script->data.name = name;
    if (withScript) script->data.SetChunk(chunk, 1);
    resource.helper.scripts.Add(script);
    script->Release();
    auto* link = new TKZResourceScriptLink;
    link->scriptId = id;
    resource.helper.scriptControl.triggers.GetTrigger(trigger)->links.Add(link);
    link->Release();
  };
  addLinked(1, 1, "linkedCreate", true);
  addLinked(0, 2, "linkedStart", true);
  addLinked(0, 3, "emptyStart", false);
  addLinked(2, 4, "linkedDestroy", true);
  ASSERT_EQ(resource.ResolveLinks(), 0);

  TKZLocalEntity entity;
  resource.DispatchActivationScripts(nullptr, &entity);
  const std::vector<std::pair<int32_t, std::string>> activation = {
      {kDispatchSimulationStart, "start"},
      {kDispatchCreation, "create"},
      {kDispatchSimulationStart, "linkedStart"},
      {kDispatchCreation, "linkedCreate"}};
  EXPECT_EQ(g_dispatched, activation);

  g_dispatched.clear();
  resource.DispatchDeactivationScripts(nullptr, &entity);
  const std::vector<std::pair<int32_t, std::string>> deactivation = {{kDispatchDestruction, "destroy"}};
  EXPECT_EQ(g_dispatched, deactivation) << "the scripts of OnDestruction are not dispatched here";

  g_dispatched.clear();
  g_editing = true;
  resource.DispatchActivationScripts(nullptr, &entity);
  resource.DispatchDeactivationScripts(nullptr, &entity);
  EXPECT_TRUE(g_dispatched.empty());
  g_editing = false;
  SetWorldClockHooks(nullptr);
}

// A local resource with something in every field.
void Fill(TKZLocalEntityResource& resource) {
  resource.SetName("Barrel");
  resource.stamp = 5;
  resource.lastComponentIndex = 2;
  AddDynamic(resource, 1, "smoke");
  AddDynamic(resource, 2, "FIRE")->enabled = 0;
  resource.helper.viewRegionKind = 2;
  const uint8_t chunk[] = {27, 'L', 'u', 'a', 0x50};
  ASSERT_TRUE(resource.helper.creationScript.SetChunk(chunk, sizeof chunk));
  resource.helper.creationScript.name = "Create";
  auto* script = new TKZResourceScript;
  script->scriptId = 4;
  script->name = "Shared";
  resource.helper.scripts.Add(script);
  script->Release();
  auto* link = new TKZResourceScriptLink;
  link->scriptId = 4;
  resource.helper.scriptControl.triggers.GetTrigger(3)->links.Add(link);
  link->Release();
  resource.helper.userData.nextIndex = 6;
}

TEST_F(EntityResourceTest, LocalResourceArchiveRoundTrip) {
  TKZLocalEntityResource resource;
  Fill(resource);
  TEMemoryStream stream;
  ASSERT_EQ(WriteObjectToStream(&resource, &stream), S_OK);

  TKZLocalEntityResource copy;
  ASSERT_EQ(ReadObjectFromMemory(&copy, stream.GetBuffer(), stream.GetSize()), S_OK);
  EXPECT_STREQ(copy.GetName().CStr(), "Barrel");
  EXPECT_EQ(copy.stamp, 5);
  EXPECT_EQ(copy.lastComponentIndex, 2);
  ASSERT_EQ(copy.dynamicComponents.GetCount(), 2);
  EXPECT_STREQ(copy.dynamicComponents.GetComponent(0)->name.CStr(), "SMOKE");
  EXPECT_EQ(copy.dynamicComponents.GetComponent(1)->index, 2);
  EXPECT_EQ(copy.dynamicComponents.GetComponent(1)->enabled, 0);
  EXPECT_EQ(copy.dynamicComponents.GetComponent(1)->ownerResource, &copy);
  EXPECT_EQ(copy.helper.viewRegionKind, 2);
  ASSERT_EQ(copy.helper.creationScript.GetChunkSize(), 5);
  EXPECT_EQ(std::memcmp(copy.helper.creationScript.GetChunk(), resource.helper.creationScript.GetChunk(), 5), 0);
  EXPECT_STREQ(copy.helper.creationScript.name.CStr(), "Create");
  EXPECT_FALSE(copy.helper.destructionScript.HasScript());
  ASSERT_EQ(copy.helper.scripts.GetCount(), 1);
  EXPECT_STREQ(static_cast<TKZResourceScript*>(copy.helper.scripts.GetItem(0))->name.CStr(), "Shared");
  ASSERT_EQ(copy.helper.scriptControl.triggers.GetCount(), 5);
  ASSERT_EQ(copy.helper.scriptControl.triggers.GetTrigger(3)->links.GetCount(), 1);
  EXPECT_EQ(copy.helper.userData.nextIndex, 6);

  // The copy spawns entities that build their components from it.
  TERef spawned;
  ASSERT_EQ(copy.SpawnEntity(spawned), 0);
  TKZEntity* entity = static_cast<TKZEntity*>(spawned.Get());
  EXPECT_EQ(entity->resourceStamp, 5);
}

TEST_F(EntityResourceTest, TruncatedAndDamagedArchivesReadSafely) {
  TKZLocalEntityResource resource;
  Fill(resource);
  TEMemoryStream stream;
  ASSERT_EQ(WriteObjectToStream(&resource, &stream), S_OK);
  const std::vector<uint8_t> bytes(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());

  for (size_t size = 0; size < bytes.size(); ++size) {
    TKZLocalEntityResource cut;
    ReadObjectFromMemory(&cut, bytes.data(), static_cast<int32_t>(size));
    EXPECT_LE(cut.dynamicComponents.GetCount(), 2);
    EXPECT_EQ(cut.helper.scriptControl.triggers.GetCount(), 5);
  }
  // Every byte flipped in turn: whatever is read holds only component
  // resources and a script chunk no larger than the archive.
  for (size_t at = 0; at < bytes.size(); ++at) {
    std::vector<uint8_t> damaged = bytes;
    damaged[at] ^= 0xA5;
    TKZLocalEntityResource read;
    ReadObjectFromMemory(&read, damaged.data(), static_cast<int32_t>(damaged.size()));
    for (int32_t i = 0; i < read.dynamicComponents.GetCount(); ++i)
      ASSERT_TRUE(read.dynamicComponents.GetItem(i)->IsKindOf(TKZEComponentR::kClassId));
    EXPECT_LE(read.helper.creationScript.GetChunkSize(), static_cast<int32_t>(bytes.size()));
    TERef spawned;
    read.ResolveLinks();
    read.SpawnEntity(spawned);
  }
}

TEST_F(EntityResourceTest, ForeignObjectsInTheComponentListAreDropped) {
  // A dynamic list that holds an entity where a component resource belongs.
  TKZEntityResource resource;
  auto* item = new TKZEComponentR;
  item->index = 1;
  resource.dynamicComponents.Add(item);
  item->Release();
  auto* intruder = new TKZEntity;
  resource.dynamicComponents.Add(intruder);
  intruder->Release();
  TEMemoryStream stream;
  ASSERT_EQ(WriteObjectToStream(&resource, &stream), S_OK);
  TKZEntityResource copy;
  ASSERT_EQ(ReadObjectFromMemory(&copy, stream.GetBuffer(), stream.GetSize()), S_OK);
  ASSERT_EQ(copy.dynamicComponents.GetCount(), 1);
  EXPECT_EQ(copy.dynamicComponents.GetComponent(0)->index, 1);
}

TEST_F(EntityResourceTest, ScriptChunkLargerThanTheArchiveIsRefused) {
  class Forged : public TKZScriptData {
   public:
    void SerializeFields(TEStorageStream* stream) override {
      int32_t count = 1 << 30;
      stream->SerializeInt(count, 22);
      uint8_t few[4] = {1, 2, 3, 4};
      stream->SerializeBytes(few, 4, 23);
    }
  } forged;
  TEMemoryStream stream;
  ASSERT_EQ(WriteObjectToStream(&forged, &stream), S_OK);
  TKZScriptData data;
  EXPECT_EQ(ReadObjectFromMemory(&data, stream.GetBuffer(), stream.GetSize()), E_FAIL);
  EXPECT_EQ(data.GetChunkSize(), 0);
}

}  // namespace
