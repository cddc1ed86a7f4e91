// Strikes: the strike resource's stored form, properties and sphere-test
// defaults, and strikes run by a character's action control in a world of
// recording victims.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "base/Object/EProperty.h"
#include "base/Resource/ELibrary.h"
#include "base/Resource/EResourceManager.h"
#include "game/Actions/Classes/ActionClasses.h"
#include "game/Actions/Core/ActionRegistry.h"
#include "game/Actions/Strikes/StrikeActions.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Characters/Skills/SkillFamilies.h"
#include "game/Entity/Values/EffectResources.h"
#include "game/Entity/Core/LifeTracker.h"
#include "game/Entity/Values/WornItems.h"
#include "game/Objects/Objects.h"
#include "game/Settings/Records/AttachPoints.h"
#include "kz/Core/KZSimulation.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/World/tests/WorldTestDoubles.h"
#include "render/Models/REAnimation.h"
#include "sound/Multimedia.h"
#include "game/Actions/Core/tests/ActionWorldFixture.h"
#include "game/Actions/Items/tests/ItemFakes.h"
#include "game/Characters/Movement/CharacterStartersMore.h"
#include "game/Settings/Maps/Sides.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

namespace {

using testsupport::ArchiveChunk;

// --- Stored form, properties, defaults -------------------------------------------

TEST(StrikeResource, ReadsTheFieldTableWithItsReadDefaults) {
  RegisterStrikeClasses();
  // A strike built in code and one read from an archive start from different values: moveDistance
  // is 0 here but 3 when the field is absent. Changing one set of defaults must not drag the other
  // along.
  TCStrikeActionR fresh;
  EXPECT_FLOAT_EQ(fresh.startAngle, -0.7853982f);
  EXPECT_FLOAT_EQ(fresh.damageEnd, 0.75f);
  EXPECT_EQ(fresh.significance, 2);
  EXPECT_EQ(fresh.moveDistance, 0.0f) << "new: 0";

  // Absent fields read as their stored defaults, not the new-object values.
  TCStrikeActionR empty;
  // A chunk without entries makes the reader fall back for each field, so this pins the stored
  // defaults by themselves.
  ASSERT_TRUE(testsupport::ReadArchive(empty, ArchiveChunk().Bytes()));
  EXPECT_EQ(empty.startAngle, 0.0f);
  EXPECT_EQ(empty.endAngle, 0.0f);
  EXPECT_EQ(empty.heightMax, 0.0f);
  EXPECT_EQ(empty.damageStart, 0.0f);
  EXPECT_EQ(empty.damageEnd, 0.0f);
  EXPECT_EQ(empty.interruptMoment, 0.75f);
  EXPECT_EQ(empty.moveDistance, 3.0f);
  EXPECT_EQ(empty.slapDirection.x, -1.0f);
  EXPECT_EQ(empty.slapKnockBack, 3.0f);
  EXPECT_FLOAT_EQ(empty.slapVariation, 0.1f);
  EXPECT_EQ(empty.slapMinimumEnemyDistance, 7.5f);
  EXPECT_TRUE(empty.accurateHitsOnly);
  EXPECT_EQ(empty.eventTime, -1.0f);
  EXPECT_EQ(empty.optimizedRadius, 1.0f);
  EXPECT_TRUE(empty.ignoreFlammables);
  EXPECT_EQ(empty.damageMultiplier.channels[kChannelFire], 1.0f);

  const float nan = std::numeric_limits<float>::quiet_NaN();
  ArchiveChunk chunk;
  // Each entry carries its field id first. Chunk 60 is the nested damage multiplier, which names
  // only two of its own fields: 34 comes back as the physical channel and 44 as the fall-off,
  // while the magic channel, left out, reads as 1.
  chunk.Float(40, nan).Float(41, 1e9f).Float(42, 0.25f).Float(43, 0.2f).Float(44, 1.8f).Float(45, 0.3f)
      .Float(46, 0.6f).UInt(47, 0x80000000u).Int(49, 7).Float(50, -1.0f).Float(51, 2.0f)
      .Vec3(53, 1.0f, 0.0f, 0.5f).Float(54, 4.0f).Float(55, 0.2f).Float(56, 9.0f).Byte(57, 0)
      .Int(59, 2).Chunk(60, ArchiveChunk().Float(34, 2.0f).Float(44, 0.5f)).Byte(61, 1).Float(62, 0.4f)
      .Float(63, 0.1f).Byte(64, 1).Byte(65, 1).Float(66, 0.6f).Vec3(67, 0.0f, 1.0f, 2.0f).Float(68, 0.45f)
      .Byte(71, 0);
  TCStrikeActionR read;
  ASSERT_TRUE(testsupport::ReadArchive(read, chunk.Bytes()));
  // NaN is the one float value that differs from itself, so comparing the field with itself
  // detects it; EXPECT_EQ against NaN would fail even on a correct read.
  EXPECT_TRUE(read.startAngle != read.startAngle) << "taken as stored";
  EXPECT_EQ(read.endAngle, 1e9f);
  EXPECT_EQ(read.rotation, 0.25f);
  EXPECT_EQ(read.heightMax, 1.8f);
  EXPECT_EQ(read.damageStart, 0.3f);
  EXPECT_EQ(read.weapons, 0x80000000u);
  EXPECT_EQ(read.kind, 7);
  EXPECT_EQ(read.interruptMoment, -1.0f);
  EXPECT_EQ(read.moveDistance, 2.0f);
  EXPECT_EQ(read.slapDirection.z, 0.5f);
  EXPECT_EQ(read.slapKnockBack, 4.0f);
  EXPECT_FALSE(read.accurateHitsOnly);
  EXPECT_EQ(read.level, 2);
  EXPECT_EQ(read.damageMultiplier.channels[kChannelPhysical], 2.0f);
  EXPECT_EQ(read.damageMultiplier.channels[kChannelMagic], 1.0f);
  EXPECT_EQ(read.damageMultiplier.fallOff, 0.5f);
  EXPECT_TRUE(read.noWeaponImpactOverride);
  EXPECT_EQ(read.driveBackStrength, 0.4f);
  EXPECT_EQ(read.eventTime, 0.1f);
  EXPECT_TRUE(read.optimizedEnabled && read.optimizedComputed);
  EXPECT_EQ(read.optimizedRadius, 0.6f);
  EXPECT_EQ(read.optimizedOffset.z, 2.0f);
  EXPECT_EQ(read.optimizedTime, 0.45f);
  EXPECT_FALSE(read.ignoreFlammables);

  // The writer files the same values under the same ids (the base fields
  // are pinned with their classes).
  const auto written = testsupport::ArchiveEntries(testsupport::WriteArchive(read));
  const auto expected = testsupport::ArchiveEntries(chunk.Bytes());
  // Entries are matched by id, so neither their order nor extra ids in the written archive matter;
  // an id from the input that is absent from the output fails.
  for (const auto& entry : expected) {
    bool found = false;
    for (const auto& mine : written)
      if (mine.first == entry.first) {
        found = true;
        // The multiplier is checked for presence only. The input chunk holds just two of its
        // values, so its bytes need not equal those of a written one.
        if (entry.first != 60) {
          EXPECT_EQ(mine.second, entry.second) << "field " << entry.first;
        }
      }
    EXPECT_TRUE(found) << "field " << entry.first;
  }

  // Cut anywhere, the read never fails hard.
  const std::vector<uint8_t> bytes = chunk.Bytes();
  // Each shorter length, from zero up to one byte less than the whole, is read into a fresh
  // strike. The result is ignored on purpose: getting through the loop is the test.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    TCStrikeActionR truncated;
    testsupport::ReadArchive(truncated, bytes.data(), cut);
  }
}

TEST(StrikeResource, PropertiesKeepTheirNamesAndClampTheWindow) {
  TCStrikeActionR strike;
  TEPropertyInfoList list;
  EnumerateObjectProperties(&strike, &list);
  // Properties are looked up by their exact text, so the two leading spaces of "  Start" and the
  // spelling "Ingore" are part of the names. IndexOf answers a negative number for a name it does
  // not find.
  for (const char* name : {"  Start", "Damage End", "Hack: Ingore Flammables If Not Fire Damage", "Damage Multiplier",
                           "Optimized Sphere Offset", "HappySlap KnockBack Direction Variation"})
    EXPECT_GE(list.IndexOf(name), 0) << name;
  EXPECT_LT(list.IndexOf("Start"), 0);
  // The position in the list matters too: these pin the order in which the properties are
  // enumerated.
  EXPECT_LT(list.IndexOf("Move Distance(m)"), list.IndexOf("Damage Multiplier"));
  EXPECT_LT(list.IndexOf("Damage Multiplier"), list.IndexOf("HappySlap KnockBack Direction"));
  EXPECT_LT(list.IndexOf("Optimized Strike Time"), list.IndexOf("Optimized Sphere Offset"));

  // The two window edges limit each other. The end starts at 0.75, so a start of 0.9 is cut to
  // 0.75; the end then asked down to 0.5 stops at that new start, which is why the second check
  // depends on the first.
  ASSERT_TRUE(SetObjectProperty(&strike, "  Start", PropertyWordFromFloat(0.9f)));
  EXPECT_EQ(strike.damageStart, 0.75f) << "at most the end";
  ASSERT_TRUE(SetObjectProperty(&strike, "Damage End", PropertyWordFromFloat(0.5f)));
  EXPECT_EQ(strike.damageEnd, 0.75f) << "at least the start";
  ASSERT_TRUE(SetObjectProperty(&strike, "Drive Back Strength (0-1)", PropertyWordFromFloat(3.0f)));
  EXPECT_EQ(strike.driveBackStrength, 1.0f);
  // The multiplier is an object with properties of its own, set through the strike's member; its
  // fire channel tops out at 10.
  ASSERT_TRUE(SetObjectProperty(&strike.damageMultiplier, "Fire", PropertyWordFromFloat(30.0f)));
  EXPECT_EQ(strike.damageMultiplier.channels[kChannelFire], 10.0f);
}

TEST(StrikeResource, OptimizedDefaultsComeFromTheCharacterResourceOnce) {
  TCharacterR kind;
  kind.strikeRange = 2.0f;
  kind.scaleMin = 1.0f;
  kind.scaleMax = 3.0f;
  kind.defaultWeaponRange = 0.5f;
  TCStrikeActionR strike;
  // Resolving the links is what computes the optimized sphere: a strike whose values were not
  // computed yet takes radius, time and offset from the character resource and switches the sphere
  // on.
  strike.ResolveLinks(&kind, nullptr);
  EXPECT_TRUE(strike.optimizedEnabled);
  EXPECT_FLOAT_EQ(strike.optimizedRadius, 0.35f);
  EXPECT_FLOAT_EQ(strike.optimizedTime, 0.5f);
  EXPECT_FLOAT_EQ(strike.optimizedOffset.y, 0.75f);
  EXPECT_FLOAT_EQ(strike.optimizedOffset.z, 4.25f);
  strike.ReleaseLinks();
  // A resource saved with its values keeps them.
  TCStrikeActionR saved;
  // Field 65 marks the values as already computed, so resolving leaves the stored radius of 0.6
  // alone instead of putting 0.35 there. Field 64 is absent, and optimizedEnabled therefore stays
  // false.
  ASSERT_TRUE(testsupport::ReadArchive(saved, ArchiveChunk().Byte(65, 1).Float(66, 0.6f).Bytes()));
  saved.ResolveLinks(&kind, nullptr);
  EXPECT_FALSE(saved.optimizedEnabled);
  EXPECT_EQ(saved.optimizedRadius, 0.6f);
  saved.ReleaseLinks();
}

// --- Strikes in a world ------------------------------------------------------------

// A victim that records the messages it gets; its models are its bounding
// sphere.
class StrikeActionVictim : public TKZLocalEntity {
 public:
  // Takes every channel in full, as a tracker without resistances would.
  void Notify(TENotifyMessage* message) override {
    codes.push_back(message->code);
    // Only direct damage with a record behind its first word is unpacked. A message with a null
    // word still counts in Hits but adds nothing to damage.
    if (message->code == TLifeTrackerE::kMessageDirectDamage && message->words[0]) {
      const auto* direct = reinterpret_cast<const TDirectDamageRecord*>(message->words[0]);
      damage.push_back(direct->values);
      // The total is reported back to the striker because the later steps of a landed blow, such
      // as telling the weapon, go by the amount dealt. A blow of 10 on the physical channel alone
      // answers 10.
      if (direct->result)
        for (float amount : direct->values.channels) direct->result->dealt += amount;
    }
  }
  // The finer model tests agree to everything, so whether a victim is touched depends on the place
  // and radius it was given.
  bool ModelsIntersectSphere(const TRESphere&) override { return true; }
  bool ModelsIntersectOrientedBox(const TREOrientedBox&) override { return true; }
  int32_t Hits() const {
    int32_t n = 0;
    // The comparison adds 1 or 0, so this counts damage messages among all those received,
    // knock-backs excluded.
    for (int32_t code : codes) n += code == TLifeTrackerE::kMessageDirectDamage;
    return n;
  }
  std::vector<int32_t> codes;
  std::vector<TDamageValues> damage;
};

// A character victim: records the knock-back and damage messages.
class CharacterVictim : public TCharacterE {
 public:
  // The message is recorded and not passed on to the character class, so a blow changes neither
  // life nor state, and no dealt amount is reported back.
  void Notify(TENotifyMessage* message) override { codes.push_back(message->code); }
  bool ModelsIntersectSphere(const TRESphere&) override { return true; }
  bool ModelsIntersectOrientedBox(const TREOrientedBox&) override { return true; }
  std::vector<int32_t> codes;
};

// A character whose models are its bounding sphere; its own tracker takes
// the damage.
class HittableCharacter : public TCharacterE {
 public:
  bool ModelsIntersectSphere(const TRESphere&) override { return true; }
  bool ModelsIntersectOrientedBox(const TREOrientedBox&) override { return true; }
};

// Drives strikes the way a character does: AddStrike puts resources on the kind's action list,
// Strike queues an action on the striker, and the tests then use Tick to start it or RunOut to
// finish it. The striker stands at about x 100, z 100 and looks along +z, so victims with a larger
// z are ahead.
class StrikesInAWorld : public actiontest::ActionWorld {
 protected:
  TCStrikeActionR* AddStrike(int32_t strikeKind) {
    auto* strike = AddAction<TCStrikeActionR>(TCStrikeAR::kClassId);
    strike->kind = strikeKind;
    // The field is a mask of weapon classes; 0 would leave the strike unusable, which the
    // situation test uses to switch kinds off.
    strike->weapons = 1;  // no weapon
    // Set before the links are resolved, this keeps ResolveLinks from filling in the optimized
    // sphere from the character resource.
    strike->optimizedComputed = true;
    strike->animation.GetAnimationResourceLink()->SetTargetByName("[SYSTEM]SWING\\1");
    if (characterHeld) strike->ResolveLinks(kind(), &resources);  // added after the resource resolved
    return strike;
  }
  TCharacterE* Striker() { return Character(); }
  // An explicitKind of -1 leaves the choice of strike to the action itself, by sequence and
  // situation; another value asks for that kind outright. Setup comes before Queue so that the
  // request is in place when the action control takes the strike up.
  TCStrikeAE* Strike(const StrikeRequest& request, int32_t explicitKind = -1) {
    TERef made;
    CreateObjectByClassId(TCStrikeAE::kClassId, made);
    auto* strike = made.As<TCStrikeAE>();
    strike->Setup(request, explicitKind);
    Queue(made);
    return strike;
  }
};

// Starts each request from the initialised state, with no target and no damage, so a test sets
// only the fields it is about.
StrikeRequest Request() {
  StrikeRequest request;
  InitStrikeRequest(&request);
  return request;
}

TEST_F(StrikesInAWorld, AnEntityTouchedByManyBoxesIsHitOnceWithTheScaledValues) {
  TCStrikeActionR* swing = AddStrike(2);
  swing->damageMultiplier.channels[kChannelPhysical] = 2.0f;
  // At 1.5 m with a radius of 1.5 this victim overlaps the boxes of the whole swing, so without a
  // record of who was already hit it would get one message for each box.
  StrikeActionVictim* wide = Place<StrikeActionVictim>({100.0f, 0.5f, 101.5f}, 1.5f);  // in front: in every box
  StrikeActionVictim* behind = Place<StrikeActionVictim>({100.0f, 0.5f, 97.0f}, 0.3f);
  StrikeRequest request = Request();
  request.damage.channels[kChannelPhysical] = 10.0f;
  TCStrikeAE* strike = Strike(request);
  RunOut(strike);
  EXPECT_EQ(wide->Hits(), 1);
  ASSERT_EQ(wide->damage.size(), 1u);
  // Values per second of a one-second strike, times the multiplier.
  EXPECT_FLOAT_EQ(wide->damage[0].channels[kChannelPhysical], 20.0f);
  EXPECT_EQ(behind->Hits(), 0);
  EXPECT_EQ(strike->endWindowCount, 1) << "once";
  EXPECT_TRUE(strike->damageDealt);
}

// The strike gives way at half its length while its damage window opens only at 0.8, so the window
// is never entered and neither its hits nor its closing step may happen.
TEST_F(StrikesInAWorld, AWindowCutBeforeItsStartHitsNothingAndSkipsTheEnd) {
  TCStrikeActionR* late = AddStrike(2);
  late->damageStart = 0.8f;
  late->damageEnd = 0.9f;
  late->interruptMoment = 0.5f;
  StrikeActionVictim* victim = Place<StrikeActionVictim>({100.0f, 0.5f, 101.5f}, 1.5f);
  TCStrikeAE* strike = Strike(Request());
  Tick();
  ASSERT_EQ(Striker()->actionControl.GetCurrentAction(), strike);
  const int64_t now = Striker()->localTime;
  // Asking has an effect even when the answer is no: at this early time the strike refuses, but
  // its duration is cut to the interrupt moment, 0.5 of 1,000,000 microseconds, the 500000 checked
  // below.
  EXPECT_FALSE(strike->CanBeInterruptedBy(nullptr, &now));
  RunOut(strike);
  EXPECT_EQ(victim->Hits(), 0);
  EXPECT_EQ(strike->endWindowCount, 0);
  EXPECT_EQ(strike->GetDuration(), 500000);
}

// A pack's speed, fades, interrupt moment and event moment outside the
// range saturate: the strike starts, is asked to give way and ends without
// an overflow on the way.
TEST_F(StrikesInAWorld, HostileTimesOfAStrikeSaturate) {
  // The expected duration is the interrupt moment times the strike's length. 1e30 on one second is
  // 1e36 microseconds, far above what 64 bits hold, so it stops at INT64_MAX; the negative one
  // stops at INT64_MIN, and NaN, which has no order, becomes 0.
  const struct {
    float speed;
    float value;
    int64_t interruptAt;  // of the one-second strike (one microsecond at a speed far too small)
  } cases[] = {{1e-30f, 1e30f, INT64_MAX},
               {1.0f, 1e30f, INT64_MAX},
               {1.0f, std::numeric_limits<float>::quiet_NaN(), 0},
               {1.0f, -1e30f, INT64_MIN}};
  for (const auto& c : cases) {
    TCStrikeActionR* hostile = AddStrike(2);
    hostile->animation.SetSpeed(c.speed);
    hostile->animation.SetFadeIn(c.value);
    hostile->animation.SetFadeOut(c.value);
    hostile->interruptMoment = c.value;
    hostile->eventTime = c.value;
    TCStrikeAE* strike = Strike(Request());
    Tick();
    ASSERT_EQ(Striker()->actionControl.GetCurrentAction(), strike) << c.value;
    const int64_t now = Striker()->localTime;
    // The answer is of no interest here; the call is made because it converts the interrupt moment
    // into the duration compared next.
    strike->CanBeInterruptedBy(nullptr, &now);
    EXPECT_EQ(strike->GetDuration(), c.interruptAt) << c.value;
    RunOut(strike);
    Striker()->actionControl.Reset();  // a strike asked to give way at its end of time still runs
    // Empties the character's list so that the next round's strike is the only one to choose from.
    kind()->actionList.SetCount(0);
    for (int i = 0; i < 12; ++i) Tick();  // out of the sequence
  }
}

TEST_F(StrikesInAWorld, InaccurateStrikesHitTheirTargetInRangeOnceAfterAMiss) {
  for (bool accurate : {true, false}) {
    TCStrikeActionR* strike = AddStrike(2);
    strike->accurateHitsOnly = accurate;
    // The first round's victim stays in the world, but each round looks only at the hits of its
    // own.
    StrikeActionVictim* above = Place<StrikeActionVictim>({100.0f, 5.0f, 101.0f}, 0.3f);  // over the height band
    StrikeRequest request = Request();
    // The inaccurate rule is about the requested target: after the sweep has missed, a target in
    // range is hit all the same. With accurateHitsOnly set, the miss stands.
    request.target = above;
    RunOut(Strike(request));
    EXPECT_EQ(above->Hits(), accurate ? 0 : 1) << accurate;
    kind()->actionList.SetCount(0);
    for (int i = 0; i < 12; ++i) Tick();  // out of the sequence
  }
}

TEST_F(StrikesInAWorld, WithoutATargetTheStrikeFindsOneInItsConeBeforeNearerOnes) {
  AddStrike(2);
  // This strike is here for its reach: its arc of nearly a full turn brings every victim into
  // consideration, though the strike finally chosen is the narrow kind 2.
  TCStrikeActionR* around = AddStrike(12);  // reaches all round: every victim is a candidate
  around->startAngle = -3.1f;
  around->endAngle = 3.1f;
  StrikeActionVictim* ahead = Place<StrikeActionVictim>({100.0f, 0.75f, 101.8f}, 0.3f);
  // It is about 1.3 m from the striker against 1.8 m for the one ahead, so a search by distance
  // alone would pick it.
  StrikeActionVictim* beside = Place<StrikeActionVictim>({101.2f, 0.75f, 99.5f}, 0.3f);  // nearer, outside the cone
  StrikeActionVictim* far = Place<StrikeActionVictim>({100.0f, 0.75f, 120.0f}, 0.3f);    // beyond three reaches + 2 m
  TCStrikeAE* action = Strike(Request());
  RunOut(action);
  // The class is confirmed before the cast on the next line, since the action holds its resource
  // under a more general type.
  EXPECT_EQ(action->resource->GetClassId(), TCStrikeAR::kClassId);
  EXPECT_EQ(static_cast<TCStrikeActionR*>(action->resource)->kind, 2);
  EXPECT_EQ(action->request.target.Get(), ahead);
  EXPECT_EQ(ahead->Hits(), 1);
  EXPECT_EQ(beside->Hits(), 0);
  EXPECT_EQ(far->Hits(), 0);
}

// The striker's weapon and the victim's armour as the worn-item interface
// answers them: each call recorded.
struct WornCall {
  const char* what;
  // Whom this names depends on the call: the victim for "hit", the weapon for "area", "swing" and
  // "rest", and the attacker for "armour". Calls without an attack type or damage record 0.
  TKZEntity* entity;
  int32_t attackType;
  float damage;
};
// These are globals because the lookup is a plain function pointer and the operations are lambdas
// without captures, so neither can reach the fixture. SetUp puts them back to neutral values
// before each test.
std::vector<WornCall> g_wornCalls;
TKZEntity* g_wornWeapon = nullptr;
TKZEntity* g_wornArmour = nullptr;
TKZEntity* g_wornStriker = nullptr;
float g_areaRadius = 0.0f;
float g_weaponSpeed = 1.0f;
float g_weaponDamage = 0.0f;
TMultimediaR* g_weaponSwing = nullptr;
// Only the striker holds a weapon and only the others wear armour; every other combination of
// character and slot is empty.
TKZEntity* WornSlot(TKZEntity* character, int32_t slot) {
  if (slot == kEquipSlotWeapon && character == g_wornStriker) return g_wornWeapon;
  if (slot == kEquipSlotArmour && character != g_wornStriker) return g_wornArmour;
  return nullptr;
}

class StrikesWithWornItems : public StrikesInAWorld {
 protected:
  void SetUp() override {
    // The base sets up the world first, because Striker() below needs a character to return.
    StrikesInAWorld::SetUp();
    g_wornCalls.clear();
    g_wornWeapon = &weapon;
    g_wornArmour = &armour;
    g_wornStriker = Striker();
    g_areaRadius = 0.0f;
    g_weaponSpeed = 1.0f;
    g_weaponDamage = 0.0f;
    g_weaponSwing = nullptr;
    TWornItemOperations operations;
    operations.onStrikeHit = [](TKZEntity*, TKZEntity* victim, int32_t type, float damage) {
      g_wornCalls.push_back({"hit", victim, type, damage});
      return 0;
    };
    operations.onAreaStrike = [](TKZEntity* w, int32_t type) {
      g_wornCalls.push_back({"area", w, type, 0.0f});
      return 0;
    };
    // The values are read from the globals at the moment of the call, so a test may change them
    // after SetUp, even between two strikes. Area settings are always announced; it is a radius of
    // 0 that keeps the area call out.
    operations.strikeModifiers = [](TKZEntity*, int32_t, TWeaponStrikeModifiers* out) {
      out->hasAreaSettings = true;
      out->areaRadius = g_areaRadius;
      out->speedFactor = g_weaponSpeed;
      out->damageMod.channels[kChannelPhysical] = g_weaponDamage;
      out->swingMultimedia = g_weaponSwing;
      return true;
    };
    operations.setSwinging = [](TKZEntity* w, bool on) { g_wornCalls.push_back({on ? "swing" : "rest", w, 0, 0.0f}); };
    operations.giveArmourEffects = [](TKZEntity*, TKZEntity* wearer, TKZEntity* attacker) {
      g_wornCalls.push_back({"armour", attacker, 0, 0.0f});
      (void)wearer;
      return 1;
    };
    SetWornItemOperations(operations);
    // The previous lookup has to be fetched before WornSlot replaces it, or TearDown would have
    // nothing to restore.
    savedLookup = GetWornItemLookup();
    SetWornItemLookup(&WornSlot);
  }
  TWornItemLookup savedLookup = nullptr;
  // Lookup and operations outlive the fixture while the weapon and armour are its members, so both
  // are put back before the world goes; later tests would otherwise be handed pointers to
  // destroyed entities.
  void TearDown() override {
    SetWornItemLookup(savedLookup);
    SetWornItemOperations(TWornItemOperations{});
    StrikesInAWorld::TearDown();
  }
  // Reduces the record to the names in order of arrival, so that one comparison checks which calls
  // came, how often and in what sequence.
  std::vector<std::string> Calls() const {
    std::vector<std::string> out;
    for (const WornCall& call : g_wornCalls) out.push_back(call.what);
    return out;
  }
  // Plain entities without item behaviour: they serve as identities to hand out and recognise.
  TKZLocalEntity weapon, armour;
};

TEST_F(StrikesWithWornItems, ALandedStrikeTellsTheWeaponAndTheVictimsArmour) {
  AddStrike(4);
  StrikeActionVictim* victim = Place<StrikeActionVictim>({100.0f, 0.5f, 101.5f}, 1.5f);
  g_areaRadius = 2.0f;
  StrikeRequest request = Request();
  request.damage.channels[kChannelPhysical] = 10.0f;
  // The kind is given outright, and the same 4 has to reach the weapon as the attack type. Of the
  // calls below, index 1 is the hit and index 3 the armour's.
  RunOut(Strike(request, 4));
  EXPECT_EQ(Calls(), (std::vector<std::string>{"swing", "hit", "area", "armour", "rest"}));
  ASSERT_GE(g_wornCalls.size(), 2u);
  EXPECT_EQ(g_wornCalls[1].entity, victim);
  EXPECT_EQ(g_wornCalls[1].attackType, 4);
  EXPECT_FLOAT_EQ(g_wornCalls[1].damage, 10.0f);
  EXPECT_EQ(g_wornCalls[3].entity, Striker());
}

// The held weapon's part in the kind: its swing as the strike's multimedia,
// its speed on the animation (a shorter strike) and its damage added to the
// request's before the values are spread over the strike's length.
TEST_F(StrikesWithWornItems, TheWeaponsSwingSpeedAndDamageShapeTheStrike) {
  TCStrikeActionR* strike = AddStrike(4);
  StrikeActionVictim* victim = Place<StrikeActionVictim>({100.0f, 0.5f, 101.5f}, 1.5f);
  TERef swing;
  swing.Adopt(new TMultimediaR);
  // The global is a bare pointer; the reference held in swing keeps the multimedia alive for the
  // whole test.
  g_weaponSwing = swing.As<TMultimediaR>();
  g_weaponSpeed = 2.0f;
  g_weaponDamage = 5.0f;
  StrikeRequest request = Request();
  request.damage.channels[kChannelPhysical] = 10.0f;
  TCStrikeAE* action = Strike(request, 4);
  // One tick starts the strike. Speed, duration and multimedia are looked at now, while it is the
  // current action.
  Tick();
  ASSERT_EQ(Character()->actionControl.GetCurrentAction(), action);
  EXPECT_EQ(action->duration, 500000) << "a one-second animation at twice the speed";
  EXPECT_FLOAT_EQ(action->GetSpeedFactor(), 2.0f);
  EXPECT_EQ(action->primaryMultimedia, swing.As<TMultimediaR>());
  RunOut(action);
  ASSERT_EQ(victim->damage.size(), 1u);
  // The sum is taken as a rate per second: 15 for half a second leaves 7.5. Had the weapon's
  // damage been added after the spreading, the result would be 10 / 2 + 5 = 10.
  EXPECT_FLOAT_EQ(victim->damage[0].channels[kChannelPhysical], 7.5f) << "(10 + 5) over half a second";
  // Without a swing of its own the strike's multimedia plays.
  g_weaponSwing = nullptr;
  TCStrikeAE* plain = Strike(request, 4);
  Tick();
  EXPECT_EQ(plain->primaryMultimedia, &strike->multimedia);
  RunOut(plain);
}

TEST_F(StrikesWithWornItems, NoWeaponOverrideAndZeroDamageKeepTheItemsOut) {
  TCStrikeActionR* own = AddStrike(4);
  // Two conditions act together here: the strike refuses the weapon's impact and the blow carries
  // no damage. The weapon is still told when the swing starts and ends, since that does not depend
  // on a hit.
  own->noWeaponImpactOverride = true;
  Place<StrikeActionVictim>({100.0f, 0.5f, 101.5f}, 1.5f);
  RunOut(Strike(Request(), 4));  // no damage, area radius 0
  EXPECT_EQ(Calls(), (std::vector<std::string>{"swing", "rest"}));
}

// What a landed blow does follows what the victim's own tracker dealt: a
// character that takes the damage gets the strike's damage effects and the
// weapon hears the amount dealt; an immune one gets neither.
TEST_F(StrikesWithWornItems, DamageEffectsAndTheWeaponFollowTheDamageDealt) {
  TCStrikeActionR* strike = AddStrike(4);
  TERef effect;
  effect.Adopt(new TCStunnedDER);
  // The victim has 100 life points, so a stun of 50 does not complete at once and can still be
  // counted among its effects after the strike.
  effect.As<TCStunnedDER>()->damage = 50.0f;  // below the points: it stays, filling
  strike->damageEffects.Add(effect.Get());
  for (bool immune : {false, true}) {
    SCOPED_TRACE(immune ? "immune" : "taking damage");
    g_wornCalls.clear();
    auto* victim = Place<HittableCharacter>({100.0f, 0.5f, 101.5f}, 1.0f);
    ASSERT_EQ(victim->BindResource(kind()), 0);
    // Order matters in this block: the tracker is bound to the life values first and then given
    // its 100 points and its invulnerability by hand.
    victim->lifeTracker.Bind(&kind()->lifeValues);
    victim->lifeTracker.maximumLife = 100.0f;
    victim->lifeTracker.life = 100.0f;
    victim->lifeTracker.invulnerable = immune ? 1 : 0;
    StrikeRequest request = Request();
    request.damage.channels[kChannelPhysical] = 10.0f;
    request.target = victim;
    RunOut(Strike(request, 4));
    if (immune) {
      EXPECT_EQ(victim->effects.GetCount(), 0);
      EXPECT_EQ(Calls(), (std::vector<std::string>{"swing", "rest"}));
    } else {
      EXPECT_LT(victim->lifeTracker.life, 100.0f);
      EXPECT_EQ(victim->effects.GetCount(), 1) << "the strike's damage effect";
      // No "area" call appears because SetUp left the radius at 0.
      ASSERT_EQ(Calls(), (std::vector<std::string>{"swing", "hit", "armour", "rest"}));
      // Compared with the life actually lost and not with the 10 requested, so the check holds
      // whatever the tracker makes of the blow.
      EXPECT_FLOAT_EQ(g_wornCalls[1].damage, 100.0f - victim->lifeTracker.life) << "the amount dealt";
    }
    // Both rounds use the same spot; a victim left standing there would be struck again in the
    // second one.
    world.GetEntityManager().GetRoot().RemoveEntity(victim);
  }
}

TEST_F(StrikesInAWorld, HappySlapKnocksBackWithoutDamage) {
  AddStrike(TCStrikeAE::kHappySlap);
  CharacterVictim* friendVictim = Place<CharacterVictim>({100.0f, 0.5f, 101.5f}, 1.0f);
  // The victim must count as alive for the slap, and binding the life values is what the next
  // check relies on.
  friendVictim->lifeTracker.Bind(&kind()->lifeValues);
  ASSERT_TRUE(friendVictim->IsAlive());
  StrikeRequest request = Request();
  request.damage.channels[kChannelPhysical] = 10.0f;
  // Asking for the slap by kind skips the choice by situation, so the two need not share a group
  // here.
  RunOut(Strike(request, TCStrikeAE::kHappySlap));
  // The whole list is compared: exactly one knock-back, and no damage message although the request
  // carries 10.
  EXPECT_EQ(friendVictim->codes, std::vector<int32_t>{TLifeTrackerE::kMessageKnockback});
}

TEST_F(StrikesInAWorld, ASecondStrikeWithinTheSequenceTimeContinuesTheCombo) {
  TCStrikeActionR* first = AddStrike(2);
  TCStrikeActionR* second = AddStrike(3);
  TERef pose;
  pose.Adopt(new TCPoseAR);
  // The first strike ends in the pose the second one starts from. The sequence remembers that pose
  // along with the step, and this is how the second blow becomes eligible.
  second->startPose = pose.Get();  // only a sequence can reach it
  first->endPose = pose.Get();
  TCStrikeAE* a = Strike(Request());
  RunOut(a);
  EXPECT_EQ(a->resource, first);
  EXPECT_EQ(Striker()->strikeSequence.comboStep, 1);
  EXPECT_EQ(Striker()->strikeSequence.pose, pose.Get());
  TCStrikeAE* b = Strike(Request());
  RunOut(b);
  EXPECT_EQ(b->resource, second) << "in sequence at step 1";
  EXPECT_EQ(Striker()->strikeSequence.comboStep, 2);
  // Later: step 0 again, and a start pose rules a strike out.
  for (int i = 0; i < 12; ++i) Tick();
  // With the sequence lapsed there is no pose to continue from, and now both strikes demand one,
  // so the action starts without finding a resource.
  first->startPose = pose.Get();
  TCStrikeAE* c = Strike(Request());
  Tick();
  EXPECT_EQ(c->inSequence, false);
  EXPECT_EQ(c->resource, nullptr) << "only strikes without a start pose were eligible: none";
}

// The third blow of a player's sequence is a power strike when the striker
// owns the skill, even asked for straight ahead; without the skill, or
// not player-controlled, the sequence starts over with a first blow.
TEST_F(StrikesInAWorld, AThirdBlowIsAPowerStrikeOnlyForAPlayersStrikerWithTheSkill) {
  AddStrike(2);
  AddStrike(3);
  AddStrike(4);
  // Kind 16 is on offer in every row but expected in none, so the row that asks for a blow
  // straight ahead shows the power strike going before it.
  AddStrike(16);
  TERef power;
  power.Adopt(new TCPowerStrikeS);
  // Only the two rows with both player and skill expect kind 4; taking away either one brings the
  // sequence back to its first blow, kind 2.
  const struct {
    bool player;
    bool skill;
    bool ahead;
    int32_t third;
  } cases[] = {{true, true, false, 4}, {true, true, true, 4}, {true, false, false, 2}, {false, true, false, 2}};
  for (const auto& c : cases) {
    TCharacterE* striker = Striker();
    striker->playerControlled = c.player ? 1 : 0;
    // Each row starts from an empty sequence and an empty skill list, so that nothing carries over
    // from the row before.
    striker->strikeSequence = TStrikeSequence{};
    striker->skillManager.list.SetCount(0);
    if (c.skill) striker->skillManager.list.Add(power.Get());
    // Two ordinary blows bring the sequence to step 2, where the power strike is decided. A strike
    // without a resource reads as -1, which fails the comparison instead of dereferencing null.
    for (const int32_t blow : {2, 3}) {
      TCStrikeAE* strike = Strike(Request());
      RunOut(strike);
      ASSERT_EQ(strike->GetStrike() ? strike->GetStrike()->kind : -1, blow);
    }
    ASSERT_EQ(striker->strikeSequence.comboStep, 2);
    StrikeRequest request = Request();
    if (c.ahead) {
      // Turns the local forward axis into world space, giving the direction the striker faces
      // right now.
      QuaternionRotateVector(striker->GetWorldTransform().rotation, {0.0f, 0.0f, 1.0f}, &request.direction);
      request.directional = 1;
    }
    TCStrikeAE* third = Strike(request);
    Tick();
    ASSERT_NE(third->GetStrike(), nullptr);
    EXPECT_EQ(third->GetStrike()->kind, c.third) << c.player << c.skill << c.ahead;
    RunOut(third);
    Character()->actionControl.Reset();
  }
  Striker()->skillManager.list.SetCount(0);
  Striker()->playerControlled = 0;
}

// The automatic choice by situation, each row with the strike kinds it
// leaves usable: the fatality lock, the weakened lock, a knocked-back
// target, a friend close to a player-controlled striker (slap), a
// knocked-back stranger in touch range (finisher), a flag in hand, and the
// plain first blow.
TEST_F(StrikesInAWorld, TheSituationChoosesTheStrikeKind) {
  itemfakes::FakeItemServices services;
  const std::vector<int32_t> kinds = {19, 18, 9, 7, 5, 10, 2, 0};
  std::vector<TCStrikeActionR*> strikes;
  for (int32_t k : kinds) strikes.push_back(AddStrike(k));
  // Kept at 1 m for the two stranger rows. A centre distance of 1.5 still counts as within touch
  // and 1.9 does not, so the range is not compared with the bare distance between centres.
  kind()->touchRange = 1.0f;
  // Friendship is a matter of groups: the victim is put in otherGroup by default, and the friend
  // rows move both characters into ownGroup, which alone has a side.
  TERef sideHeld, ownGroup, otherGroup;
  sideHeld.Adopt(new TSideE);
  sideHeld.As<TSideE>()->id = 1;
  ownGroup.Adopt(new TGroupE);
  otherGroup.Adopt(new TGroupE);
  ownGroup.As<TGroupE>()->side = sideHeld;
  TERef flagHeld;
  flagHeld.Adopt(new itemfakes::FakeKind<0x462047>);

  // One situation: which kinds to switch off, how to prepare the two characters, how far ahead the
  // victim stands and the kind that must be chosen.
  struct Row {
    const char* what;
    std::vector<int32_t> off;  // kinds made unusable for the row
    std::function<void(TCharacterE* striker, TCharacterE* victim)> set;
    float distance;  // of the victim ahead
    int32_t expected;
  };
  auto knockBack = [](TCharacterE* victim) {
    TCKnockBackImpulse impulse;
    impulse.direction = {1.0f, 0.0f, 0.0f};
    impulse.valueB = 1.0f;
    victim->KnockBackInDirection(impulse);
    // Confirms that the state took hold; without it a row would quietly test the plain situation
    // under the wrong name.
    ASSERT_TRUE(victim->IsKnockedBack());
  };
  // A kind is switched off where it would stand in the way of the one a row is after. The last row
  // shows the fallback: without kind 2, kind 0 is taken.
  const Row rows[] = {
      {"fatality lock", {}, [](TCharacterE*, TCharacterE* v) { v->takeFatalityLock = 1; }, 1.5f, 19},
      {"weakened lock", {}, [](TCharacterE*, TCharacterE* v) { v->weakenedLock = 1; }, 1.5f, 18},
      {"knocked back", {18}, [&](TCharacterE*, TCharacterE* v) { knockBack(v); }, 1.5f, 9},
      {"friend of a player's striker",
       {},
       [&](TCharacterE* s, TCharacterE* v) {
         s->playerControlled = 1;
         s->group = ownGroup;
         v->group = ownGroup;
       },
       1.5f, 7},
      {"friend but not player-controlled",
       {},
       [&](TCharacterE* s, TCharacterE* v) {
         s->group = ownGroup;
         v->group = ownGroup;
       },
       1.5f, 2},
      {"knocked-back stranger in touch range",
       {18, 9},
       [&](TCharacterE* s, TCharacterE* v) {
         s->playerControlled = 1;
         knockBack(v);
       },
       1.5f, 5},
      {"knocked-back stranger beyond touch range", {18, 9},
       [&](TCharacterE* s, TCharacterE* v) {
         s->playerControlled = 1;
         knockBack(v);
       },
       1.9f, 2},
      {"a flag in hand",
       {},
       [&](TCharacterE* s, TCharacterE*) {
         const int32_t index = s->items.AddItem(flagHeld.As<TKZEntity>());
         ASSERT_GE(index, 0);
         ASSERT_EQ(s->items.EquipItemInSlot(index, TCItems::kSlotCarried), 0);
       },
       1.5f, 10},
      {"nothing special", {}, [](TCharacterE*, TCharacterE*) {}, 1.5f, 2},
      {"nothing special, no first blow", {2}, [](TCharacterE*, TCharacterE*) {}, 1.5f, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Every kind is set again for each row, to 1 or to 0, so a kind switched off in one row is
    // back in the next.
    for (size_t i = 0; i < kinds.size(); ++i)
      strikes[i]->weapons =
          std::find(row.off.begin(), row.off.end(), kinds[i]) == row.off.end() ? 1 : 0;
    TCharacterE* striker = Striker();
    striker->playerControlled = 0;
    striker->group.ReleaseRef();
    striker->strikeSequence = TStrikeSequence{};
    CharacterVictim* victim = Place<CharacterVictim>({100.0f, 0.0f, 100.0f + row.distance}, 0.5f);
    EXPECT_EQ(victim->BindResource(kind()), 0);
    victim->lifeTracker.Bind(&kind()->lifeValues);
    victim->group = otherGroup;
    // The row's own setup runs after the defaults for group, sequence and player control, because
    // it overrides some of them.
    row.set(striker, victim);
    StrikeRequest request = Request();
    request.target = victim;
    TCStrikeAE* strike = Strike(request);
    Tick();
    ASSERT_NE(strike->GetStrike(), nullptr);
    EXPECT_EQ(strike->GetStrike()->kind, row.expected);
    RunOut(strike);
    // Takes away the flag that one of the rows puts in the striker's hand, which would otherwise
    // decide the rows after it.
    striker->items.ClearAll();
    // Drops whatever the knock-back left in the victim's behaviours before the victim is removed
    // from the world.
    victim->behaviorManager.Clear();
    victim->behaviorManager.character = victim;  // Clear forgets its character
    Character()->actionControl.Reset();
    world.GetEntityManager().GetRoot().RemoveEntity(victim);
  }
  Striker()->group.ReleaseRef();
}

// A flammable object whose models are its bounding sphere.
class StrikeActionPlant : public TFlammableObjectE {
 public:
  // Damage is only counted and not handed to the object's own handling, so the plant stays the
  // same for the second blow.
  void Notify(TENotifyMessage* message) override {
    if (message->code == TLifeTrackerE::kMessageDirectDamage) ++hits;
  }
  bool ModelsIntersectSphere(const TRESphere&) override { return true; }
  bool ModelsIntersectOrientedBox(const TREOrientedBox&) override { return true; }
  int32_t hits = 0;
};

// Never hit: a character hanging on the striker, and, with the flammables
// rule, a plant while the blow carries no fire. A burning blow hits it.
TEST_F(StrikesInAWorld, ExcludedTargetsAreLeftAlone) {
  TCStrikeActionR* strike = AddStrike(2);
  ASSERT_TRUE(strike->ignoreFlammables);
  CharacterVictim* hanging = Place<CharacterVictim>({99.5f, 0.5f, 101.5f}, 0.5f);
  hanging->lifeTracker.Bind(&kind()->lifeValues);
  // The flag and the parent pointer belong together: one says that the character hangs on
  // somebody, the other on whom.
  hanging->stateFlags |= TCharacterE::kStateAttached;
  hanging->parentCharacter = Striker();
  StrikeActionPlant* plant = Place<StrikeActionPlant>({100.5f, 0.5f, 101.5f}, 0.5f);
  for (bool fire : {false, true}) {
    SCOPED_TRACE(fire ? "burning blow" : "plain blow");
    StrikeRequest request = Request();
    request.damage.channels[kChannelPhysical] = 10.0f;
    if (fire) request.damage.channels[kChannelFire] = 1.0f;
    RunOut(Strike(request, 2));
    EXPECT_EQ(hanging->codes.size(), 0u);
    // The counter runs on over both rounds, so 1 means that only the burning blow arrived. That
    // hit also proves the plant was within reach when the plain blow passed it by.
    EXPECT_EQ(plant->hits, fire ? 1 : 0);
  }
  // The link was set by hand and is taken back by hand before the world is torn down.
  hanging->parentCharacter = nullptr;
}

TEST_F(StrikesInAWorld, HugeArcsSweepOneTurn) {
  TCStrikeActionR* strike = AddStrike(2);
  TSwing swing;
  // An arc of zero width still gives one segment, so such a strike has something to test victims
  // with.
  strike->endAngle = strike->startAngle;
  strike->BuildSwing(Striker(), &swing);
  EXPECT_EQ(swing.segmentCount, 1);
  strike->startAngle = 0.0f;
  strike->endAngle = 1.57f;
  strike->BuildSwing(Striker(), &swing);
  // The counts fit steps of 0.1 radian rounded up: 1.57 makes 15.7, so 16.
  EXPECT_EQ(swing.segmentCount, 16);
  strike->endAngle = 1e9f;
  strike->BuildSwing(Striker(), &swing);
  // A full turn of about 6.283 makes 62.8, so 63. The sweep stops there, and an end angle of 1e9
  // cannot ask for billions of segments.
  EXPECT_EQ(swing.segmentCount, 63);
}

}  // namespace
