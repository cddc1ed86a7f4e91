// What the game world installs for the one-shot actions, run through the
// characters' own action controls in a game world: a death near a player
// character silences the world's current speech, and so does a stun of its
// speaker; a minion teleporting out
// is stored in its player's tower and leaves the world; a trigger waits
// while the world is in a map transition.
#include <gtest/gtest.h>

#include <vector>

#include "base/Resource/ELibrary.h"
#include "base/Resource/EResourceManager.h"
#include "game/Actions/Core/ActionRegistry.h"
#include "game/Actions/Strikes/OneShotActions.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Characters/Items/Mounting.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Skills/DamageEffects.h"
#include "game/Characters/Animation/tests/CharacterMixerFixture.h"
#include "game/Settings/Campaign/tests/CampaignFixture.h"
#include "game/World/tests/GameWorldDoubles.h"
#include "render/Models/REAnimation.h"

using namespace gameworldtest;

namespace {

class OneShotWorld : public GameWorldFixture {
 protected:
  void SetUp() override {
    GameWorldFixture::SetUp();
    RegisterActionClasses();
    Attach();
    ASSERT_EQ(0, map.Register(nullptr, nullptr, 1));
    ASSERT_EQ(0, map.Activate());
    library.Adopt(new TELibrary);
    ASSERT_EQ(library.As<TELibrary>()->AttachToManager(&resources), S_OK);
    animation = mixertest::MakeTimedAnimation(1000000);
    ASSERT_EQ(resources.RegisterResource(animation.As<TREAnimationResource>(), "[SYSTEM]SWING\\1", 1), S_OK);
    kind.Adopt(new TCharacterR());
    Kind()->SetLibrary(library.As<TELibrary>());
    TERef made;
    CreateObjectByClassId(TCDeadAR::kClassId, made);
    dead = made.As<TCDeadAR>();
    dead->animation.GetAnimationResourceLink()->SetTargetByName("[SYSTEM]SWING\\1");
    Kind()->actionList.Add(dead);
    CreateObjectByClassId(TCTeleportOutAR::kClassId, made);
    teleport = made.As<TCTeleportOutAR>();
    Kind()->actionList.Add(teleport);
    // Made directly: the registry may hold the least trigger resource.
    made.Adopt(new TCTriggerActionR);
    trigger = static_cast<TCTriggerActionR*>(made.Get());
    trigger->animation.GetAnimationResourceLink()->SetTargetByName("[SYSTEM]SWING\\1");
    trigger->triggerMoment = 0.25f;
    Kind()->actionList.Add(trigger);
    ASSERT_EQ(resources.RegisterResource(Kind(), "[SYSTEM]HERO\\3", 3), S_OK);
    ASSERT_EQ(Kind()->ResolveLinks(), 0);
    player = Make<TPlayerE>();
    Add(player);
    Player()->GetTower().world = &campaign;
  }
  void TearDown() override {
    for (TERef& held : characters) held.As<TCharacterE>()->actionControl.Reset();
    for (TERef& held : characters)
      if (held.As<TCharacterE>()->manager) Remove(held);
    Remove(player);
    characters.clear();
    Kind()->ReleaseLinks();
    Kind()->SetLibrary(nullptr);
    kind.ReleaseRef();
    library.As<TELibrary>()->DetachFromManager();
    map.Deactivate();
  }
  TCharacterR* Kind() { return kind.As<TCharacterR>(); }
  TPlayerE* Player() { return player.As<TPlayerE>(); }
  template <class T>
  T* Place(float x, float z, bool ofThePlayer) {
    TERef made = Make<T>();
    auto* c = made.As<T>();
    EXPECT_EQ(c->BindResource(Kind()), 0);
    c->lifeTracker.Bind(&Kind()->lifeValues);
    if (ofThePlayer) c->group = player;
    Add(made);
    c->SetWorldTransform({{x, 0.0f, z}, {0.0f, 0.0f, 0.0f, 1.0f}}, true);
    characters.push_back(made);
    return c;
  }
  // The resource's action queued on the character and run by its own
  // action control for the number of steps.
  TActionEntity* Run(TCharacterE* c, TCActionR* resource, int32_t steps) {
    TERef made;
    EXPECT_GE(resource->CreateAction(made), 0);
    auto* action = made.As<TActionEntity>();
    EXPECT_GE(c->QueueActionDefault(action, 0), 0);
    for (int32_t i = 0; i < steps; ++i) {
      int64_t elapsed = 33333;
      c->localTime += elapsed;
      c->actionControl.Update(&c->localTime, &elapsed);
    }
    return action;
  }
  int32_t Speak(TCharacterE* speaker = nullptr) {
    TSpeechRequest request;
    InitSpeechRequest(&request);
    request.character = speaker;
    request.priority = 1;
    StoreShortName(&request, "LINE");
    return world.speech.SubmitRequest(request);
  }

  TEResourceManager resources;
  TERef library, animation, kind, player;
  TCDeadAR* dead = nullptr;
  TCTeleportOutAR* teleport = nullptr;
  TCTriggerActionR* trigger = nullptr;
  campaigntest::RecordingWorld campaign;
  std::vector<TERef> characters;
};

TEST_F(OneShotWorld, ADeathSilencesTheWorldsSpeechOnlyWithAPlayerCharacterThere) {
  TCharacterE* victim = Place<TCharacterE>(100.0f, 100.0f, false);
  ASSERT_GE(Speak(), 0);
  Run(victim, dead, 2);
  EXPECT_EQ(victim->posture, TCDeadAE::kPostureDead);
  EXPECT_GE(world.speech.GetCurrentSpeech(), 0) << "no player character in the world";

  Player()->SetLeader(Place<TCharacterE>(300.0f, 300.0f, true));
  TCharacterE* second = Place<TCharacterE>(110.0f, 100.0f, false);
  Run(second, dead, 2);
  EXPECT_EQ(second->posture, TCDeadAE::kPostureDead);
  EXPECT_EQ(world.speech.GetCurrentSpeech(), -1) << "the nearest player character's speech stops";
  Player()->SetLeader(nullptr);
}

// A stun stops the world's current line only when the stunned character
// says it.
TEST_F(OneShotWorld, AStunSilencesOnlyTheStunnedSpeakersLine) {
  Kind()->effectDefenses.values[TCEffectDefenses::IndexOf("StunPoints")] = 1.0f;
  Kind()->effectDefenses.values[TCEffectDefenses::IndexOf("StunDuration (s)")] = 2.0f;
  TCharacterE* speaker = Place<TCharacterE>(100.0f, 100.0f, false);
  TCharacterE* other = Place<TCharacterE>(120.0f, 100.0f, false);
  ASSERT_GE(Speak(speaker), 0);
  const auto stun = [](TCharacterE* c) {
    TERef made;
    made.Adopt(new TCStunnedDE);
    TCEffectSetup setup;
    setup.damage = 5.0f;
    made.As<TCStunnedDE>()->Setup(setup);
    c->effects.AddEffect(made.As<TCStunnedDE>());
    c->effects.AdvanceEffects(1);
    return c->effects.IsActiveExact(TCStunnedDE::kClassId);
  };
  ASSERT_TRUE(stun(other));
  EXPECT_GE(world.speech.GetCurrentSpeech(), 0) << "another character's stun";
  ASSERT_TRUE(stun(speaker));
  EXPECT_EQ(world.speech.GetCurrentSpeech(), -1);
  for (TCharacterE* c : {speaker, other}) c->effects.ClearEffects();
}

TEST_F(OneShotWorld, AMinionTeleportingOutIsStoredInItsPlayersTower) {
  auto* minion = Place<TMinionE>(100.0f, 100.0f, true);
  campaign.Minion(minion, 2, 140);
  auto* stranger = Place<TMinionE>(102.0f, 100.0f, false);
  campaign.Minion(stranger, 2, 90);
  TCharacterE* helper = Place<TCharacterE>(104.0f, 100.0f, true);
  campaign.Minion(helper, 2, 50);
  const int32_t before = Player()->GetTower().tower.minions.GetCount();
  for (TCharacterE* c : {static_cast<TCharacterE*>(minion), static_cast<TCharacterE*>(stranger), helper}) {
    Run(c, teleport, 3);
    EXPECT_EQ(c->manager, nullptr) << "out of the world";
  }
  auto& stored = Player()->GetTower().tower.minions;
  ASSERT_EQ(stored.GetCount(), before + 1) << "only the player's own minion";
  EXPECT_EQ(stored.GetMinion(stored.GetCount() - 1)->strength, 140);
}

// An object the trigger activates, counting its activations.
class Switch : public TLocalEntity {
 public:
  int32_t ActivateBy(TKZEntity*) override {
    ++activations;
    return 0;
  }
  int32_t activations = 0;
};

TEST_F(OneShotWorld, ATriggerWaitsWhileTheWorldIsInAMapTransition) {
  TCharacterE* worker = Place<TCharacterE>(100.0f, 100.0f, false);
  TERef held = Make<Switch>();
  auto* lever = held.As<Switch>();
  Add(held);
  for (const bool deferred : {false, true}) {
    SCOPED_TRACE(deferred ? "deferred" : "started");
    lever->activations = 0;
    (deferred ? world.transitionDeferred : world.transitionStarted) = 1;
    TERef made;
    ASSERT_GE(trigger->CreateAction(made), 0);
    auto* action = made.As<TCTriggerAE>();
    action->target = lever;
    ASSERT_GE(worker->QueueActionDefault(action, 0), 0);
    for (int32_t i = 0; i < 15; ++i) {
      int64_t elapsed = 33333;
      worker->localTime += elapsed;
      worker->actionControl.Update(&worker->localTime, &elapsed);
    }
    EXPECT_EQ(lever->activations, 0) << "past the moment, held by the transition";
    world.transitionStarted = world.transitionDeferred = 0;
    int64_t elapsed = 33333;
    worker->localTime += elapsed;
    worker->actionControl.Update(&worker->localTime, &elapsed);
    EXPECT_EQ(lever->activations, 1) << "fired on the first update after it";
    worker->actionControl.Reset();
  }
  Remove(held);
}

}  // namespace
