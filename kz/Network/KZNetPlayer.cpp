/*
 * Keeps a queue of command frames per player, sorted by tick, which ReceiveCommandMessage fills
 * and TakeFrame empties from the front, along with the player's link, client id and ping figures.
 * For the local player, SubmitClientCommand first sorts copies of commands into an outgoing or a
 * local-only list; FillMessage moves the outgoing ones into a message, and ReceiveCommandMessage
 * adds the local-only ones to the frame it builds. lock_ guards the frames and command lists, the
 * table's lock guards the name and the local player's client_, and the client id and lost mark are
 * atomics.
 */
#include "kz/Network/KZNetPlayer.h"

#include <cstring>

#include "base/Storage/EObjectCopy.h"
#include "base/System/EDebug.h"
#include "kz/Network/KZNetMessage.h"
#include "kz/Network/KZNetPlayerTable.h"
#include "kz/Network/KZNetStates.h"
#include "kz/Network/KZNetSyncChecker.h"
#include "kz/Network/KZNetSystem.h"
#include "kz/Network/KZNetTickQueue.h"
#include "kz/Network/KZNetTools.h"
#include "kz/Network/KZNetworkControlThread.h"

namespace {

// Context time-out of the players' remote calls.
constexpr uint32_t kCallTimeoutMs = 5000;
// In the units of UpdatePing's `now`: after a ping at 1,000,000 the next one goes out once `now`
// is above 1,400,000.
constexpr int64_t kPingInterval = 400000;

TKZNetworkControlThread* ThreadOf(TKZNetSystem* system) { return system ? system->GetThread() : nullptr; }

bool Networked(TKZNetSystem* system) {
  TKZNetworkControlThread* thread = ThreadOf(system);
  return thread && thread->IsNetworked();
}

// The table's lock, when the player belongs to one.
class TableLock {
 public:
  // Without a system there is no table to lock, and the guard does nothing.
  explicit TableLock(TKZNetSystem* system) : lock_(system ? &system->GetPlayers().GetLock() : nullptr) {
    if (lock_) lock_->Enter();
  }
  ~TableLock() {
    if (lock_) lock_->Leave();
  }
  TableLock(const TableLock&) = delete;
  TableLock& operator=(const TableLock&) = delete;

 private:
  TECriticalSection* lock_;
};

}  // namespace

// Fills the whole field and keeps its last byte zero, so the text stays terminated: "abcdefghij"
// in a field of 8 becomes "abcdefg" and a zero. A null text gives an all-zero field. `field` must
// be at least 1.
void WriteNetTextField(uint8_t* out, int32_t field, const char* text) {
  std::memset(out, 0, static_cast<size_t>(field));
  size_t length = text ? std::strlen(text) : 0;
  if (length > static_cast<size_t>(field - 1)) length = static_cast<size_t>(field - 1);
  if (length > 0) std::memcpy(out, text, length);
}

// ---------------------------------------------------------------------------
// TKZNetPlayer

TKZNetPlayer::~TKZNetPlayer() {
  TECriticalSectionGuard guard(lock_);
  ClearFrames();
}

void TKZNetPlayer::ClearFrames() { frames_.SetCount(0); }

// Keeps frames_ in rising tick order, which HasFrameFor and TakeFrame rely on as they look at the
// front alone. The strict comparison puts a frame behind those of the same tick: 11 added to 10,
// 11, 12 lands just before 12. The caller holds lock_ and uses the returned frame under it, as the
// list is what keeps the frame alive.
TKZNetCommandFrame* TKZNetPlayer::InsertFrame(int32_t tickIndex, const float floats[3]) {
  int32_t index = frames_.GetCount();
  for (int32_t i = 0; i < frames_.GetCount(); ++i) {
    if (static_cast<TKZNetCommandFrame*>(frames_.GetItem(i))->tickIndex > tickIndex) {
      index = i;
      break;
    }
  }
  TERef held;
  TKZNetCommandFrame* frame = new TKZNetCommandFrame;
  held.Adopt(frame);
  frame->tickIndex = tickIndex;
  std::memcpy(frame->floats, floats, sizeof frame->floats);
  frames_.Insert(index, frame);
  return frame;
}

void TKZNetPlayer::AttachLink(IKZNetPlayerLink* link) {
  link_ = link;
  if (!link) return;
  TEString name;
  link->GetName(name);
  SetName(name.CStr());
  link->SetPlayer(this);
  // The link's own id wins. A link still at -1 first takes the player's id, so with player 2 both
  // end up at 2; if both are -1, the player stays without one.
  if (link->GetClientId() == -1 && GetClientId() != -1) link->SetClientId(GetClientId());
  clientId_.store(link->GetClientId(), std::memory_order_release);
}

void TKZNetPlayer::MarkLost() {
  Reset();
  // Stored before lost_, so a thread that sees the lost mark with an acquire load also sees the id
  // already cleared.
  clientId_.store(-1, std::memory_order_release);
  lost_.store(true, std::memory_order_release);
  linkActive_ = false;
}

// Forgets the link handle without releasing it; Disconnect does the release, so it has to run
// first while a handle is held. The link itself, the client id and the ping counts are kept.
void TKZNetPlayer::Reset() {
  readiness_ = kNotReady;
  linkActive_ = false;
  commandSyncLinked_ = false;
  linkHandle_ = 0;
  commandSync_ = nullptr;
  TECriticalSectionGuard guard(lock_);
  ClearFrames();
}

void TKZNetPlayer::DropFrames() {
  TECriticalSectionGuard guard(lock_);
  ClearFrames();
}

void TKZNetPlayer::ReceiveCommandMessage(TKZNetCommandMessage* message) {
  if (!message) return;
  const int32_t tick = message->tickNumber;
  // On a network one message covers two ticks: tick 100 yields frames 100 and 101 with the same
  // floats and seed, the commands going into frame 100 alone. Offline it yields one frame.
  const int32_t frameCount = Networked(system_) ? 2 : 1;
  {
    TECriticalSectionGuard guard(lock_);
    std::memcpy(newestFloats_, message->floats, sizeof newestFloats_);
    TKZNetCommandFrame* frame = InsertFrame(tick, message->floats);
    for (int32_t i = 1; i < frameCount; ++i) InsertFrame(tick + i, message->floats);
    if (message->flags & TKZNetCommandMessage::kHasCommands) {
      // The local player's version appends its waiting local-only commands behind the message's
      // own, changing the message's list. It enters lock_ a second time on this thread, so the
      // lock has to be re-entrant.
      TakeLocalOnlyCommands(&message->commands);
      frame->commands.AddList(message->commands);
    } else {
      TKZClientCommandList localOnly;
      TakeLocalOnlyCommands(&localOnly);
      frame->commands.AddList(localOnly);
    }
  }
  if (system_) system_->GetSyncChecker().TakeIncomingMessage(message);
  TKZNetworkControlThread* thread = ThreadOf(system_);
  if ((message->flags & TKZNetCommandMessage::kHasSeed) && thread && thread->GetTickQueue())
    for (int32_t i = 0; i < frameCount; ++i) thread->GetTickQueue()->RecordSeed(tick + i, message->seed);
}

void TKZNetPlayer::SetName(const char* text) {
  TableLock guard(system_);
  name_ = text ? text : "";
}

TEString TKZNetPlayer::GetName() const {
  TableLock guard(system_);
  return name_;
}

// The id is set here even when offline; the broadcast follows only on a network. It travels as one
// byte, so ids to be sent must lie between 0 and 255.
void TKZNetPlayer::AssignClientId(int32_t id) {
  SetClientId(id);
  if (!Networked(system_)) return;
  NetTrace("Broadcasting ClientID %i to all players...", id);
  if (link_) link_->ProcessClientId(static_cast<uint8_t>(id), KZNetTools::MakeCallContext(false, true, true, kCallTimeoutMs));
}

void TKZNetPlayer::SetClientId(int32_t id) { clientId_.store(id, std::memory_order_release); }

void TKZNetPlayer::Disconnect() {
  if (linkHandle_ != 0 && system_) plat::GetNetKit().ReleaseSimulationLink(system_->GetSyncSim(), linkHandle_);
  linkHandle_ = 0;
  commandSyncLinked_ = false;
  commandSync_ = nullptr;
}

void TKZNetPlayer::SendOutOfSyncInformation(TEObject* information) {
  NetTrace("Sending out of sync information...");
  if (link_) link_->ShowOutOfSync(information, KZNetTools::MakeCallContext(false, true, true, kCallTimeoutMs));
}

void TKZNetPlayer::UpdatePing(int64_t now) {
  TKZNetworkControlThread* thread = ThreadOf(system_);
  if (!thread || !thread->IsNetworked() || !linkActive_) return;
  if (now > nextPingTime_) {
    // The next time moves on even without a link, but pingsSent_ counts real requests alone, since
    // LossGrade compares it with the replies.
    nextPingTime_ = now + kPingInterval;
    if (link_) {
      link_->PingRequest(now, KZNetTools::MakeCallContext(false, false, false, 1000));
      ++pingsSent_;
    }
  }
  thread->GetPropertyStore().SetIntByName("ConnectionQuality", GetConnectionQuality());
}

void TKZNetPlayer::ShowChat(const char* text) {
  uint8_t record[kChatRecordSize];
  const TEString name = GetName();
  WriteNetTextField(record, kChatNameField, name.CStr());
  WriteNetTextField(record + kChatNameField, kChatTextField, text);
  if (TKZNetworkControlThread* thread = ThreadOf(system_))
    thread->SendNotification(kNetNotifyChat, record, kChatRecordSize);
}

// Grades run from 0 (worst) to 2 (best), and a limit belongs to the better side: 160,000
// microseconds is exactly 160 ms and gives 2, 160,001 gives 1.
int32_t TKZNetPlayer::RoundTripGrade(uint32_t roundTripMicroseconds) {
  const double milliseconds = static_cast<double>(roundTripMicroseconds) / 1000.0;
  if (milliseconds > 300.0) return 0;
  if (milliseconds > 160.0) return 1;
  return 2;
}

int32_t TKZNetPlayer::LossGrade(int32_t pingsSent, int32_t replies) {
  if (pingsSent < 2) return 2;
  // The newest ping may still be under way, so one missing reply is forgiven. With 21 sent and 18
  // answered, 2 of 20 are lost: 0.1 is not above the upper limit, so the grade is 1; with 17
  // answered it is 0.15 and the grade 0.
  int32_t lost = pingsSent - replies - 1;
  // When the newest ping is answered too, the difference is -1: 5 sent, 5 answered.
  if (lost < 0) lost = 0;
  const double loss = static_cast<double>(lost) / static_cast<double>(pingsSent - 1);
  if (loss > 0.1) return 0;
  if (loss > 0.05) return 1;
  return 2;
}

int32_t TKZNetPlayer::GetConnectionQuality() const {
  if (!Networked(system_)) return 2;
  const int32_t roundTrip = RoundTripGrade(roundTrip_);
  const int32_t loss = LossGrade(pingsSent_, replies_);
  // The worse of the two grades decides, so a fast link that loses many pings still rates 0.
  return roundTrip < loss ? roundTrip : loss;
}

bool TKZNetPlayer::HasFrameFor(int32_t tickIndex) {
  TECriticalSectionGuard guard(lock_);
  const auto* first = static_cast<const TKZNetCommandFrame*>(frames_.GetItem(0));
  return first && first->tickIndex == tickIndex;
}

// Takes the front frame or nothing: a frame of an older tick left at the front makes this fail
// even when the wanted one stands behind it, so ticks must be taken in order. The commands are
// appended to the caller's list, which is not cleared first.
bool TKZNetPlayer::TakeFrame(int32_t tickIndex, TKZClientCommandList* commands, float floats[3]) {
  TECriticalSectionGuard guard(lock_);
  auto* first = static_cast<TKZNetCommandFrame*>(frames_.GetItem(0));
  if (!first || first->tickIndex != tickIndex) return false;
  if (commands) commands->AddList(first->commands);
  if (floats) std::memcpy(floats, first->floats, sizeof first->floats);
  frames_.RemoveAt(0);
  return true;
}

int32_t TKZNetPlayer::GetFrameCount() {
  TECriticalSectionGuard guard(lock_);
  return frames_.GetCount();
}

// ---------------------------------------------------------------------------
// TKZNetLocalPlayer

void TKZNetLocalPlayer::ClearCommandLists() {
  TECriticalSectionGuard guard(lock_);
  outgoing_.SetCount(0);
  // With the last-of-kind copies gone, the next command of such a class is queued even if it
  // equals the one before. The local-only list is left alone.
  lastOfKind_.SetCount(0);
}

// The low flag bits choose the route, tested in this order: without 0x1 the command stays on this
// station; with 0x2 it is queued only if it differs from the last of its class; with 0x4 every one
// is queued; otherwise the newest of a class replaces the one waiting. So 0x7 is handled as 0x3,
// and 0x6 stays local.
HRESULT TKZNetLocalPlayer::SubmitClientCommand(TKZClientCommand* command) {
  if (!command) return E_FAIL;
  TKZNetworkControlThread* thread = ThreadOf(system_);
  TKZNetHeapScope heap(thread ? *thread : GetNetworkControlThread());
  // The copies are made before the lock: the queue and the last-of-kind list
  // each hold their own, so the network thread owns what it takes out.
  TERef copy;
  if (Failed(CloneObject(command, copy)) || !copy.As<TKZClientCommand>()) return E_FAIL;
  auto* queued = static_cast<TKZClientCommand*>(copy.Get());
  const uint8_t flags = queued->flags;
  TERef last;
  // Both copies must exist before a list is touched, so a failed clone leaves the queues as they
  // were.
  if ((flags & 0x3) == 0x3 && (Failed(CloneObject(command, last)) || !last)) return E_FAIL;

  TECriticalSectionGuard guard(lock_);
  if (!(flags & 0x1)) {
    localOnly_.Add(queued);
  } else if (flags & 0x2) {
    const int32_t index = lastOfKind_.FindClassId(queued->GetClassId());
    auto* previous = static_cast<TKZClientCommand*>(lastOfKind_.GetItem(index));
    // Compares with the last command queued, which need not have been sent yet. An unchanged one
    // is dropped and still reported as S_OK.
    if (!previous || previous->HasChangedFrom(queued)) {
      if (index >= 0)
        lastOfKind_.SetItem(index, last.Get());
      else
        lastOfKind_.Add(last.Get());
      QueueByKind(queued);
    }
  } else if (flags & 0x4) {
    outgoing_.Add(queued);
  } else {
    QueueByKind(queued);
  }
  // The counts are not atomic: the references of this thread go while the
  // lock still keeps the network thread away from the commands.
  copy.ReleaseRef();
  last.ReleaseRef();
  return S_OK;
}

// The replacement takes over the waiting command's place, so the order among classes stays that of
// their first arrival. The caller holds lock_.
void TKZNetLocalPlayer::QueueByKind(TKZClientCommand* command) {
  const int32_t index = outgoing_.FindClassId(command->GetClassId());
  if (index >= 0)
    outgoing_.SetItem(index, command);
  else
    outgoing_.Add(command);
}

void TKZNetLocalPlayer::MarkLost() {
  TKZNetPlayer::MarkLost();
  // client_ belongs to the table's lock, not lock_: SetClientId calls through it under the same
  // lock and so cannot meet it half cleared.
  TableLock guard(system_);
  client_ = nullptr;
}

void TKZNetLocalPlayer::Reset() {
  TKZNetPlayer::Reset();
  ClearCommandLists();
}

void TKZNetLocalPlayer::BeginLoading() {
  TKZNetworkControlThread* thread = ThreadOf(system_);
  if (!thread) return;
  uint8_t record[kLoadingRecordSize];
  // system_ needs no test here, as ThreadOf returns null without one.
  system_->GetPlayers().WriteLoadingRecord(record);
  thread->SendNotification(kNetNotifyLoadMatch, record, kLoadingRecordSize);
  if (TKZStateMachine* machine = thread->GetStateMachine()) machine->ChangeState("LoadingGame");
}

void TKZNetLocalPlayer::DropFrames() {
  TKZNetPlayer::DropFrames();
  ClearCommandLists();
}

void TKZNetLocalPlayer::SetClientId(int32_t id) {
  TKZNetPlayer::SetClientId(id);
  NetTrace("ClientID is for local player.");
  TKZNetworkControlThread* thread = ThreadOf(system_);
  if (thread) thread->SetLocalClientId(id);
  TableLock guard(system_);
  if (client_) client_->SetLocalPlayerIndex(id);
}

// A null list discards the waiting commands.
void TKZNetLocalPlayer::TakeLocalOnlyCommands(TKZClientCommandList* list) {
  TECriticalSectionGuard guard(lock_);
  if (list) list->AddList(localOnly_);
  localOnly_.SetCount(0);
}

void TKZNetLocalPlayer::SetReadiness(int32_t value) {
  // A repeated value sends no call. Reset puts readiness_ back directly, without a call, so
  // becoming ready after it is announced afresh.
  if (value == readiness_) return;
  readiness_ = value;
  if (link_) link_->IndicateReady(KZNetTools::MakeCallContext(true, true, true, kCallTimeoutMs));
}

void TKZNetLocalPlayer::Disconnect() {
  TKZNetPlayer::Disconnect();
  if (link_ && link_->IsPublished()) {
    link_->Delete();
    // Cleared so that later calls, which test link_ first, do not reach the deleted link. An
    // unpublished link stays attached.
    link_ = nullptr;
  }
}

void TKZNetLocalPlayer::Republish() {
  // The product hook's clock callback comes with the kit's declarations: 0
  // until then.
  if (link_) link_->Refresh(0);
}

// The text needs no terminator, as its length travels with it; a length of 0 is still sent.
void TKZNetLocalPlayer::SendChat(const char* text, int32_t length) {
  if (!link_ || !text || length < 0) return;
  link_->ChatMessage(reinterpret_cast<const uint8_t*>(text), length,
                     KZNetTools::MakeCallContext(true, true, true, kCallTimeoutMs));
}

void TKZNetLocalPlayer::FillMessage(TKZNetCommandMessage* message) {
  std::memcpy(message->floats, floats_, sizeof floats_);
  TECriticalSectionGuard guard(lock_);
  const int32_t count = outgoing_.GetCount();
  if (count == 0) return;
  // A message carries at most 63 commands: the rest wait, in order, for the
  // next frame.
  const int32_t taken = count < kMaxMessageCommands ? count : kMaxMessageCommands;
  // Set only when there are commands, and added to the flags the caller has already chosen.
  message->flags |= TKZNetCommandMessage::kHasCommands;
  for (int32_t i = 0; i < taken; ++i) message->commands.Add(outgoing_.GetItem(i));
  // The commands leave the queue before the message is written. kMaxMessageCommands must therefore
  // not exceed the limit WriteToBitBuffer checks, or the whole batch would be refused and lost.
  // With 70 queued, 63 go and 7 wait.
  outgoing_.RemoveFirst(taken);
  commandsSent_ += taken;
}

void TKZNetLocalPlayer::SetFloats(float a, float b, float c) {
  floats_[0] = a;
  floats_[1] = b;
  floats_[2] = c;
}

int32_t TKZNetLocalPlayer::GetQueuedCommandCount() {
  TECriticalSectionGuard guard(lock_);
  return outgoing_.GetCount();
}
