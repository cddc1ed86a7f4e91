// A generated map with a character set and a state object holding a mouse
// trap, through the game's own paths: the game's classes registered at
// start-up, the resources read back from a pack image into the game's
// resource manager, the map read back from its map image into a game world,
// registered and activated (the set's scripts registered with the world's
// script manager, its item's mode bound to the character resource, the
// trap's links resolved to the pack's bones model and animation), then
// deactivated and unregistered (the scripts gone again).
#include <gtest/gtest.h>

#include <string>

#include "base/Math/EMatrix.h"
#include "base/Storage/EStream.h"
#include "base/System/EBaseLibrary.h"
#include "game/App/Engine/Core.h"
#include "game/Characters/Resources/CharacterBehaviors.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Catalogue/CharacterRecords.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Objects/Objects.h"
#include "game/Settings/Maps/Map.h"
#include "game/Settings/System/ResourceManager.h"
#include "game/World/World.h"
#include "kz/Core/KZMapFile.h"
#include "kz/Core/KZResourcePack.h"
#include "kz/Core/KZSimulation.h"
#include "kz/Script/KZScriptManager.h"
#include "render/Models/REModelResource.h"

namespace {

bool Registered(TKZScriptManager* manager, const TEObject* control) {
  const TKZScriptControlList& controls = manager->GetControls();
  for (int32_t i = 0; i < controls.GetCount(); ++i)
    if (controls.GetItem(i) == control) return true;
  return false;
}

template <class T>
T* AddToLibrary(TKZResourcePackLibrary* library, const char* name) {
  TERef made;
  made.Adopt(new T);
  const std::string full = "[" + std::string(library->GetName().CStr()) + "]" + name;
  made.As<T>()->SetName(full.c_str());
  EXPECT_EQ(library->AddResource(made.As<T>(), full.c_str()), S_OK) << name;
  return made.As<T>();
}

class CharacterSetMap : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(StartupBaseLibrary(), S_OK);
    ASSERT_GE(RegisterGameClasses(), 0);
  }
  void TearDown() override {
    ShutdownGameClasses();
    ShutdownBaseLibrary();
  }

  // A pack of the game's class holding a bones model and a control
  // animation; its image.
  void WritePack(TEMemoryStream* image, std::string* bonesName, std::string* springName) {
    TERef packHeld;
    ASSERT_EQ(manager()->CreatePack(packHeld), S_OK);
    auto* pack = packHeld.As<TKZResourcePack>();
    ASSERT_NE(pack, nullptr);
    pack->AssignPackNumber(3);
    pack->SetPackName("TRAPS");
    TKZResourcePackLibrary* library = pack->GetBuiltInLibrary(15);
    auto* bones = AddToLibrary<TREModelResource>(library, "BONES");
    TEMatrix4x4 identity;
    MatrixIdentity(&identity);
    bones->frameSet.AddFrame(identity, "Hook", -1);
    auto* spring = AddToLibrary<TREAnimationResource>(library, "SPRING");
    TERef trackHeld;
    trackHeld.Adopt(new TREAnimation);
    auto* track = trackHeld.As<TREAnimation>();
    track->SetName("Hook");
    track->duration = 1000000;
    track->translation.AddKey(0, {2.0f, 0.0f, 3.0f});
    spring->animations.Add(track);
    *bonesName = bones->GetName().CStr();
    *springName = spring->GetName().CStr();
    ASSERT_EQ(WritePackImage(pack, image), S_OK);
  }

  // The character resource (a "GUARD" mode) and the state object resource
  // (the pack's model, its trap's bait 2 using that model and the animation), registered
  // with the manager by id outside any library.
  void RegisterKinds(const std::string& bonesName, const std::string& springName) {
    gruntHeld.Adopt(new TCharacterR);
    auto* grunt = gruntHeld.As<TCharacterR>();
    TERef mode;
    mode.Adopt(new TCBehaviorMode);
    mode.As<TCBehaviorMode>()->name = "GUARD";
    grunt->behaviorResources.modes.Add(mode.Get());
    ASSERT_EQ(manager()->RegisterResource(grunt, "GRUNT", kCharacterId), S_OK);

    cageHeld.Adopt(new TStateOR);
    auto* cage = cageHeld.As<TStateOR>();
    TCMouseTrapCheeseR& bait = cage->mouseTrap.cheeses[2];
    cage->mouseTrap.initiallyEnabled = 1;
    cage->mouseTrap.bonesModel.SetTargetByName(bonesName.c_str());
    cage->modelLink.SetTargetByName(bonesName.c_str());  // a state object needs a model
    bait.enabled = 1;
    bait.attachBoneName = "HOOK";
    bait.attachBone = 3;
    bait.victimControlAnimation.SetTargetByName(springName.c_str());
    ASSERT_EQ(manager()->RegisterResource(cage, "CAGE", kStateId), S_OK);
  }

  static constexpr int32_t kCharacterId = 301;
  static constexpr int32_t kStateId = 302;

  // A 32 x 32 map whose base layer holds the set (one item naming the
  // character resource and its mode) and the state object; its image.
  static void WriteMap(TEMemoryStream* image, int32_t characterId, int32_t stateId) {
    TERef mapHeld;
    mapHeld.Adopt(new TMap);
    auto* map = mapHeld.As<TMap>();
    ASSERT_EQ(map->Create(32, 32), 0);
    TKZLayer* base = map->GetLayerManager().GetLayers().FindById(0);
    ASSERT_NE(base, nullptr);

    TERef setHeld;
    setHeld.Adopt(new TCharacterSet);
    auto* set = setHeld.As<TCharacterSet>();
    TERef itemHeld;
    itemHeld.Adopt(new TCharacterSetItem);
    auto* item = itemHeld.As<TCharacterSetItem>();
    item->itemResourceId = characterId;
    item->behaviorMode.modeName = "GUARD";
    set->setItems.Add(item);
    base->entities.Add(set);

    TERef stateHeld;
    stateHeld.Adopt(new TStateOE);
    stateHeld.As<TStateOE>()->resourceId = stateId;
    base->entities.Add(stateHeld.Get());
    ASSERT_EQ(WriteMapImage(map, image), 0);
  }

  TResourceManager* manager() { return managerHeld.As<TResourceManager>(); }

  TERef managerHeld;
  TERef gruntHeld;
  TERef cageHeld;
};

int32_t Tick(TWorld& world) {
  TERef data;
  TECreateObject<TKZSimulationData>(data);
  data.As<TKZSimulationData>()->tickDuration = 33333;
  return world.RunWorldTick(data.As<TKZSimulationData>());
}

}  // namespace

TEST_F(CharacterSetMap, LoadsFromItsPackActivatesAndUnloads) {
  // Start-up registered every numbered row of the characters' catalogue.
  int32_t rows = 0;
  const TCharacterClassRow* row = CharacterClassRows(&rows);
  for (int32_t i = 0; i < rows; ++i)
    if (row[i].number > 0) {
      TERef made;
      EXPECT_EQ(CreateObjectByClassId(row[i].classId, made), S_OK) << row[i].name;
    }

  managerHeld.Adopt(new TResourceManager);
  ASSERT_EQ(manager()->Activate(), S_OK);
  TEMemoryStream packImage;
  std::string bonesName, springName;
  WritePack(&packImage, &bonesName, &springName);
  ASSERT_FALSE(HasFatalFailure());
  const int32_t characterId = kCharacterId;
  const int32_t stateId = kStateId;
  TEMemoryStream mapImage;
  WriteMap(&mapImage, characterId, stateId);
  ASSERT_FALSE(HasFatalFailure());

  // The pack as the game reads it, added to the manager.
  TERef packHeld;
  packImage.SetPosition(0);
  ASSERT_EQ(ReadPackHeader(&packImage, "C:\\TRAPS.rpk", packHeld), S_OK);
  auto* pack = packHeld.As<TKZResourcePack>();
  ASSERT_NE(pack, nullptr);
  ASSERT_EQ(manager()->AddPack(pack), S_OK);
  RegisterKinds(bonesName, springName);
  ASSERT_FALSE(HasFatalFailure());
  TEResource* found = manager()->FindResourceById(stateId);
  ASSERT_NE(found, nullptr);
  ASSERT_TRUE(found->IsKindOf(TStateOR::kClassId));
  auto* cage = static_cast<TStateOR*>(found);
  TCMouseTrapCheeseR& bait = cage->mouseTrap.cheeses[2];
  EXPECT_EQ(bait.attachBone, 3);
  EXPECT_EQ(cage->mouseTrap.initiallyEnabled, 1);
  TEResource* bones = cage->mouseTrap.bonesModel.GetResource();
  ASSERT_NE(bones, nullptr) << "the trap's links resolve with the manager the resource is registered with";
  ASSERT_TRUE(bones->IsKindOf(TREModelResource::kClassId));
  TEMatrix4x4 trap;
  ASSERT_EQ(bait.GetTrapTransform(static_cast<TREModelResource*>(bones), &trap), 0);
  EXPECT_FLOAT_EQ(trap.m[3][0], 2.0f);
  EXPECT_FLOAT_EQ(trap.m[3][2], 3.0f);

  {
    mapImage.SetPosition(0);
    TERef mapHeld;
    ASSERT_EQ(ReadMapImage(&mapImage, mapHeld), 0);
    auto* map = mapHeld.As<TMap>();
    ASSERT_NE(map, nullptr);
    TWorld world;
    TKZWorldAttachRecord record;
    record.map = map;
    record.resources = manager();
    ASSERT_EQ(world.AttachMap(record), 0);
    map->SetMapWorld(&world);
    ASSERT_EQ(map->Register(nullptr, nullptr, 1), 0);
    ASSERT_EQ(map->Activate(), 0);
    ASSERT_EQ(Tick(world), 0);

    TKZLayer* base = map->GetLayerManager().GetLayers().FindById(0);
    ASSERT_NE(base, nullptr);
    TCharacterSet* set = nullptr;
    TStateOE* state = nullptr;
    for (int32_t i = 0; i < base->entities.GetCount(); ++i) {
      TKZEntity* entity = base->entities.GetEntity(i);
      if (entity && entity->IsKindOf(TCharacterSet::kClassId)) set = static_cast<TCharacterSet*>(entity);
      if (entity && entity->IsKindOf(TStateOE::kClassId)) state = static_cast<TStateOE*>(entity);
    }
    ASSERT_NE(set, nullptr);
    ASSERT_NE(state, nullptr) << "the state object read back: its class is registered at start-up";
    EXPECT_EQ(state->resource, cage);
    ASSERT_EQ(set->setItems.GetCount(), 1);
    auto* item = static_cast<TCharacterSetItem*>(set->setItems.GetItem(0));
    TKZScriptManager* scripts = world.GetScriptManager();
    ASSERT_NE(scripts, nullptr);
    EXPECT_EQ(set->setWorld, &world);
    EXPECT_TRUE(Registered(scripts, &item->lifeTrackerScripts));
    EXPECT_TRUE(Registered(scripts, &item->characterScripts));
    ASSERT_NE(item->behaviorMode.mode, nullptr);
    EXPECT_STREQ(item->behaviorMode.mode->name.CStr(), "GUARD");
    EXPECT_EQ(item->GetCharacterResource(), manager()->FindResourceById(characterId));

    ASSERT_EQ(map->Deactivate(), 0);
    ASSERT_EQ(map->Unregister(), 0);
    EXPECT_FALSE(Registered(scripts, &item->lifeTrackerScripts));
    EXPECT_FALSE(Registered(scripts, &item->characterScripts));
    EXPECT_EQ(item->itemActive, 0);
    EXPECT_EQ(item->behaviorMode.mode, nullptr);
  }
  manager()->UnregisterResource(cage);
  manager()->UnregisterResource(gruntHeld.As<TCharacterR>());
  EXPECT_EQ(cage->mouseTrap.bonesModel.GetResource(), nullptr) << "the links go with the resource";
  manager()->RemovePack(pack);
  EXPECT_EQ(manager()->FindResource(bonesName.c_str()), nullptr);
}
