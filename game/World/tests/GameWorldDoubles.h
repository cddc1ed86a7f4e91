// Doubles for the game world's tests: the game classes the selections and
// area services look for (gates, items), entities made counted, and a
// fixture that builds a game map in a game world as the core does.
#pragma once
#include <gtest/gtest.h>

#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Settings/Campaign/CampaignData.h"
#include "game/Settings/Maps/Sides.h"
#include "game/Characters/Core/Character.h"
#include "game/Machines/Ship.h"
#include "game/Player/Player.h"
#include "game/World/World.h"
#include "kz/Script/KZProgressionEvent.h"
#include "kz/Script/KZScript.h"
#include "kz/Script/KZScriptControl.h"
#include "kz/Grid/KZGoalGraph.h"
#include "testsupport/MakeObject.h"

namespace gameworldtest {

class TCommitGateBE : public TLocalEntity {
  TE_CLASS_INFO(TCommitGateBE, TLocalEntity, gameclass::kCommitGate)
};

class TVorthaneGateBE : public TCommitGateBE {
  TE_CLASS_INFO(TVorthaneGateBE, TCommitGateBE, gameclass::kVorthaneGate)
};

class TItemE : public TLocalEntity {
  TE_CLASS_INFO(TItemE, TLocalEntity, gameclass::kItem)
};

using testsupport::Make;

template <class T>
T* As(const TERef& ref) {
  return static_cast<T*>(ref.Get());
}

inline void RegisterGameWorldTestClasses() {
  RegisterEntityModuleClasses();
  RegisterScriptControlClasses();
  RegisterMapClasses();
  RegisterScriptClasses();
  RegisterProgressionClasses();
  RegisterGoalGraphClasses();
  RegisterObjectClass<TMap>();
  RegisterCharacterClasses();
  // The players' base, which the game registers with its own classes.
  RegisterObjectClass<TGroupE>();
  RegisterPlayerClasses();
  RegisterSideClasses();
  RegisterWorldClasses();
}

// A game world and a 512 by 512 game map, level at 0 m, attached to it.
class GameWorldFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterGameWorldTestClasses();
    map.Create(512, 512);
    map.GetTerrainData().Fill(0, 0);
  }

  void Attach(bool passive = false) {
    TKZWorldAttachRecord record;
    record.passive = passive ? 1 : 0;
    record.map = &map;
    ASSERT_EQ(0, world.AttachMap(record));
    map.SetMapWorld(&world);
  }
  // Registers the entity with the world's entity manager (through the root).
  void Add(const TERef& entity) { ASSERT_EQ(0, world.GetEntityManager().GetRoot().AddEntity(As<TKZEntity>(entity))); }
  void Remove(const TERef& entity) { world.GetEntityManager().GetRoot().RemoveEntity(As<TKZEntity>(entity)); }

  TWorld world;
  TMap map;
};

}  // namespace gameworldtest
