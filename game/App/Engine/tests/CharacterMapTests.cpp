// Characters in a generated map through the game's own paths: the game's
// classes registered at start-up, the map read from its image into a game
// world with the game's resource manager, registered and activated (update
// groups taken in turn, the script controls registered with the world's
// script manager, the behaviour mode resolved against the kind's modes, the
// footprints seen by the world's footprint session controller), saved while
// running, read back into a second world and run again, then deactivated
// with every registration undone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Storage/EStream.h"
#include "base/System/EBaseLibrary.h"
#include "game/App/Engine/Core.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Resources/CharacterBehaviors.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Characters/Movement/FootprintSessionController.h"
#include "game/Settings/Maps/Map.h"
#include "game/Settings/System/ResourceManager.h"
#include "game/World/World.h"
#include "kz/Core/KZMapFile.h"
#include "kz/Core/KZSimulation.h"
#include "kz/Script/KZScriptManager.h"
#include "render/Geometry/REGeometry.h"

namespace {

constexpr int32_t kGruntId = 311;

bool ControlIsRegistered(TKZScriptManager* manager, const TEObject* control) {
  const TKZScriptControlList& controls = manager->GetControls();
  for (int32_t i = 0; i < controls.GetCount(); ++i)
    if (controls.GetItem(i) == control) return true;
  return false;
}

int32_t TickCharacterMap(TWorld& world) {
  TERef data;
  TECreateObject<TKZSimulationData>(data);
  data.As<TKZSimulationData>()->tickDuration = 33333;
  return world.RunWorldTick(data.As<TKZSimulationData>());
}

// The characters of the map's base layer, in the layer's order.
std::vector<TCharacterE*> CharactersOf(TMap* map) {
  std::vector<TCharacterE*> out;
  TKZLayer* base = map->GetLayerManager().GetLayers().FindById(0);
  for (int32_t i = 0; base && i < base->entities.GetCount(); ++i) {
    TKZEntity* entity = base->entities.GetEntity(i);
    if (entity && entity->IsKindOf(TCharacterE::kClassId)) out.push_back(static_cast<TCharacterE*>(entity));
  }
  return out;
}

class CharacterMap : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(StartupBaseLibrary(), S_OK);
    ASSERT_GE(RegisterGameClasses(), 0);
    managerHeld.Adopt(new TResourceManager);
    ASSERT_EQ(manager()->Activate(), S_OK);
    // The kind: two modes, "GUARD" and the default "IDLE".
    gruntHeld.Adopt(new TCharacterR);
    auto* grunt = gruntHeld.As<TCharacterR>();
    grunt->lifeValues.maximumLife = 40.0f;
    for (const char* name : {"IDLE", "GUARD"}) {
      TERef mode;
      mode.Adopt(new TCBehaviorMode);
      mode.As<TCBehaviorMode>()->name = name;
      mode.As<TCBehaviorMode>()->isDefault = std::string(name) == "IDLE";
      grunt->behaviorResources.modes.Add(mode.Get());
    }
    ASSERT_EQ(manager()->RegisterResource(grunt, "GRUNT", kGruntId), S_OK);
  }
  void TearDown() override {
    manager()->UnregisterResource(gruntHeld.As<TCharacterR>());
    gruntHeld.ReleaseRef();
    managerHeld.ReleaseRef();
    ShutdownGameClasses();
    ShutdownBaseLibrary();
  }

  // A 32 x 32 map whose base layer holds three characters of the kind at
  // (4, 4), (6, 4) and (8, 4): names, seeds and modes of their own.
  static void WriteMap(TEMemoryStream* image) {
    TERef mapHeld;
    mapHeld.Adopt(new TMap);
    auto* map = mapHeld.As<TMap>();
    ASSERT_EQ(map->Create(32, 32), 0);
    TKZLayer* base = map->GetLayerManager().GetLayers().FindById(0);
    ASSERT_NE(base, nullptr);
    const char* names[3] = {"Ash", "Birch", "Cedar"};
    const char* modes[3] = {"GUARD", "", "MISSING"};
    for (int32_t i = 0; i < 3; ++i) {
      TERef held;
      held.Adopt(new TCharacterE);
      auto* character = held.As<TCharacterE>();
      character->resourceId = kGruntId;
      character->name = names[i];
      character->scaleSeed = static_cast<uint8_t>(100 + i);
      character->defaultBehaviorMode.modeName = modes[i];
      character->contactRadius = 2.0f + static_cast<float>(i);
      TKZTransform at = {{4.0f + 2.0f * static_cast<float>(i), 0.0f, 4.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
      character->SetWorldTransform(at, true);
      base->entities.Add(character);
    }
    ASSERT_EQ(WriteMapImage(map, image), 0);
  }

  TResourceManager* manager() { return managerHeld.As<TResourceManager>(); }

  TERef managerHeld;
  TERef gruntHeld;
};

// Reads the image into a game world, registers and activates it, checks the
// running characters, saves the map into `saved` (when given) and takes it
// down again with every registration undone.
void RunMap(TEMemoryStream* image, TResourceManager* resources, TCharacterR* grunt, TEMemoryStream* saved) {
  image->SetPosition(0);
  TERef mapHeld;
  ASSERT_EQ(ReadMapImage(image, mapHeld), 0);
  auto* map = mapHeld.As<TMap>();
  ASSERT_NE(map, nullptr);
  TWorld world;
  TKZWorldAttachRecord record;
  record.map = map;
  record.resources = resources;
  ASSERT_EQ(world.AttachMap(record), 0);
  map->SetMapWorld(&world);
  ASSERT_EQ(map->Register(nullptr, nullptr, 1), 0);
  ASSERT_EQ(map->Activate(), 0);
  ASSERT_EQ(TickCharacterMap(world), 0);

  const std::vector<TCharacterE*> characters = CharactersOf(map);
  ASSERT_EQ(characters.size(), 3u) << "the characters read back: their class is registered at start-up";
  TKZScriptManager* scripts = world.GetScriptManager();
  ASSERT_NE(scripts, nullptr);
  const char* names[3] = {"Ash", "Birch", "Cedar"};
  const char* modes[3] = {"GUARD", "IDLE", "IDLE"};
  std::vector<int32_t> groups;
  for (int32_t i = 0; i < 3; ++i) {
    TCharacterE* c = characters[static_cast<size_t>(i)];
    EXPECT_EQ(c->GetResource(), grunt) << names[i];
    EXPECT_STREQ(c->name.CStr(), names[i]);
    EXPECT_EQ(c->scaleSeed, 100 + i);
    EXPECT_EQ(c->contactRadius, 2.0f + static_cast<float>(i));
    EXPECT_TRUE(c->IsActive()) << names[i];
    EXPECT_NE(c->stateFlags & TCharacterE::kStateActive, 0u);
    groups.push_back(c->updateGroup);
    EXPECT_TRUE(ControlIsRegistered(scripts, c->GetCharacterScriptControl())) << names[i];
    EXPECT_TRUE(ControlIsRegistered(scripts, &c->lifeTracker.scriptControl)) << names[i];
    ASSERT_NE(c->behaviorManager.mode, nullptr) << names[i];
    EXPECT_STREQ(c->behaviorManager.mode->name.CStr(), modes[i]) << "by name, else the kind's default";
    EXPECT_NE(c->hostilityTracker.Get(), nullptr) << "made when the simulation started";
  }
  EXPECT_EQ(groups, (std::vector<int32_t>{1, 2, 1}));
  EXPECT_EQ(TCharacterE::GetUpdateGroupCount(&world, 1), 2);
  EXPECT_EQ(TCharacterE::GetUpdateGroupCount(&world, 2), 1);

  // The world's own session controller, opened for the first character
  // over all three, runs and closes.
  TCFootPrintSessionControler& sessions = world.GetFootprints();
  EXPECT_EQ(static_cast<TKZFootPrintSessionControler*>(&sessions), world.GetFootprintController());
  sessions.entity = characters[0];
  const TRESphere around{characters[1]->worldTransform.position, 6.0f};
  EXPECT_EQ(sessions.Open(&around), 0);
  EXPECT_TRUE(sessions.IsOpen());
  EXPECT_EQ(sessions.Close(), 0);
  EXPECT_EQ(sessions.touched.GetCount(), 0);
  sessions.entity.ReleaseRef();

  if (saved) {
    ASSERT_EQ(WriteMapImage(map, saved), 0);
  }

  ASSERT_EQ(map->Deactivate(), 0);
  for (TCharacterE* c : characters) {
    EXPECT_FALSE(c->IsActive());
    EXPECT_EQ(c->updateGroup, 0);
    EXPECT_FALSE(ControlIsRegistered(scripts, c->GetCharacterScriptControl()));
    EXPECT_FALSE(ControlIsRegistered(scripts, &c->lifeTracker.scriptControl));
    EXPECT_EQ(c->behaviorManager.mode, nullptr);
  }
  EXPECT_EQ(TCharacterE::GetUpdateGroupCount(&world, 1), 0);
  EXPECT_EQ(TCharacterE::GetUpdateGroupCount(&world, 2), 0);
  ASSERT_EQ(map->Unregister(), 0);
  for (TCharacterE* c : characters) {
    EXPECT_EQ(c->hostilityTracker.Get(), nullptr) << "released when it stopped";
  }
}

}  // namespace

TEST_F(CharacterMap, CharactersLoadActivateSaveReloadAndLeaveNothingBehind) {
  TEMemoryStream image;
  WriteMap(&image);
  ASSERT_FALSE(HasFatalFailure());
  TEMemoryStream saved;
  RunMap(&image, manager(), gruntHeld.As<TCharacterR>(), &saved);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_GT(saved.GetSize(), 0);
  // The running map's image holds the characters' fields: read back into a
  // second world they run the same way.
  RunMap(&saved, manager(), gruntHeld.As<TCharacterR>(), nullptr);
}
