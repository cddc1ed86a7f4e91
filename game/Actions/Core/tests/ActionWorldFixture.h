// A world with one character of a character resource whose action list a
// test fills, resolved against a resource library, and ticked the way the
// world steps: the setting the action tests run their actions in.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "base/Resource/ELibrary.h"
#include "base/Resource/EResourceManager.h"
#include "game/Actions/Classes/ActionClasses.h"
#include "game/Actions/Core/ActionRegistry.h"
#include "game/Behaviors/Catalogue/BehaviorClasses.h"
#include "game/Behaviors/Core/BoneAttachedBehavior.h"
#include "game/Behaviors/Core/ThrownBehavior.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Animation/tests/CharacterMixerFixture.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "kz/Core/KZSimulation.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/World/tests/WorldTestDoubles.h"
#include "render/Models/REAnimation.h"

namespace actiontest {

// "[SYSTEM]SWING\1" is an animation of one second.
class ActionWorld : public worldtest::WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    RegisterEntityClasses();
    InstallActionClasses();
    RegisterCharacterClasses();
    SetActionClassRegistrar(nullptr);
    // The behaviours a throw or a grasp puts on the held character.
    RegisterBehaviorClassTable(nullptr);
    Start();
    libraryHeld.Adopt(new TELibrary);
    ASSERT_EQ(libraryHeld.As<TELibrary>()->AttachToManager(&resources), S_OK);
    animation = mixertest::MakeTimedAnimation(1000000);
    ASSERT_EQ(resources.RegisterResource(animation.As<TREAnimationResource>(), "[SYSTEM]SWING\\1", 1), S_OK);
    kindHeld.Adopt(new TCharacterR());
    kind()->strikeRange = 2.0f;
    kind()->defaultWeaponRange = 0.0f;
    kind()->SetLibrary(libraryHeld.As<TELibrary>());
  }
  void TearDown() override {
    map.Deactivate();
    for (TERef& held : entities) held.ReleaseRef();
    actions.clear();
    characterHeld.ReleaseRef();
    if (auto* k = kindHeld.As<TCharacterR>()) {
      k->ReleaseLinks();
      k->SetLibrary(nullptr);
    }
    kindHeld.ReleaseRef();
    if (auto* library = libraryHeld.As<TELibrary>()) library->DetachFromManager();
    WorldFixture::TearDown();
  }
  TCharacterR* kind() { return kindHeld.As<TCharacterR>(); }
  // An action resource of the class, made through the registry as a pack
  // read makes it, in the resource's list. Once the character exists the
  // caller resolves what it adds.
  template <class T>
  T* AddAction(uint32_t classId) {
    TERef made;
    CreateObjectByClassId(classId, made);
    auto* action = made.As<T>();
    kind()->actionList.Add(action);
    return action;
  }
  TCharacterE* Character() {
    if (!characterHeld) {
      EXPECT_EQ(resources.RegisterResource(kind(), "[SYSTEM]HERO\\3", 3), S_OK);
      EXPECT_EQ(kind()->ResolveLinks(), 0);
      characterHeld.Adopt(new TCharacterE());
      auto* c = static_cast<TCharacterE*>(characterHeld.Get());
      EXPECT_EQ(c->BindResource(kind()), 0);
      c->lifeTracker.Bind(&kind()->lifeValues);
      EXPECT_EQ(world.GetEntityManager().GetRoot().AddEntity(c), 0);
      c->SetWorldTransform({{100.0f, 0.0f, 100.0f}, {0.0f, 0.0f, 0.0f, 1.0f}}, true);  // facing +z
      Tick();
    }
    return static_cast<TCharacterE*>(characterHeld.Get());
  }
  template <class T>
  T* Place(TEVector3 at, float radius) {
    TERef held;
    held.Adopt(new T());
    auto* e = held.As<T>();
    e->SetWorldTransform({at, {0.0f, 0.0f, 0.0f, 1.0f}}, true);
    EXPECT_EQ(world.GetEntityManager().GetRoot().AddEntity(e), 0);
    e->SetBoundingSphere({at, radius});
    entities.push_back(held);
    return e;
  }
  // The resolved action joins the resource's default set, where the
  // lookups by query find it.
  void InDefaultSet(TCActionR* action) {
    TERef item;
    item.Adopt(new TCActionSetItem());
    item.As<TCActionSetItem>()->actionId = action->actionId;
    kind()->actionManager.defaultSet->items.Add(item.Get());
    kind()->actionManager.defaultSet->ResolveItems();
  }
  // Queued on the character with priority 1 and the flags.
  TActionEntity* Queue(TERef made, uint8_t flags = 0x00) {
    auto* action = made.As<TActionEntity>();
    EXPECT_GE(Character()->QueueActionDefault(action, flags), 0);
    actions.push_back(made);
    return action;
  }
  int32_t Tick() {
    TERef data;
    TECreateObject<TKZSimulationData>(data);
    data.As<TKZSimulationData>()->tickDuration = 33333;
    return world.RunWorldTick(data.As<TKZSimulationData>());
  }
  // Ticks until the action is no longer current and nothing is queued.
  void RunOut(TActionEntity* action) {
    for (int i = 0; i < 60 && (Character()->actionControl.GetCurrentAction() == action ||
                                Character()->actionControl.GetQueueCount() > 0);
         ++i)
      Tick();
  }
  TEResourceManager resources;
  TERef libraryHeld, kindHeld, characterHeld, animation;
  std::vector<TERef> entities, actions;
};

}  // namespace actiontest
