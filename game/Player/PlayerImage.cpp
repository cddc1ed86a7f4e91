/*
 * Turns a copied snapshot of one player into what the main thread shows, plays and selects. Each
 * frame, UpdateFrame passes the local player's place to the scene, plays a waiting sound, ages the
 * debug drawings, follows the charge state with a stage sound and marks entity images. Messages
 * enter through HandleCommand, which hands some to the listeners at once and queues others until
 * TakeCameraCommands empties the queue. Record locks form a stack shared by LockPlayerData,
 * UnlockPlayerData and EnterScene, so they must be released in the reverse of the order they were
 * taken.
 */
#include "game/Player/PlayerImage.h"

#include <cstring>
#include <string>

#include "base/System/EDebug.h"
#include "game/Entity/Core/LocalImage.h"
#include "game/Player/PlayerControl.h"
#include "game/Player/Spells/PlayerSpells.h"
#include "kz/Sound/KZSoundEngine.h"
#include "kz/Sound/KZSoundRecords.h"
#include "sound/SoundResources.h"
#include "kz/Core/KZClient.h"
#include "kz/World/KZScene.h"

// Kinds are single bits, so a combination such as 3 has no index and gives -1. Callers must test
// for that before using the result as an array index.
int32_t TPlayerI::KindIndex(int32_t kind) {
  switch (kind) {
    case 1: return 0;
    case 2: return 1;
    case 4: return 2;
    case 8: return 3;
    default: return -1;
  }
}

int32_t TPlayerI::GetMinionCountByIndex(int32_t kind, int32_t variant) const {
  // The variant is checked before the kind, so a bad variant gives 0 even for kKindAll. With a
  // valid one, kKindAll ignores the variant: asking for variant 1 still returns the total of all
  // variants.
  if (variant < 0 || variant > 2) return 0;
  if (kind == kKindAll) return livingTotal;
  const int32_t index = KindIndex(kind);
  return index < 0 ? 0 : livingCounts[index][variant];
}

int32_t TPlayerI::GetBusyMinionCountByIndex(int32_t kind, int32_t variant) const {
  if (variant < 0 || variant > 2) return 0;
  if (kind == kKindAll) return busyTotal;
  const int32_t index = KindIndex(kind);
  return index < 0 ? 0 : busyCounts[index][variant];
}

int32_t TPlayerI::GetMinionCount(int32_t kind) const {
  // Summed from the record's own counts rather than taken from livingTotal, which is a separate
  // field of the snapshot.
  if (kind == kKindAll) return recordCounts[0] + recordCounts[1] + recordCounts[2] + recordCounts[3];
  const int32_t index = KindIndex(kind);
  return index < 0 ? 0 : recordCounts[index];
}

void TPlayerI::EnterScene(TKZScene* scene) {
  TKZImage::EnterScene(scene);
  // In a scene of another class the image keeps the number it had, -1 if it never took one.
  if (auto* local = dynamic_cast<TLocalImageScene*>(scene)) imageNumber = local->NextImageIndex();
  // A record still held from an earlier scene is let go.
  while (!heldLocks_.empty()) {
    TEObject* record = heldLocks_.back();
    // The call needs a non-null pointer only to get past its first check; the entry it releases is
    // the last of heldLocks_, which it also removes, and that is what brings this loop to its end.
    UnlockPlayerData(&record);
  }
  SetWantsFrameUpdate(true);
}

bool TPlayerI::IsLocalPlayer() const {
  TKZScene* scene = manager ? manager->GetScene() : nullptr;
  // The test for playerId >= 0 keeps an image that still has the default -1 from matching a client
  // whose own index is -1.
  return scene && scene->client && playerId >= 0 && scene->client->GetLocalPlayerIndex() == playerId;
}

void TPlayerI::UpdateFrame(const TKZImageFrameRecord& frame) {
  TKZImage::UpdateFrame(frame);
  TKZScene* scene = manager ? manager->GetScene() : nullptr;
  auto* own = dynamic_cast<TLocalImageScene*>(scene);
  const bool local = IsLocalPlayer();
  if (own && local) own->SetLocalPlayerFocus(characterPosition, kLocalFocusRadius);
  if (pendingSound.set && own && !own->SuppressesPlayerSounds() && local && pendingSound.playerId == playerId)
    own->PlaySoundSetAt(pendingSound.set.Get(), pendingSound.position);
  // Cleared whether or not it was played, so a sound held back in this frame is not heard late in
  // another.
  pendingSound = TPlayerPositionalSound();
  drawings.Age(frame.elapsed);
  UpdateStageSound(frame.elapsed);
  StampTaskIcons();
}

void TPlayerI::UpdateStageSound(int64_t elapsed) {
  ISESoundEngine* engine = GetSoundEngine();
  const bool changed = chargeState != lastChargeState;
  if (changed) {
    if (stageSound != 0 && engine) engine->QueueStopSound(stageSound);
    // The id is forgotten even without an engine, so an old id is never stopped after the state
    // has moved on.
    stageSound = 0;
    lastChargeState = chargeState;
  }
  // Charge states 3, 4 and 5 become stages 0, 1 and 2. Any other state leaves here, after the
  // change above has already stopped the old sound.
  const int32_t stage = chargeState - 3;
  if (stage < 0 || stage > 2 || !spellLibrary) return;
  // A delay that is no positive number repeats nothing.
  int64_t repeat = 0;
  const float delay = spellLibrary->stageSoundDelays[stage];
  // Written as a negated comparison so that a NaN delay also ends up as no repeat.
  if (!(delay > 0.0f) || !SecondsToMicroseconds(delay, &repeat)) repeat = 0;
  // Time running backwards counts as none. With a delay of 0.5 s and frames of 16000 microseconds,
  // the countdown starts at 500000, stands at 4000 after 31 frames and reaches -12000 on the 32nd,
  // which plays the sound again.
  stageSoundCountdown -= elapsed > 0 ? elapsed : 0;
  if (!changed && !(repeat > 0 && stageSoundCountdown <= 0)) return;
  // Restarted from the full delay, so the overshoot of a late frame is dropped. It is set before
  // the sample is looked up: a missing sample is tried again only after the next delay, or at the
  // next change of state when nothing repeats.
  stageSoundCountdown = repeat;
  // The library is the system pack's, read only on this side.
  auto& link = const_cast<TSESFXResourceLink&>(spellLibrary->stageSounds[stage]);
  TEResource* sample = link.GetResource();
  if (!sample || !engine) return;
  TSESamplePlayInfo info;
  info.sample = sample;
  info.positional = 0;
  info.volume = spellLibrary->stageSoundVolume;
  info.loopCount = 1;
  // A repeat replaces the id of the play before it, so a change of state stops the latest play
  // only.
  stageSound = engine->QueuePlaySample(info);
}

void TPlayerI::StampTaskIcons() {
  if (!manager) return;
  for (const TPlayerStatusList::Entry& entry : statusEntries) {
    if (entry.record.entityId == -1) continue;
    TKZImage* found = manager->FindImageById(entry.record.entityId);
    // The class test must come before the static_cast, since the manager finds images of any class
    // by id.
    if (!found || !found->IsKindOf(TLocalImage::kClassId)) continue;
    auto* image = static_cast<TLocalImage*>(found);
    image->showStatus = 1;
    image->status = entry.record;
  }
}

namespace {

constexpr int32_t kRingStrokes = 16;

// A ring of strokes about the axis (normalised here; a zero axis draws
// nothing).
void DrawRing(TPlayerI::SegmentSink segment, void* user, const TEVector3& centre, TEVector3 axis, float radius,
              uint32_t colour) {
  const float length = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
  // The negated test also refuses a NaN length, and it keeps the divisions below from dividing by
  // zero.
  if (!(length > 0.0f) || !std::isfinite(radius)) return;
  axis = {axis.x / length, axis.y / length, axis.z / length};
  // Two unit vectors across the axis.
  TEVector3 helper = std::fabs(axis.y) < 0.9f ? TEVector3{0.0f, 1.0f, 0.0f} : TEVector3{1.0f, 0.0f, 0.0f};
  // The cross product of axis and helper. A helper parallel to the axis would give a zero vector,
  // hence the switch to x once the axis leans mostly along y. For the axis (0, 1, 0) the helper is
  // (1, 0, 0), u becomes (0, 0, -1) and v (-1, 0, 0).
  TEVector3 u = {axis.y * helper.z - axis.z * helper.y, axis.z * helper.x - axis.x * helper.z,
                 axis.x * helper.y - axis.y * helper.x};
  const float ul = std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z);
  u = {u.x / ul, u.y / ul, u.z / ul};
  // Axis and u are unit vectors at right angles, so v already has length 1 and needs no
  // normalising.
  const TEVector3 v = {axis.y * u.z - axis.z * u.y, axis.z * u.x - axis.x * u.z, axis.x * u.y - axis.y * u.x};
  auto at = [&](int32_t i) {
    const float angle = 6.2831855f * static_cast<float>(i) / static_cast<float>(kRingStrokes);
    const float c = std::cos(angle) * radius, s = std::sin(angle) * radius;
    return TEVector3{centre.x + u.x * c + v.x * s, centre.y + u.y * c + v.y * s, centre.z + u.z * c + v.z * s};
  };
  // Each stroke spans 22.5 degrees. The last one ends at i = 16, a full turn, and so closes the
  // ring at its starting point.
  for (int32_t i = 0; i < kRingStrokes; ++i) segment(user, at(i), at(i + 1), colour);
}

}  // namespace

void TPlayerI::DrawExtras(SegmentSink segment, void* user) const {
  if (!segment) return;
  for (const auto& line : drawings.lines) segment(user, line.ends[0], line.ends[1], line.colour);
  for (const auto& capsule : drawings.capsules) segment(user, capsule.ends[0], capsule.ends[1], capsule.colour);
  for (const auto& quad : drawings.quads)
    for (int32_t i = 0; i < 4; ++i) segment(user, quad.corners[i], quad.corners[(i + 1) % 4], quad.colour);
  // A box's corners: the bottom four, then the top four above them.
  static constexpr int32_t kBoxEdges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                               {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
  for (const auto& box : drawings.boxes)
    for (const auto& edge : kBoxEdges) segment(user, box.corners[edge[0]], box.corners[edge[1]], box.colour);
  for (const auto& marker : drawings.markers) {
    const TEVector3& p = marker.point;
    segment(user, {p.x - 0.25f, p.y, p.z}, {p.x + 0.25f, p.y, p.z}, marker.colour);
    segment(user, {p.x, p.y - 0.25f, p.z}, {p.x, p.y + 0.25f, p.z}, marker.colour);
    segment(user, {p.x, p.y, p.z - 0.25f}, {p.x, p.y, p.z + 0.25f}, marker.colour);
  }
  for (const auto& sphere : drawings.spheres)
    for (const TEVector3& axis : {TEVector3{1.0f, 0.0f, 0.0f}, TEVector3{0.0f, 1.0f, 0.0f}, TEVector3{0.0f, 0.0f, 1.0f}})
      DrawRing(segment, user, sphere.centre, axis, sphere.radius, sphere.colour);
  for (const auto& circle : drawings.circles) DrawRing(segment, user, circle.centre, circle.axis, circle.radius, circle.colour);
}

bool TPlayerI::IsKindAvailable(int32_t kind) const {
  const int32_t index = KindIndex(kind);
  // kKindAll has no index and is therefore reported as not available.
  return index >= 0 && kindAvailable[index] != 0;
}

bool TPlayerI::StepMinionSelection(Selection* selection, bool forward, bool smart) const {
  static constexpr int32_t kOrder[4] = {1, 4, 2, 8};
  // Four kinds with three variants each can list 12 entries at most, so the array cannot overflow.
  Selection listed[12];
  int32_t count = 0;
  int32_t position = 0;
  bool found = false;
  for (int32_t kind : kOrder) {
    const int32_t* counts = livingCounts[KindIndex(kind)];
    const bool both = counts[1] > 0 && counts[2] > 0;
    for (int32_t variant = 0; variant < 3; ++variant) {
      // The place is noted before the entry can be skipped below, so a selection whose minions are
      // all gone still knows where it stood: position is the number of listed entries ahead of it.
      if (!found && selection->kind == kind && selection->variant == variant) {
        position = count;
        found = true;
      }
      // With smart selection, a kind with counts {5, 0, 5} lists variant 0 alone, because its
      // variant 2 would select the same five minions.
      if (counts[variant] <= 0 || (smart && variant > 0 && !both)) continue;
      listed[count].kind = kind;
      listed[count].variant = variant;
      ++count;
    }
  }
  if (count == 0) return false;
  // A selection of kKindAll matches no entry. From position 0, forward then takes the first listed
  // entry and backward wraps to the last.
  if (!found) position = 0;
  int32_t pick;
  // The selection has no minions and stood behind every listed entry. Both directions then take
  // the last entry, and listed[position] is not read past the filled part.
  if (position >= count) {
    pick = count - 1;
  } else if (forward) {
    // The selection itself is listed at the position when it has minions.
    const bool listedHere = listed[position].kind == selection->kind && listed[position].variant == selection->variant;
    // When the selection is not listed, the entry at its position is already the next one. If
    // (1,0), (4,0), (4,1) and (4,2) are listed and the selection is (1,2), the position is 1:
    // forward takes (4,0), backward (1,0).
    pick = listedHere ? (position + 1) % count : position;
  } else {
    pick = (position + count - 1) % count;
  }
  *selection = listed[pick];
  return true;
}

// ---------------------------------------------------------------------------
// Listeners and the player's record.

namespace {

// One pair of functions serves all player images; the image passed to each call tells them apart.
TPlayerI::DataLock gDataLock = nullptr;
TPlayerI::DataUnlock gDataUnlock = nullptr;

}  // namespace

void TPlayerI::AddListener(Listener callback, void* user) {
  if (!callback) return;
  for (const ListenerEntry& entry : listeners_)
    if (entry.callback == callback && entry.user == user) return;
  listeners_.push_back({callback, user});
}

void TPlayerI::RemoveListener(Listener callback, void* user) {
  for (auto it = listeners_.begin(); it != listeners_.end(); ++it) {
    if (it->callback == callback && it->user == user) {
      listeners_.erase(it);
      // The erase invalidates the iterator, so the loop must not go on. One removal is enough, as
      // AddListener keeps pairs unique.
      return;
    }
  }
}

void TPlayerI::NotifyListeners(int32_t event, const TPlayerImageEvent& data) {
  // A listener may remove itself (or another): each is called only while
  // it is still listed.
  const std::vector<ListenerEntry> snapshot = listeners_;
  // Walking the copy keeps the loop valid when a callback adds or removes listeners. One added
  // during the event is first called for the next event.
  for (const ListenerEntry& entry : snapshot) {
    bool listed = false;
    for (const ListenerEntry& current : listeners_) listed = listed || (current.callback == entry.callback && current.user == entry.user);
    if (listed) entry.callback(entry.user, event, data);
  }
}

void TPlayerI::InstallDataLock(DataLock lock, DataUnlock unlock) {
  gDataLock = lock;
  gDataUnlock = unlock;
}

int32_t TPlayerI::LockPlayerData(TEObject** out) {
  if (out) *out = nullptr;
  if (!gDataLock || !out) return -1;
  TEObject* held = nullptr;
  // A return of 0 means the lock was taken. Each success of this method must be matched by one
  // UnlockPlayerData, or the lock stays held until the image next enters a scene.
  if (gDataLock(this, out, &held) == 0) {
    if (*out) {
      heldLocks_.push_back(held);
      return 0;
    }
    // Held without a record to read: let go at once.
    if (gDataUnlock) gDataUnlock(this, held);
  }
  *out = nullptr;
  return -1;
}

void TPlayerI::UnlockPlayerData(TEObject** record) {
  // A null record marks a lock that failed or was already released, so a second call with the same
  // pointer does not release someone else's lock.
  if (!record || !*record) return;
  *record = nullptr;
  if (heldLocks_.empty()) return;
  // The lock taken is the one released, also when the player's table
  // changed since.
  TEObject* held = heldLocks_.back();
  // The newest lock is released whichever record is passed. If A and then B were locked, the first
  // unlock releases B, even when given A's pointer.
  heldLocks_.pop_back();
  if (gDataUnlock) gDataUnlock(this, held);
}

// HandleCommand asks EventOfMessage first, so a number must not be in both tables: it would go to
// the listeners and never be kept.
bool TPlayerI::IsCameraCommand(int32_t command) {
  switch (command) {
    case 0x2005: case 0x2009: case 0x200A: case 0x200B: case 0x200C: case 0x200D: case 0x2013:
    case 0x201B: case 0x2021: case 0x2025: case 0x2026: case 0x2027: case 0x2029: case 0x202A:
    case 0x202B: case 0x202F: case 0x2032: case 0x2035: case 0x2036: case 0x2038: case 0x2039:
    case 0x203D: case 0x203E: case 0x2045: case 0x2048: case 0x204C: case 0x205E: case 0x2068:
    case 0x2069: case 0x206A: case 0x206B: case 0x206C: case 0x206D: case 0x206E: case 0x206F:
    case 0x2070: case 0x2071: case 0x2074: case 0x2075: case 0x2077: case 0x2078: case 0x207C:
    case 0x207D:
      return true;
    default: return false;
  }
}

int32_t TPlayerI::EventOfMessage(int32_t command) {
  switch (command) {
    case 0x2002: return 1;
    case 0x2017: return 4;
    case 0x2018: return 5;
    // Both messages raise event 7, and the listener is not told which of them arrived.
    case 0x201D: case 0x2023: return 7;
    case 0x2024: return 8;
    case 0x2033: return 9;
    case 0x2034: return 10;
    case 0x203F: return 11;
    case 0x2040: return 12;
    case 0x2043: return 13;
    case 0x2044: return 14;
    case 0x205F: return 15;
    case 0x2063: return 16;
    case 0x2072: return 17;
    case 0x2079: return 18;
    case 0x207A: return 19;
    case 0x207E: return 20;
    default: return 0;
  }
}

namespace {

// The message's text: up to its zero, never past its data.
std::string TextWithin(const void* data, int32_t length) {
  if (!data || length <= 0) return std::string();
  const auto* text = static_cast<const char*>(data);
  // The search is bounded by the length, so text without a zero is taken whole. The six bytes
  // "abc", zero, "xy" give "abc".
  const void* zero = std::memchr(text, 0, static_cast<size_t>(length));
  return std::string(text, zero ? static_cast<size_t>(static_cast<const char*>(zero) - text) : static_cast<size_t>(length));
}

}  // namespace

void TPlayerI::HandleCommand(int32_t command, const void* data, int32_t length) {
  if (command < kFirstViewMessage || command > kLastViewMessage) {
    TKZImage::HandleCommand(command, data, length);
    return;
  }
  // From here on a positive length guarantees data to read, which the copies below rely on.
  if (length < 0 || (length > 0 && !data)) return;
  if (const int32_t event = EventOfMessage(command)) {
    TPlayerImageEvent record;
    // Points into the sender's buffer without a copy, so a listener that needs the data after its
    // call must copy it.
    record.data = length > 0 ? data : nullptr;
    record.length = length;
    // Words (an entity, a number; a quest's state leads its notification)
    // or, for 0x2002, three values; the listener reads the rest.
    if (length >= 4) {
      // Copied bytewise because the data need not be aligned. The same four bytes fill value and
      // entity, and from 12 bytes on also values[0], there read as a float. Shorter data leaves
      // entity at -1 and value at 0.
      std::memcpy(&record.value, data, 4);
      record.entity = record.value;
    }
    if (length >= 12) std::memcpy(record.values, data, 12);
    NotifyListeners(event, record);
    return;
  }
  if (command == 0x2037) {
    DebugWrite(kDebugProgress, TextWithin(data, length).c_str());
    return;
  }
  if (!IsCameraCommand(command)) return;
  CameraCommand kept;
  // Tested before the copy, which would otherwise write past the array: 152 bytes still fit, 153
  // do not.
  if (length > static_cast<int32_t>(sizeof kept.data)) return;
  kept.command = command;
  kept.length = length;
  if (length > 0) std::memcpy(kept.data, data, static_cast<size_t>(length));
  // Another station's player has no client here to take them: only the
  // latest are kept.
  if (cameraCommands_.size() >= kKeptCameraCommands) cameraCommands_.erase(cameraCommands_.begin());
  // Room was made above, so the queue never grows beyond 64 entries; a 65th message pushes out the
  // oldest.
  cameraCommands_.push_back(kept);
}

void TPlayerI::TakeCameraCommands(std::vector<CameraCommand>* out) {
  out->clear();
  // Swapping with the emptied vector hands the commands over in arrival order without copying them
  // and leaves the image's queue empty, so each is taken once.
  out->swap(cameraCommands_);
}
