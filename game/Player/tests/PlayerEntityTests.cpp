// The player entity: its stored fields after the group's, the links that
// accept only their own kind, the script control's three events, the
// avatar and the minion maximum by leader, and what deactivation lets go.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/System/EBaseLibrary.h"
#include "game/Characters/Core/Character.h"
#include "game/Items/Flags.h"
#include "game/Player/Player.h"
#include "game/Player/PlayerTaskKinds.h"
#include "game/Settings/System/ResourceManager.h"
#include "game/Settings/Records/QACheats.h"
#include "kz/World/KZMap.h"
#include "kz/World/KZWorld.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

using testsupport::ArchiveChunk;
using testsupport::ArchiveEntriesBetween;
using testsupport::ReadArchive;
using testsupport::WriteArchive;

namespace {

// Stand-ins of the classes the two links name.
class EntryPointMarker : public TKZEntity {
  TE_CLASS_INFO(EntryPointMarker, TKZEntity, 0x464646)
};
class VorthaneGate : public TKZEntity {
  TE_CLASS_INFO(VorthaneGate, TKZEntity, 0x46501B)
};

class PlayerEntityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartupBaseLibrary();
    RegisterScriptControlClasses();
    RegisterPlayerClasses();
  }
  TPlayerE* NewPlayer() {
    held.emplace_back();
    held.back().Adopt(new TPlayerE);
    return held.back().As<TPlayerE>();
  }
  template <class T>
  T* NewCharacter(int32_t id) {
    held.emplace_back();
    held.back().Adopt(new T);
    auto* c = held.back().As<T>();
    c->id = id;
    c->flags |= TKZEntity::kFlagActive;
    return c;
  }
  void Join(TPlayerE* player, TCharacterE* c) {
    c->group = player;
    player->AddMember(c);
  }
  void TearDown() override {
    for (TERef& ref : held)
      if (auto* c = ref.As<TCharacterE>()) c->group.ReleaseRef();
    for (TERef& ref : held)
      if (auto* p = ref.As<TPlayerE>()) {
        ClearEntityMembers(&p->members);
        p->parkedMembers.SetCount(0);
        p->leader.ReleaseRef();
      }
  }
  std::vector<TERef> held;
};

// A trigger's chunk: its (empty) link list.
ArchiveChunk Trigger() { return ArchiveChunk().Chunk(10, ArchiveChunk()); }

TEST_F(PlayerEntityTest, FieldsSixtyFiveToSixtyEightFollowTheGroupsAndReadBack) {
  TPlayerE* player = NewPlayer();
  const auto scripts = ArchiveChunk().Chunk(30, Trigger()).Chunk(31, Trigger()).Chunk(32, Trigger());
  // Index 0 and unlinked links are their defaults: left out.
  EXPECT_EQ(ArchiveEntriesBetween(WriteArchive(*player), 65, 68),
            ArchiveEntriesBetween(
                ArchiveChunk().Chunk(66, ArchiveChunk()).Chunk(67, ArchiveChunk()).Chunk(68, scripts).Bytes(), 65,
                68));

  player->clientControl.As<TKZClientControlObject>()->clientId = 3;
  player->defaultEntryPoint.targetId = 1281;
  player->multiplayerGate.targetId = 1282;
  const std::vector<uint8_t> full = ArchiveChunk()
                                        .Int(65, 3)
                                        .Chunk(66, ArchiveChunk().Int(10, 1281))
                                        .Chunk(67, ArchiveChunk().Int(10, 1282))
                                        .Chunk(68, scripts)
                                        .Bytes();
  const std::vector<uint8_t> written = WriteArchive(*player);
  EXPECT_EQ(ArchiveEntriesBetween(written, 65, 68), ArchiveEntriesBetween(full, 65, 68));

  TPlayerE* read = NewPlayer();
  ASSERT_TRUE(ReadArchive(*read, written));
  EXPECT_EQ(read->GetStoredPlayerIndex(), 3);
  EXPECT_EQ(read->defaultEntryPoint.targetId, 1281);
  EXPECT_EQ(read->multiplayerGate.targetId, 1282);
  EXPECT_EQ(WriteArchive(*read), written);
}

// The index picks the player's viewport: a value outside 0-3 is damage and
// is not taken.
TEST_F(PlayerEntityTest, TheReaderRefusesAPlayerIndexOutsideZeroToThree) {
  for (const int32_t index : {-1, 4, 0x7FFFFFFF}) {
    TPlayerE* read = NewPlayer();
    EXPECT_FALSE(ReadArchive(*read, ArchiveChunk().Int(65, index).Bytes())) << index;
    EXPECT_EQ(read->GetStoredPlayerIndex(), 0) << index;
  }
  TPlayerE* read = NewPlayer();
  EXPECT_TRUE(ReadArchive(*read, ArchiveChunk().Int(65, 2).Bytes()));
  EXPECT_EQ(read->GetStoredPlayerIndex(), 2);
}

// Written in id order 30 (life force), 31 (event), 32 (treasure); read from
// their ids whatever the order of the chunks. The trigger list keeps the
// order life force, event, treasure.
TEST_F(PlayerEntityTest, ScriptTriggersAreWrittenThirtyToThirtyTwoAndReadInAnyOrder) {
  TPlayerSC control;
  ASSERT_EQ(control.GetTriggers().GetCount(), 3);
  EXPECT_STREQ(control.GetTriggers().GetTrigger(0)->name, "OnReceivedLifeForce");
  EXPECT_STREQ(control.GetTriggers().GetTrigger(1)->name, "OnEvent");
  EXPECT_STREQ(control.GetTriggers().GetTrigger(2)->name, "OnReceivedTreasure");

  const auto link = [](int32_t script) {
    return ArchiveChunk().Chunk(
        10, ArchiveChunk().Object(0, TKZScriptTriggerLink::kClassId, ArchiveChunk().Int(10, script)));
  };
  // Treasure first, then life force, then the event.
  const std::vector<uint8_t> shuffled = ArchiveChunk().Chunk(32, link(3)).Chunk(30, link(1)).Chunk(31, link(2)).Bytes();
  TPlayerSC read;
  ASSERT_TRUE(ReadArchive(read, shuffled));
  ASSERT_EQ(read.lifeForce.links.GetCount(), 1);
  ASSERT_EQ(read.onEvent.links.GetCount(), 1);
  ASSERT_EQ(read.treasure.links.GetCount(), 1);
  EXPECT_EQ(static_cast<TKZScriptTriggerLink*>(read.lifeForce.links.GetItem(0))->scriptId, 1);
  EXPECT_EQ(static_cast<TKZScriptTriggerLink*>(read.onEvent.links.GetItem(0))->scriptId, 2);
  EXPECT_EQ(static_cast<TKZScriptTriggerLink*>(read.treasure.links.GetItem(0))->scriptId, 3);
  const auto entries = testsupport::ArchiveEntries(WriteArchive(read));
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].first, 30);
  EXPECT_EQ(entries[1].first, 31);
  EXPECT_EQ(entries[2].first, 32);

  // Not attached to a script manager: raising the event runs nothing.
  RaiseOnEvent(&read, NewPlayer(), 56);
}

TEST_F(PlayerEntityTest, EachLinkAcceptsOnlyItsOwnKind) {
  TERef marker, gate, other;
  marker.Adopt(new EntryPointMarker);
  gate.Adopt(new VorthaneGate);
  other.Adopt(new TKZEntity);
  TEntryPointLink entry;
  TVorthaneGateLink toGate;
  EXPECT_TRUE(entry.Accepts(marker.As<TKZEntity>()));
  EXPECT_FALSE(entry.Accepts(gate.As<TKZEntity>()));
  EXPECT_FALSE(entry.Accepts(other.As<TKZEntity>()));
  EXPECT_TRUE(toGate.Accepts(gate.As<TKZEntity>()));
  EXPECT_FALSE(toGate.Accepts(marker.As<TKZEntity>()));
}

// Without a leader 0; an avatar leader: the tower's maximum plus the bonus;
// another leader: the alternative maximum.
TEST_F(PlayerEntityTest, TheMinionMaximumFollowsTheLeader) {
  TPlayerE* player = NewPlayer();
  player->GetTower().tower.maxMinions = 20;
  player->minionBonus = 5;
  player->alternativeMaximum = 7;
  EXPECT_EQ(player->GetMaxMinions(), 0);
  auto* creature = NewCharacter<TCharacterE>(1282);
  Join(player, creature);
  player->SetLeader(creature);
  EXPECT_EQ(player->GetMaxMinions(), 7);
  auto* avatar = NewCharacter<TAvatarE>(1281);
  Join(player, avatar);
  player->SetLeader(avatar);
  EXPECT_EQ(player->GetMaxMinions(), 25);
  EXPECT_TRUE(avatar->stateFlags & TCharacterE::kStateControlled);
  EXPECT_FALSE(creature->stateFlags & TCharacterE::kStateControlled) << "the old leader loses the flag";
  EXPECT_EQ(avatar->keepAvatarData, 1);
  player->ChangeAvatar("Vorthane", "Dark");
  player->SetLeader(avatar);
  EXPECT_EQ(avatar->keepAvatarData, 0) << "a changed avatar takes no stored data";
}

// Activation hands the leader to the control, which looks from the
// leader's position along +z until the view sends a frustum; one it has
// already stays.
TEST_F(PlayerEntityTest, ActivationGivesTheControlAFrustumAtTheLeaderUntilTheViewSendsOne) {
  TERef worldHeld;
  worldHeld.Adopt(new TKZWorld);
  TPlayerE* player = NewPlayer();
  auto* leader = NewCharacter<TCharacterE>(1281);
  leader->worldTransform.position = {3.0f, 20.0f, -2.0f};
  Join(player, leader);
  player->SetLeader(leader);
  player->activatedGates.Add(4);
  player->Activate(worldHeld.As<TKZWorld>());
  EXPECT_EQ(player->activatedGates.GetCount(), 0) << "a new map's gates";
  ASSERT_EQ(player->control.GetAvatar(), leader);
  ASSERT_TRUE(player->control.HasFrustum());
  const TREFrustumRecord& frustum = player->control.GetFrustum();
  EXPECT_EQ(frustum.position.x, 3.0f);
  EXPECT_EQ(frustum.position.z, -2.0f);
  EXPECT_EQ(frustum.forward.z, 1.0f);
  EXPECT_FLOAT_EQ(frustum.fieldOfView, 1.0471976f);
  EXPECT_EQ(frustum.farDistance, 100.0f);
  EXPECT_EQ(player->control.cameraHeading.y, 1.0f);
  player->Deactivate();
  leader->worldTransform.position = {9.0f, 20.0f, 9.0f};
  player->Activate(worldHeld.As<TKZWorld>());
  EXPECT_EQ(player->control.GetFrustum().position.x, 3.0f) << "the frustum it has stays";
  player->Deactivate();
}

// The avatar: an avatar leader; else the first avatar member; else the first
// parked one. Its id skips the leader test.
TEST_F(PlayerEntityTest, TheAvatarIsSoughtAmongLeaderMembersAndParkedMembers) {
  TPlayerE* player = NewPlayer();
  EXPECT_EQ(player->GetAvatar(), nullptr);
  EXPECT_EQ(player->GetAvatarId(), 0);
  auto* parked = NewCharacter<TAvatarE>(1283);
  player->parkedMembers.Add(parked);
  EXPECT_EQ(player->GetAvatar(), parked);
  EXPECT_EQ(player->GetAvatarId(), 1283);
  auto* creature = NewCharacter<TCharacterE>(1282);
  auto* member = NewCharacter<TAvatarE>(1284);
  Join(player, creature);
  Join(player, member);
  player->SetLeader(creature);
  EXPECT_EQ(player->GetAvatar(), member);
  auto* leading = NewCharacter<TAvatarE>(1285);
  Join(player, leading);
  player->SetLeader(leading);
  EXPECT_EQ(player->GetAvatar(), leading);
  EXPECT_EQ(player->GetAvatarId(), 1284) << "the first avatar member, not the leader";
}

// Deactivation lets go of what the run held (focus, lock, recent attackers,
// the entry point) and resets the avatar names; reached again from inside
// itself it runs once.
class ReenteringPlayer : public TPlayerE {
 public:
  TKZEntityMemberList* GetMemberList() override {
    if (reenter) {
      reenter = false;
      Deactivate();
    }
    return TPlayerE::GetMemberList();
  }
  bool reenter = false;
};

TEST_F(PlayerEntityTest, DeactivationReleasesTheRunsHoldsOnceEvenWhenReentered) {
  TERef worldHeld;
  worldHeld.Adopt(new TKZWorld);
  held.emplace_back();
  held.back().Adopt(new ReenteringPlayer);
  auto* player = held.back().As<ReenteringPlayer>();
  player->SetAlias("PLAYER1");
  player->Activate(worldHeld.As<TKZWorld>());
  ASSERT_EQ(worldHeld.As<TKZWorld>()->GetClientControlObjects().GetCount(), 1);
  auto* target = NewCharacter<TCharacterE>(1281);
  player->control.focusTarget = target;
  player->control.focusLocked = 1;
  player->RecordAttacker(target, 10);
  EXPECT_TRUE(player->IsRecentAttacker(target));
  player->currentEntryPoint = target;
  player->ChangeAvatar("Other", "Other");
  const int32_t resets = player->control.spellManager.Calls("Reset");

  player->reenter = true;
  player->Deactivate();
  EXPECT_FALSE(player->reenter);
  EXPECT_EQ(player->control.spellManager.Calls("Reset"), resets + 1) << "the steps ran once";
  EXPECT_EQ(target->GetRefCount(), 1) << "nothing of the player holds the target";
  EXPECT_FALSE(player->IsRecentAttacker(target));
  EXPECT_EQ(player->control.focusLocked, 0);
  EXPECT_STREQ(player->avatarKindName.CStr(), "Vorthane");
  EXPECT_EQ(player->avatarChanged, 0);
  EXPECT_EQ(worldHeld.As<TKZWorld>()->GetClientControlObjects().GetCount(), 0);
  EXPECT_FALSE(player->IsActive());
}

// Attackers are remembered six seconds, and not while the recording pause
// runs; one that no longer answers as something to attack (here: one that
// left the world) is forgotten at the next tick.
TEST_F(PlayerEntityTest, RecentAttackersExpireAfterSixSeconds) {
  SetFocusInteractionQuery([](TKZEntity* candidate, TPlayerE*, bool, TFocusInteraction* out) {
    out->kind = candidate->IsActive() ? 4 : 9;
    return true;
  });
  TPlayerE* player = NewPlayer();
  auto* first = NewCharacter<TCharacterE>(1281);
  auto* second = NewCharacter<TCharacterE>(1282);
  player->RecordAttacker(first, 0);
  player->RecordAttacker(second, 4000000);
  player->Update(6000000, 33333);
  EXPECT_TRUE(player->IsRecentAttacker(first)) << "exactly six seconds old";
  player->Update(6000001, 1);
  EXPECT_FALSE(player->IsRecentAttacker(first));
  EXPECT_TRUE(player->IsRecentAttacker(second));
  second->flags &= ~TKZEntity::kFlagActive;
  player->Update(6000002, 1);
  EXPECT_FALSE(player->IsRecentAttacker(second));

  player->attackerRecordingPause = 2;
  player->RecordAttacker(first, 6000003);
  EXPECT_FALSE(player->IsRecentAttacker(first)) << "paused";
  player->Update(6000004, 3);
  EXPECT_LT(player->attackerRecordingPause, 0);
  player->RecordAttacker(first, 6000005);
  EXPECT_TRUE(player->IsRecentAttacker(first));
  player->attackerRecordingPause = 0;
  player->RecordAttacker(second, 6000006);
  EXPECT_FALSE(player->IsRecentAttacker(second)) << "the pause's last microsecond";
  SetFocusInteractionQuery(nullptr);
}

}  // namespace

namespace {

// The task and surround classes come from their factories with their
// defaults; a surround target list holds its targets counted.
TEST_F(PlayerEntityTest, TaskAndSurroundClassesAreMadeWithTheirDefaults) {
  TERef made;
  ASSERT_GE(CreateObjectByClassId(TSurroundTarget::kClassId, made), 0);
  auto* target = made.As<TSurroundTarget>();
  EXPECT_EQ(target->target.node, TKZNode{});
  EXPECT_TRUE(std::isinf(target->target.x) && target->target.x > 0.0f);
  EXPECT_EQ(target->radius, -1.0f);
  EXPECT_EQ(target->lowestKind, 0xFFFF);
  EXPECT_EQ(target->surroundSlots.GetCount(), 0);
  TERef slot;
  ASSERT_GE(CreateObjectByClassId(TQueueSlot::kClassId, slot), 0);
  EXPECT_TRUE(std::isinf(slot.As<TQueueSlot>()->cachedTarget.z));
  EXPECT_EQ(slot.As<TQueueSlot>()->node.layer, -1);
  for (uint32_t id : {0x460039u, 0x46003Au, 0x46003Eu, 0x46A026u, 0x46A025u, 0x46A023u, 0x46A02Au}) {
    TERef other;
    EXPECT_GE(CreateObjectByClassId(id, other), 0) << std::hex << id;
  }

  TPlayerE* player = NewPlayer();
  EXPECT_EQ(player->taskManager.owner, player);
  player->surroundManager.targets.AddTarget(target);
  EXPECT_EQ(target->GetRefCount(), 2);
  EXPECT_TRUE(player->surroundManager.targets.RemoveTarget(target));
  EXPECT_FALSE(player->surroundManager.targets.RemoveTarget(target));
  player->surroundManager.targets.AddTarget(target);
  held.clear();  // the player goes; its list lets the target go
  EXPECT_EQ(target->GetRefCount(), 1);
}

}  // namespace

namespace {

// Toggled cheats flip their flag each time; the others leave the flags; ids
// outside 0-63 are refused; a script cheat whose index the list does not
// hold runs nothing.
TEST_F(PlayerEntityTest, CheatsFlipOnlyTheirOwnFlags) {
  TPlayerE* player = NewPlayer();
  TCheatManagerE& cheats = player->cheatManager;
  EXPECT_EQ(cheats.owner, player);
  EXPECT_TRUE(cheats.Execute(17, 0, nullptr));
  EXPECT_TRUE(cheats.IsCheatOn(17));
  EXPECT_TRUE(cheats.Execute(40, 0, nullptr));
  EXPECT_TRUE(cheats.IsCheatOn(40)) << "in the second word";
  EXPECT_TRUE(cheats.Execute(17, 0, nullptr));
  EXPECT_FALSE(cheats.IsCheatOn(17));
  EXPECT_TRUE(cheats.Execute(4, 0, nullptr));
  EXPECT_FALSE(cheats.IsCheatOn(4)) << "gold is no toggle";
  EXPECT_FALSE(cheats.Execute(64, 0, nullptr));
  EXPECT_FALSE(cheats.Execute(-1, 0, nullptr));
  TResourceCheatScriptList none;
  EXPECT_TRUE(cheats.Execute(TCheatManagerE::kScriptCheat, 3, &none));
  EXPECT_EQ(cheats.flags[0], 0u);
  EXPECT_EQ(cheats.flags[1], 1u << (40 - 32));
}

}  // namespace

namespace playerentitytests {

// The guard task's flag comes from the player's resource list: activation
// fills it with the first flag resource of the game's items (after a plain
// item, before a second flag), unless the player has one of its own, and
// deactivation lets the taken one go (so a second activation takes it once).
TEST_F(PlayerEntityTest, ActivationTakesTheGamesFirstFlagResourceUnlessThePlayerHasOne) {
  TERef managerHeld, worldHeld, plain, first, second, own;
  managerHeld.Adopt(new TResourceManager);
  auto* manager = managerHeld.As<TResourceManager>();
  plain.Adopt(new TItemR);
  first.Adopt(new TFlagIR);
  second.Adopt(new TFlagIR);
  own.Adopt(new TFlagIR);
  TKZMap map;
  map.Create(16, 16);
  worldHeld.Adopt(new TKZWorld);
  auto* world = worldHeld.As<TKZWorld>();
  TKZWorldAttachRecord record;
  record.map = &map;
  record.resources = manager;
  ASSERT_EQ(world->AttachMap(record), 0);
  TPlayerE* player = NewPlayer();

  ASSERT_EQ(manager->RegisterResource(plain.As<TItemR>(), "PLAIN", 901), S_OK);
  player->Activate(world);
  EXPECT_EQ(player->resourceList.GetCount(), 0) << "no flag among the game's items";
  EXPECT_EQ(TakeGameFlagResource(player, world), -1);
  EXPECT_EQ(TakeGameFlagResource(nullptr, world), -1);
  player->Deactivate();

  ASSERT_EQ(manager->RegisterResource(first.As<TFlagIR>(), "FLAG_A", 902), S_OK);
  ASSERT_EQ(manager->RegisterResource(second.As<TFlagIR>(), "FLAG_B", 903), S_OK);
  for (int32_t round = 0; round < 2; ++round) {
    player->Activate(world);
    ASSERT_EQ(player->resourceList.GetCount(), 1) << round;
    EXPECT_EQ(player->resourceList.GetItem(0), first.Get()) << "the first flag of the game's items";
    EXPECT_EQ(TakeGameFlagResource(player, world), 0);
    EXPECT_EQ(player->resourceList.GetCount(), 1) << "taken once";
    player->Deactivate();
    EXPECT_EQ(player->resourceList.GetCount(), 0) << "let go with the map";
    EXPECT_EQ(player->gameFlagResource.Get(), nullptr);
  }
  EXPECT_EQ(TakeGameFlagResource(player, world), 0) << "taken outside an activation too";
  EXPECT_EQ(player->resourceList.GetItem(0), first.Get());
  DropGameFlagResource(player);
  EXPECT_EQ(player->resourceList.GetCount(), 0);

  player->resourceList.Add(own.Get());
  player->Activate(world);
  ASSERT_EQ(player->resourceList.GetCount(), 1);
  EXPECT_EQ(player->resourceList.GetItem(0), own.Get()) << "the player's own flag stays its flag";
  player->Deactivate();
  EXPECT_EQ(player->resourceList.GetItem(0), own.Get()) << "and stays after the map";
  player->resourceList.SetCount(0);
  manager->UnregisterResource(first.As<TFlagIR>());
  manager->UnregisterResource(second.As<TFlagIR>());
  manager->UnregisterResource(plain.As<TItemR>());
}

}  // namespace playerentitytests
