/*
 * Spawns the entries of a linked set on a timer or on request, and keeps a list of what is alive
 * to decide whether there is room for more. Update drives the timer through nextSpawnTime, which
 * is 0 while unarmed, kWaitingForRoom while full, and otherwise the due time in microseconds. When
 * due, Spawn picks entries by mode and SpawnEntry creates them through the installed object
 * services. Deaths come back through OnCharacterEvent, which shortens the list and so makes room.
 * Script-driven spawns share the list and the used-entry flags but leave the timer and the
 * remaining count alone.
 */
#include "game/Objects/Spawners/Spawners.h"

#include <cmath>
#include <limits>
#include <numbers>

#include "base/Math/ERandom.h"
#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "base/System/EDebug.h"
#include "game/Objects/ObjectServices.h"
#include "kz/World/KZWorld.h"

namespace {

constexpr uint32_t kTypeLink = 0x40000a8;
constexpr uint32_t kTypeScriptControl = 0x400a006;
constexpr uint32_t kTypeSpawnMode = 0x46009e;
constexpr uint32_t kTypeTimingMode = 0x4600ae;
constexpr int32_t kMaxRedraws = 4096;

// Without a world or a script manager nothing is attached, and DetachControl makes the matching
// test, so the two can be paired regardless of whether attaching took place.
void AttachControl(TKZWorld* world, TKZScriptControl* control) {
  if (world && world->GetScriptManager()) TKZScriptControl::Attach(world->GetScriptManager(), control, world);
}

void DetachControl(TKZScriptControl* control) {
  if (control->GetScriptManager()) control->Detach();
}

// now + delay, held at the ends of the 64-bit range.
int64_t SpawnTimeAfter(int64_t now, int64_t delay) {
  int64_t sum = 0;
  if (!__builtin_add_overflow(now, delay, &sum)) return sum;
  // A sum can only overflow when both operands have the same sign, so the sign of the delay tells
  // which end was passed.
  return delay > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

// The arguments live on the stack for the length of the call; entity is the spawner and other is
// the character concerned.
int32_t RaiseTrigger(TKZScriptTrigger* trigger, TKZEntity* spawner, TKZEntity* other) {
  TKZScriptTriggerArgs args;
  args.entity = spawner;
  args.other = other;
  return trigger->Execute(&args, nullptr);
}

}  // namespace

// Only NaN is replaced. Infinity passes through, and SpawnDelayMicroseconds catches it with its
// range tests.
float SpawnFiniteOrZero(float value) { return std::isnan(value) ? 0.0f : value; }

int64_t SpawnDelayMicroseconds(float seconds) {
  // NaN is replaced and the range tested before the cast, because converting NaN or an
  // out-of-range double to an integer is undefined in C++. A delay of 0.25 gives 250000.
  const double micro = static_cast<double>(SpawnFiniteOrZero(seconds)) * 1000000.0;
  // 2^63 is the first double outside the range.
  if (micro >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
  // -2^63 itself is representable, so treating it as the limit changes nothing.
  if (micro <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(micro);
}

TSpawnerIF::TSpawnerIF() {
  // Naming the base class calls its version directly, with no virtual dispatch. The base
  // constructor has already run, so enabled holds the base's starting value here.
  if (enabled) TMarkerObjectE::OnDisabled();
}

// spawnWorld is set only between Activate and Deactivate; outside that span the entity's own world
// time is used.
int64_t TSpawnerIF::WorldTime() { return spawnWorld ? spawnWorld->GetCurrentTime() : GetEntityWorldTime(); }

int32_t TSpawnerIF::SpawnedCount() {
  TLocalEntityList* list = GetSpawnedList();
  return list ? list->GetCount() : 0;
}

bool TSpawnerIF::IsAtCapacity() {
  const int32_t spawnedCount = SpawnedCount();
  if (spawnedCount >= kListedLimit) return true;
  // In these two modes the capacity counts single entities; otherwise it counts whole sets.
  if (spawnMode == kModeInOrder || spawnMode == kModeRandom) return spawnedCount >= spawnCapacity;
  TEObjectList* set = GetSpawnSet();
  const int64_t entries = set ? set->GetCount() : 0;
  // A set without entries never has room for one.
  if (entries <= 0) return true;
  if (spawnedCount / entries >= spawnCapacity) return true;
  // Room is needed for a complete further set. With 3 entries and capacity 2, 3 listed leave room
  // (3 + 3 = 6), while 4 do not (4 + 3 = 7 > 6), although only one set is complete. The 64-bit
  // product keeps a large capacity from overflowing.
  return spawnedCount + entries > static_cast<int64_t>(spawnCapacity) * entries;
}

void TSpawnerIF::Update(int64_t time, int64_t elapsed) {
  TMarkerObjectE::Update(time, elapsed);
  ScheduleNow();
  TKZWorld* world = GetEntityWorld();
  if (!enabled || (world && (world->GetFlags() & kWorldFlagNoSpawn)) || timingMode != 0) return;
  // Spawn only counts down, so the switch-off comes on the update after the last spawn. A value of
  // -1 never reaches 0 and means no limit.
  if (remaining == 0) {
    SetEnabled(false);
    return;
  }
  // The initial delay runs from the first update after enabling, not from the enabling itself.
  if (nextSpawnTime == 0) nextSpawnTime = SpawnTimeAfter(time, SpawnDelayMicroseconds(initialSpawnDelay));
  if (nextSpawnTime == kWaitingForRoom) {
    if (IsAtCapacity()) return;
    // The delay starts when an update notices the room, not at the death. With a delay of 1 s, a
    // death after 5.0 noticed at 6.0 makes the next spawn due at 7.0.
    nextSpawnTime = SpawnTimeAfter(time, SpawnDelayMicroseconds(spawnDelay));
  }
  // For a character spawner a failed lookup also logs and disables the spawner; the null then ends
  // this update.
  TEObjectList* set = GetSpawnSet();
  if (!set || set->GetCount() == 0) return;
  const int32_t entries = set->GetCount();
  // A changed entry count makes the old flags meaningless, so a new round begins.
  if (static_cast<int32_t>(usedEntries.size()) != entries) usedEntries.assign(entries, 0);
  bool anyClear = false;
  for (uint8_t used : usedEntries) anyClear |= used == 0;
  // Once every entry has had its turn the flags are cleared, which is what lets the in-order mode
  // go round again.
  if (!anyClear) usedEntries.assign(entries, 0);
  const int32_t spawnedCount = SpawnedCount();
  // Integer division counts complete sets only: 4 listed of a 3-entry set make 1. The zero-count
  // return above keeps the divisor positive.
  const int32_t active =
      spawnMode == kModeInOrder || spawnMode == kModeRandom ? spawnedCount : spawnedCount / entries;
  if (active >= spawnCapacity) return;
  // The time must be strictly later than the due time. A due time saturated at the 64-bit maximum
  // therefore never comes.
  if (time <= nextSpawnTime) return;
  Spawn(time);
  // The next delay counts from this update, not from the old due time, so late updates shift the
  // schedule and missed spawns are not made up. Due at 1.0 and run at 1.1, a delay of 1 s gives
  // 2.1.
  nextSpawnTime = IsAtCapacity() ? kWaitingForRoom : SpawnTimeAfter(time, SpawnDelayMicroseconds(spawnDelay));
}

void TSpawnerIF::Spawn(int64_t now) {
  TEObjectList* set = GetSpawnSet();
  const int32_t entries = set ? set->GetCount() : 0;
  if (entries <= 0) return;
  if (static_cast<int32_t>(usedEntries.size()) != entries) usedEntries.assign(entries, 0);
  switch (spawnMode) {
    case kModeWholeSet:
      // Returning here skips the countdown at the end, so a refused set does not use up a spawn.
      if (SpawnedCount() / entries + 1 > spawnCapacity) return;
      for (int32_t i = 0; i < entries; ++i) SpawnEntry(i, now);
      break;
    case kModeInOrder: {
      int32_t index = 0;
      while (index < entries && usedEntries[index]) ++index;
      // With every flag set there is no next entry, and the first one is taken.
      if (index == entries) index = 0;
      SpawnEntry(index, now);
      break;
    }
    case kModeRandom: {
      bool anyClear = false;
      for (uint8_t used : usedEntries) anyClear |= used == 0;
      // Both the redraw loop and the fallback scan end only because at least one flag is clear,
      // which this line guarantees.
      if (!anyClear) usedEntries.assign(entries, 0);
      int32_t index = RandomIndex(entries);
      // A generator that cannot step (no slot on this thread) would draw the
      // same entry for ever: after many draws the first clear entry is taken.
      for (int32_t draws = 0; usedEntries[index]; ++draws) {
        if (draws >= kMaxRedraws) {
          index = 0;
          while (usedEntries[index]) ++index;
          break;
        }
        index = RandomIndex(entries);
      }
      SpawnEntry(index, now);
      break;
    }
    default:
      return;
  }
  // Counts spawn steps, not entities: a whole set of three costs one. The step counts even if
  // SpawnEntry created nothing, since it reports no result.
  if (remaining != -1) --remaining;
}

void TSpawnerIF::Activate(TKZWorld* world) {
  TMarkerObjectE::Activate(world);
  spawnWorld = world;
}

void TSpawnerIF::Deactivate() {
  TMarkerObjectE::Deactivate();
  spawnWorld = nullptr;
}

void TSpawnerIF::OnEnabled() {
  TMarkerObjectE::OnEnabled();
  remaining = spawnsBeforeDisable;
  // 0 means unarmed, so the next update applies the initial delay again and not the delay between
  // spawns.
  nextSpawnTime = 0;
}

// Takes the entity off the list without raising a trigger or touching its back-pointer; -1 says it
// was not listed.
int32_t TSpawnerIF::RemoveSpawnedEntity(TKZEntity* entity) {
  TLocalEntityList* list = GetSpawnedList();
  if (!list || !entity || list->IndexOf(entity) < 0) return -1;
  list->Remove(entity);
  return 0;
}

void TSpawnerIF::ReleaseSpawned() {
  TLocalEntityList* list = GetSpawnedList();
  if (!list) return;
  for (int32_t i = 0; i < list->GetCount(); ++i) {
    TEObject* item = list->GetItem(i);
    // The list may hold entities of other classes, which have no spawner field, so the class is
    // tested before the cast.
    if (item && item->IsKindOf(TObjectE::kClassId)) {
      auto* object = static_cast<TObjectE*>(item);
      // The pointer is cleared only if it still names this spawner; an object since given to
      // another one keeps its owner.
      if (object->spawner == this) object->spawner = nullptr;
    }
  }
  list->SetCapacity(0);
}

void TSpawnerIF::ResetUsedFlags() {
  TEObjectList* set = GetSpawnSet();
  usedEntries.assign(set ? set->GetCount() : 0, 0);
}

TEVector3 TSpawnerIF::DrawSpawnPoint() {
  TEVector3 point = GetWorldTransform().position;
  const float u = RandomRangeFloat(0.0f, 1.0f);
  const float a = RandomRangeFloat(0.0f, 2.0f * std::numbers::pi_v<float>);
  const float b = RandomRangeFloat(0.0f, 2.0f * std::numbers::pi_v<float>);
  // With radius 4 and u = 0.25, reach is 2, so x and z each move by at most 2. All three draws
  // happen even at radius 0, so the radius does not change how many a point takes.
  const float reach = SpawnFiniteOrZero(spawnRadius) * std::sqrt(u);
  point.x += reach * std::cos(a);
  point.z += reach * std::sin(b);
  return point;
}

TCharacterSpawnerSC::TCharacterSpawnerSC() : onSpawned(this, "OnSpawned"), onKilled(this, "OnKilled") {
  AddTrigger(&onSpawned);
  AddTrigger(&onKilled);
}

TCharacterSpawnerSC::~TCharacterSpawnerSC() {
  // Members are destroyed before the base class, so the base's trigger list would be left with
  // pointers to dead triggers if they were not removed here.
  Detach();
  GetTriggers().Remove(&onKilled);
  GetTriggers().Remove(&onSpawned);
}

void TCharacterSpawnerSC::SerializeFields(TEStorageStream* stream) {
  TKZScriptControl::SerializeFields(stream);
  stream->SerializeEmbedded(&onSpawned, this, 40);
  stream->SerializeEmbedded(&onKilled, this, 41);
}

void TCharacterSpawnerSC::CreateInstance(TERef& out) { TECreateObject<TCharacterSpawnerSC>(out); }

TCharacterSpawnerOE::TCharacterSpawnerOE() = default;

// Has to run in this destructor: once it has finished, GetSpawnedList resolves to the base
// version, which returns null, and nothing would be released.
TCharacterSpawnerOE::~TCharacterSpawnerOE() { ReleaseSpawned(); }

void TCharacterSpawnerOE::SerializeFields(TEStorageStream* stream) {
  // TSpawnerIF has no SerializeFields of its own, so its settings are stored here. The remaining
  // count, due time, used flags and spawned list are not stored.
  TCustomOE::SerializeFields(stream);
  stream->SerializeEmbedded(&characters, this, 70);
  stream->SerializeFloat(spawnRadius, 71);
  stream->SerializeEmbedded(&localTriggers, this, 75);
  stream->SerializeEmbedded(&targetGroup, this, 76);
  stream->SerializeIntDefault(spawnCapacity, 1, 77);
  stream->SerializeFloatDefault(spawnDelay, 1.0f, 78);
  stream->SerializeEnumDefault(&spawnMode, 4, kModeRandom, 79);
  // The default is the spawn delay, so field 78 must be read first. An archive with 78 = 3.0 and
  // no field 80 gives an initial delay of 3.0.
  stream->SerializeFloatDefault(initialSpawnDelay, spawnDelay, 80);
  stream->SerializeEmbedded(&remoteLifeTriggers, this, 81);
  stream->SerializeIntDefault(spawnsBeforeDisable, -1, 82);
  stream->SerializeEnumDefault(&timingMode, 4, 0, 83);
  stream->SerializeByteDefault(scheduleSpawnBehavior, 1, 84);
  stream->SerializeEmbedded(&remoteCharTriggers, this, 85);
  stream->SerializeEmbedded(&remoteMountableTriggers, this, 86);
}

void TCharacterSpawnerOE::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCustomOE::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Characters", "", kTypeLink, &characters);
  answer.Member("Target Group", "", kTypeLink, &targetGroup);
  const float radius = spawnRadius;
  answer.Float("Spawn Radius (m)", "", &spawnRadius);
  // The same call serves reads and writes; comparing with the old radius queues the view only when
  // a write changed it.
  if (radius != spawnRadius) QueueViewInWorld();
  answer.Int("Spawn Capacity", "The maximum amount of spawned characters or sets active in the world.",
             &spawnCapacity);
  answer.Float("Initial Spawn Delay", "Time before the spawner first spawns once activated.", &initialSpawnDelay);
  answer.Float("Spawn Delay", "Time between subsequent spawns.", &spawnDelay);
  answer.Enum("Spawn Mode", "", kTypeSpawnMode, &spawnMode);
  // The literal is broken before "Characters" because a hex escape swallows every hex digit after
  // it, and C is one.
  answer.Int("SpawnsBeforeDisable",
             "This property sets how many times a Spawner can Spawn (\x91Sets\x92 or \x91" "Characters\x92 depending on "
             "how \x91SpawnBy\x92 property is set) before the Object is Disabled.",
             &spawnsBeforeDisable);
  answer.Enum("Timing Mode", "Automatic = Timer-based. Manual = Script based.", kTypeTimingMode, &timingMode);
  answer.Bool("Schedule Spawn Behavior", "Should this character start in its spawning behavior?",
              &scheduleSpawnBehavior);
  answer.Member("Remote Life Triggers", "These triggers are assigned to what's being spawned.", kTypeScriptControl,
                &remoteLifeTriggers);
  answer.Member("Remote Char Triggers", "These triggers are assigned to what's being spawned.", kTypeScriptControl,
                &remoteCharTriggers);
  answer.Member("Remote _MOUNTABLE_ Char Triggers",
                "These triggers are assigned to what's being spawned (use for _MOUNTABLE_ characters only).",
                kTypeScriptControl, &remoteMountableTriggers);
  answer.Member("Local Triggers", "These triggers are not assigned to the spawnee's. They're ran on the spawner itself.",
                kTypeScriptControl, &localTriggers);
}

void TCharacterSpawnerOE::CreateView(TERef& out) { TECreateObject<TCharacterSpawnerOV>(out); }

void TCharacterSpawnerOE::Activate(TKZWorld* world) {
  TSpawnerIF::Activate(world);
  if (world) {
    characters.Resolve(&world->GetEntityManager());
    targetGroup.Resolve(&world->GetEntityManager());
  }
  AttachControl(world, &localTriggers);
  AttachControl(world, &remoteLifeTriggers);
  AttachControl(world, &remoteCharTriggers);
  AttachControl(world, &remoteMountableTriggers);
  remaining = spawnsBeforeDisable;
  const TObjectServices& services = GetObjectServices();
  TKZEntity* set = characters.GetTarget();
  // Tested first because ResetUsedFlags goes through GetCharacterSet, which logs and disables when
  // there are no entries. Activation thus tolerates a missing set, and the first timed update
  // reports it.
  if (set && services.characterSetEntries && services.characterSetEntries(set)) ResetUsedFlags();
}

void TCharacterSpawnerOE::Deactivate() {
  TSpawnerIF::Deactivate();
  const TObjectServices& services = GetObjectServices();
  for (int32_t i = 0; i < spawnedCharacters.GetCount(); ++i) {
    // Watches are withdrawn while the characters are still listed; ReleaseSpawned empties the
    // list, and afterwards there would be nothing to walk.
    if (services.watchCharacter) services.watchCharacter(spawnedCharacters.GetEntity(i), this, false);
  }
  ReleaseSpawned();
  DetachControl(&localTriggers);
  DetachControl(&remoteLifeTriggers);
  DetachControl(&remoteCharTriggers);
  DetachControl(&remoteMountableTriggers);
}

TEObjectList* TCharacterSpawnerOE::GetCharacterSet() {
  const TObjectServices& services = GetObjectServices();
  TKZEntity* set = characters.GetTarget();
  TEObjectList* entries = set && services.characterSetEntries ? services.characterSetEntries(set) : nullptr;
  // A target that yields no entries is dropped from the link, so later calls find no set at all.
  if (set && !entries) characters.SetTarget(nullptr);
  if (entries) return entries;
  if (alias && alias[0]) {
    DebugPrintf("CharacterSpawner \"%s\" could not find its CharacterSet.", kDebugWarning, alias);
  } else {
    DebugWrite(kDebugWarning, "CharacterSpawner could not find its CharacterSet.");
  }
  // Disabling also keeps the timer from logging the same message on every update.
  SetEnabled(false);
  return nullptr;
}

void TCharacterSpawnerOE::SpawnEntry(int32_t index, int64_t now) {
  TEObjectList* set = GetCharacterSet();
  if (!set || index < 0 || index >= set->GetCount()) return;
  // Script calls can arrive before any update has sized the flags.
  if (static_cast<int32_t>(usedEntries.size()) != set->GetCount()) usedEntries.assign(set->GetCount(), 0);
  // Marked before the attempt, so an entry the service cannot create still uses its turn and does
  // not block the in-order mode.
  usedEntries[index] = 1;
  const TObjectServices& services = GetObjectServices();
  if (!services.spawnCharacter) return;
  TKZEntity* character = services.spawnCharacter(this, characters.GetTarget(), index, now);
  if (!character) return;
  // Holds the character through the trigger, whose script may remove it.
  TERef keep(character);
  // Raised before the character is listed: during OnSpawned, HasSpawned and the capacity test do
  // not count it yet.
  RaiseTrigger(&localTriggers.onSpawned, this, character);
  spawnedCharacters.Add(character);
  if (services.watchCharacter) services.watchCharacter(character, this, true);
  character->Update(now, 0);
}

void TCharacterSpawnerOE::SpawnWholeSet(bool force) {
  // Capacity is tested once, before the loop, so a spawner with room for one still spawns the
  // complete set.
  if (!force && IsAtCapacity()) return;
  TEObjectList* set = GetCharacterSet();
  const int32_t entries = set ? set->GetCount() : 0;
  const int64_t now = WorldTime();
  for (int32_t i = 0; i < entries; ++i) SpawnEntry(i, now);
}

void TCharacterSpawnerOE::SpawnAmount(int32_t count, bool force) {
  if (!force && IsAtCapacity()) return;
  TEObjectList* set = GetCharacterSet();
  const int32_t entries = set ? set->GetCount() : 0;
  if (entries <= 0) return;
  const int64_t now = WorldTime();
  // Entries are drawn independently of the used flags, so one may repeat within a call; a count of
  // 0 or less spawns nothing.
  for (int32_t i = 0; i < count; ++i) SpawnEntry(RandomIndex(entries), now);
}

bool TCharacterSpawnerOE::HasSpawned(const TKZEntity* entity) const {
  if (!entity) return false;
  for (int32_t i = 0; i < spawnedCharacters.GetCount(); ++i) {
    const TKZEntity* listed = spawnedCharacters.GetEntity(i);
    if (listed && listed->id == entity->id) return true;
  }
  return false;
}

void TCharacterSpawnerOE::OnCharacterEvent(TKZEntity* character, int32_t kind, void* spawner) {
  // The static_cast from void* adjusts nothing, so the pointer registered must be the
  // TCharacterSpawnerOE itself and not one of its bases.
  if (kind == kCharacterEventDied && spawner) static_cast<TCharacterSpawnerOE*>(spawner)->ForgetCharacter(character);
}

void TCharacterSpawnerOE::ForgetCharacter(TKZEntity* character) {
  // A second report of the same death stops here, so OnKilled is raised once per listing.
  if (!character || spawnedCharacters.IndexOf(character) < 0) return;
  // Keeps the character alive for the trigger, whatever the removal lets go. The removal comes
  // first, so a script in OnKilled already finds the room free.
  TERef keep(character);
  spawnedCharacters.Remove(character);
  RaiseTrigger(&localTriggers.onKilled, this, character);
}

HRESULT TCharacterSpawnerOR::CreateEntity(TERef& out) {
  TECreateObject<TCharacterSpawnerOE>(out);
  return out ? S_OK : E_FAIL;
}

void TCharacterSpawnerOV::CreateImage(TERef& out) { TECreateObject<TCharacterSpawnerOI>(out); }

void TCharacterSpawnerOV::CopyFromEntity(int32_t refresh, TKZEntity* entity) {
  TMarkerObjectV::CopyFromEntity(refresh, entity);
  // The radius travels from entity to view here and from view to image in ApplyToImage, so the
  // image never reads the entity.
  if (entity && entity->IsKindOf(TSpawnerIF::kClassId)) spawnRadius = static_cast<TSpawnerIF*>(entity)->spawnRadius;
}

void TCharacterSpawnerOV::ApplyToImage(int32_t update, TKZImage* image) {
  TMarkerObjectV::ApplyToImage(update, image);
  if (image && image->IsKindOf(TCharacterSpawnerOI::kClassId))
    static_cast<TCharacterSpawnerOI*>(image)->spawnRadius = spawnRadius;
}

void RegisterSpawnerClasses() {
  RegisterObjectClass<TCharacterSpawnerOE>();
  RegisterObjectClass<TCharacterSpawnerOR>();
  RegisterObjectClass<TCharacterSpawnerOV>();
  RegisterObjectClass<TCharacterSpawnerOI>();
  RegisterObjectClass<TCharacterSpawnerSC>();
  RegisterObjectClass<TCharacterSpawnerOELink>();
}
