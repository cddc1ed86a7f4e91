/*
 * Takes a character through a tunnel edge in up to three phases: digging in, travelling unseen and
 * digging out. The kind picks the part that runs: 0 is the whole passage from source to target, 1
 * only the dig-in, 2 only the dig-out at the source and 3 only the dig-out at the target.
 * FillRequest must come before Start, because Init picks the exit node there. Update then drives
 * the phases, with the ground hit on a countdown of its own beside them. Stop can come in any
 * phase and undoes the underground state and the damage dealer.
 */
#include "game/Actions/Creatures/TunnelActions.h"

#include <cmath>

#include "base/Object/EProperty.h"
#include "base/Resource/EResource.h"
#include "base/Storage/EStorageStream.h"
#include "base/Text/EStrings.h"
#include "game/Actions/Core/ActionHelpers.h"
#include "game/Actions/Core/CreatureActionSupport.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Movement/CharacterStarters.h"
#include "game/Characters/Movement/CharacterStartersMore.h"
#include "game/Characters/Movement/Locomotion.h"
#include "game/Grid/GoalNodes.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Entity/KZEntityResource.h"
#include "kz/Grid/KZGoalMeta.h"
#include "kz/Grid/KZGoalNodes.h"
#include "kz/World/KZMap.h"
#include "kz/World/KZWorld.h"

namespace {

constexpr int64_t kPhaseDuration = 100000000;  // the dig phases end by their animation, not the control
constexpr uint32_t kStateUnderground = 0x80000000u;
constexpr uint32_t kCustomObjectResource = 0x46461d;

// An end's object: the entity its meta node names in the map's goal meta
// graph (the goal node keeps the meta node's id, not an entity's).
TKZEntity* FindEndObject(TKZWorld* world, const TKZGoalNode* end) {
  TKZMap* map = world->GetMap();
  TKZGoalBaseMetaNode* meta = map ? map->GetGoalGraph().FindNode(end->metaId) : nullptr;
  TEObject* extra = meta ? meta->extraData.Get() : nullptr;
  if (!extra || !extra->IsKindOf(TGoalMetaNodeExtraData::kClassId)) return nullptr;
  const int32_t id = static_cast<TGoalMetaNodeExtraData*>(extra)->entityId;
  return id == -1 ? nullptr : world->GetEntityManager().FindEntityById(id);
}

}  // namespace

// ---------------------------------------------------------------------------
// Resource.

void TCTunnelActionR::SerializeFields(TEStorageStream* stream) {
  TCActionR::SerializeFields(stream);
  stream->SerializeEmbedded(&digInAnimation, this, 20);
  stream->SerializeEmbedded(&digOutAnimation, this, 21);
  stream->SerializeFloatDefault(tunnelSpeed, 3.0f, 22);
  stream->SerializeEmbedded(&digInMultimedia, this, 23);
  stream->SerializeEmbedded(&digOutMultimedia, this, 24);
  stream->SerializeEmbedded(&damageDealer, this, 26);
  // The stream call works on an unsigned value, so the signed time goes through a copy and is
  // written back afterwards, which is what makes loading take effect.
  uint64_t hit = static_cast<uint64_t>(groundHitTime);
  stream->Serialize8BytesDefault(hit, 0u, 0u, 27);
  groundHitTime = static_cast<int64_t>(hit);
  stream->SerializeEmbedded(&decal, this, 28);
}

void TCTunnelActionR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCActionR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Dig In Anim", "Animation for when the character digs into the ground", 0x400203, &digInAnimation);
  answer.Member("Dig In MM", "Multimedia for when the character's digging down", 0x460753, &digInMultimedia);
  answer.Member("Dig Out Anim", "Animation for when the character digs out of the ground", 0x400203,
                &digOutAnimation);
  answer.Member("Dig Out MM", "Multimedia for when the character's digging out of the ground", 0x460753,
                &digOutMultimedia);
  answer.Float("Tunnel Speed", "Speed that the character moves through the tunnel", &tunnelSpeed);
  // Negative values and NaN become 0. A speed of 0 makes Start refuse the whole passage, while the
  // other kinds do not travel and ignore it.
  if (IsSettingNamed(answer, request, "Tunnel Speed") && !(tunnelSpeed > 0.0f)) tunnelSpeed = 0.0f;
  answer.Member("Dig Out Damage Dealer", "Damage dealer that gets spawned at the tunnel target", 0x410801,
                &damageDealer);
  // The property is in seconds and the field in microseconds: setting 1.5 stores 1500000, and
  // reading it gives 1.5 again.
  if (answer.Declare("Dig In Ground Hit Time",
                     "Delay between the action starting the dig in animation and the character actually hitting the "
                     "ground",
                     0x400201)) {
    if (answer.IsSet())
      groundHitTime = MicrosecondsFromSeconds(FloatFromPropertyWord(answer.Word()));
    else
      answer.SetWord(PropertyWordFromFloat(static_cast<float>(static_cast<double>(groundHitTime) * 0.000001)));
    answer.Answered();
  }
  answer.Member("Dig In/Out Mesh Decal", "Defines a model that gets spawned at the place the character digs in/out of "
                                         "the ground",
                0x400203, &decal);
}

void TCTunnelActionR::CreateActionEntity(TERef& out) { MakeAction<TCTunnelAE>(out); }

void TCTunnelActionR::ResolveLinks(TEObject* newOwner, TEResourceManager* table) {
  TCActionR::ResolveLinks(newOwner, table);
  if (!table) return;
  digInAnimation.AttachAnimation(newOwner, table);
  digOutAnimation.AttachAnimation(newOwner, table);
  damageDealer.Attach(newOwner, table, nullptr);
  decal.model.Attach(newOwner, table, nullptr);
}

void TCTunnelActionR::ReleaseLinks() {
  TCActionR::ReleaseLinks();
  digInAnimation.DetachAnimation();
  digOutAnimation.DetachAnimation();
  damageDealer.Detach();
  decal.model.Detach();
}

void TCTunnelActionR::GetPhaseNames(TEStrings* names) {
  if (!names) return;
  names->Add("Dig In", 0);
  names->Add("Dig Out", 1);
}

// Yields null for a resource of another class, so OnGroundHit can cast the result without a check
// of its own.
TEResource* TCTunnelActionR::GetDamageDealer() {
  TEResource* target = damageDealer.GetResource();
  return target && target->IsKindOf(kCustomObjectResource) ? target : nullptr;
}

// ---------------------------------------------------------------------------
// Running action.

TCTunnelActionR* TCTunnelAE::Tunnel() const {
  return resource && resource->IsKindOf(TCTunnelAR::kClassId) ? static_cast<TCTunnelActionR*>(resource) : nullptr;
}

// The edge is held through a pointer to its slot and read again on each call. Once the slot is
// empty both ends are null and notifications are skipped, but the slot itself must outlive the
// action.
TKZGoalNode* TCTunnelAE::End(int32_t which) const {
  const TKZGoalEdge* held = edge ? *edge : nullptr;
  if (!held) return nullptr;
  return which == 0 ? held->Source() : held->Target();
}

// Both record types carry the same data under different names and end in Init. Without a character
// or its world, Init gets no node manager and leaves the exit unset.
int32_t TCTunnelAE::FillRequest(const TCActionRequest& request) {
  if (const auto* fill = RequestRecord<TCTunnelEdgeFill>(request, kActionRequestTunnelEdge)) {
    TKZWorld* world = fill->character ? fill->character->GetEntityWorld() : nullptr;
    Init(fill->kind, fill->edge, world ? &world->GetNodeManagerObject() : nullptr, fill->character);
    return 0;
  }
  if (const auto* starter = RequestRecord<TCTunnelRequest>(request, kActionRequestTunnel)) {
    TKZWorld* world = starter->character ? starter->character->GetEntityWorld() : nullptr;
    Init(starter->value, starter->edge, world ? &world->GetNodeManagerObject() : nullptr, starter->character);
    return 0;
  }
  return -1;
}

void TCTunnelAE::Init(int32_t newKind, TKZGoalEdge* const* newEdge, TKZNodeManager* nodes, TCharacterE* owner) {
  edge = newEdge;
  kind = newKind;
  // Kind 1 stays at the entrance and has no exit. Kind 2 surfaces at the source, kinds 0 and 3 at
  // the target.
  TKZGoalNode* exit = kind == 0 || kind == 3 ? End(1) : (kind == 2 ? End(0) : nullptr);
  exitNode = TKZNode{};
  if (!exit || !nodes || !owner) return;
  TKZWorld* world = owner->GetEntityWorld();
  {
    TCFootprintSessionScope session(world, owner, exit->worldPosition, exit->radius);
    const TCNodeMasks masks = owner->GetNodeMasks();
    // The random pick happens once, here, so that the travel time, the damage dealer and the place
    // of surfacing all refer to the same node.
    exitNode = exit->PickRandomWalkableNode(nodes, masks.exclude, masks.include);
  }
  // A node without a position is as useless as no node, so it is reset and Start refuses the
  // action.
  if (exitNode.layer != -1 && nodes->GetNodePosition(exitNode, &exitPosition) < 0) exitNode = TKZNode{};
}

int32_t TCTunnelAE::Start(const int64_t* now) {
  // Checked before the base Start, so a request without an exit fails before anything has begun.
  if (exitNode.layer == -1 && kind != 1) return -1;
  const int32_t started = TCActionE::Start(now);
  if (started < 0) return started;
  TCTunnelActionR* tunnel = Tunnel();
  if (!tunnel || !character || kind < 0 || kind > 3) return -1;
  const bool hasDigIn = creature::LinkLength(tunnel->digInAnimation) >= 0;
  const bool hasDigOut = creature::LinkLength(tunnel->digOutAnimation) >= 0;
  // Refused rather than left running with no way to end: a dig-out without
  // its animation, a dig-in-only without its animation (it would travel to
  // an exit it never set), a passage at no speed.
  if ((kind >= 2 && !hasDigOut) || (kind == 1 && !hasDigIn) || (kind == 0 && !(tunnel->tunnelSpeed > 0.0f)))
    return -1;
  if (kind <= 1) {
    // Only kind 0 gets here without a dig-in animation, since kind 1 was refused above; it goes
    // underground at once.
    if (BeginDigIn(*now) < 0) return BeginTravel();
    return 0;
  }
  BeginDigOut(*now);
  return 0;
}

int32_t TCTunnelAE::BeginDigIn(int64_t now) {
  TCTunnelActionR* tunnel = Tunnel();
  // Set before the animation check, so a passage without a dig-in animation still gets its ground
  // hit, during the travel.
  groundHitCountdown = tunnel->groundHitTime;
  if (creature::LinkLength(tunnel->digInAnimation) < 0) return -1;
  phase = kDigIn;
  phaseStart = now;
  PlayAnimationWithMotion(&tunnel->digInAnimation, 0.0f, 0.0f, false);
  duration = kPhaseDuration;
  character->multimedia.StartMultimedia(&tunnel->digInMultimedia, character, 0);
  return 0;
}

void TCTunnelAE::MoveToExit() {
  character->SetLayerPosition(exitPosition);
  character->SetNode(exitNode);
}

// The character jumps to the exit at the start of the travel and waits there underground for as
// long as the way would take. A distance of 12 at speed 3 gives 4 seconds, stored as 4000000.
int32_t TCTunnelAE::BeginTravel() {
  TCTunnelActionR* tunnel = Tunnel();
  const TEVector3& at = character->GetWorldTransform().position;
  // The distance has to be taken before MoveToExit, after which it would be 0.
  const float dx = exitPosition.x - at.x, dy = exitPosition.y - at.y, dz = exitPosition.z - at.z;
  const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
  travelLeft = distance > 0.0f && tunnel->tunnelSpeed > 0.0f
                   ? MicrosecondsFromSeconds(distance / tunnel->tunnelSpeed)
                   : 0;
  // Goes underground before the jump, so the character is not in play while its position changes.
  SetUnderground(true);
  MoveToExit();
  if (phase == kDigIn) character->multimedia.StopMultimedia(&tunnel->digInMultimedia, 0);
  phase = kTravel;
  return 0;
}

void TCTunnelAE::SpawnDecal() {
  TKZWorld* world = character->GetEntityWorld();
  Tunnel()->decal.Spawn(world, character->GetWorldTransform(), character->GetNode());
}

// Surfaces the character first and only then looks for an animation. The -1 for a missing one
// therefore means that the character is already out, and Update finishes the action right away.
int32_t TCTunnelAE::BeginDigOut(int64_t now) {
  TCTunnelActionR* tunnel = Tunnel();
  // Kind 0 was moved when its travel began; kinds 2 and 3 are moved now. This must precede the
  // decal, which appears where the character stands.
  if (kind != 0) MoveToExit();
  SpawnDecal();
  SetUnderground(false);
  RemoveDealer();
  // The end where the character comes out gets kSurfacedHere and the opposite one kSurfacedThere:
  // for kind 2 these are source and target, otherwise target and source.
  NotifyEnd(kind == 2 ? 0 : 1, kSurfacedHere);
  NotifyEnd(kind == 2 ? 1 : 0, kSurfacedThere);
  if (creature::LinkLength(tunnel->digOutAnimation) < 0) return -1;
  phase = kDigOut;
  phaseStart = now;
  PlayAnimation(&tunnel->digOutAnimation, 0.0f, 0.0f);
  duration = kPhaseDuration;
  character->multimedia.StartMultimedia(&tunnel->digOutMultimedia, character, 0);
  return 0;
}

void TCTunnelAE::NotifyEnd(int32_t which, int32_t code) {
  TKZGoalNode* end = End(which);
  TKZWorld* world = character ? character->GetEntityWorld() : nullptr;
  if (!end || !world) return;
  TKZEntity* object = FindEndObject(world, end);
  if (!object) return;
  TENotifyMessage message;
  InitNotifyMessage(&message);
  message.sender = character;
  message.code = code;
  // Both words carry plain pointers and take no reference, so the message keeps neither the edge
  // nor the character alive.
  message.words[0] = reinterpret_cast<intptr_t>(edge ? *edge : nullptr);
  message.words[1] = reinterpret_cast<intptr_t>(character);
  object->Notify(&message);
}

void TCTunnelAE::OnGroundHit() {
  NotifyEnd(0, kGroundHitFirst);
  NotifyEnd(1, kGroundHitSecond);
  TKZWorld* world = character->GetEntityWorld();
  // Only the whole passage puts a damage dealer at the exit, and only one at a time.
  if (kind == 0 && world && !exitDealer) {
    if (auto* dealer = static_cast<TKZEntityResource*>(Tunnel()->GetDamageDealer())) {
      TERef made;
      if (dealer->SpawnEntity(made) >= 0 && made.As<TKZEntity>()) {
        if (auto* placed = made.As<TKZLocalEntity>()) {
          placed->SetWorldTransform({exitPosition, {0.0f, 0.0f, 0.0f, 1.0f}}, true);
          placed->SetNode(exitNode);
        }
        // The dealer is placed before it joins the world and remembered only if it was added, so
        // RemoveDealer does not try to remove an entity that never got in.
        if (world->GetEntityManager().GetRoot().AddEntity(made.As<TKZEntity>()) >= 0) exitDealer = made;
      }
    }
  }
  // The decal lands at the entrance while the dig-in still plays, but at the exit if the countdown
  // runs out after the travel has begun.
  SpawnDecal();
}

void TCTunnelAE::RemoveDealer() {
  if (!exitDealer) return;
  // The local reference keeps the dealer alive through its removal, while the member is emptied
  // first, so a nested call would find nothing to remove.
  TERef dealer = exitDealer;
  exitDealer.ReleaseRef();
  TKZWorld* world = character ? character->GetEntityWorld() : nullptr;
  if (world) world->GetEntityManager().GetRoot().RemoveEntity(dealer.As<TKZEntity>());
}

void TCTunnelAE::UpdateDigIn(int64_t now) {
  TCTunnelActionR* tunnel = Tunnel();
  // The dig-in ends when its animation has played out: when the track stops
  // playing it, or (a character without an action track) after its length.
  const int64_t length = creature::LinkLength(tunnel->digInAnimation);
  if (!GetPlayingActionTrack() || now - phaseStart >= length) {
    if (kind == 1) {
      // Finish stops only the dig-out multimedia, so the dig-in's has to be stopped here.
      character->multimedia.StopMultimedia(&tunnel->digInMultimedia, 0);
      Finish();
    } else {
      BeginTravel();
    }
    return;
  }
  if (TRETrackAM* track = GetPlayingActionTrack())
    character->multimedia.UpdateAnimationTriggers(&tunnel->digInMultimedia, track->GetLocalTime(),
                                                  track->GetDuration(), 0);
}

void TCTunnelAE::UpdateDigOut(int64_t now) {
  TCTunnelActionR* tunnel = Tunnel();
  const int64_t length = creature::LinkLength(tunnel->digOutAnimation);
  TRETrackAM* track = GetPlayingActionTrack();
  if (!track || now - phaseStart >= length) {
    Finish();
    return;
  }
  character->multimedia.UpdateAnimationTriggers(&tunnel->digOutMultimedia, track->GetLocalTime(),
                                                track->GetDuration(), 0);
}

// Only marks the end: the Update that calls this still returns true, and the next one sees kDone
// and returns false.
void TCTunnelAE::Finish() {
  if (phase == kDigOut) character->multimedia.StopMultimedia(&Tunnel()->digOutMultimedia, 0);
  RemoveDealer();
  runningFlags |= kActionSucceeded;
  phase = kDone;
}

bool TCTunnelAE::Update(const int64_t* now, const int64_t* elapsed) {
  IsRunning(now, elapsed);
  UpdateTime(now, elapsed);
  if (!character || !Tunnel()) return false;
  // The hit fires once, because the countdown stays below 0 afterwards. It is handled before the
  // phases, so when one tick covers both the hit and the end of the dig-in, the hit comes first. A
  // time of 0 fires on the first update with time elapsed.
  if (groundHitCountdown >= 0) {
    groundHitCountdown -= *elapsed;
    if (groundHitCountdown < 0) OnGroundHit();
  }
  switch (phase) {
    case kDigIn:
      UpdateDigIn(*now);
      break;
    case kTravel:
      travelLeft -= *elapsed;
      // A travel time of 0 also ends here, on the next update with time elapsed.
      if (travelLeft < 0 && BeginDigOut(*now) < 0) Finish();
      break;
    case kDigOut:
      UpdateDigOut(*now);
      break;
    case kDone:
      return false;
    default:
      break;
  }
  return true;
}

// An action stopped during the travel leaves the character at the exit, where BeginTravel has put
// it, and back in play. After a normal dig-out both calls find nothing to do.
void TCTunnelAE::Stop(const int64_t* now) {
  TCActionE::Stop(now);
  if (character) SetUnderground(false);
  RemoveDealer();
}

void TCTunnelAE::SetUnderground(bool value) {
  // Repeated calls with the same value change nothing, which keeps the protection count balanced:
  // true, true, false raises it once and lowers it once.
  if ((character->flags & TKZEntity::kFlagLeaving) || (underground != 0) == value) return;
  underground = value ? 1 : 0;
  if (value) {
    character->stateFlags |= kStateUnderground;
    character->stateFlags &= ~(TCharacterE::kStateInPlay | TCharacterE::kStateActive);
    ++character->lifeTracker.protectionCount;
    // The mount is covered too; the count goes back to the same mount even
    // when the rider has left it meanwhile.
    if (auto* mount = character->riddenCharacter.As<TCharacterE>()) {
      ++mount->lifeTracker.protectionCount;
      protectedMount = mount;
    }
  } else {
    // Reverses the branch above. In play and active are set without regard to what they were
    // before the character went under.
    character->stateFlags &= ~kStateUnderground;
    character->stateFlags |= TCharacterE::kStateInPlay | TCharacterE::kStateActive;
    --character->lifeTracker.protectionCount;
    if (auto* mount = protectedMount.As<TCharacterE>()) --mount->lifeTracker.protectionCount;
    protectedMount.ReleaseRef();
  }
  // Underground the character leaves no footprints in anyone's session.
  character->footprint.flags |= TCFootprint::kRecompute;
  character->footprint.Refresh();
}
