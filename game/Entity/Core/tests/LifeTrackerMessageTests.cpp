// The life tracker's message forms reaching it through its entity, linked
// trackers, the script events in a world, its saved fields and properties,
// the script channels and regeneration type 1.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Object/EProperty.h"
#include "base/Storage/EObjectCopy.h"
#include "base/Storage/EStream.h"
#include "game/Entity/Core/tests/EntityTestSupport.h"
#include "game/Entity/Core/LifeTracker.h"
#include "game/Entity/Core/LocalEntity.h"
#include "kz/World/tests/WorldTestDoubles.h"

using namespace worldtest;

namespace {

// An entity with a life tracker component that records what it is told.
class Victim : public TLocalEntity {
 public:
  // Builds a tracker that works without a world: the active flag is set by hand, and the tests
  // count on life starting at the 20 set here.
  Victim() {
    component = Adopted(new TLifeTrackerCE());
    AddComponent(Component());
    values.maximumLife = 20.0f;
    Tracker()->Bind(&values);
    Tracker()->owner = this;
    flags |= kFlagActive;
  }
  // Detaches the component while the reference that keeps it alive still exists.
  ~Victim() override { RemoveComponent(Component()); }
  // Logs the code before the base class handles the message, so codes follow the order of arrival,
  // nested messages included. The knockback record is copied by value because the message carries
  // only a pointer to it.
  void Notify(TENotifyMessage* message) override {
    codes.push_back(message->code);
    if (message->code == TLifeTrackerE::kMessageKnockback && message->words[2])
      knockback = *reinterpret_cast<const TKnockbackRecord*>(message->words[2]);
    TLocalEntity::Notify(message);
  }
  int32_t GetCombatState() override { return combatState; }
  bool IsCharacter() override { return character; }
  TLifeTrackerCE* Component() const { return static_cast<TLifeTrackerCE*>(component.Get()); }
  TLifeTrackerE* Tracker() const { return Component()->tracker; }
  // Codes passed in through Send are logged too, so this tells something about the tracker only
  // for codes it sends itself.
  bool Got(int32_t code) const {
    for (int32_t c : codes)
      if (c == code) return true;
    return false;
  }

  TERef component;
  // The tracker is bound to this object's address, so a test can change a setting after
  // construction and the tracker sees it.
  TLifeTrackerR values;
  std::vector<int32_t> codes;
  TKnockbackRecord knockback;
  int32_t combatState = 0;
  bool character = false;
};

// The record travels as a pointer in the first word. Handling is finished when Notify returns,
// which is why callers can pass records from their own stack and check life on the next line.
void Send(TKZEntity& to, int32_t code, TEObject* sender, const void* record) {
  TENotifyMessage message;
  InitNotifyMessage(&message);
  message.code = code;
  message.sender = sender;
  message.words[0] = reinterpret_cast<intptr_t>(record);
  to.Notify(&message);
}

class LifeTrackerMessageTest : public ::testing::Test {
 protected:
  // Zero noise makes damage exact, so 20 less 5 is 15 and not a value near it.
  void SetUp() override { GetCombatSettings().damageNoisePercent = 0.0f; }
  // The settings are shared through a reference, so they go back to their defaults for the tests
  // that follow.
  void TearDown() override { GetCombatSettings() = TCombatSettings{}; }
};

TEST_F(LifeTrackerMessageTest, DirectDamageThroughTheEntityWithItsOrigin) {
  Victim victim, attacker;
  TDirectDamageRecord direct;
  direct.values.channels[kChannelPhysical] = 5.0f;
  direct.values.channels[kChannelKnockback] = 2.0f;
  direct.values.tumbleChance = 0.25f;
  direct.hitOrigin = {1.0f, 2.0f, 3.0f};
  Send(victim, TLifeTrackerE::kMessageDirectDamage, &victim, &direct);  // from itself: ignored
  EXPECT_EQ(victim.Tracker()->life, 20.0f);
  // Only the physical 5 comes off life, 20 to 15. The knockback 2 leaves as a message with the
  // origin and tumble chance from the record.
  Send(victim, TLifeTrackerE::kMessageDirectDamage, &attacker, &direct);
  EXPECT_FLOAT_EQ(victim.Tracker()->life, 15.0f);
  ASSERT_TRUE(victim.Got(TLifeTrackerE::kMessageKnockback));
  EXPECT_EQ(victim.knockback.origin.y, 2.0f);
  EXPECT_FLOAT_EQ(victim.knockback.amount, 2.0f);
  EXPECT_FLOAT_EQ(victim.knockback.tumbleChance, 0.25f);
  EXPECT_TRUE(attacker.Got(TLifeTrackerE::kMessageDamageDealt));
  Send(victim, TLifeTrackerE::kMessageDirectDamage, &attacker, nullptr);  // no record: nothing
  EXPECT_FLOAT_EQ(victim.Tracker()->life, 15.0f);
}

TEST_F(LifeTrackerMessageTest, ProjectileHitsAndSpecialProtection) {
  Victim victim, shooter;
  TProjectileHitRecord projectile;
  // The shooter is named in the record and the message's sender stays null, so the check for an
  // own shot has to use the record.
  projectile.shooter = &victim;
  projectile.values.channels[kChannelPhysical] = 4.0f;
  projectile.position = {7.0f, 0.0f, 0.0f};
  Send(victim, TLifeTrackerE::kMessageProjectileHit, nullptr, &projectile);
  EXPECT_EQ(victim.Tracker()->life, 20.0f) << "its own shot";
  projectile.shooter = &shooter;
  Send(victim, TLifeTrackerE::kMessageProjectileHit, nullptr, &projectile);
  EXPECT_FLOAT_EQ(victim.Tracker()->life, 16.0f);
  EXPECT_TRUE(victim.Got(TLifeTrackerE::kMessageHitBy));

  // Protection and the projectile's flag must both be set to stop the hit: life holds at 16 with
  // the flag, then falls by 4 to 12 without it.
  victim.Tracker()->specialProtection = 1;
  projectile.immunityFlag = 1;
  Send(victim, TLifeTrackerE::kMessageProjectileHit, nullptr, &projectile);
  EXPECT_FLOAT_EQ(victim.Tracker()->life, 16.0f) << "flagged projectile against special protection";
  projectile.immunityFlag = 0;
  Send(victim, TLifeTrackerE::kMessageProjectileHit, nullptr, &projectile);
  EXPECT_FLOAT_EQ(victim.Tracker()->life, 12.0f);
}

TEST_F(LifeTrackerMessageTest, AreaDamageOwnCreatorEffectsOnlyAndReport) {
  Victim victim, other;
  TAreaDamageRecord area;
  area.creator = &victim;
  area.values.channels[kChannelPhysical] = 3.0f;
  area.values.channels[kChannelKnockback] = 1.0f;
  area.centre = {0.0f, 9.0f, 0.0f};
  struct Report {
    int32_t calls = 0;
    intptr_t user = 0;
    float amount = 0.0f;
  } report;
  // The lambda captures nothing, so it reaches the local report through the user word, which
  // carries its address.
  area.report = [](TDamageRecord* record, intptr_t user) {
    auto* r = reinterpret_cast<Report*>(user);
    ++r->calls;
    r->user = user;
    r->amount = record->dealt;
  };
  area.user = reinterpret_cast<intptr_t>(&report);
  Send(victim, TLifeTrackerE::kMessageAreaDamage, nullptr, &area);
  EXPECT_EQ(victim.Tracker()->life, 20.0f);
  EXPECT_EQ(report.calls, 0) << "its own area damage is ignored";
  // With this set the creator is hit as well: 20 less 3 gives 17, and the report gets 3 as the
  // amount dealt.
  area.hitOwnCreator = 1;
  Send(victim, TLifeTrackerE::kMessageAreaDamage, nullptr, &area);
  EXPECT_FLOAT_EQ(victim.Tracker()->life, 17.0f);
  EXPECT_EQ(report.calls, 1);
  EXPECT_FLOAT_EQ(report.amount, 3.0f);
  EXPECT_EQ(victim.knockback.origin.y, 9.0f) << "the area's centre";

  area.creator = &other;
  // Effects only means that knockback and the report still happen while life stays at 17.
  area.effectsOnly = 1;
  // The previous hit already logged knockback and damage codes; without clearing them the two Got
  // checks below would read old entries.
  victim.codes.clear();
  Send(victim, TLifeTrackerE::kMessageAreaDamage, nullptr, &area);
  EXPECT_FLOAT_EQ(victim.Tracker()->life, 17.0f);
  EXPECT_TRUE(victim.Got(TLifeTrackerE::kMessageKnockback));
  EXPECT_FALSE(victim.Got(TLifeTrackerE::kMessageDamageTaken));
  EXPECT_EQ(report.calls, 2);
}

// Covers the link's two modes, the refusals and the ways a link ends. The tracker that LinkTracker
// is called on becomes the first, and its partner the second.
TEST_F(LifeTrackerMessageTest, LinkedTrackersShareHitsAndOverkill) {
  Victim rider, mount, stranger;
  TLifeTrackerE* first = rider.Tracker();
  TLifeTrackerE* second = mount.Tracker();
  EXPECT_EQ(first->LinkTracker(&mount, 0), -1) << "mode 0";
  EXPECT_EQ(first->LinkTracker(&rider, 1), -1) << "itself";
  TLocalEntity bare;
  EXPECT_EQ(first->LinkTracker(&bare, 1), -1) << "no tracker";
  ASSERT_EQ(first->LinkTracker(&mount, 1), 0);
  EXPECT_TRUE(second->IsLinked());
  EXPECT_EQ(stranger.Tracker()->LinkTracker(&mount, 1), -1) << "the partner is linked";
  // The total covers both partners, 20 + 20.
  EXPECT_FLOAT_EQ(first->GetTotalLife(), 40.0f);

  // Mode 1: the first entity's hit goes to the second.
  EXPECT_FLOAT_EQ(first->ApplyDamageAmount(&stranger, 5.0f, 5) ? 1.0f : 0.0f, 1.0f);
  // The call reports success although the rider's own life is unchanged, because the mount took
  // the 5.
  EXPECT_EQ(first->life, 20.0f);
  EXPECT_FLOAT_EQ(second->life, 15.0f);
  // A hit on the second goes on there; in mode 1 its overkill stays.
  second->ApplyDamageAmount(&stranger, 25.0f, 5);
  // The mount had 15 left, so 10 of the 25 is overkill, and mode 1 does not pass it to the rider.
  EXPECT_EQ(second->life, 0.0f);
  EXPECT_EQ(first->life, 20.0f);

  EXPECT_EQ(second->UnlinkTracker(), -1) << "only the first entity's tracker unlinks";
  EXPECT_EQ(first->UnlinkTracker(), 0);
  EXPECT_FALSE(first->IsLinked());
  EXPECT_FALSE(second->IsLinked());
  EXPECT_FALSE(first->link.first);

  // Mode 2: the second's overkill passes to the first.
  second->life = 10.0f;
  ASSERT_EQ(first->LinkTracker(&mount, 2), 0);
  // The mount has 10, so 4 of the 14 is left over and the rider goes from 20 to 16.
  second->ApplyDamageAmount(&stranger, 14.0f, 5);
  EXPECT_EQ(second->life, 0.0f);
  EXPECT_FLOAT_EQ(first->life, 16.0f);
  second->life = 10.0f;
  first->ApplyDamageAmount(&stranger, 13.0f, 5);  // moved to the mount, 3 back to the rider
  EXPECT_EQ(second->life, 0.0f);
  EXPECT_FLOAT_EQ(first->life, 13.0f);
  // Clears the mount's side alone. The rider's UnlinkTracker then finds no partner and returns -1,
  // yet still clears its own side.
  second->ClearTrackerLink();
  EXPECT_EQ(first->UnlinkTracker(), -1) << "the partner had left already";
  EXPECT_FALSE(first->IsLinked());

  // Either entity leaving the world breaks the link of both.
  ASSERT_EQ(first->LinkTracker(&mount, 1), 0);
  // Leaving from the second side is enough: both trackers end up unlinked and the reference to the
  // entity is released.
  mount.Deactivate();
  EXPECT_FALSE(first->IsLinked());
  EXPECT_FALSE(second->IsLinked());
  EXPECT_FALSE(second->link.first) << "no entity held";
}

TEST_F(LifeTrackerMessageTest, DamageChannelsForScripts) {
  TLifeTrackerE tracker;
  // Without a damage context the answer is 0.
  EXPECT_EQ(tracker.GetDamageChannel(0), 0.0f);
  TDamageRecord record;
  record.sourceKind = 5;
  // Channel i holds i + 1, so a single-channel result shows which index was read: script number 2
  // gives 7, which is index 6.
  for (int32_t i = 0; i < kDamageChannelCount; ++i) record.channels[i] = static_cast<float>(i + 1);
  tracker.damageContext = &record;
  // Numbers 13 to 15 give sums: 91 is 1 to 13 added up, 21 is 1 to 6 and 70 is 7 to 13, so the
  // last two add up to the first. Numbers outside the range give 0.
  struct Case {
    int32_t number;
    float value;
  } cases[] = {{0, 1.0f},  {1, 2.0f},  {2, 7.0f},  {3, 3.0f},  {9, 6.0f}, {12, 13.0f},
               {13, 91.0f}, {14, 21.0f}, {15, 70.0f}, {16, 0.0f}, {-1, 0.0f}};
  for (const Case& c : cases) EXPECT_EQ(tracker.GetDamageChannel(c.number), c.value) << c.number;
  // Kinds with a source record read the source's values.
  TProjectileHitRecord projectile;
  projectile.values.channels[kChannelFire] = 8.0f;
  // For this kind the values come from the projectile record. The damage record still holds 2 in
  // that channel, but the result is 0 while the pointer is null and 8 once it is set.
  record.sourceKind = 2;
  EXPECT_EQ(tracker.GetDamageChannel(1), 0.0f) << "a projectile hit without its record";
  record.projectile = &projectile;
  EXPECT_EQ(tracker.GetDamageChannel(1), 8.0f);
  const float component = 4.5f;
  // This kind carries one amount by pointer, readable as number 0; number 1 gives 0.
  record.sourceKind = 6;
  record.componentAmount = &component;
  EXPECT_EQ(tracker.GetDamageChannel(0), 4.5f);
  EXPECT_EQ(tracker.GetDamageChannel(1), 0.0f);
  // The context points at a local that is destroyed before the tracker, so it is taken away first.
  tracker.damageContext = nullptr;
}

TEST_F(LifeTrackerMessageTest, RegenerationTypeOneStopsInCombatAndKillSparesAMarkedAvatar) {
  Victim victim;
  victim.values.regenerationType = 1;
  TLifeTrackerE* tracker = victim.Tracker();
  tracker->life = 10.0f;
  tracker->regenerationRate = 1.0f;
  victim.character = true;
  victim.combatState = 2;
  // In combat state 2 nothing is regained. In state 1 the same 1,000,000 elapsed at rate 1 adds
  // one point, 10 to 11.
  tracker->Regenerate(1000000);
  EXPECT_EQ(tracker->life, 10.0f);
  victim.combatState = 1;
  tracker->Regenerate(1000000);
  EXPECT_FLOAT_EQ(tracker->life, 11.0f);

  // Answers to the avatar's class name so that Kill takes its avatar path without a real avatar.
  class Avatar : public Victim {
   public:
    bool IsKindOfName(const char* n) const override {
      return TEClassNameMatches(n, "TAvatarE") || Victim::IsKindOfName(n);
    }
  };
  Avatar avatar;
  // While this flag is set Kill leaves the avatar at 20; once it is cleared, the same call takes
  // life to 0 and sends the died message.
  avatar.flags |= 0x10000;
  avatar.Tracker()->Kill();
  EXPECT_EQ(avatar.Tracker()->life, 20.0f);
  avatar.flags &= ~0x10000u;
  avatar.Tracker()->Kill();
  EXPECT_EQ(avatar.Tracker()->life, 0.0f);
  EXPECT_TRUE(avatar.Got(TLifeTrackerE::kMessageDied));
}

TEST(LifeTrackerRecordTest, SavedFieldsAndPropertiesSurviveACopy) {
  RegisterEntityTableClasses();
  RegisterLifeTrackerClasses();
  RegisterResourceScriptClasses();
  TLifeTrackerR values;
  values.maximumLife = 55.0f;
  values.regenerationRate = 2.5f;
  values.regenerationType = 1;
  values.destroyOnDeath = 0;
  values.resists.values[kChannelFire] = 0.5f;
  values.resists.values[kChannelSiege] = 0.0f;
  values.hitScript.name = "hit";
  TERef copy;
  // The reference starts empty, so cloning has to create the object itself; the classes are
  // registered beforehand for that.
  ASSERT_EQ(CloneObject(&values, copy), S_OK);
  auto* c = static_cast<TLifeTrackerR*>(copy.Get());
  EXPECT_EQ(c->maximumLife, 55.0f);
  EXPECT_EQ(c->regenerationRate, 2.5f);
  EXPECT_EQ(c->regenerationType, 1);
  EXPECT_EQ(c->destroyOnDeath, 0);
  EXPECT_EQ(c->resists.values[kChannelFire], 0.5f);
  EXPECT_EQ(c->resists.values[kChannelSiege], 0.0f);
  EXPECT_STREQ(c->hitScript.name.CStr(), "hit");
  EXPECT_STREQ(c->GetTitle(), "Life");

  TEPropertyInfoList properties;
  EnumerateObjectProperties(&values, &properties);
  EXPECT_EQ(properties.count, 9);
  // Properties are found by their display names and set through a word, so the float is packed
  // into one first.
  ASSERT_TRUE(SetObjectProperty(&values, "Maximum Life Points", PropertyWordFromFloat(70.0f)));
  EXPECT_EQ(values.maximumLife, 70.0f);
  uintptr_t word = 0;
  TLifeTrackerE tracker;
  ASSERT_TRUE(GetObjectProperty(&tracker, "Life Triggers", &word));
  // The property word is the address of the tracker's own script control, not of a copy.
  EXPECT_EQ(word, reinterpret_cast<uintptr_t>(&tracker.scriptControl));
  // The live tracker's triggers in their order.
  EXPECT_STREQ(tracker.scriptControl.FindTrigger("OnHit")->name, "OnHit");
  EXPECT_EQ(tracker.scriptControl.GetTriggers().GetCount(), 3);
}

TEST(LifeTrackerRecordTest, TruncatedAndDamagedArchivesReadSafely) {
  RegisterEntityTableClasses();
  RegisterLifeTrackerClasses();
  RegisterResourceScriptClasses();
  TLifeTrackerR values;
  values.maximumLife = 33.0f;
  values.hitScript.name = "hit";
  values.hitScript.SetChunk("chunk", 5);
  TEMemoryStream stream;
  ASSERT_EQ(WriteObjectToStream(&values, &stream), S_OK);
  const std::vector<uint8_t> bytes(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
  // Every prefix, and every byte flipped, reads without harm; a whole copy
  // reads everything back.
  for (size_t cut = 0; cut <= bytes.size(); ++cut) {
    // A new object for each cut keeps values from an earlier read out of the check. Cut 0 is an
    // empty archive and the last cut is the whole one.
    TLifeTrackerR read;
    // The result is ignored because a short archive may fail to read; what counts is that the
    // chunk never grows beyond the 5 bytes written.
    ReadObjectFromMemory(&read, bytes.data(), static_cast<int32_t>(cut));
    EXPECT_LE(read.hitScript.GetChunkSize(), 5);
  }
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::vector<uint8_t> damaged = bytes;
    // Inverts all eight bits of one byte, so 0x05 becomes 0xFA. A length damaged this way must not
    // yield a chunk larger than the archive itself.
    damaged[i] ^= 0xFF;
    TLifeTrackerR read;
    ReadObjectFromMemory(&read, damaged.data(), static_cast<int32_t>(damaged.size()));
    EXPECT_LE(read.hitScript.GetChunkSize(), static_cast<int32_t>(damaged.size()));
  }
  TLifeTrackerR whole;
  ASSERT_EQ(ReadObjectFromMemory(&whole, bytes.data(), static_cast<int32_t>(bytes.size())), S_OK);
  EXPECT_EQ(whole.maximumLife, 33.0f);
  EXPECT_EQ(whole.hitScript.GetChunkSize(), 5);
}

class LifeTrackerWorldTest : public WorldFixture {};

TEST_F(LifeTrackerWorldTest, HitScriptsRunInTheWorldBeforeTheDamage) {
  RegisterEntityTableClasses();
  RegisterLifeTrackerClasses();
  Start();
  // Created on the heap and held by ref, so the entity outlives its removal from the world at the
  // end.
  TERef ref = Adopted(new Victim);
  auto* victim = static_cast<Victim*>(ref.Get());
  // The constructor sets this flag by hand; clearing it leaves activation to AddEntity, which the
  // next check confirms.
  victim->flags &= ~TKZEntity::kFlagActive;
  ASSERT_EQ(world.GetEntityManager().GetRoot().AddEntity(victim), 0);
  ASSERT_TRUE(victim->IsActive());

  // The settings' global scripts and a resource trigger bound to the
  // resource's script list.
  victim->values.hitScript.name = "global-hit";
  // 11 is the length of the text without its terminating zero.
  victim->values.hitScript.SetChunk("return true", 11);
  victim->values.damageScript.name = "global-damage";
  victim->values.damageScript.SetChunk("return true", 11);
  TLocalEntityResource resource;
  TERef scriptRef = Adopted(new TKZResourceScript);
  auto* script = static_cast<TKZResourceScript*>(scriptRef.Get());
  script->scriptId = 3;
  script->data.name = "trigger-kill";
  script->data.SetChunk("return true", 11);
  resource.helper.scripts.Add(script);
  TERef link = Adopted(new TKZResourceScriptLink);
  // The id ties the link to the script: the kill trigger holds a link with id 3, and the
  // resource's list holds the script with the same id. Both are in place before the values are
  // attached to the resource.
  static_cast<TKZResourceScriptLink*>(link.Get())->scriptId = 3;
  victim->values.scriptControl.onKill->links.Add(link.Get());
  victim->values.AttachToResource(&resource);

  TLifeTrackerE* tracker = victim->Tracker();
  std::vector<float> lifeAtRun;
  // Samples life at the moment a script runs, which shows the order: the hit script sees 20,
  // before the damage, and the damage script sees 15, after it.
  world.Scripts()->onRun = [&](const std::string&) { lifeAtRun.push_back(tracker->life); };
  tracker->ApplyDamageAmount(nullptr, 5.0f, 5);
  EXPECT_EQ(Runs(), (std::vector<std::string>{"run:OnHit:global-hit", "run:OnDamage:global-damage"}));
  EXPECT_EQ(lifeAtRun, (std::vector<float>{20.0f, 15.0f}));
  // Emptied so that the next count covers the second hit alone: hit, damage and then the kill
  // trigger make three runs.
  Log().clear();
  tracker->ApplyDamageAmount(nullptr, 50.0f, 5);
  const std::vector<std::string> runs = Runs();
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[2], "run:Global (resource defined):trigger-kill");
  EXPECT_TRUE(victim->Got(TLifeTrackerE::kMessageDestroy));
  // The callback captures locals of this test by reference, while the world belongs to the fixture
  // and lives longer, so it is removed before they go.
  world.Scripts()->onRun = nullptr;
  world.GetEntityManager().GetRoot().RemoveEntity(victim);
}

}  // namespace
