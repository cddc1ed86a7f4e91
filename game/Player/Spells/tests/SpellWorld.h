// A started world with an avatar leading the player, its spell manager bound
// to the control and a spell library: the spells' tests play on it.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "base/System/EBaseLibrary.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Commands/ClientCommands.h"
#include "game/Player/Player.h"
#include "game/Player/Spells/PlayerSpells.h"
#include "game/Player/Spells/SpellManager.h"
#include "kz/World/tests/WorldTestDoubles.h"

namespace spellworld {

class SpellWorldTest : public worldtest::WorldFixture {
 protected:
  // Before a fixture's library is made: it fills its lists by class id.
  static void SetUpTestSuite() {
    StartupBaseLibrary();
    RegisterPlayerSpellClasses();
  }
  void StartWorld() {
    mapEdge = 64;
    WorldFixture::SetUp();
    StartupBaseLibrary();
    RegisterCharacterClasses();
    RegisterClientCommandClasses();
    RegisterPlayerSpellClasses();
    Start();
  }
  // An avatar of the kind at the origin facing +z with 100 life and 1000
  // mana, leading the player, whose tower has the spell of the slot at
  // level 1; the manager bound to the control and the library.
  void PlaceAvatar(TCharacterR* avatarKind, int32_t spellSlot) {
    avatarHeld.Adopt(new TCharacterE);
    ASSERT_EQ(avatar()->BindResource(avatarKind), 0);
    ASSERT_EQ(world.GetEntityManager().GetRoot().AddEntity(avatar()), 0);
    avatar()->lifeTracker.life = avatar()->lifeTracker.maximumLife = 100.0f;
    avatar()->mana = 1000.0f;
    avatar()->worldTransform = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
    avatar()->group = &player;
    player.AddMember(avatar());
    player.GetTower().tower.spellUpgradeLevels[spellSlot] = 1;
    control().SetAvatar(avatar());
    manager().Bind(&control(), &library);
  }
  void StopWorld() {
    manager().Reset();
    control().SetAvatar(nullptr);
    avatar()->group.ReleaseRef();
    ClearEntityMembers(&player.members);
    player.leader.ReleaseRef();
    manager().Bind(nullptr, nullptr);
    map.Deactivate();
    WorldFixture::TearDown();
  }
  TCharacterE* avatar() { return avatarHeld.As<TCharacterE>(); }
  TPlayerControl& control() { return player.control; }
  TPlayerSpellManager& manager() { return control().spellManager; }

  // The kinds outlive the characters bound to them.
  TCharacterR kind;
  TCharacterR avatarKind;
  TERef avatarHeld;
  std::vector<TERef> placed;
  TPlayerE player;
  TPlayerSpellSettingsLibrary library;
};

}  // namespace spellworld
