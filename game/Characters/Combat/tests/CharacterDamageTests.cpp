// Damage reaching characters through their life trackers: hit reactions,
// gibbing, stumbles, hurt reactions, hostility on damage, death, kills,
// resurrection, the death fade, heals and mana.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/Characters/Combat/tests/BehaviorDoubles.h"
#include "game/Characters/Combat/StumbleBehaviors.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/CharacterEventKind.h"
#include "game/Characters/Resources/CharacterActions.h"
#include "game/Characters/Movement/tests/LocomotionFixture.h"
#include "game/Characters/Skills/DamageEffects.h"
#include "game/Characters/Skills/SkillFamilies.h"
#include "game/Settings/Maps/Sides.h"

namespace {

// The hit reaction's resource as the resource's action list holds it.
class HitActionR : public TCCustomAR {
  // Differs from TCCustomAR in nothing but its class id.
  TE_CLASS_INFO(HitActionR, TCCustomAR, 0x46441b)
};

// Fixture for characters that take damage on the locomotion test map. Every character shares the
// fixture's kind, so a change to it reaches those already placed. With a maximum life of 100 and
// no damage noise, an amount of damage is also a percentage, and results can be compared exactly.
class Damage : public locomotiontest::LocomotionFixture {
 protected:
  // The knock-back and death behaviours of the right classes.
  behaviordoubles::BehaviorDoublesScope behaviorDoubles;
  void SetUp() override {
    LocomotionFixture::SetUp();
    RegisterSideClasses();
    // The combat settings outlive the test, so the old noise is kept here and TearDown writes it
    // back.
    savedNoise = GetCombatSettings().damageNoisePercent;
    GetCombatSettings().damageNoisePercent = 0.0f;
    kind.lifeValues.maximumLife = 100.0f;
    // The tests look at characters after the killing hit, so death must not destroy them.
    kind.lifeValues.destroyOnDeath = 0;
  }
  // Lets go of what the characters refer to before the base fixture takes the world down. A death
  // set-up can name its killer, itself a held character, so it is released here and not left to
  // the destructors.
  void TearDown() override {
    GetCombatSettings().damageNoisePercent = savedNoise;
    for (TERef& ref : held) {
      auto* c = ref.As<TCharacterE>();
      // Not every held character has to be active at this point, so the state is asked first.
      if (c->IsActive()) c->Deactivate();
      c->group.ReleaseRef();
      c->deadSetup.ReleaseRef();
      c->behaviorManager.queue.clear();
    }
    LocomotionFixture::TearDown();
  }
  // Gives an active character with 100 of 100 life; tests with several of them pass a different
  // node for each.
  TCharacterE* Victim(int32_t x = 10, int32_t z = 10) {
    TCharacterE* c = Place(x, z);
    Activate(c);
    return c;
  }
  // A direct hit of physical damage from the attacker with its origin.
  static void Hit(TCharacterE* victim, TKZEntity* attacker, float amount, const TEVector3& origin = {0, 0, 0}) {
    // The record lives in this call's frame and travels as a bare address in words[0], so it can
    // be read only until Notify returns.
    TDirectDamageRecord direct;
    direct.values.channels[kChannelPhysical] = amount;
    direct.hitOrigin = origin;
    TENotifyMessage message;
    InitNotifyMessage(&message);
    // May be null, which makes a hit without an attacker.
    message.sender = attacker;
    message.code = TLifeTrackerE::kMessageDirectDamage;
    message.words[0] = reinterpret_cast<intptr_t>(&direct);
    victim->Notify(&message);
  }
  // Counts over the whole event log, which is not emptied between hits, so a count covers the
  // character's life so far.
  static int32_t Events(const TCharacterE* c, int32_t id) {
    int32_t n = 0;
    for (const TCMultimediaE::Event& event : c->multimedia.events) n += event.id == id;
    return n;
  }
  // Looks at waiting entries only, not at the running behaviour, and compares the exact class id,
  // so a derived class would not count.
  static int32_t Queued(const TCharacterE* c, uint32_t classId) {
    int32_t n = 0;
    for (const TCBehaviorQueueEntry& e : c->behaviorManager.queue) n += e.behavior.Get()->GetClassId() == classId;
    return n;
  }

  // Activated in the world as the map activates its entities.
  void Activate(TCharacterE* c) {
    c->Activate(&world);
    // Written after the activation, so that its own life values cannot replace these.
    c->lifeTracker.maximumLife = c->lifeTracker.life = 100.0f;
  }

  float savedNoise = 0.0f;
};

TEST_F(Damage, HitAnimationsAtMostOncePerOnePointFiveSecondsOfLocalTime) {
  TERef hit;
  hit.Adopt(new HitActionR);
  kind.actionList.Add(hit.Get());
  TCharacterE* c = Victim();
  struct Step {
    int64_t time;
    int32_t reactions;
  };
  // 1.4 s after the first: none; 1.6 s after it: the second.
  const Step steps[] = {{2000000, 1}, {3400000, 1}, {3600000, 2}, {5100000, 2}, {5100001, 3}};
  // The wait must be exceeded: 5100000 is exactly 1500000 after the reaction at 3600000 and gives
  // none, while one microsecond more gives the third. It runs from the last reaction, not from the
  // last hit, or the hit at 3600000, only 200000 after the one before, would give none.
  for (const Step& step : steps) {
    c->localTime = step.time;
    Hit(c, nullptr, 1.0f);
    EXPECT_EQ(c->hitAnimationCount, step.reactions) << step.time;
  }
  // Five hits of 1 take 100 to 95, so the limit holds back the animation and not the damage.
  EXPECT_FLOAT_EQ(c->lifeTracker.life, 95.0f) << "every hit reached the tracker";
  kind.actionList.SetCount(0);
}

TEST_F(Damage, GibThresholdAndBurstProjectiles) {
  kind.gibThreshold = 0.5f;
  struct Case {
    float life;
    float amount;
    int32_t gibEvents;
  };
  // The killing hit's amount against 0.5 x the maximum; the tracker deals
  // at most the life left.
  const Case cases[] = {{50.0f, 50.0f, 1}, {49.0f, 60.0f, 0}, {80.0f, 90.0f, 1}};
  int32_t x = 10;
  // The threshold is 0.5 x 100 = 50. Life 50 hit for 50 deals 50 and gibs; life 49 hit for 60
  // deals only 49 and does not; life 80 hit for 90 deals 80 and gibs.
  for (const Case& k : cases) {
    TCharacterE* c = Victim(x++, 20);
    c->lifeTracker.life = k.life;
    Hit(c, nullptr, k.amount, {1.0f, 0.0f, 0.0f});
    EXPECT_TRUE(c->IsDead());
    EXPECT_EQ(Events(c, TCharacterE::kMultimediaGib), k.gibEvents) << k.life;
    ASSERT_NE(c->deadSetup.Get(), nullptr);
    // A gibbed death is still a normal one: gibbing shows as a multimedia event, not as a death
    // kind.
    EXPECT_EQ(c->deadSetup.As<TDeadBSetupInfo>()->deathKind, kDeathNormal);
    EXPECT_TRUE(c->HasBehavior(behaviordoubles::DeadDouble::kClassId)) << "the death behaviour";
  }

  // A burst projectile dies at once, never gibbed.
  TCharacterE* c = Victim(20, 20);
  TCHitRecord record;
  TCProjectileHit projectile;
  projectile.burst = 1;
  record.kind = 3;
  // Far above the gib threshold of 50, so the missing gib event below comes from the burst and not
  // from too small a hit.
  record.amount = 1000.0f;
  record.projectile = &projectile;
  // Called directly, past the life tracker, so the record alone decides the kind of death.
  c->DieFromDamage(nullptr, &record, nullptr);
  EXPECT_EQ(Events(c, TCharacterE::kMultimediaGib), 0);
  EXPECT_EQ(c->deadSetup.As<TDeadBSetupInfo>()->deathKind, kDeathBurst);
  // A shattering strike and the special kind.
  TCHitRecord strike;
  TCAttackHit attack;
  attack.shatter = 1;
  // The kind goes with the pointer that is filled in: 2 with attack here, 3 with projectile above.
  strike.kind = 2;
  strike.attack = &attack;
  TCharacterE* d = Victim(21, 20);
  d->DieFromDamage(nullptr, &strike, nullptr);
  EXPECT_EQ(d->deadSetup.As<TDeadBSetupInfo>()->deathKind, kDeathShatter);
  // Die on a dead character changes nothing more.
  d->Die(nullptr, kDeathSpecial, false, false, nullptr);
  // The first death's set-up is kept; a second one would have put kDeathSpecial here.
  EXPECT_EQ(d->deadSetup.As<TDeadBSetupInfo>()->deathKind, kDeathShatter);
  EXPECT_TRUE(d->HasBehavior(behaviordoubles::DeadDouble::kClassId));
}

TEST_F(Damage, StumbleThresholds) {
  struct Case {
    float threshold;  // "HitHardThreshold (0-1)"
    float amount;
    int32_t stumbles;
  };
  // 0: never; negative: the combat default 0.25.
  const Case cases[] = {{0.0f, 90.0f, 0}, {-1.0f, 25.0f, 1}, {-1.0f, 24.0f, 0}, {0.5f, 40.0f, 0}, {0.5f, 50.0f, 1}};
  int32_t x = 10;
  // The comparison includes the threshold itself: by default 0.25 x 100 = 25, so 25 stumbles and
  // 24 does not; at 0.5 a hit of 50 stumbles and one of 40 does not.
  for (const Case& k : cases) {
    // The kind is shared, so this also changes the threshold of the earlier victims, which are not
    // hit again.
    kind.effectDefenses.values[31] = k.threshold;
    TCharacterE* c = Victim(x++, 30);
    Hit(c, nullptr, k.amount, {5.0f, 0.0f, 5.0f});
    EXPECT_EQ(Queued(c, THitHardBE::kClassId), k.stumbles) << k.threshold << " " << k.amount;
    // The effect comes and goes with the stumble: a hit below the threshold must leave neither.
    EXPECT_EQ(c->effects.FindExact(TCHitHardEffect::kClassId) != nullptr, k.stumbles == 1);
    EXPECT_EQ(Events(c, TCharacterE::kMultimediaImpact), 2) << "impact, once more at the origin";
    if (k.stumbles) {
      EXPECT_EQ(static_cast<THitHardBE*>(c->behaviorManager.queue[0].behavior.Get())->sourcePoint.x, 5.0f) << "toward the origin";
      // The effect blocks the next stumble while it lasts.
      Hit(c, nullptr, k.amount, {5.0f, 0.0f, 5.0f});
      // In the 0.5 case this second hit also takes the last 50 life, and the queue must still hold
      // a single stumble.
      EXPECT_EQ(Queued(c, THitHardBE::kClassId), 1);
    }
  }
}

// A hurt reaction that counts its uses.
std::vector<int32_t>* g_hurtEvents = nullptr;
// A plain function has no place for a test's own data, so the list is reached through the global,
// which must point to a live vector while this is installed.
void RecordHurtEvent(TCharacterE*, int32_t eventId) { g_hurtEvents->push_back(eventId); }

// A reaction at half the maximum fires once, on the hit that crosses it:
// its effects placed without a source, script event 2; never again.
TEST_F(Damage, AHurtReactionFiresOnceWhenAHitTakesTheHealthThroughItsThreshold) {
  std::vector<int32_t> events;
  g_hurtEvents = &events;
  const TSkillOwnerServices installed = GetSkillOwnerServices();
  // Starts from the installed services, so that only the script event is diverted and the rest
  // work as before.
  TSkillOwnerServices recording = installed;
  recording.fireScriptEvent = &RecordHurtEvent;
  SetSkillOwnerServices(recording);
  TCharacterE* c = Victim();
  // Hides the fixture's kind: in this test the name means the reaction's skill resource, not the
  // character's.
  TERef kind;
  kind.Adopt(new TCHurtReactionSR);
  auto* reaction = kind.As<TCHurtReactionSR>();
  reaction->healthThreshold = 0.5f;
  TERef burn;
  burn.Adopt(new TCBurningDER);
  reaction->effects.Add(burn.Get());
  TERef skillRef;
  reaction->CreateSkill(skillRef);
  auto* skill = skillRef.As<TCHurtReactionS>();
  ASSERT_NE(skill, nullptr);
  EXPECT_EQ(skill->healthFraction, 0.5f) << "the threshold copied in";
  // The created skill is tied to its resource and owner by hand before it joins the character's
  // list.
  skill->resource = kind;
  skill->SetOwner(c);
  c->skillManager.list.Add(skillRef.Get());
  ASSERT_EQ(c->lifeTracker.maximumLife, 100.0f);
  // The reaction lies at 0.5 x 100 = 50: the first hit goes from 70 to 60 and stays above, the
  // second from 60 to 40 and crosses it.
  c->lifeTracker.life = 70.0f;
  Hit(c, nullptr, 10.0f);
  EXPECT_TRUE(events.empty()) << "70 % to 60 % stays above";
  // Taken just before the crossing hit, so that the difference shows only what this hit adds.
  const int32_t before = c->effects.GetCount();
  Hit(c, nullptr, 20.0f);
  EXPECT_EQ(events, std::vector<int32_t>{TCHurtReactionS::kReactionScriptEvent}) << "60 % to 40 %";
  EXPECT_EQ(skill->fired, 1);
  ASSERT_EQ(c->effects.GetCount(), before + 1);
  EXPECT_EQ(c->effects.effects.back().As<TCEffect>()->source.Get(), nullptr) << "no source";
  // Not again: neither a further fall nor a new crossing after healing.
  Hit(c, nullptr, 10.0f);
  // Life is at 30 after the last hit. Lifting it to 60 makes the next 20 cross 50 again, and the
  // reaction already marked as fired must stay silent.
  c->lifeTracker.life = 60.0f;
  Hit(c, nullptr, 20.0f);
  EXPECT_EQ(events.size(), 1u);
  EXPECT_EQ(c->effects.GetCount(), before + 1);
  c->skillManager.list.SetCount(0);
  // The services go back before the pointer is cleared, so the recorder is never installed with a
  // null list.
  SetSkillOwnerServices(installed);
  g_hurtEvents = nullptr;
}

TEST_F(Damage, HostilityOnDamageSpreadsByTheLargestLevel) {
  TERef red;
  red.Adopt(new TSideE);
  red.As<TSideE>()->id = 1;
  TERef blue;
  blue.Adopt(new TSideE);
  blue.As<TSideE>()->id = 2;
  TERef groups[3];
  for (int32_t i = 0; i < 3; ++i) {
    groups[i].Adopt(new TGroupE);
    auto* g = groups[i].As<TGroupE>();
    g->Activate(nullptr);
    // Groups 0 and 1 share the red side and group 2 is blue, so a spread to the group can be told
    // from one to the side.
    g->SetSide(i < 2 ? red.As<TSideE>() : blue.As<TSideE>());
  }
  TCharacterE* victim = Victim(10, 10);
  TCharacterE* mate = Victim(11, 10);
  TCharacterE* cousin = Victim(12, 10);
  TCharacterE* attacker = Victim(13, 10);
  const TCharacterE* members[] = {victim, mate, cousin};
  // Membership is recorded at both ends, in the character's group reference and in the group's
  // member list.
  for (TCharacterE* c : {victim, mate}) {
    c->group = groups[0];
    groups[0].As<TGroupE>()->AddMember(c);
  }
  cousin->group = groups[1];
  groups[1].As<TGroupE>()->AddMember(cousin);
  attacker->group = groups[2];

  struct Case {
    int32_t own, group, side;
    bool reached[3];
  };
  // The levels are the hurt character's own, its group's and its side's, and the largest decides
  // how far hostility goes: 1 the victim alone, 2 its group, 3 the whole side. In the last row the
  // victim's own 3 reaches everyone although its group has 0 and its side 1.
  const Case cases[] = {
      {0, 0, 0, {false, false, false}},
      {1, 0, 0, {true, false, false}},
      {1, 2, 0, {true, true, false}},
      {1, 2, 3, {true, true, true}},
      {3, 0, 1, {true, true, true}},
  };
  for (const Case& k : cases) {
    // Hostility lasts once it is set, so a side made hostile in an earlier row would otherwise
    // count as reached in this one.
    for (const TCharacterE* m : members) const_cast<TCharacterE*>(m)->hostileSides.SetCount(0);
    victim->onDamageHostile = k.own;
    groups[0].As<TGroupE>()->onDamageHostile = k.group;
    red.As<TSideE>()->onDamageHostile = k.side;
    // Filled up again, so that every row starts from the same life.
    victim->lifeTracker.life = 100.0f;
    Hit(victim, attacker, 1.0f);
    for (int32_t i = 0; i < 3; ++i)
      EXPECT_EQ(members[i]->IsHostileSide(2), k.reached[i]) << k.own << k.group << k.side << " member " << i;
  }
  // The hurt member's group is alerted to the attacker; its mates perceive
  // it at once from then on. Another group of the side is not.
  EXPECT_TRUE(groups[0].As<TGroupE>()->IsAlertedTo(attacker));
  EXPECT_FALSE(groups[1].As<TGroupE>()->IsAlertedTo(attacker));
  groups[0].As<TGroupE>()->UpdateAlerts(1000000);
  EXPECT_FALSE(groups[0].As<TGroupE>()->IsAlertedTo(attacker)) << "for the attacker memory's second";
  // Groups and characters link to each other, so the groups drop their members and sides by hand
  // before they go.
  for (TERef& g : groups) {
    g.As<TGroupE>()->members.members.SetCount(0);
    g.As<TGroupE>()->SetSide(nullptr);
  }
}

TEST_F(Damage, KillsResurrectionAndTheDeathFade) {
  TCharacterE* c = Victim();
  c->Kill();
  EXPECT_TRUE(c->IsDead());
  EXPECT_TRUE(c->stateFlags & TCharacterE::kStateDead);
  EXPECT_TRUE(c->HasBehavior(behaviordoubles::DeadDouble::kClassId));

  // Outside the world: 0 and nothing changes.
  c->flags &= ~TKZEntity::kFlagActive;
  // This 0 does not mean that the character stands: the successful call further down returns 0
  // too, and only IsDead tells them apart.
  EXPECT_EQ(c->Resurrect(nullptr, c->GetNode(), 0.5f), 0);
  EXPECT_TRUE(c->IsDead());
  c->flags |= TKZEntity::kFlagActive;
  // A held corpse, a fading one: not usable.
  c->corpseHoldCount = 1;
  // A single hold is enough to refuse, and here the refusal is -1, unlike the quiet 0 outside the
  // world.
  EXPECT_EQ(c->Resurrect(nullptr, c->GetNode(), 0.5f), -1);
  c->corpseHoldCount = 0;
  ASSERT_TRUE(c->IsUsableCorpse());
  // Started first, so that the reset of deathEffectState below has something to undo.
  c->StartDeathEffect();
  // The node differs from the place of death, and the fraction is of the maximum: 0.5 x 100 gives
  // 50 life.
  ASSERT_EQ(c->Resurrect(nullptr, {12, 10, locomotiontest::kTerrain}, 0.5f), 0);
  EXPECT_FALSE(c->IsDead()) << "the resurrected corpse stands";
  EXPECT_EQ(c->deathEffectState, 0) << "the death effect stopped: the next death starts it again";
  EXPECT_FLOAT_EQ(c->lifeTracker.life, 50.0f);
  EXPECT_EQ(c->GetNode(), (TKZNode{12, 10, locomotiontest::kTerrain}));
  EXPECT_EQ(c->effects.GetCount(), 0) << "the heal's effect went with the others";
  EXPECT_EQ(c->Resurrect(nullptr, c->GetNode(), 0.5f), -1) << "a living character";
  c->Heal(nullptr, 20.0f);
  EXPECT_FLOAT_EQ(c->lifeTracker.life, 70.0f);
  // A plain heal leaves its effect on the character, while the resurrection above ended with none.
  EXPECT_NE(c->effects.FindExact(TCHealedEffect::kClassId), nullptr);

  // The fade.
  c->localTime = 1000;
  // A duration of zero counts as finished at once.
  c->StartDeathFade(0);
  EXPECT_FLOAT_EQ(c->GetDeathFadeProgress(), 1.0f);
  // Starts the fade afresh from local time 1000. At 2000 it is 1000 / 2000 = 0.5 done; at 9000 the
  // ratio would be 4 and is held at 1.
  c->StartDeathFade(2000);
  EXPECT_TRUE(c->stateFlags & TCharacterE::kStateDeathFade);
  c->localTime = 2000;
  EXPECT_FLOAT_EQ(c->GetDeathFadeProgress(), 0.5f);
  c->localTime = 9000;
  EXPECT_FLOAT_EQ(c->GetDeathFadeProgress(), 1.0f);
  // The fade began while the character was alive, and its mark still makes the later corpse
  // unusable.
  c->Kill();
  EXPECT_FALSE(c->IsUsableCorpse()) << "fading";
}

TEST_F(Damage, KillUnderTheUnkillableFlagDoesNothing) {
  TCharacterE* c = Place<TAvatarE>(10, 10);
  Activate(c);
  c->flags |= 0x10000;
  c->Kill();
  EXPECT_FALSE(c->IsDead());
  c->flags &= ~0x10000u;
  TCharacterE* killer = Victim(11, 10);
  // Killer first, victim second; the killer ends up in the victim's death set-up.
  TCharacterE::KillCharacter(killer, c);
  EXPECT_TRUE(c->IsDead());
  EXPECT_EQ(c->deadSetup.As<TDeadBSetupInfo>()->killer.Get(), killer);
}

TEST_F(Damage, Mana) {
  kind.mana = 100.0f;
  kind.manaRegen = 10.0f;
  TCharacterE* c = Victim();
  c->mana = 50.0f;
  c->lifeTracker.invulnerable = 1;
  // An invulnerable character gets the answer of a paid cost, so a caller cannot take 0 as proof
  // that mana went down.
  EXPECT_EQ(c->SpendMana(30.0f), 0);
  EXPECT_FLOAT_EQ(c->mana, 50.0f) << "invulnerable: nothing spent";
  c->lifeTracker.invulnerable = 0;
  // A cost above the 50 at hand is refused whole; nothing is spent in part.
  EXPECT_EQ(c->SpendMana(60.0f), -1);
  EXPECT_FLOAT_EQ(c->mana, 50.0f);
  EXPECT_EQ(c->SpendMana(30.0f), 0);
  EXPECT_FLOAT_EQ(c->mana, 20.0f);
  // 10 % of 100 is 10 a second, so two seconds take 20 to 40.
  c->RegenerateMana(2.0f);
  EXPECT_FLOAT_EQ(c->mana, 40.0f) << "10 % of 100 a second";
  // Replaces the kind's rate: 100 % for two seconds would add 200, which the maximum cuts to 100.
  // At the kind's own rate the result would be 60.
  c->manaRegenOverride = 100.0f;
  c->RegenerateMana(2.0f);
  EXPECT_FLOAT_EQ(c->mana, 100.0f) << "capped";
  // Written to the field directly, since SetMana would raise a negative value to 0.
  c->mana = -5.0f;
  c->RegenerateMana(10.0f);
  EXPECT_FLOAT_EQ(c->mana, -5.0f) << "negative mana does not regenerate";
  c->SetMana(500.0f);
  EXPECT_FLOAT_EQ(c->mana, 100.0f);
  EXPECT_EQ(c->GetMana(), 100.0f) << "the kept value, read back";
  c->SetMana(37.5f);
  EXPECT_EQ(c->GetMana(), 37.5f);
  c->SetMana(-1.0f);
  EXPECT_FLOAT_EQ(c->mana, 0.0f);
  EXPECT_EQ(c->GetMana(), 0.0f);
  // Adding obeys the same upper limit as setting: 0 + 150 stops at 100.
  c->AddMana(150.0f);
  EXPECT_FLOAT_EQ(c->mana, 100.0f);
}

TEST_F(Damage, BurningIsAnnouncedOnceEachWay) {
  TCharacterE* c = Victim();
  TERef burning;
  burning.Adopt(new TCBurningDE);
  c->ApplyStatusEffect(burning.As<TCEffect>(), nullptr, -1.0f);
  EXPECT_TRUE(c->IsBurning());
  // Announced twice on purpose: the mark must stay at 1 and not count up.
  c->AnnounceBurning();
  c->AnnounceBurning();
  EXPECT_EQ(c->burningAnnounced, 1);
  c->AnnounceBurningEnded();
  EXPECT_EQ(c->burningAnnounced, 1) << "still burning";
  // Switches the burning off without taking the effect away, and the end can then be announced.
  burning.As<TCBurningDE>()->activated = 0;
  c->AnnounceBurningEnded();
  EXPECT_EQ(c->burningAnnounced, 0);
}

}  // namespace

namespace {

TEST_F(Damage, DeathAndHitsReachTheListenersInOrder) {
  TCharacterE* c = Victim();
  struct Heard {
    // The number in front tells the listeners apart, so one list shows both who heard an event and
    // in which order.
    std::vector<std::pair<int32_t, int32_t>> events;  // (listener, event id)
  } heard;
  auto first = [](TCharacterE*, const TCCharacterEvent& event, void* user) {
    static_cast<Heard*>(user)->events.emplace_back(1, event.id);
    return 0;
  };
  auto second = [](TCharacterE*, const TCCharacterEvent& event, void* user) {
    static_cast<Heard*>(user)->events.emplace_back(2, event.id);
    return 0;
  };
  c->AddInteractionListener(first, &heard);
  c->AddInteractionListener(second, &heard);
  c->Kill();
  // The whole list is compared, so it also shows that a kill raises one event per listener and
  // that they hear it in the order they were added.
  EXPECT_EQ(heard.events, (std::vector<std::pair<int32_t, int32_t>>{{1, TCCharacterEvent::kDeath},
                                                                    {2, TCCharacterEvent::kDeath}}));
}

TEST_F(Damage, AnEventRaisedByKindCarriesNoValue) {
  TCharacterE* c = Victim();
  std::vector<TCCharacterEvent> heard;
  c->AddInteractionListener(
      [](TCharacterE*, const TCCharacterEvent& event, void* user) {
        static_cast<std::vector<TCCharacterEvent>*>(user)->push_back(event);
        return 0;
      },
      &heard);
  RaiseCharacterEventKind(c, 17);
  // Without a character nothing is raised, which is why only one event is counted below.
  RaiseCharacterEventKind(nullptr, 18);
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].id, 17);
  EXPECT_EQ(heard[0].words[0], 0);
  EXPECT_EQ(heard[0].words[1], 0);
}

TEST_F(Damage, ImpactMultimediaFiresTheOthersMaterialWhileItPlays) {
  TCharacterE* c = Victim();
  TCharacterE* other = Victim(14, 10);  // the same resource: its material
  // Keeps only events fired on the impact list, since the character's other multimedia writes to
  // the same log.
  auto impacts = [&]() {
    std::vector<int32_t> ids;
    for (const TCMultimediaE::Event& event : c->multimedia.events)
      if (event.items == &kind.impactMultimedia) ids.push_back(event.id);
    return ids;
  };
  // Both characters share this kind, so 3 is the other's material as well and is the event id
  // expected below.
  kind.impactMaterial = 3;
  // Stopped explicitly, so the refusal does not depend on what the activation has started.
  c->multimedia.Stop(&kind.impactMultimedia, 0);
  EXPECT_EQ(c->PlayImpactMultimedia(other), -1) << "the impact list does not play";
  EXPECT_TRUE(impacts().empty());
  c->multimedia.Start(&kind.impactMultimedia, c, 0);
  EXPECT_EQ(c->PlayImpactMultimedia(other), 0);
  EXPECT_EQ(c->PlayImpactMultimedia(nullptr), 0);
  // A missing other character still fires an event, with id 0 in place of a material.
  EXPECT_EQ(impacts(), (std::vector<int32_t>{3, 0}));
  c->multimedia.StopAll();
}

}  // namespace
