// The effect base, the character's effect list and the damage effects, on
// characters activated in a world.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "base/Math/ERandom.h"
#include "base/Resource/EResourceManager.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Combat/CharacterBehaviorsMore.h"
#include "game/Characters/Movement/tests/LocomotionFixture.h"
#include "game/Characters/Combat/tests/BehaviorDoubles.h"
#include "game/Characters/Skills/DamageEffects.h"
#include "game/Entity/Scene/AmbientEffectRequest.h"
#include "game/Entity/Values/EffectResources.h"
#include "game/Objects/Objects.h"
#include "kz/World/KZWorldClock.h"
#include "render/Models/REModelResource.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"
#include "game/Characters/Skills/BonusEffects.h"
#include "game/Characters/Skills/ShieldEffects.h"

namespace {

// Counts what the list calls.
class ProbeEffect : public TCEffect {
  TE_CLASS_INFO(ProbeEffect, TCEffect, 0x46b0f0)

 public:
  void Tick() override { ++ticks; }
  // The base runs first, so nothing it writes to recompute can undo the probe's request;
  // askRecompute only raises the flag and never clears it. The count goes up before the list is
  // emptied, so a finish that tears down its own list is still recorded.
  void Finish(bool* recompute) override {
    ++finishes;
    TCEffect::Finish(recompute);
    if (askRecompute) *recompute = true;
    if (emptiesList && owner) owner->effects.RemoveAllEffects();
  }
  void OnEnded() override { ++endings; }
  bool IsStackable() override { return stackable; }
  // Keeps the bare pointer without taking a reference. A test that looks at more than the size of
  // stacked has to hold the newcomer itself, since the list does not add a merged newcomer.
  void Stack(TCEffect* newcomer) override { stacked.push_back(newcomer); }
  bool EndsOnDeath() override { return endsOnDeath; }
  bool OnOwnerDamaged() override { return endsOnDamage; }

  int32_t ticks = 0, finishes = 0, endings = 0;
  bool stackable = false, endsOnDeath = true, endsOnDamage = false, askRecompute = false;
  // Empties the owner's list on finishing, as an ending that resurrects the
  // owner does.
  bool emptiesList = false;
  std::vector<TCEffect*> stacked;
};
// Has a class id of its own but is still a kind of ProbeEffect. That separates the two ways the
// list matches: stacking wants the exact class, while ending by class takes derived effects too.
class DerivedProbe : public ProbeEffect {
  TE_CLASS_INFO(DerivedProbe, ProbeEffect, 0x46b0f1)
};
class ProbeR : public TCEffectR {
  TE_CLASS_INFO(ProbeR, TCEffectR, 0x46b0f2)

 public:
  // Names the class that the list creates for this resource. Creation goes by class id, so
  // ProbeEffect has to be registered first, which the fixture's SetUp does.
  uint32_t GetEffectClassId() const override { return ProbeEffect::kClassId; }
};

// A flammable object that records ignite requests.
class Torch : public TFlammableObjectE {
  TE_CLASS_INFO(Torch, TFlammableObjectE, 0x4646f0)

 public:
  void Notify(TENotifyMessage* message) override {
    // Copies the nine words out while the message is at hand, because it belongs to the sender.
    // Other codes are dropped, and nothing is passed on to the base class.
    if (message && message->code == 0x70019) {
      std::vector<intptr_t> words(message->words, message->words + 9);
      requests.push_back(words);
    }
  }
  std::vector<std::vector<intptr_t>> requests;
};

std::vector<std::string> g_sent;
// Stands in for the command hook and keeps only command 8288 with a payload of exactly 300 bytes,
// read as text up to its terminator. A payload of another size leaves g_sent empty, so a changed
// message size shows up as a missing command.
int32_t RecordCommand(TKZEntity*, int32_t command, const void* data, int32_t size) {
  if (command == 8288 && data && size == 300) g_sent.emplace_back(static_cast<const char*>(data));
  return 0;
}

// Effect times are whole microseconds, so this is one second of them.
constexpr int64_t kSecond = 1000000;

// A character with a view: its image commands go out. Records the source
// kind of each damage it takes.
class Shown : public TCharacterE {
 public:
  uint32_t GetPresenceFlags() override { return kPresenceView; }
  void Notify(TENotifyMessage* message) override {
    // For this message the first word carries a pointer to the damage record. The kind is noted
    // before the base handles the message, and the message is still forwarded so the character
    // reacts as it would without the recording.
    if (message && message->code == TLifeTrackerE::kMessageDamageTaken && message->words[0])
      damageKinds.push_back(reinterpret_cast<const TDamageRecord*>(message->words[0])->sourceKind);
    TCharacterE::Notify(message);
  }
  std::vector<int32_t> damageKinds;
};

class Effects : public locomotiontest::LocomotionFixture {
 protected:
  // A random slot is allocated only when none is in use, and ownSlot remembers that so TearDown
  // frees just what was taken here. The slot must exist before the state is saved, and the state
  // must be saved before seeding with 7. The tracker's life is set after Activate so that the
  // tests start from exactly 1000 of 1000.
  void SetUp() override {
    LocomotionFixture::SetUp();
    RegisterObjectClass<ProbeEffect>();
    RegisterObjectClass<DerivedProbe>();
    ownSlot = GetRandomSlotIndex() < 0 && AllocRandomSlot();
    keptSeed = GetRandomState();
    SeedRandom(7);
    kind.lifeValues.maximumLife = 1000.0f;
    kind.lifeValues.destroyOnDeath = 0;
    shown = Place<Shown>(10, 10);
    character = shown;
    character->Activate(&world);
    character->lifeTracker.maximumLife = character->lifeTracker.life = 1000.0f;
  }
  // Undoes SetUp from the characters outwards. Each entry of held is used as a character without a
  // check, so nothing else may be put there. The kept effects are let go only once the characters
  // are inactive, and the random state goes back before its slot is freed.
  void TearDown() override {
    for (TERef& ref : held) {
      auto* c = ref.As<TCharacterE>();
      if (c->IsActive()) c->Deactivate();
      c->group.ReleaseRef();
      c->deadSetup.ReleaseRef();
      c->behaviorManager.queue.clear();
    }
    kept.clear();
    SeedRandom(keptSeed);
    if (ownSlot) FreeRandomSlot();
    LocomotionFixture::TearDown();
  }
  // Gives a reference into the kind's defence table, so a test sets a value by assigning to the
  // call. The name has to be one IndexOf knows, as its result is used directly as the index.
  float& Defense(const char* name) { return kind.effectDefenses.values[TCEffectDefenses::IndexOf(name)]; }
  // Makes an effect, sets it up and only then offers it to the list, which may look at its values
  // on adding. The extra reference in kept keeps the returned pointer valid until TearDown, even
  // when the list refuses the effect or sweeps it.
  template <class T>
  T* Add(TCEffectSetup setup = {}) {
    TERef made;
    made.Adopt(new T);
    made.As<T>()->Setup(setup);
    character->effects.AddEffect(made.As<T>());
    kept.push_back(made);  // read after the list lets go
    return made.As<T>();
  }
  // A notification of effect damage of the amount.
  void Hit(int32_t code, float amount) {
    // The amount travels as the bits of a float in the first word, not as a converted integer,
    // hence the memcpy. In the tests below a negative amount activates the effect at once, while
    // zero or more adds to its counter.
    TENotifyMessage message;
    InitNotifyMessage(&message);
    message.code = code;
    std::memcpy(&message.words[0], &amount, sizeof amount);
    character->Notify(&message);
  }
  // Moves only the effect list forward. The world and the rest of the character stand still, so
  // changes seen after it come from the effects.
  void Advance(int64_t elapsed) { character->effects.AdvanceEffects(elapsed); }

  TCharacterE* character = nullptr;
  Shown* shown = nullptr;
  std::vector<TERef> kept;
  bool ownSlot = false;
  uint32_t keptSeed = 0;
};

// ---- Resources ----------------------------------------------------------------------

// "Duration (s)" 20 and "Damage" 30, each always written and, having no
// archive default, read as 0 when absent.
TEST(EffectResources, StoredFormsAndAbsentFields) {
  using testsupport::ArchiveChunk;
  TCBurningDER burn;
  burn.duration = -4;
  burn.damage = -1.0f;
  EXPECT_EQ(testsupport::WriteArchive(burn), ArchiveChunk().Int(20, -4).Float(30, -1.0f).Bytes());
  // An untouched resource has a duration of 3 and still writes it. Leaving it out would not be the
  // same, because an absent duration reads back as 0 and not as 3.
  TCEffectR plain;
  EXPECT_EQ(testsupport::WriteArchive(plain), ArchiveChunk().Int(20, 3).Bytes());
  TCStunnedDER read;
  ASSERT_TRUE(testsupport::ReadArchive(read, ArchiveChunk().Float(30, 7.5f).Bytes()));
  EXPECT_EQ(read.duration, 0);
  EXPECT_EQ(read.damage, 7.5f);
  // The same object is read a second time, so the 7.5 from the first archive would show if an
  // absent field kept its old value.
  ASSERT_TRUE(testsupport::ReadArchive(read, ArchiveChunk().Int(20, 2).Bytes()));
  EXPECT_EQ(read.duration, 2);
  EXPECT_EQ(read.damage, 0.0f);
  // Each damage resource makes its own effect; the plain one none a list takes.
  const struct {
    TCEffectR* resource;
    uint32_t effect;
  } kinds[] = {{&burn, TCBurningDE::kClassId}, {&read, TCStunnedDE::kClassId}, {&plain, TCAbstractEffect::kClassId}};
  RegisterCharacterClasses();
  for (const auto& k : kinds) {
    TERef made;
    SpawnEffect(k.resource, nullptr, made);
    ASSERT_TRUE(made) << k.effect;
    EXPECT_EQ(made->GetClassId(), k.effect);
  }
}

// ---- Construction -------------------------------------------------------------------

// The effects skills, resources and the character make, created by class id
// as archives and the makers do: base, the shared TCEffect defaults and
// their own fields.
TEST(EffectConstruction, EveryMadeEffectStartsFromItsDefaults) {
  RegisterCharacterClasses();
  RegisterSlowEffectClass();  // the game adds row 93 after further registrars
  const auto none = [](TEObject*) { return true; };
  const auto damage = [](TEObject* o) {
    auto* e = static_cast<TCDamageEffect*>(o);
    return e->counter == 0.0f && e->activated == 0;
  };
  // Each row gives the class id, the expected direct base and a check of the fields that the class
  // adds. Several bases are not TCEffect itself, so the descent from it is tested separately in
  // the loop.
  const struct {
    uint32_t id, base;
    bool (*own)(TEObject*);
  } rows[] = {
      {0x46b031, 0x46b000, none},  // TCBeingHealedEffect
      {0x46b032, 0x46b000, none},  // TCBeingResurrectedEffect
      {0x46b00e, 0x46b000, none},  // TCHealedEffect
      {0x46b033, 0x46b000, none},  // TCEnemyBurnedEffect
      {0x46b037, 0x46b000, none},  // TCHitHardEffect
      {0x46b05d, 0x46b030, none},  // TCEvilPresenceSourceEffect
      {0x46b07d, 0x46b000,
       [](TEObject* o) {
         auto* e = static_cast<TCMinionMissileEffect*>(o);
         for (float amount : e->damage.channels)
           if (amount != 0.0f) return false;
         return e->speedFactor == 1.0f && e->blastRadius == 5.0f;
       }},
      {0x46b048, 0x46b01c,
       [](TEObject* o) {
         auto* e = static_cast<TCForceFieldEffect*>(o);
         return e->ownerTag == 0 && e->blocksProjectiles == 0 && e->radius == 0.0f && e->active == 0 && e->blocksAttaching == 1 && e->manaCost == 0;
       }},
      {0x46b010, 0x46b000,
       [](TEObject* o) {
         auto* e = static_cast<TCSelfDestructEffect*>(o);
         for (float amount : e->damage.channels)
           if (amount != 0.0f) return false;
         return e->radius == 5.0f && e->canCollapse == 1 && e->gibbed == 0;
       }},
      {0x46b004, 0x46b062, damage},  // TCBurningDE
      {0x46b074, 0x46b062, damage},  // TCPoisonedDE
      {0x46b064, 0x46b062, damage},  // TCKnockbackDE
      {0x46b066, 0x46b062, damage},  // TCStunnedDE
      {0x46bcd2, 0x46b062,
       [](TEObject* o) {
         auto* e = static_cast<TCSubdueDE*>(o);
         return e->counter == 0.0f && e->activated == 0 && e->word == 0 && e->byte == 0;
       }},
      {0x46b017, 0x46b01a,
       [](TEObject* o) {
         auto* e = static_cast<TCSlowEffect*>(o);
         return e->speedRequest.value == 0.0f && e->speedRequest.mixer == nullptr;
       }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.id);
    TERef made;
    ASSERT_EQ(CreateObjectByClassId(row.id, made), S_OK);
    // Has to be an assertion that stops the test, because row.own casts to the concrete class
    // without checking and would read foreign memory on a wrong object.
    ASSERT_EQ(made->GetClassId(), row.id);
    EXPECT_EQ(made->GetBaseClassId(), row.base);
    EXPECT_EQ(made->GetRefCount(), 1);
    ASSERT_TRUE(made->IsKindOf(TCEffect::kClassId));
    auto* effect = made.As<TCEffect>();
    EXPECT_TRUE(effect->name.IsEmpty());
    // These defaults match a setup of three ticks with a first delay of one second: 1000000
    // microseconds to go and 3 - 1 = 2 ticks after the next. The period differs, being 0 until
    // Setup or a timer reset gives it a value.
    EXPECT_EQ(effect->timeToNextTick, 1000000);
    EXPECT_EQ(effect->remainingCount, 2);
    EXPECT_EQ(effect->period, 0);
    EXPECT_EQ(effect->ended, 0);
    EXPECT_FALSE(effect->source);
    EXPECT_EQ(effect->resource, nullptr);
    EXPECT_TRUE(row.own(effect));
  }
  // The mount contexts: nothing but the count.
  TCharacterE character;
  TERef context, minionContext;
  ASSERT_EQ(character.CreateMountContext(context), 0);
  TECreateObject<TCMinionMountContext>(minionContext);
  // The tuples carry pointers to the references, since copying a TERef into them would add a
  // reference and the expected count of 1 would fail.
  for (const auto& [made, id, base] : {std::tuple<TERef*, uint32_t, uint32_t>{&context, 0x464127u, 0x400009u},
                                       std::tuple<TERef*, uint32_t, uint32_t>{&minionContext, 0x46412eu, 0x464127u}}) {
    EXPECT_EQ((*made)->GetClassId(), id);
    EXPECT_EQ((*made)->GetBaseClassId(), base);
    EXPECT_EQ((*made)->GetRefCount(), 1);
  }
}

// ---- Timing -------------------------------------------------------------------------

TEST_F(Effects, AResourceEffectTicksOnceASecondForItsDurationThenFinishes) {
  // A duration of 3 ticks at 1, 2 and 3 s and finishes with the third tick, not a second later. A
  // duration of 0 finishes at the first advance without ticking at all.
  const struct {
    int32_t duration;
    std::vector<int32_t> ticksAfterEachSecond;
    int32_t finishedAfter;  // advances
  } cases[] = {{3, {1, 2, 3}, 3}, {0, {0}, 1}, {1, {1}, 1}};
  for (const auto& c : cases) {
    TERef resource;
    resource.Adopt(new ProbeR);
    resource.As<ProbeR>()->duration = c.duration;
    character->effects.AddEffectFromResource(resource.As<ProbeR>(), nullptr);
    ASSERT_EQ(character->effects.GetCount(), 1) << c.duration;
    // This reference keeps the probe readable after the list has swept it, which happens inside
    // the loop below.
    TERef effect(character->effects.effects[0]);
    auto* probe = effect.As<ProbeEffect>();
    EXPECT_EQ(probe->resource, resource.Get());
    for (size_t i = 0; i < c.ticksAfterEachSecond.size(); ++i) {
      Advance(kSecond);
      EXPECT_EQ(probe->ticks, c.ticksAfterEachSecond[i]) << c.duration << " second " << i + 1;
      EXPECT_EQ(probe->finishes, static_cast<int32_t>(i) + 1 >= c.finishedAfter ? 1 : 0) << c.duration;
    }
    EXPECT_EQ(probe->endings, 1);
    EXPECT_EQ(character->effects.GetCount(), 0) << "swept in the advance that ended it";
  }
}

TEST_F(Effects, ALongStepRunsSeveralTicksAndSetUpTimesAreTruncatedAndSaturated) {
  TCEffectSetup setup;
  setup.count = 5;
  ProbeEffect* probe = Add<ProbeEffect>(setup);
  // The overshoot is carried from tick to tick. With one second to go, 3.5 s leaves -2.5 s; each
  // tick adds the period of one second, giving -1.5, -0.5 and then 0.5, where the ticking stops.
  Advance(3500000);
  EXPECT_EQ(probe->ticks, 3) << "the time is positive after the third";
  EXPECT_EQ(probe->timeToNextTick, 500000);
  Advance(500000);
  EXPECT_EQ(probe->ticks, 4);

  // Seconds become whole microseconds, cut and not rounded: 0.0000015 s is 1.5 and gives 1. Values
  // out of range stop at the ends of int64, and NaN counts as 0. A period is raised to at least
  // 1000, as with none the time would never turn positive again and a step would tick without end;
  // the first delay has no such floor. The remaining count is the count less one, except that
  // INT32_MIN stays put and does not wrap round.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    float firstDelay, period;
    int32_t count;
    int64_t time, expectedPeriod;
    int32_t remaining;
  } cases[] = {{1.0f, 0.0f, 3, kSecond, 1000, 2},
               {0.0000015f, -1.0f, 1, 1, 1000, 0},
               {nan, nan, 0, 0, 1000, -1},
               {1e30f, 1e30f, INT32_MIN, INT64_MAX, INT64_MAX, INT32_MIN},
               {-1e30f, 2.5f, INT32_MAX, INT64_MIN, 2500000, INT32_MAX - 1}};
  for (const auto& c : cases) {
    ProbeEffect effect;
    setup.firstDelay = c.firstDelay;
    setup.period = c.period;
    setup.count = c.count;
    effect.Setup(setup);
    EXPECT_EQ(effect.timeToNextTick, c.time) << c.firstDelay;
    EXPECT_EQ(effect.period, c.expectedPeriod) << c.period;
    EXPECT_EQ(effect.remainingCount, c.remaining) << c.count;
  }

  // A tick comes when its time is wholly spent, not a microsecond before.
  setup.count = 1;
  // The setup still holds the last row's values, so the delay of -1e30 has to be replaced. The
  // period of 2.5 s may stay, because a single tick never waits for it.
  setup.firstDelay = 1.0f;
  probe = Add<ProbeEffect>(setup);
  Advance(kSecond - 1);
  EXPECT_EQ(probe->ticks, 0);
  Advance(1);
  EXPECT_EQ(probe->ticks, 1);

  // The multiplayer balance buff runs until it is ended.
  TERef buff;
  buff.Adopt(new TCMultiplayerBalanceBuffEffect);
  buff.As<TCEffect>()->ResetTimer();
  character->effects.AddEffect(buff.As<TCEffect>());
  Advance(10 * kSecond);
  EXPECT_EQ(buff.As<TCEffect>()->ended, 0);

  // The least count ticks on without going below itself.
  setup.count = INT32_MIN;
  // With no first delay the second ends exactly on a tick: 0 - 1 gives -1 and a tick, adding the
  // period gives 0 and another tick, and then 1 s is left. That makes two ticks in one second.
  setup.firstDelay = 0.0f;
  setup.period = 1.0f;
  probe = Add<ProbeEffect>(setup);
  Advance(kSecond);
  EXPECT_EQ(probe->remainingCount, INT32_MIN);
  EXPECT_EQ(probe->ticks, 2);
  EXPECT_EQ(probe->ended, 0);
}

// ---- The list -----------------------------------------------------------------------

TEST_F(Effects, StackingMergesIntoTheNewestRunningEffectOfTheExactClass) {
  ProbeEffect* older = Add<ProbeEffect>();
  ProbeEffect* newer = Add<ProbeEffect>();
  ASSERT_EQ(character->effects.GetCount(), 2) << "not stackable: side by side";
  TERef newcomer;
  newcomer.Adopt(new ProbeEffect);
  // The newcomer's own answer decides whether it merges. Both listed probes still say they are not
  // stackable, yet the newer one receives it.
  newcomer.As<ProbeEffect>()->stackable = true;
  character->effects.AddEffect(newcomer.As<ProbeEffect>());
  EXPECT_EQ(character->effects.GetCount(), 2);
  EXPECT_TRUE(older->stacked.empty());
  ASSERT_EQ(newer->stacked.size(), 1u);

  TERef derived;
  derived.Adopt(new DerivedProbe);
  derived.As<DerivedProbe>()->stackable = true;
  character->effects.AddEffect(derived.As<DerivedProbe>());
  EXPECT_EQ(character->effects.GetCount(), 3) << "a derived class joins beside";

  // An ended effect waiting for the sweep is passed over.
  character->effects.EndEffect(newer);
  TERef again;
  again.Adopt(new ProbeEffect);
  again.As<ProbeEffect>()->stackable = true;
  character->effects.AddEffect(again.As<ProbeEffect>());
  EXPECT_EQ(older->stacked.size(), 1u);
  EXPECT_EQ(newer->stacked.size(), 1u);
}

TEST_F(Effects, EndingByClassMarksDerivedEffectsAndTheAdvanceSweepsThem) {
  ProbeEffect* base = Add<ProbeEffect>();
  DerivedProbe* derived = Add<DerivedProbe>();
  Add<TCHealedEffect>();
  character->effects.EndEffectsOfClass(ProbeEffect::kClassId);
  EXPECT_EQ(character->effects.GetCount(), 3);
  EXPECT_EQ(base->ended + derived->ended, 2);
  EXPECT_EQ(base->finishes + derived->finishes, 2);
  // The ended effects are still listed at this point, so the second call meets them again and must
  // not finish them twice.
  character->effects.EndEffectsOfClass(ProbeEffect::kClassId);
  EXPECT_EQ(base->finishes, 1) << "ended once";
  // An advance of no time still sweeps out what has ended, which lets a test drop ended effects
  // without running the others on.
  Advance(0);
  ASSERT_EQ(character->effects.GetCount(), 1);
  EXPECT_TRUE(character->effects.effects[0].As<TCHealedEffect>());

  // A plain resource makes only an abstract effect, which no list takes;
  // ending an effect that is not listed does nothing.
  TERef plain;
  plain.Adopt(new TCEffectR);
  character->effects.AddEffectFromResource(plain.As<TCEffectR>(), nullptr);
  EXPECT_EQ(character->effects.GetCount(), 1);
  // Lives on the stack and was never added, so the list must leave it alone and must not take or
  // release a reference to it.
  ProbeEffect stranger;
  character->effects.EndEffect(&stranger);
  EXPECT_EQ(stranger.finishes, 0);

  // A resource list's items that are not effect resources are passed over.
  TCEffectRList list;
  TERef other, probe;
  other.Adopt(new TEObject);
  probe.Adopt(new ProbeR);
  list.Add(other.Get());
  list.Add(probe.Get());
  character->effects.AddEffectsFromResources(&list, nullptr);
  EXPECT_EQ(character->effects.GetCount(), 2);
}

TEST_F(Effects, DeathEndsWhatEndsOnDeathAndDamageEndsWhatAsksTo) {
  ProbeEffect* mortal = Add<ProbeEffect>();
  ProbeEffect* lasting = Add<ProbeEffect>();
  lasting->endsOnDeath = false;
  ProbeEffect* fragile = Add<ProbeEffect>();
  fragile->endsOnDamage = true;
  // Death is ruled out as a cause here, so only the damage call can end this probe.
  fragile->endsOnDeath = false;
  character->effects.EndEffectsOnDamage();
  EXPECT_EQ(fragile->ended, 1);
  EXPECT_EQ(mortal->ended + lasting->ended, 0);
  // Death is set by hand through both the flag and the field, so the only thing under test is how
  // the next advance treats a dead owner. Both are put back at the end, before the character is
  // deactivated.
  character->stateFlags |= TCharacterE::kStateDead;
  character->dead = 1;
  Advance(1);
  EXPECT_EQ(mortal->ended, 1);
  EXPECT_EQ(lasting->ended, 0) << "keeps running on the corpse";
  EXPECT_EQ(character->effects.GetCount(), 1);
  character->stateFlags &= ~TCharacterE::kStateDead;
  character->dead = 0;
}

TEST_F(Effects, ClearingFinishesEverythingWithoutARecompute) {
  ProbeEffect* asking = Add<ProbeEffect>();
  asking->askRecompute = true;
  TERef keep(asking);
  // 777 serves as a marker: the kind's maximum is 1000, so a recompute would overwrite it. As long
  // as 777 is still there, no recompute has taken place.
  character->lifeTracker.maximumLife = 777.0f;
  character->effects.ClearEffects();
  EXPECT_EQ(asking->finishes, 1);
  EXPECT_EQ(asking->endings, 1);
  EXPECT_EQ(character->effects.GetCount(), 0);
  EXPECT_EQ(character->lifeTracker.maximumLife, 777.0f) << "the owner went first";
  // ClearEffects leaves the list without its owner, so the owner is put back before the list is
  // used again.
  character->effects.owner = character;

  // A finish that empties the list stops the pass over what it held.
  for (int i = 0; i < 2; ++i) Add<ProbeEffect>()->emptiesList = true;
  character->effects.ClearEffects();
  // Whichever probe finishes first empties the list, and the other is then dropped without a
  // finish. The sum is checked because the test does not depend on which one goes first. A sum of
  // 2 would mean that the pass went on over effects already removed.
  EXPECT_EQ(kept.back().As<ProbeEffect>()->finishes + kept[kept.size() - 2].As<ProbeEffect>()->finishes, 1);
  character->effects.owner = character;

  // Ending one that does not ask makes no recompute; one that asks
  // recomputes at once.
  character->effects.EndEffect(Add<ProbeEffect>());
  EXPECT_EQ(character->lifeTracker.maximumLife, 777.0f);
  asking = Add<ProbeEffect>();
  asking->askRecompute = true;
  character->effects.EndEffect(asking);
  EXPECT_NE(character->lifeTracker.maximumLife, 777.0f);
}

TEST_F(Effects, TheEndEffectGoesOnlyFromTheControlledCharacterWithAName) {
  const TKZWorldClockHooks hooks = GetWorldClockHooks();
  // Starts as a copy of the current hooks, so everything except the entity command keeps working
  // as before.
  TKZWorldClockHooks recording = hooks;
  recording.postEntityCommand = &RecordCommand;
  SetWorldClockHooks(&recording);
  // These 300 letters alone would fill the 300 bytes of the command, leaving no room for the
  // folder, the ending and the terminator, so nothing may be sent.
  const std::string longName(300, 'a');
  const struct {
    const char* name;
    bool controlled;
    const char* file;  // null: nothing sent
  } cases[] = {{"Fire Ball", true, "amBXData\\Effects\\Fire_Ball_end.xml"},
               {"Fire Ball", false, nullptr},
               {"", true, nullptr},
               {"..\\x", true, nullptr},
               {longName.c_str(), true, nullptr}};
  for (const auto& c : cases) {
    if (c.controlled)
      character->stateFlags |= TCharacterE::kStateControlled;
    else
      character->stateFlags &= ~TCharacterE::kStateControlled;
    g_sent.clear();
    TCEffectSetup setup;
    setup.name = c.name;
    // A count of 0 makes the effect end at the very next advance, which is when the end effect
    // would be sent.
    setup.count = 0;
    Add<ProbeEffect>(setup);
    Advance(1);
    if (!c.file) {
      EXPECT_TRUE(g_sent.empty()) << c.name;
      continue;
    }
    ASSERT_EQ(g_sent.size(), 1u);
    const std::string& path = g_sent[0];
    // Only the tail of the path is compared, since a prefix may come before it. The length check
    // must stop the test, as the subtraction below is unsigned and would wrap on a shorter path.
    ASSERT_GE(path.size(), std::strlen(c.file));
    EXPECT_EQ(path.substr(path.size() - std::strlen(c.file)), c.file);
  }
  // The last row leaves the character controlled, so the flag is cleared before the fixture takes
  // it down.
  character->stateFlags &= ~TCharacterE::kStateControlled;
  SetWorldClockHooks(&hooks);
}

// ---- Damage effects -----------------------------------------------------------------

TEST_F(Effects, BurnHitsIgniteAtThePointsAndDrainOtherwise) {
  Defense("BurnPoints") = 100.0f;
  Defense("BurnRegen (pts/s)") = 10.0f;
  Defense("BurnDamageOnBurning") = 30.0f;
  Defense("BurnRegenWhileBurning (pts/s)") = 10.0f;
  // A hit of nothing does not ignite, and drains away.
  Hit(0x70017, 0.0f);
  EXPECT_FALSE(character->IsBurning());
  Advance(kSecond);
  EXPECT_EQ(character->effects.GetCount(), 0);
  // 40, then 70 (40 - 10 + 40), then 100.
  Hit(0x70017, 40.0f);
  Advance(kSecond);
  Hit(0x70017, 40.0f);
  EXPECT_FALSE(character->IsBurning());
  Advance(kSecond);
  // The counter has drained from 70 to 60, and this hit brings it to exactly 100. Reaching the
  // points is enough to ignite; they need not be exceeded.
  Hit(0x70017, 40.0f);
  EXPECT_TRUE(character->IsBurning());
  ASSERT_EQ(character->effects.GetCount(), 1) << "the hits merged";

  // Burning: 10 health a second out of a pool of 30; a hit of 50 tops the
  // pool up to 30 only.
  const float before = character->lifeTracker.life;
  Advance(kSecond);
  EXPECT_NEAR(before - character->lifeTracker.life, 10.0f, 0.01f);
  EXPECT_EQ(shown->damageKinds, std::vector<int32_t>{7}) << "dealt as effect damage";
  // One second has taken the pool from 30 to 20. Adding 50 would make 70, but it stops at 30, so
  // the fire then lasts 30 / 10 = 3 more seconds.
  Hit(0x70017, 50.0f);
  auto* burn = static_cast<TCBurningDE*>(character->effects.FindExact(TCBurningDE::kClassId));
  EXPECT_FLOAT_EQ(burn->counter, 30.0f);
  for (int i = 0; i < 3; ++i) Advance(kSecond);
  EXPECT_FALSE(character->IsBurning());
  EXPECT_EQ(character->effects.GetCount(), 0);

  // Ten seconds apart the counter drains away and the effect goes.
  Hit(0x70017, 40.0f);
  for (int i = 0; i < 10; ++i) Advance(kSecond);
  EXPECT_EQ(character->effects.GetCount(), 0);
  Hit(0x70017, 40.0f);
  EXPECT_FALSE(character->IsBurning());
  // A negative amount ignites at once.
  Hit(0x70017, -1.0f);
  EXPECT_TRUE(character->IsBurning());
}

TEST_F(Effects, PoisonDealsItsPoolAndACounterDrainedToNothingEnds) {
  Defense("PoisonPoints") = 100.0f;
  Defense("PoisonDamageOnPoisoned") = 30.0f;
  Defense("PoisonRegenWhilePoisoned (pts/s)") = 10.0f;
  Defense("PoisonRegen (pts/s)") = 0.0f;
  // No drain: a hit of nothing is drained already and goes at the next advance.
  Hit(0x7001f, 0.0f);
  ASSERT_EQ(character->effects.GetCount(), 1);
  Advance(1);
  EXPECT_EQ(character->effects.GetCount(), 0);
  Hit(0x7001f, -1.0f);
  // Asks for an activated effect. Merely being in the list would not do, since a hit below the
  // points is listed as well while it only counts.
  EXPECT_TRUE(character->effects.IsActiveExact(TCPoisonedDE::kClassId));
  const float before = character->lifeTracker.life;
  Advance(kSecond);
  EXPECT_NEAR(before - character->lifeTracker.life, 10.0f, 0.01f);
}

TEST_F(Effects, ABurningCharacterIgnitesFlammableObjectsNearbyOncePerTick) {
  TERef near, far;
  near.Adopt(new Torch);
  far.Adopt(new Torch);
  const TEVector3 at = character->GetWorldTransform().position;
  // Position and bounds are written by hand before the insertion, so the tree receives the torch
  // where it will stay. The torches are never activated, and the tree is the only way for the burn
  // to find them.
  auto place = [&](TERef& held, float dx) {
    auto* torch = held.As<Torch>();
    torch->worldTransform.position = {at.x + dx, at.y, at.z};
    torch->boundingSphere = {torch->worldTransform.position, 0.1f};
    world.GetEntityManager().GetEntityOctree().InsertEntity(torch);
  };
  place(near, 1.0f);
  place(far, 3.0f);
  Defense("BurnDamageOnBurning") = 1000.0f;
  // Below its points a burn ticks but sets nothing alight.
  Defense("BurnPoints") = 100.0f;
  Hit(0x70017, 40.0f);
  Advance(kSecond);
  EXPECT_TRUE(near.As<Torch>()->requests.empty());
  Hit(0x70017, -1.0f);
  // One and a half seconds hold a single tick, so one request is expected although the effects
  // were advanced twice.
  Advance(kSecond);
  Advance(kSecond / 2);
  EXPECT_EQ(near.As<Torch>()->requests.size(), 1u);
  EXPECT_TRUE(far.As<Torch>()->requests.empty());
  ASSERT_FALSE(near.As<Torch>()->requests.empty());
  EXPECT_EQ(near.As<Torch>()->requests[0], (std::vector<intptr_t>{0, 0, 55, 7, 0, 0, 0, 0, 0}));
  // The tree still lists both torches, so they are taken out before the references that own them
  // go away.
  world.GetEntityManager().GetEntityOctree().RemoveEntity(near.As<Torch>());
  world.GetEntityManager().GetEntityOctree().RemoveEntity(far.As<Torch>());
}

TEST_F(Effects, KnockBackTumblesAtTheMeanOfBothChances) {
  behaviordoubles::BehaviorDoublesScope knockBacks;
  Defense("KnockbackTumbleChance (0-1)") = 0.2f;
  Defense("KnockbackMaxFallDistance (m)") = 1.0f;
  Defense("KnockbackMaxTumbleDistance (m)") = 3.0f;
  int32_t tumbles = 0;
  SeedRandom(12345);
  // The kind's chance of 0.2 and the setup's 0.6 have a mean of 0.4. Over 10000 rolls the standard
  // error is about 0.005, so the tolerance of 0.02 is some four times that, and the fixed seed
  // makes the result repeatable. The kind of a knock is 1 for a tumble and 0 for a plain fall, so
  // adding the kinds counts the tumbles.
  for (int i = 0; i < 10000; ++i) {
    TERef made;
    made.Adopt(new TCKnockbackDE);
    auto* effect = made.As<TCKnockbackDE>();
    TCEffectSetup setup;
    setup.damage = -1.0f;
    setup.direction = {0.0f, 0.0f, 2.0f};
    setup.tumbleChance = 0.6f;
    effect->Setup(setup);
    character->effects.AddEffect(effect);
    ASSERT_TRUE(effect->activated);
    ASSERT_EQ(character->behaviorManager.queue.size(), 1u);
    const auto* knock = character->behaviorManager.queue[0].behavior.As<behaviordoubles::KnockBackDouble>();
    ASSERT_NE(knock, nullptr);
    EXPECT_EQ(knock->knockInfo.direction.z, 1.0f) << "normalised";
    EXPECT_EQ(knock->knockInfo.duration, effect->timeToNextTick);
    tumbles += knock->knockInfo.kind;
    EXPECT_LE(knock->knockInfo.distance, knock->knockInfo.kind ? 3.0f : 1.0f);
    // Queue and list are both emptied, so the next round again finds exactly one behaviour and
    // meets no earlier knockback to merge with.
    character->behaviorManager.queue.clear();
    character->effects.RemoveAllEffects();
  }
  EXPECT_NEAR(tumbles / 10000.0, 0.4, 0.02);

  // No chance never tumbles, even at a roll of 0 (the seed's next draw).
  Defense("KnockbackTumbleChance (0-1)") = 0.0f;
  // With a chance of 0 and a roll of 0, only a strict comparison of roll below chance says no. The
  // seed fits the present generator; after a change to it, another seed that draws 0 would be
  // needed to keep this case.
  SeedRandom(2088216195);
  TERef made;
  made.Adopt(new TCKnockbackDE);
  TCEffectSetup setup;
  setup.damage = -1.0f;
  setup.direction = {1.0f, 0.0f, 0.0f};
  made.As<TCKnockbackDE>()->Setup(setup);
  character->effects.AddEffect(made.As<TCKnockbackDE>());
  ASSERT_EQ(character->behaviorManager.queue.size(), 1u);
  EXPECT_EQ(character->behaviorManager.queue[0].behavior.As<behaviordoubles::KnockBackDouble>()->knockInfo.kind, 0);
  character->behaviorManager.queue.clear();
}

TEST_F(Effects, StunAndWebHoldTheClockForTheirRolledTimeAndLetGoHoweverTheyEnd) {
  const struct {
    int32_t code;
    uint32_t classId;
    const char *duration, *delta;
  } cases[] = {{0x7001c, TCStunnedDE::kClassId, "StunDuration (s)", "dStunDuration (s)"},
               {0x7001d, TCWebbedDE::kClassId, "WebDuration (s)", "dWebDuration (s)"}};
  for (const auto& c : cases) {
    Defense(c.duration) = 2.0f;
    Defense(c.delta) = 0.5f;
    for (int i = 0; i < 50; ++i) {
      Hit(c.code, -1.0f);
      TCEffect* held = character->effects.FindExact(c.classId);
      ASSERT_NE(held, nullptr);
      // The roll lies within the duration plus or minus its delta: 2.0 - 0.5 = 1.5 s up to 2.0 +
      // 0.5 = 2.5 s.
      EXPECT_GE(held->timeToNextTick, 1500000);
      EXPECT_LE(held->timeToNextTick, 2500000);
      EXPECT_EQ(character->timeScaleMixer.GetCount(), 1);
      EXPECT_EQ(character->timeScaleMixer.GetMixedValue(), 0.0f);
      // Odd rounds end the effect early, through its base class, and even rounds let it run out,
      // 2.5 s being the longest roll. Either way the time scale request must be gone at once,
      // before the sweep that follows; left behind, it would hold the character's clock at 0.
      if (i % 2)
        character->effects.EndEffectsOfClass(TCDamageEffect::kClassId);
      else
        Advance(2500000);
      EXPECT_EQ(character->timeScaleMixer.GetCount(), 0) << c.duration << " " << i;
      Advance(0);
      EXPECT_EQ(character->effects.GetCount(), 0) << c.duration;
    }
  }
}

TEST_F(Effects, SubdueRollsAgainOnEachHitAndGibNeedsAGibbedBody) {
  Defense("SubdueDuration (s)") = 2.0f;
  Defense("dSubdueDuration (s)") = 1.0f;
  Hit(0x70020, -1.0f);
  auto* subdue = static_cast<TCSubdueDE*>(character->effects.FindExact(TCSubdueDE::kClassId));
  ASSERT_NE(subdue, nullptr);
  ASSERT_TRUE(subdue->activated);
  // The shortest roll is 2 - 1 = 1 s, so after 0.9 s the effect is certain to be still running
  // when the second hit arrives.
  Advance(900000);
  const int64_t left = subdue->timeToNextTick;
  Hit(0x70020, 1.0f);
  EXPECT_GE(subdue->timeToNextTick, 1000000) << "rolled again from now";
  EXPECT_NE(subdue->timeToNextTick, left);

  TERef gib;
  gib.Adopt(new TCGibDE);
  TCEffectSetup setup;
  setup.damage = -1.0f;
  gib.As<TCGibDE>()->Setup(setup);
  character->effects.AddEffect(gib.As<TCGibDE>());
  EXPECT_EQ(character->effects.FindExact(TCGibDE::kClassId), nullptr) << "no \"Gibbed Body\"";
  EXPECT_FALSE(character->IsDead());

  // With one the owner dies and the effect ends at once.
  TEResourceManager manager;
  TERef pieces;
  pieces.Adopt(new TREModelResource);
  ASSERT_EQ(manager.RegisterResource(pieces.As<TREModelResource>(), "[SYSTEM]GIBS\\1", 1), S_OK);
  kind.gibbedBody.SetTargetByName("[SYSTEM]GIBS\\1");
  // The name has to be set and the model registered before this, as attaching looks the name up in
  // the manager.
  kind.gibbedBody.Attach(&kind, &manager, nullptr);
  TERef body;
  body.Adopt(new TCGibDE);
  body.As<TCGibDE>()->Setup(setup);
  character->effects.AddEffect(body.As<TCGibDE>());
  EXPECT_TRUE(character->IsDead());
  Advance(1);
  EXPECT_EQ(character->effects.FindExact(TCGibDE::kClassId), nullptr);
  // The manager is local to this test while the kind belongs to the fixture, so the kind must let
  // go of the model before the manager is destroyed.
  kind.gibbedBody.Detach();
}

}  // namespace

namespace {

// ---- Suction buffer and float state --------------------------------------------------

TEST(SuctionBuffer, DrainsToZeroAndAnswersWhenEmpty) {
  SuctionBuffer buffer;
  buffer.maximum = buffer.current = 1.0f;
  EXPECT_FALSE(buffer.Drain(0.4f));
  EXPECT_FALSE(buffer.Drain(0.4f));
  // After two drains 0.2 is left, less than the 0.4 asked for, so the buffer stops at 0 and does
  // not go negative.
  EXPECT_TRUE(buffer.Drain(0.4f));
  EXPECT_EQ(buffer.current, 0.0f);
  EXPECT_TRUE(buffer.Drain(0.0f)) << "stays empty";
  EXPECT_EQ(buffer.maximum, 1.0f);
}

TEST_F(Effects, AFloatStateStartsAtTheFloatHeightOrNowhere) {
  TCFloatState state;
  // Starts from values that the initialisation must replace, so a field it left untouched would
  // show.
  state.states[0] = state.states[1] = 1;
  state.floatHeight = state.secondHeight = 5.0f;
  InitFloatState(&state, character);
  EXPECT_EQ(state.states[0] + state.states[1], 0);
  EXPECT_EQ(state.floatHeight, character->GetFloatHeight());
  EXPECT_EQ(state.secondHeight, character->GetFloatHeight());
  EXPECT_TRUE(std::isinf(state.floatHeight)) << "a kind that does not move in deep water";
  state.floatHeight = 1.0f;
  ResetFloatSurface(character, &state);
  EXPECT_TRUE(std::isinf(state.floatHeight));
}

}  // namespace

TEST(MinionMissileEffect, TakesItsValuesFromTheSend) {
  TCMinionMissileEffect effect;
  TDamageValues damage;
  damage.channels[0] = 12.0f;
  effect.SetUpMissile({2.5f, 7.0f, &damage});
  EXPECT_FLOAT_EQ(effect.speedFactor, 2.5f);
  EXPECT_FLOAT_EQ(effect.blastRadius, 7.0f);
  EXPECT_FLOAT_EQ(effect.damage.channels[0], 12.0f);
  // 1.0 and 5.0 are also the values of a newly made effect, so this send puts both back to their
  // defaults while the 12 of damage stays from the first.
  effect.SetUpMissile({1.0f, 5.0f, nullptr});
  EXPECT_FLOAT_EQ(effect.damage.channels[0], 12.0f) << "no damage given: kept";
}
