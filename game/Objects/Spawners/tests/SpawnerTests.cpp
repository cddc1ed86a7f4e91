// Character spawners over a fixture world: the characters' services are
// doubles that make a plain entity per entry and record the entry index.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "base/Math/ERandom.h"
#include "game/Objects/ObjectServices.h"
#include "game/Objects/Objects.h"
#include "game/Objects/Spawners/Spawners.h"
#include "game/Objects/tests/ObjectWorldFixture.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"
#include "testsupport/DebugCapture.h"

namespace {

constexpr int64_t kSecond = 1000000;

// State shared by the service doubles. The references in made keep each character alive after the
// spawner has dropped it, so tests can still ask about it. Clearing setAttached imitates a set
// that yields no entries.
struct Doubles {
  TEObjectList entries;
  TKZEntity* set = nullptr;
  bool setAttached = true;
  std::vector<int32_t> spawnedIndices;
  std::vector<TERef> made;
  int32_t watches = 0;
  int32_t withdrawals = 0;
  TKZWorld* world = nullptr;
};
// The services are plain function pointers with no room for a context, so the doubles reach the
// running test through this pointer.
Doubles* g_doubles = nullptr;

TEObjectList* SetEntries(TKZEntity* set) {
  return set == g_doubles->set && g_doubles->setAttached ? &g_doubles->entries : nullptr;
}

TKZEntity* SpawnCharacter(TCharacterSpawnerOE*, TKZEntity*, int32_t index, int64_t) {
  // spawnedIndices only grows, so its size is the total ever spawned, not the number alive.
  g_doubles->spawnedIndices.push_back(index);
  TERef ref;
  ref.Adopt(new TLocalEntity);
  g_doubles->made.push_back(ref);
  auto* character = ref.As<TLocalEntity>();
  g_doubles->world->GetEntityManager().GetRoot().AddEntity(character);
  return character;
}

void WatchCharacter(TKZEntity*, TCharacterSpawnerOE*, bool watch) {
  if (watch) {
    ++g_doubles->watches;
  } else {
    ++g_doubles->withdrawals;
  }
}

class SpawnerTest : public objecttest::ObjectWorldFixture {
 protected:
  void SetUp() override {
    ObjectWorldFixture::SetUp();
    RegisterObjectClasses();
    g_doubles = &doubles;
    doubles.world = &world;
    // The installed services are copied before three of them are replaced, so TearDown can put
    // them all back.
    saved = GetObjectServices();
    TObjectServices services = saved;
    services.characterSetEntries = &SetEntries;
    services.spawnCharacter = &SpawnCharacter;
    services.watchCharacter = &WatchCharacter;
    SetObjectServices(services);
    setRef.Adopt(new TLocalEntity);
    doubles.set = setRef.As<TKZEntity>();
    world.GetEntityManager().GetRoot().AddEntity(doubles.set);
    // Remembers whether this fixture took the slot, so that TearDown frees only its own.
    madeSlot = GetRandomSlotIndex() < 0 && AllocRandomSlot();
    SeedRandom(7);
  }
  void TearDown() override {
    for (TERef& ref : doubles.made) {
      auto* entity = ref.As<TLocalEntity>();
      // A test may already have taken the entity out of the world.
      if (entity->IsActive()) world.GetEntityManager().GetRoot().RemoveEntity(entity);
    }
    world.GetEntityManager().GetRoot().RemoveEntity(doubles.set);
    ObjectWorldFixture::TearDown();
    // Services and g_doubles stay in place until the base fixture is down, because a spawner being
    // deactivated calls watchCharacter, which uses g_doubles.
    SetObjectServices(saved);
    g_doubles = nullptr;
    if (madeSlot) FreeRandomSlot();
  }
  void SetEntryCount(int32_t n) {
    doubles.entries.SetCount(0);
    for (int32_t i = 0; i < n; ++i) {
      TERef entry;
      entry.Adopt(new TEObject);
      // Only the number of entries matters to these tests, so plain objects will do.
      doubles.entries.Add(entry.Get());
    }
  }
  // A spawner in the world linked to the set, enabled.
  TCharacterSpawnerOE* AddSpawner(int32_t mode, int32_t capacity, float delay, int32_t entries) {
    SetEntryCount(entries);
    auto* spawner = AddBound<TCharacterSpawnerOE>(spawnerRef, &resource, 0.0f, 0.0f);
    spawner->spawnMode = mode;
    spawner->spawnCapacity = capacity;
    spawner->spawnDelay = delay;
    // Equal delays let the tests use one number for both the first and the later spawns.
    spawner->initialSpawnDelay = delay;
    // The set is linked only after the spawner has been added, so its activation runs without a
    // target and leaves the used flags unsized.
    spawner->characters.SetTarget(doubles.set);
    // Comes last because enabling copies spawnsBeforeDisable into the remaining count and unarms
    // the timer.
    spawner->SetEnabled(true);
    return spawner;
  }
  // Updates at each time (seconds); the spawned count after each.
  std::vector<int32_t> Run(TCharacterSpawnerOE* spawner, const std::vector<double>& seconds) {
    std::vector<int32_t> counts;
    for (double s : seconds) {
      // Elapsed time is passed as 0; the spawn timer looks only at the absolute time.
      spawner->Update(static_cast<int64_t>(s * kSecond), 0);
      counts.push_back(static_cast<int32_t>(doubles.spawnedIndices.size()));
    }
    return counts;
  }
  void Kill(TCharacterSpawnerOE* spawner, int32_t listIndex) {
    // Reports the death as the service would. The list closes up afterwards, so killing index 0
    // repeatedly takes one character after another.
    TCharacterSpawnerOE::OnCharacterEvent(spawner->spawnedCharacters.GetEntity(listIndex),
                                          TCharacterSpawnerOE::kCharacterEventDied, spawner);
  }

  Doubles doubles;
  bool madeSlot = false;
  TObjectServices saved;
  TERef setRef;
  TERef spawnerRef;
  TCharacterSpawnerOR resource;
};

TEST_F(SpawnerTest, NewSpawnerStartsDisabledWithItsInitialValues) {
  TCharacterSpawnerOE spawner;
  EXPECT_EQ(spawner.enabled, 0);
  EXPECT_EQ(spawner.spawnMode, 2);
  EXPECT_EQ(spawner.spawnCapacity, 1);
  EXPECT_EQ(spawner.remaining, -1);
  EXPECT_EQ(spawner.nextSpawnTime, 0);
  EXPECT_TRUE(spawner.IsKindOf(TSpawnerIF::kClassId));
  EXPECT_EQ(spawner.GetBaseClassId(), 0x46468cu);
}

TEST_F(SpawnerTest, CapacityOneSpawnsAfterTheDelayAndAgainADelayAfterTheDeath) {
  TCharacterSpawnerOE* spawner = AddSpawner(2, 1, 1.0f, 1);
  // Armed at 0; 1.0 is not later than the spawn time; none while it lives.
  EXPECT_EQ(Run(spawner, {0.0, 0.5, 1.0, 1.01, 2.5, 5.0}), (std::vector<int32_t>{0, 0, 0, 1, 1, 1}));
  EXPECT_EQ(spawner->nextSpawnTime, TSpawnerIF::kWaitingForRoom);
  Kill(spawner, 0);
  EXPECT_EQ(spawner->spawnedCharacters.GetCount(), 0);
  // The update at 6.0 finds the room and sets the spawn for 7.0; 7.0 itself is not later, so 7.1
  // is the first to spawn.
  EXPECT_EQ(Run(spawner, {6.0, 6.9, 7.0, 7.1}), (std::vector<int32_t>{1, 1, 1, 2}));
}

TEST_F(SpawnerTest, ModesChooseEntriesInTheirOrder) {
  // Mode 2: each of three once before any repeats.
  TCharacterSpawnerOE* random = AddSpawner(2, 100, 0.1f, 3);
  std::vector<double> times;
  // The update at 0 only arms the timer; with 0.2 s steps and a 0.1 s delay each of the other
  // twelve spawns. The first six make two full rounds.
  for (int32_t i = 0; i < 13; ++i) times.push_back(0.2 * i);
  Run(random, times);
  ASSERT_GE(doubles.spawnedIndices.size(), 6u);
  for (size_t cycle = 0; cycle + 3 <= 6; cycle += 3) {
    std::vector<int32_t> three(doubles.spawnedIndices.begin() + cycle, doubles.spawnedIndices.begin() + cycle + 3);
    std::sort(three.begin(), three.end());
    EXPECT_EQ(three, (std::vector<int32_t>{0, 1, 2})) << "cycle from " << cycle;
  }
  // Mode 1: index order, round again.
  doubles.spawnedIndices.clear();
  random->spawnMode = TSpawnerIF::kModeInOrder;
  random->usedEntries.assign(3, 0);
  // The flags and the timer are reset by hand so that the second mode begins a fresh round; the
  // update at 10.0 then arms and the next four spawn.
  random->nextSpawnTime = 0;
  Run(random, {10.0, 10.2, 10.4, 10.6, 10.8});
  EXPECT_EQ(doubles.spawnedIndices, (std::vector<int32_t>{0, 1, 2, 0}));
}

TEST_F(SpawnerTest, WholeSetModeSpawnsSetsUpToCapacityThenWaits) {
  TCharacterSpawnerOE* spawner = AddSpawner(0, 2, 1.0f, 3);
  // The spawn at 1.1 sets the next for 2.1, so 1.5 is too early and 2.2 brings the second set. Two
  // sets of three then fill the capacity.
  EXPECT_EQ(Run(spawner, {0.0, 1.1, 1.5, 2.2, 3.3, 9.0}), (std::vector<int32_t>{0, 3, 3, 6, 6, 6}));
  EXPECT_EQ(spawner->nextSpawnTime, TSpawnerIF::kWaitingForRoom);
  EXPECT_TRUE(spawner->IsAtCapacity());
  // Room for a whole set again once three have gone.
  Kill(spawner, 0);
  // Five are left: 5 / 3 is one complete set, but 5 + 3 = 8 exceeds the 6 allowed. Only at three
  // does another set fit.
  EXPECT_TRUE(spawner->IsAtCapacity());
  Kill(spawner, 0);
  Kill(spawner, 0);
  EXPECT_FALSE(spawner->IsAtCapacity());
  EXPECT_EQ(Run(spawner, {10.0, 11.1}), (std::vector<int32_t>{6, 9}));
}

TEST_F(SpawnerTest, SpawnsBeforeDisableCountsDownThenDisables) {
  TCharacterSpawnerOE* spawner = AddSpawner(1, 10, 1.0f, 3);
  spawner->spawnsBeforeDisable = 2;
  // The new limit is taken over on enabling, and AddSpawner has already enabled the spawner, so it
  // is switched off and on again.
  spawner->SetEnabled(false);
  spawner->SetEnabled(true);
  // Spawns at 1.1 and 2.2 use up the count; the update at 3.3 finds 0 and disables.
  EXPECT_EQ(Run(spawner, {0.0, 1.1, 2.2, 3.3, 4.4}), (std::vector<int32_t>{0, 1, 2, 2, 2}));
  EXPECT_EQ(spawner->enabled, 0);
  spawner->SetEnabled(true);
  // Enabling refills the count and arms the timer anew, so 5.0 spawns nothing and two more follow.
  EXPECT_EQ(Run(spawner, {5.0, 6.1, 7.2, 8.3}), (std::vector<int32_t>{2, 3, 4, 4}));
}

TEST_F(SpawnerTest, ManualTimingSpawnsOnlyByScriptAndForceOverridesCapacity) {
  TCharacterSpawnerOE* spawner = AddSpawner(1, 1, 0.1f, 3);
  spawner->timingMode = 1;
  EXPECT_EQ(Run(spawner, {0.0, 1.0, 2.0}), (std::vector<int32_t>{0, 0, 0}));
  spawner->SpawnWholeSet(false);
  // Capacity is 1, yet all three appear, because the unforced call tests for room only before it
  // starts.
  EXPECT_EQ(doubles.spawnedIndices, (std::vector<int32_t>{0, 1, 2}));
  spawner->SpawnWholeSet(false);  // at capacity
  EXPECT_EQ(doubles.spawnedIndices.size(), 3u);
  spawner->SpawnWholeSet(true);
  EXPECT_EQ(doubles.spawnedIndices.size(), 6u);
  EXPECT_EQ(spawner->remaining, -1);
  // Manual timing returns from Update before arming, and script spawns leave both the timer and
  // the remaining count untouched.
  EXPECT_EQ(spawner->nextSpawnTime, 0);
  EXPECT_TRUE(spawner->HasSpawned(doubles.made[0].As<TKZEntity>()));
}

TEST_F(SpawnerTest, SeventyFiveListedCountsAsAtCapacity) {
  // With a capacity of 1000, only the limit on listed entities can refuse a spawn here.
  TCharacterSpawnerOE* spawner = AddSpawner(2, 1000, 1.0f, 2);
  spawner->timingMode = 1;
  spawner->SpawnAmount(74, true);
  EXPECT_FALSE(spawner->IsAtCapacity());
  // At 74 the unforced call still passes the test and brings the list to 75; the next one is
  // refused.
  spawner->SpawnAmount(1, false);
  ASSERT_EQ(spawner->spawnedCharacters.GetCount(), 75);
  EXPECT_TRUE(spawner->IsAtCapacity());
  spawner->SpawnAmount(1, false);
  EXPECT_EQ(spawner->spawnedCharacters.GetCount(), 75);
}

TEST_F(SpawnerTest, DelaysFromTheMapAreTakenSafely) {
  // A delay beyond the range holds the timer at the end of time.
  TCharacterSpawnerOE* spawner = AddSpawner(2, 1, 1e30f, 1);
  Run(spawner, {5.0, 50.0});
  // The delay saturates in the conversion, and adding the current time saturates again instead of
  // wrapping to a negative due time.
  EXPECT_EQ(spawner->nextSpawnTime, std::numeric_limits<int64_t>::max());
  EXPECT_TRUE(doubles.spawnedIndices.empty());
  // NaN counts as no delay: the first update arms at now, the next spawns.
  spawner->initialSpawnDelay = std::nanf("");
  // The timer is still held at the maximum, so it must be unarmed before a new initial delay can
  // count.
  spawner->nextSpawnTime = 0;
  EXPECT_EQ(Run(spawner, {60.0, 60.000001}), (std::vector<int32_t>{0, 1}));
}

TEST_F(SpawnerTest, WholeSetModeWithoutEntriesIsAtCapacity) {
  TCharacterSpawnerOE* spawner = AddSpawner(0, 5, 1.0f, 0);
  // The answer comes before the division by the entry count, which would otherwise divide by zero;
  // Update likewise returns on an empty set.
  EXPECT_TRUE(spawner->IsAtCapacity());
  Run(spawner, {0.0, 2.0});
  EXPECT_TRUE(doubles.spawnedIndices.empty());
}

TEST_F(SpawnerTest, DeactivatedSpawnerForgetsItsCharacters) {
  TCharacterSpawnerOE* spawner = AddSpawner(1, 3, 0.1f, 3);
  spawner->SpawnWholeSet(true);
  ASSERT_EQ(doubles.watches, 3);
  // Taking the spawner out of the world deactivates it, which withdraws one watch per listed
  // character and then empties the list.
  world.GetEntityManager().GetRoot().RemoveEntity(spawner);
  EXPECT_EQ(doubles.withdrawals, 3);
  EXPECT_EQ(spawner->spawnedCharacters.GetCount(), 0);
  // A death reported late finds nothing listed.
  TCharacterSpawnerOE::OnCharacterEvent(doubles.made[0].As<TKZEntity>(), TCharacterSpawnerOE::kCharacterEventDied,
                                        spawner);
  EXPECT_FALSE(spawner->HasSpawned(doubles.made[0].As<TKZEntity>()));
  // -1 is the answer for an entity that is not listed.
  EXPECT_EQ(spawner->RemoveSpawnedEntity(doubles.made[0].As<TKZEntity>()), -1);
}

TEST_F(SpawnerTest, MissingSetIsLoggedAndDisables) {
  // Set up before the spawner so that it records from the start.
  testsupport::DebugCapture capture;
  TCharacterSpawnerOE* spawner = AddSpawner(2, 1, 1.0f, 1);
  // The link still has its target, but the target no longer yields entries. That is the case in
  // which GetCharacterSet also drops the link.
  doubles.setAttached = false;
  Run(spawner, {0.0});
  EXPECT_TRUE(capture.Contains(kDebugWarning, "CharacterSpawner could not find its CharacterSet."));
  EXPECT_EQ(spawner->enabled, 0);
  EXPECT_EQ(spawner->characters.GetTarget(), nullptr);
  EXPECT_TRUE(doubles.spawnedIndices.empty());
}

TEST_F(SpawnerTest, ReleasedEntitiesForgetTheirSpawner) {
  TCharacterSpawnerOE* spawner = AddSpawner(1, 3, 0.1f, 1);
  TERef object;
  object.Adopt(new TObjectE);
  // A real TObjectE is needed, since the characters made by the doubles have no spawner field to
  // clear. It goes straight into the list, without the services.
  auto* entity = object.As<TObjectE>();
  entity->spawner = spawner;
  spawner->spawnedCharacters.Add(entity);
  spawner->ReleaseSpawned();
  EXPECT_EQ(entity->spawner, nullptr);
  EXPECT_EQ(spawner->spawnedCharacters.GetCount(), 0);
}

TEST(CharacterSpawnerStoredForm, FieldsAndAbsentDefaults) {
  RegisterObjectClasses();
  using testsupport::ArchiveChunk;
  // Field 80 is left out on purpose, so the initial delay must fall back to field 78.
  const auto fixture = ArchiveChunk()
                           .Chunk(70, ArchiveChunk().Int(10, 5))
                           .Float(71, 4.0f)
                           .Chunk(76, ArchiveChunk().Int(10, 6))
                           .Int(77, 2)
                           .Float(78, 3.0f)
                           .Int(79, 1)
                           .Int(82, 2)
                           .Int(83, 1)
                           .Byte(84, 0)
                           .Bytes();
  TCharacterSpawnerOE read;
  ASSERT_TRUE(testsupport::ReadArchive(read, fixture));
  EXPECT_EQ(read.characters.targetId, 5);
  EXPECT_EQ(read.targetGroup.targetId, 6);
  EXPECT_EQ(read.spawnRadius, 4.0f);
  EXPECT_EQ(read.spawnCapacity, 2);
  EXPECT_EQ(read.spawnDelay, 3.0f);
  EXPECT_EQ(read.initialSpawnDelay, 3.0f) << "absent: the Spawn Delay just read";
  EXPECT_EQ(read.spawnMode, 1);
  EXPECT_EQ(read.spawnsBeforeDisable, 2);
  EXPECT_EQ(read.timingMode, 1);
  EXPECT_EQ(read.scheduleSpawnBehavior, 0);

  TCharacterSpawnerOE empty;
  // Only the delay is stored; every other value checked below has to come from its default.
  ASSERT_TRUE(testsupport::ReadArchive(empty, ArchiveChunk().Float(78, 0.5f).Bytes()));
  EXPECT_EQ(empty.spawnRadius, 0.0f);
  EXPECT_EQ(empty.spawnCapacity, 1);
  EXPECT_EQ(empty.spawnMode, 2);
  EXPECT_EQ(empty.initialSpawnDelay, 0.5f);
  EXPECT_EQ(empty.spawnsBeforeDisable, -1);
  EXPECT_EQ(empty.scheduleSpawnBehavior, 1);

  // What it wrote reads back the same; damaged archives do not crash.
  TCharacterSpawnerOE again;
  ASSERT_TRUE(testsupport::ReadArchive(again, testsupport::WriteArchive(read)));
  // Comparing the written bytes covers all stored fields at once, including those not checked one
  // by one above.
  EXPECT_EQ(testsupport::WriteArchive(again), testsupport::WriteArchive(read));
  // Cuts the archive at every length from empty to one byte short. The result of reading is
  // ignored: the loop only requires that each read returns.
  for (size_t cut = 0; cut < fixture.size(); ++cut) {
    TCharacterSpawnerOE damaged;
    testsupport::ReadArchive(damaged, fixture.data(), cut);
  }
}

TEST(SpawnDelayTest, SecondsBecomeMicrosecondsWithNaNAsZeroAndSaturation) {
  struct Case {
    float seconds;
    int64_t micro;
  } cases[] = {
      {1.0f, 1000000},
      {0.25f, 250000},
      {std::nanf(""), 0},
      {1e30f, std::numeric_limits<int64_t>::max()},
      {-1e30f, std::numeric_limits<int64_t>::min()},
      {__builtin_huge_valf(), std::numeric_limits<int64_t>::max()},
  };
  // 0.25 is exact in binary, so its product needs no rounding. The last case is positive infinity,
  // which must saturate just as 1e30 does.
  for (const Case& c : cases) EXPECT_EQ(SpawnDelayMicroseconds(c.seconds), c.micro) << c.seconds;
}

}  // namespace
