#include "game/Player/PlayerImage.h"

#include <cstring>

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
  if (kind == kKindAll) return recordCounts[0] + recordCounts[1] + recordCounts[2] + recordCounts[3];
  const int32_t index = KindIndex(kind);
  return index < 0 ? 0 : recordCounts[index];
}

void TPlayerI::EnterScene(TKZScene* scene) {
  TKZImage::EnterScene(scene);
  SetWantsFrameUpdate(true);
}

void TPlayerI::UpdateFrame(const TKZImageFrameRecord& frame) {
  TKZImage::UpdateFrame(frame);
  drawings.Age(static_cast<float>(static_cast<double>(frame.elapsed) * 0.000001));
}

bool TPlayerI::IsKindAvailable(int32_t kind) const {
  const int32_t index = KindIndex(kind);
  return index >= 0 && kindAvailable[index] != 0;
}

bool TPlayerI::StepMinionSelection(Selection* selection, bool forward, bool smart) const {
  static constexpr int32_t kOrder[4] = {1, 4, 2, 8};
  Selection listed[12];
  int32_t count = 0;
  int32_t position = 0;
  bool found = false;
  for (int32_t kind : kOrder) {
    const int32_t* counts = livingCounts[KindIndex(kind)];
    const bool both = counts[1] > 0 && counts[2] > 0;
    for (int32_t variant = 0; variant < 3; ++variant) {
      if (!found && selection->kind == kind && selection->variant == variant) {
        position = count;
        found = true;
      }
      if (counts[variant] <= 0 || (smart && variant > 0 && !both)) continue;
      listed[count].kind = kind;
      listed[count].variant = variant;
      ++count;
    }
  }
  if (count == 0) return false;
  if (!found) position = 0;
  int32_t pick;
  if (position >= count) {
    pick = count - 1;
  } else if (forward) {
    // The selection itself is listed at the position when it has minions.
    const bool listedHere = listed[position].kind == selection->kind && listed[position].variant == selection->variant;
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
      return;
    }
  }
}

void TPlayerI::NotifyListeners(int32_t event, const TPlayerImageEvent& data) {
  // A listener may remove itself (or another): each is called only while
  // it is still listed.
  const std::vector<ListenerEntry> snapshot = listeners_;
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
  if (gDataLock(this, out) == 0) {
    if (*out) return 0;
    // Held without a record to read: let go at once.
    if (gDataUnlock) gDataUnlock(this);
  }
  *out = nullptr;
  return -1;
}

void TPlayerI::UnlockPlayerData(TEObject** record) {
  if (!record || !*record) return;
  if (gDataUnlock) gDataUnlock(this);
  *record = nullptr;
}

bool TPlayerI::IsCameraCommand(int32_t command) {
  switch (command) {
    case 0x200B:
    case 0x2021:
    case 0x2026:
    case 0x2027:
    case 0x2045:
    case 0x206F:
    case 0x2070: return true;
    default: return false;
  }
}

void TPlayerI::HandleCommand(int32_t command, const void* data, int32_t length) {
  if (!IsCameraCommand(command)) {
    TKZImage::HandleCommand(command, data, length);
    return;
  }
  CameraCommand kept;
  if (length < 0 || length > static_cast<int32_t>(sizeof kept.data) || (length > 0 && !data)) return;
  kept.command = command;
  kept.length = length;
  if (length > 0) std::memcpy(kept.data, data, static_cast<size_t>(length));
  // Another station's player has no client here to take them: only the
  // latest are kept.
  if (cameraCommands_.size() >= kKeptCameraCommands) cameraCommands_.erase(cameraCommands_.begin());
  cameraCommands_.push_back(kept);
}

void TPlayerI::TakeCameraCommands(std::vector<CameraCommand>* out) {
  out->clear();
  out->swap(cameraCommands_);
}
