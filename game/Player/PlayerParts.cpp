/*
 * Implements the player's embedded parts, which work independently of each other. The two links
 * restrict what they accept through a class filter; the script control owns three triggers and
 * RaiseOnEvent runs one of them; the cheat manager flips flags or starts a script. The last two
 * classes are driven by time: reports come in through Hit or Arm with the world time, and a
 * regular Update or Advance expires old ones and picks the next in turn.
 */
#include "game/Player/PlayerParts.h"

#include "base/Storage/EObjectCopy.h"
#include "base/Storage/EStorageStream.h"
#include "base/System/EDebug.h"
#include "game/Player/Player.h"
#include "game/Player/PlayerControl.h"
#include "game/Settings/Records/QACheats.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/World/KZWorld.h"

// The list is static, so the returned pointer stays valid, and kFilterEnd marks where a reader has
// to stop.
const uint32_t* TEntryPointLink::GetClassFilter() {
  static const uint32_t kFilter[] = {kEntryPointMarkerClassId, kFilterEnd};
  return kFilter;
}

const uint32_t* TVorthaneGateLink::GetClassFilter() {
  static const uint32_t kFilter[] = {kVorthaneGateClassId, kFilterEnd};
  return kFilter;
}

TPlayerSC::TPlayerSC()
    : lifeForce(this, "OnReceivedLifeForce"), treasure(this, "OnReceivedTreasure"), onEvent(this, "OnEvent") {
  AddTrigger(&lifeForce);
  AddTrigger(&onEvent);
  AddTrigger(&treasure);
}

TPlayerSC::~TPlayerSC() {
  // The members go with the control, not with the list's references.
  Detach();
  GetTriggers().Remove(&treasure);
  GetTriggers().Remove(&onEvent);
  GetTriggers().Remove(&lifeForce);
}

void TPlayerSC::SerializeFields(TEStorageStream* stream) {
  TKZScriptControl::SerializeFields(stream);
  // The ids 30 to 32 are the stored format; changing one would keep earlier data from finding its
  // trigger.
  stream->SerializeEmbedded(&lifeForce, this, 30);
  stream->SerializeEmbedded(&onEvent, this, 31);
  stream->SerializeEmbedded(&treasure, this, 32);
}

void TPlayerSC::CreateInstance(TERef& out) { TECreateObject<TPlayerSC>(out); }

void RaiseOnEvent(TPlayerSC* control, TKZEntity* entity, int32_t event) {
  TKZScriptManager* manager = control ? control->GetScriptManager() : nullptr;
  if (!manager) return;
  // A script may detach the control; the manager stays the one the event
  // was pushed on.
  TERef heldManager(manager);
  TERef heldControl(control);
  // The push and the pop must stay paired around the run. An event raised from inside the script
  // then finds its own number on top, and the outer number is back once the inner run ends.
  manager->PushEvent(event);
  const TKZScriptTriggerArgs args{entity, nullptr, nullptr};
  control->onEvent.Execute(&args, nullptr);
  manager->PopEvent();
}

// ---------------------------------------------------------------------------
// Cheats.

bool IsToggledCheat(int32_t id) {
  switch (id) {
    case 2:
    case 5:
    case 7:
    case 13:
    case 17:
    case 18:
    case 23:
      return true;
    default:
      return id >= 30 && id <= 63;
  }
}

bool TCheatManagerE::IsCheatOn(int32_t id) const {
  if (id < 0 || id > 63) return false;
  // The flags are split over two 32-bit words: id 37 is word 37 / 32 = 1, bit 37 % 32 = 5. The
  // range check above keeps both the index and the shift valid.
  return (flags[id / 32] >> (id % 32)) & 1u;
}

bool TCheatManagerE::Execute(int32_t id, int32_t index, const TResourceCheatScriptList* scripts) {
  if (id < 0 || id > 63) return false;
  if (id == kScriptCheat) {
    TScriptCheatData* cheat = scripts ? scripts->GetCheat(index) : nullptr;
    TKZWorld* world = owner ? owner->control.GetWorld() : nullptr;
    TKZScriptManager* manager = world ? world->GetScriptManager() : nullptr;
    // True means the id is a valid one, not that something ran: a missing script or script manager
    // still answers true.
    if (!cheat || !manager) return true;
    // A copy runs: the script may change what it runs from.
    TERef copy;
    if (Failed(CloneObject(&cheat->script, copy)) || !copy.As<TKZScriptData>()) return true;
    const TKZScriptOrigin origin{TKZScriptOrigin::kGame, "QA Script Cheat", {0, 0}};
    manager->ExecuteScript(owner, copy.As<TKZScriptData>(), nullptr, nullptr, &origin);
    return true;
  }
  if (IsToggledCheat(id)) {
    // Carrying out the same cheat a second time switches it off again.
    flags[id / 32] ^= 1u << (id % 32);
    return true;
  }
  DebugPrintf("Cheat %d waits for the part of the game it changes.", kDebugProgress, id);
  return true;
}

// ---------------------------------------------------------------------------
// Minion marker cycle.

void TMinionAlerts::SetUp(float quietSeconds, float delaySeconds, float publishSeconds, const TEObject* entry) {
  static constexpr int32_t kKinds[4] = {1, 2, 4, 8};
  auto micros = [](float seconds) {
    int64_t out = 0;
    return SecondsToMicroseconds(seconds, &out) ? out : 0;
  };
  for (int32_t i = 0; i < 4; ++i) {
    records[i] = Record();
    // Hit ignores a record in state 0, so a record reacts to reports once it has been set up.
    records[i].state = 1;
    records[i].kind = kKinds[i];
    records[i].quietTime = micros(quietSeconds);
    records[i].delay = micros(delaySeconds);
    records[i].entry = entry;
  }
  current = 0;
  nextPublish = 0;
  publishPeriod = micros(publishSeconds);
  output = Output();
}

// The first hit sets both deadlines; later ones move just the quiet deadline, so the show deadline
// measures from the start of the series. With 2 s quiet time and 3 s delay, hits at 0, 1.5 and 3 s
// move the quiet deadline to 2, 3.5 and 5 s, and an update at 3 s raises the record. A lone hit at
// 0 s is armed again from 2 s on without being raised.
void TMinionAlerts::Hit(int32_t colourIndex, const TEVector3& position, int64_t now) {
  if (colourIndex < 0 || colourIndex >= 4) return;
  Record& record = records[colourIndex];
  record.position = position;
  if (record.state == 1) {
    record.state = 2;
    record.quietDeadline = now + record.quietTime;
    record.showDeadline = now + record.delay;
  } else if (record.state == 2) {
    record.quietDeadline = now + record.quietTime;
  }
}

void TMinionAlerts::Update(int64_t now) {
  // A published alert therefore lasts for one update; the updates until the next publish time
  // leave the output empty.
  output = Output();
  for (Record& record : records) {
    if (record.state != 2) continue;
    if (now < record.quietDeadline) {
      if (now >= record.showDeadline) record.raised = 1;
    } else {
      record.state = 1;
      record.raised = 0;
    }
  }
  if (now < nextPublish) return;
  // The search starts after the current record and ends on it: from 2 it looks at 3, 0, 1, 2. A
  // single raised kind is thus published again each period.
  for (int32_t step = 1; step <= 4; ++step) {
    const int32_t index = (current + step) % 4;
    if (!records[index].raised) continue;
    current = index;
    output.entry = records[index].entry;
    output.kind = records[index].kind;
    output.position = records[index].position;
    // Moves on only when something is published, so after a quiet spell the next raised kind does
    // not wait.
    nextPublish = now + publishPeriod;
    return;
  }
}

void MinionMarkerCycle::Setup(int32_t playerIndex, int64_t window) {
  playerIndex_ = playerIndex;
  // A window below 0 becomes 0, which also keeps the subtraction in Arm from overflowing.
  window_ = window > 0 ? window : 0;
  for (Entry& entry : entries_) entry = Entry{};
  current_ = -1;
}

void MinionMarkerCycle::Arm(int32_t colourIndex, const TEVector3& position, int64_t now) {
  if (colourIndex < 0 || colourIndex > 3) return;
  Entry& entry = entries_[colourIndex];
  entry.armed = true;
  entry.position = position;
  // Arming again restarts the window. A sum past the largest time is held at INT64_MAX instead of
  // wrapping into the past.
  entry.until = now > INT64_MAX - window_ ? INT64_MAX : now + window_;
}

void MinionMarkerCycle::Advance(int64_t now) {
  for (Entry& entry : entries_)
    if (entry.armed && now >= entry.until) entry.armed = false;
  for (int32_t step = 1; step <= 4; ++step) {
    // From -1 the four steps give 0, 1, 2, 3; from 2 they give 3, 0, 1, 2, so the current entry
    // stays when it is the only one armed.
    const int32_t next = (current_ + step + 4) % 4;
    if (entries_[next].armed) {
      current_ = next;
      return;
    }
  }
  current_ = -1;
}

bool MinionMarkerCycle::IsArmed(int32_t colourIndex) const {
  return colourIndex >= 0 && colourIndex < 4 && entries_[colourIndex].armed;
}

void RegisterPlayerPartClasses() {
  RegisterObjectClass<TEntryPointLink>();
  RegisterObjectClass<TVorthaneGateLink>();
  RegisterObjectClass<TCheatManagerE>();
}
