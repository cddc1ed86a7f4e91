/*
 * Has a character speak a line to the nearest player avatar and then follow that line's chain.
 * CanStart settles the listener and gathers candidate lines, Start calls Announce, and Announce
 * chooses a line for Talk, whose action id HandleEvent matches against later action events.
 * RequestStop leaves currentAnnouncement alone, so an unforced behaviour speaks one line per run
 * and takes up the chain in its next run, while a forced one goes on within the same run.
 */
#include "game/Behaviors/Reactions/AnnounceBehavior.h"

#include <cmath>

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "game/Behaviors/Core/BehaviorWorldServices.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/View/Speech.h"
#include "kz/World/KZAnnouncement.h"
#include "kz/World/KZWorld.h"

namespace {

float Between(TCharacterE* a, TCharacterE* b) {
  const TEVector3 p = a->GetWorldTransform().position, q = b->GetWorldTransform().position;
  const float dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The service is an optional callback: while none is set, no speech counts as running and
// announcements are not held back.
bool WorldSpeaking(TCharacterE* character) {
  const auto busy = GetBehaviorWorldServices().speechActive;
  return busy && busy(character->GetEntityWorld());
}

}  // namespace

// ---------------------------------------------------------------------------
// The resource.

void TAnnounceBR::SerializeFields(TEStorageStream* stream) {
  TCBehaviorResource::SerializeFields(stream);
  stream->SerializeFloatDefault(reactionRadius, 2.0f, 50);
}

void TAnnounceBR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCBehaviorResource::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Float("Reaction Radius (m)", "How close the player must be for the Behavior to be picked", &reactionRadius);
}

void TAnnounceBR::CreateBehavior(TERef& out) { TECreateObject<TAnnounceB>(out); }

// ---------------------------------------------------------------------------
// The behaviour.

TCharacterE* TAnnounceB::KeptListener() {
  auto* kept = listener.As<TCharacterE>();
  if (kept && (!kept->IsActive() || !kept->GetGroup())) {
    listener.ReleaseRef();
    kept = nullptr;
  }
  return kept;
}

// Gives -1 without a listener or owner, a value no real distance can take, since Between returns a
// square root.
float TAnnounceB::ListenerDistance() const {
  auto* kept = listener.As<TCharacterE>();
  return kept && character ? Between(character, kept) : -1.0f;
}

// Settles the listener before the candidates, because CollectAnnouncements takes the listener's
// distance. A failed condition, running speech or a listener out of reach also sets delay; a dead
// character, no listener or no candidates leaves delay as it was.
bool TAnnounceB::CanStart() {
  if (!TestCondition()) {
    delay = kFailedStartDelay;
    return false;
  }
  if (!character || character->IsDead()) return false;
  // The previous listener goes first, so a character without announcement sets ends up with none
  // and fails the test below.
  listener.ReleaseRef();
  if (character->announcementSets.GetCount() > 0) {
    float distance = -1.0f;
    listener = NearestPlayerAvatar(character->GetEntityWorld(), character->GetWorldTransform().position, &distance);
  }
  if (!listener) return false;
  character->CollectAnnouncements(ListenerDistance());
  if (character->announcementCandidates.GetCount() < 1) return false;
  const auto* own = resource && resource->IsKindOf(TAnnounceBR::kClassId) ? static_cast<TAnnounceBR*>(resource)
                                                                            : nullptr;
  const float radius = own ? own->reactionRadius : 2.0f;
  // The radius itself still counts: with the default 2.0, a listener at exactly 2.0 passes, while
  // one at 2.1 sets delay to 1000000.
  if (!WorldSpeaking(character) && ListenerDistance() <= radius) return true;
  delay = kRetryDelay;
  return false;
}

int32_t TAnnounceB::Start(TCharacterE* owner) {
  const int32_t started = TCBehavior::Start(owner);
  if (!character) return started;
  KeptListener();
  // Without a line the run ends through kFlagFinished, set by RequestStop; the return value still
  // reports the base's start.
  if (Announce() < 0) RequestStop(nullptr);
  return started;
}

int32_t TAnnounceB::Talk(TKZAnnouncementE* line) {
  TCTalkRequest talk;
  talk.line = line;
  talk.forced = forced;
  talk.speaker = character;
  const auto speech = GetBehaviorWorldServices().worldSpeech;
  talk.speech = speech ? speech(character->GetEntityWorld()) : nullptr;
  const int32_t id = character->StartTalk(talk);
  announceState = kTalking;
  actionId = id;
  // Kept for a started talk alone, so the chain goes on from a line that really began. After a
  // failed start actionId is negative and HandleEvent passes over action events.
  if (id >= 0) currentAnnouncement = line;
  return id;
}

TKZAnnouncementE* TAnnounceB::NextInChain(bool* wait) {
  *wait = false;
  auto* current = currentAnnouncement.As<TKZAnnouncementE>();
  if (!current) return nullptr;
  TKZEntity* target = current->next.GetTarget();
  auto* next = target && target->IsKindOf(TKZAnnouncementE::kClassId) ? static_cast<TKZAnnouncementE*>(target)
                                                                       : nullptr;
  if (!next || !next->IsActive()) {
    // A link to something inactive or of another class is cut on the line itself, so later calls
    // find no next line and Announce can pick at random.
    if (target) current->next.SetTarget(nullptr);
    return nullptr;
  }
  if (!CheckAnnouncement(&next->scriptControl, character)) return nullptr;
  const TKZAnnouncementSetE* set = current->set;
  const int64_t repeat = set ? set->repeatDelay : 0;
  const int64_t now = character->GetEntityWorldTime();
  // With lastPlayed at 10000000 and a repeat delay of 5000000, the next line must wait until
  // 15000000 and is free from that moment on. A line without a set has no wait.
  if (now < AddMicrosecondsSaturated(current->lastPlayed, repeat)) {
    *wait = true;
    return nullptr;
  }
  // Released before the next line is spoken; if Talk then fails to start it, the chain is
  // forgotten rather than resumed from the old line.
  currentAnnouncement.ReleaseRef();
  return next;
}

int32_t TAnnounceB::Announce() {
  TCharacterE* kept = KeptListener();
  if (!kept) return -1;
  character->CollectAnnouncements(ListenerDistance());
  TKZAnnouncementE* line = nullptr;
  if (forced && !forcedName.IsEmpty()) {
    line = character->FindAnnouncementByName(forcedName.CStr());
  } else {
    bool wait = false;
    line = NextInChain(&wait);
    // A chain that must wait yields no line at all. Falling through to the random pick would
    // replace currentAnnouncement and lose the chain.
    if (wait) return -1;
    if (!line) line = character->PickRandomAnnouncement();
  }
  if (!line) return -1;
  return Talk(line);
}

void TAnnounceB::RequestStop(TCBehavior* next) {
  TCBehavior::RequestStop(next);
  if (actionId >= 0 && character) character->QueueInterruptAction();
  // Clearing the id makes HandleEvent ignore the interrupted action's own end event, and keeps a
  // second stop from queueing another interrupt.
  actionId = -1;
  flags |= kFlagFinished;
  forced = 0;
}

int32_t TAnnounceB::HandleEvent(const TCBehaviorEvent& event) {
  // Tested ahead of the action id, so a stop request or the end of speech ends the run even when
  // no action is under way.
  if (event.kind == TCBehaviorEvent::kStopRequest || event.kind == TCBehaviorEvent::kSpeechEnded) {
    RequestStop(nullptr);
    return event.kind;
  }
  if (actionId < 0 || event.actionId != actionId) return event.kind;
  if (event.kind != TCBehaviorEvent::kActionFailed && event.kind != TCBehaviorEvent::kActionSucceeded)
    return event.kind;
  if (!IsApplicable() && !forced) {
    RequestStop(nullptr);
    return event.kind;
  }
  const bool talking = announceState == kTalking;
  if (event.kind == TCBehaviorEvent::kActionFailed) {
    // A failed talk is not retried; a failure in another state still gets one attempt at a line.
    if (talking || Announce() < 0) RequestStop(nullptr);
    return event.kind;
  }
  // The action is over by now, so its id is cleared before RequestStop could queue an interrupt
  // for it.
  actionId = -1;
  if (talking && !forced) {
    RequestStop(nullptr);
  } else if (Announce() < 0) {
    RequestStop(nullptr);
  }
  return event.kind;
}

void TAnnounceB::UpdatePriority(int64_t now, int64_t elapsed) {
  (void)now;
  if (cooldown <= 0) return;
  // Counts down by adding the negated time. INT64_MIN has no positive counterpart, so INT64_MAX
  // stands in for it. From 800000, three steps of 300000 give 500000, 200000 and -100000, which
  // becomes 0 and brings runningPriority back to kPriority.
  cooldown = AddMicrosecondsSaturated(cooldown, elapsed == INT64_MIN ? INT64_MAX : -elapsed);
  if (cooldown < 0) {
    cooldown = 0;
    runningPriority = kPriority;
  }
}

int32_t TAnnounceB::GetDriveBackResponse(const TDriveBackInfo& request) {
  if (request.push.x != 0.0f || request.push.y != 0.0f || request.push.z != 0.0f) return kDriveBackAllowed;
  for (const float value : request.damage.channels)
    if (value > 0.0f) return kDriveBackAllowed;
  return 2;
}

// ---------------------------------------------------------------------------
// The forced announcement.

int32_t TForcedAnnounceB::Start(TCharacterE* owner) {
  // Calls the base of TAnnounceB directly, so the line is spoken by the Announce below and failure
  // is reported as -1. While speech runs, no listener is sought, and without an earlier one the
  // start fails.
  TCBehavior::Start(owner);
  if (!character) return -1;
  if (!WorldSpeaking(character)) {
    ArmCooldown();
    float distance = -1.0f;
    listener = NearestPlayerAvatar(character->GetEntityWorld(), character->GetWorldTransform().position, &distance);
  }
  if (!listener) return -1;
  return Announce() < 0 ? -1 : 0;
}

// The first call speaks the named or random line; once Talk has stored it, later calls follow its
// chain. For a line A linked to B, Start speaks A, A's success event leads to B, and B's success
// finds no next line and ends the run.
int32_t TForcedAnnounceB::Announce() {
  if (!KeptListener()) return -1;
  TKZAnnouncementE* line = nullptr;
  if (currentAnnouncement) {
    bool wait = false;
    line = NextInChain(&wait);
    if (!line) return -1;
  } else if (randomPick) {
    character->CollectAnnouncements(ListenerDistance());
    line = character->PickRandomAnnouncement();
  } else {
    if (forcedName.IsEmpty()) return -1;
    line = character->FindAnnouncementByName(forcedName.CStr());
  }
  // Keeps HandleEvent from ending the run after a single line, as it does for unforced talk.
  forced = 1;
  announceState = kTalking;
  if (!line) return -1;
  Talk(line);
  return 0;
}

bool ForceAnnouncement(TCharacterE* character, const char* name) {
  if (!character) return false;
  TERef made;
  TECreateObject<TForcedAnnounceB>(made);
  auto* forced = made.As<TForcedAnnounceB>();
  // The fields are filled in before ForceBehavior hands the behaviour over, as its start reads
  // forcedName and randomPick. runningPriority needs its own value because GetRunningPriority
  // returns the field, and UpdatePriority lowers it to kPriority when the cooldown runs out.
  forced->forced = 1;
  forced->randomPick = 0;
  forced->runningPriority = TAnnounceB::kForcedPriority;
  forced->forcedName.Assign(name ? name : "");
  forced->Reset(character);
  character->behaviorManager.ForceBehavior(forced);
  return true;
}

// ---------------------------------------------------------------------------
// Converse.

void TConverseBR::CreateBehavior(TERef& out) { TECreateObject<TConverseB>(out); }

bool TConverseB::CanStart() {
  // The answer is false either way; a failed condition merely sets the delay as well.
  if (!TestCondition()) delay = kFailedStartDelay;
  return false;
}

void TConverseB::RequestStop(TCBehavior* next) {
  TCBehavior::RequestStop(next);
  flags |= kFlagFinished;
}

void TConverseB::Update(int64_t now, int64_t elapsed) {
  (void)now;
  (void)elapsed;
  RequestStop(nullptr);
}
