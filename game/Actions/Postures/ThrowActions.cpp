/*
 * Throws a held character at a target, and carries a launched body through its fall until it
 * lands, gets up or dies. The thrower waits for its release time, then LetGo works out a launch
 * velocity and queues a thrown behaviour on the held character. The falling action copies a launch
 * record, leaves the grid in Start and moves in short steps, looking for ground before it looks
 * for contacts. Its phase runs from falling through stunned and standing up to done, and several
 * endings jump straight to done. The thrown variant shares that fall and changes what a contact
 * does.
 */
#include "game/Actions/Postures/ThrowActions.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "base/System/EHooks.h"
#include "base/Text/EStrings.h"
#include "game/Behaviors/Core/ThrownBehavior.h"
#include "game/Actions/Core/ActionHelpers.h"
#include "game/Characters/Behaviors/BehaviorServices.h"
#include "game/Characters/Core/Character.h"
#include "game/Components/ForcedSlide.h"
#include "game/Entity/Core/AttachTracker.h"
#include "game/Entity/Core/LocalEntity.h"
#include "game/Grid/WalkPlaneFilters.h"
#include "kz/Entity/KZEOctree.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Grid/KZMoveSystem.h"
#include "kz/Grid/KZNodeManager.h"
#include "kz/Grid/KZWalkPlaneManager.h"
#include "kz/World/KZWorld.h"
#include "render/Models/REAnimation.h"
#include "render/Models/REMixer.h"

namespace {

float NotNegative(float value) { return value < 0.0f ? 0.0f : value; }

// Set through SetAreaDamageDealer. While it is null, GetContactResponse visits the octree itself
// and sends the damage messages.
TCThrownAE::AreaDamageDealer g_throwActionsAreaDamage = nullptr;

// Handed through the octree visit as user data. It lives on the stack of GetContactResponse and is
// valid for that visit alone.
struct AreaHit {
  TKZEntity* source = nullptr;
  TAreaDamageRecord record;
};

void SendAreaHit(TKZLocalEntity* entity, void* user, bool*) {
  auto* hit = static_cast<AreaHit*>(user);
  // The source is the thrown character itself, so its own blast passes it over. Entities without a
  // life tracker have nothing to damage.
  if (entity == hit->source || !entity->IsKindOf(TLocalEntity::kClassId)) return;
  if (!static_cast<TLocalEntity*>(entity)->GetLifeTracker()) return;
  // Keeps the entity until the message has been handled, even if the damage makes others let go of
  // it.
  TERef keep(entity);
  TENotifyMessage message;
  InitNotifyMessage(&message);
  message.sender = hit->source;
  message.code = TLifeTrackerE::kMessageAreaDamage;
  // The message carries a pointer to the shared record, not a copy, so a receiver has to read it
  // during Notify and must not keep it.
  message.words[0] = reinterpret_cast<intptr_t>(&hit->record);
  entity->Notify(&message);
}

}  // namespace

// ---------------------------------------------------------------------------
// Resources.

void TCPlummetAR::SerializeFields(TEStorageStream* stream) {
  TCCustomAR::SerializeFields(stream);
  stream->SerializeFloatDefault(terminalVelocity, 30.0f, 30);
  stream->SerializeFloatDefault(maxSurvivableSpeed, 20.0f, 31);
  stream->SerializeEmbedded(&standUpAnimation, this, 33);
  stream->SerializeEmbedded(&groundHitAnimation, this, 34);
  stream->SerializeFloatDefault(stunTime, 1.0f, 35);
  stream->SerializeFloatDefault(characterRadius, 1.5f, 36);
}

void TCPlummetAR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCCustomAR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Float("Terminal Velocity", "Max speed character can fall at", &terminalVelocity);
  // The limit is applied right after this very setting was written, so reading the property leaves
  // the stored value alone. A speed entered as -5 becomes 0.
  if (IsSettingNamed(answer, request, "Terminal Velocity")) terminalVelocity = NotNegative(terminalVelocity);
  answer.Float("Max Survivable Speed", "Max speed character can fall at and survive", &maxSurvivableSpeed);
  if (IsSettingNamed(answer, request, "Max Survivable Speed")) maxSurvivableSpeed = NotNegative(maxSurvivableSpeed);
  if (!answer.IsSet()) {
    answer.Member("Ground Hit Anim", "Anim to play when the character hits the ground", 0x400203,
                  &groundHitAnimation);
    answer.Member("Stand Up Anim", "Anim to play when the character stand up after hitting the ground", 0x400203,
                  &standUpAnimation);
  }
  answer.Float("Stun Time", "Time that the character lies stunned on the ground before standing up", &stunTime);
  if (IsSettingNamed(answer, request, "Stun Time")) stunTime = NotNegative(stunTime);
  answer.Float("Character Radius", "Radius of the character we're throwing", &characterRadius);
}

void TCPlummetAR::CreateActionEntity(TERef& out) { MakeAction<TCPlummetAE>(out); }

void TCPlummetAR::ResolveLinks(TEObject* newOwner, TEResourceManager* table) {
  TCCustomAR::ResolveLinks(newOwner, table);
  if (!table) return;
  groundHitAnimation.AttachAnimation(newOwner, table);
  standUpAnimation.AttachAnimation(newOwner, table);
}

void TCPlummetAR::ReleaseLinks() {
  TCCustomAR::ReleaseLinks();
  groundHitAnimation.DetachAnimation();
  standUpAnimation.DetachAnimation();
}

void TCPlummetAR::GetPhaseNames(TEStrings* names) {
  if (!names) return;
  names->Add("Fall", 0);
  names->Add("Ground Hit", 1);
  names->Add("Stand Up", 2);
}

float TCPlummetAR::WalkRadius() const {
  // "Character Radius" is stored without a limit, so a zero, negative, infinite or NaN value is
  // replaced here, where it is used. FallStep relies on a positive, finite result for its step
  // length and search heights.
  return characterRadius > 0.0f && std::isfinite(characterRadius) ? characterRadius : kDefaultRadius;
}

void TCThrownAR::SerializeFields(TEStorageStream* stream) {
  TCPlummetAR::SerializeFields(stream);
  stream->SerializeBoolDefault(gibOnContact, false, 45);
}

void TCThrownAR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCPlummetAR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Bool("Gib On Contact", "Should the character Gib on contact with an entity?", &gibOnContact);
}

void TCThrownAR::CreateActionEntity(TERef& out) { MakeAction<TCThrownAE>(out); }

void TCThrowAR::SerializeFields(TEStorageStream* stream) {
  TCCustomAR::SerializeFields(stream);
  stream->SerializeFloatDefault(releaseTime, 0.0f, 30);
  stream->SerializeEmbedded(&projectileDamage, this, 31);
  stream->SerializeFloatDefault(throwSpeed, 10.0f, 32);
  stream->SerializeFloatDefault(damageRadius, 2.0f, 33);
}

void TCThrowAR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCCustomAR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Float("Release Time (Seconds)", "Time into the animation that we release the thing we're holding",
               &releaseTime);
  // Written as a negated comparison so that NaN becomes 0 along with negative times.
  if (IsSettingNamed(answer, request, "Release Time (Seconds)") && !(releaseTime > 0.0f)) releaseTime = 0.0f;
  if (!answer.IsSet())
    answer.Member("Projectile Damage", "Damage that the thrown entity does to things it hits", 0x400203,
                  &projectileDamage);
  answer.Float("Throw Speed", "Speed at which we throw things", &throwSpeed);
  // The lowest speed is 5: an entry of 3 is raised to it, and so is NaN.
  if (IsSettingNamed(answer, request, "Throw Speed") && !(throwSpeed >= 5.0f)) throwSpeed = 5.0f;
  answer.Float("Damage Radius", "Radius of the damage area of effect", &damageRadius);
}

void TCThrowAR::CreateActionEntity(TERef& out) { MakeAction<TCThrowAE>(out); }

// ---------------------------------------------------------------------------
// Plummet.

TCPlummetAR* TCPlummetAE::Plummet() const {
  // Null when the resource is of another class. Callers allow for that: Start skips the fall
  // animation, FallStep moves nothing and StandUp ends the action.
  return resource && resource->IsKindOf(TCPlummetAR::kClassId) ? static_cast<TCPlummetAR*>(resource) : nullptr;
}

int32_t TCPlummetAE::FillRequest(const TCActionRequest& request) {
  const auto* launch = RequestRecord<TCLaunchRecord>(request, kActionRequestLaunch);
  if (!launch) return -1;
  velocity = launch->velocity;
  ignoredLayer = launch->ignoredLayer;
  failOnForcedSlide = launch->failOnForcedSlide;
  ignoredEntity = launch->ignoredEntity;
  damage = launch->damage;
  damageRadius = launch->damageRadius;
  return 0;
}

int32_t TCPlummetAE::Start(const int64_t* now) {
  TCActionE::Start(now);
  if (!character) return -1;
  if (TCPlummetAR* plummet = Plummet()) {
    // A missing animation does not prevent the fall, because FallStep moves the body and not the
    // track.
    if (TREAnimationResource* fall = AnimationOfLink(plummet->animation)) {
      TCTrackBlendParams params;
      params.animation = fall;
      params.fade = 100000;
      params.weight = 1.0f;
      params.speed = 1.0f;
      params.phaseMin = 0.0f;
      params.phaseMax = 0.0f;
      params.loopStart = 0.0f;
      params.loopEnd = 1.0f;
      character->GetMixer()->BlendTrackAnimation(kActionTrack, params, nullptr);
    }
  }
  OccupyNode(false, nullptr);
  // Off any walk plane the layer frame is the world's: a body taking off
  // from a plane falls from where it stood in the world.
  const TKZTransform inWorld = character->GetWorldTransform();
  // The world transform is read before this call, since giving up the node changes the frame in
  // which the layer transform is understood.
  character->SetNode(TKZNode{-1, -1, -1});
  character->SetLayerTransform(inWorld);
  phase = kFalling;
  // The bit is cleared for the whole action; its old value is remembered here so that Stop can put
  // it back.
  savedStateBit = (character->stateFlags & kStateSavedBit) ? 1 : 0;
  character->stateFlags &= ~kStateSavedBit;
  TEVector3 forward;
  QuaternionRotateVector(character->GetLayerTransform().rotation, {0.0f, 0.0f, 1.0f}, &forward);
  // Turns a pitched body upright while keeping its heading. A forward of (0, 0.6, 0.8) has a level
  // length of 0.8 and becomes (0, 0, 1). A body facing straight up or down has no heading to keep,
  // so its rotation is left as it is.
  if (forward.y != 0.0f) {
    const float length = std::sqrt(forward.x * forward.x + forward.z * forward.z);
    TEQuaternion level;
    const TEVector3 up = {0.0f, 1.0f, 0.0f};
    if (length > 1e-6f && QuaternionFromForwardUp(&up, {forward.x / length, 0.0f, forward.z / length}, &level))
      character->SetLayerRotation(level);
  }
  return 0;
}

bool TCPlummetAE::Update(const int64_t* now, const int64_t* elapsed) {
  IsRunning(now, elapsed);
  UpdateTime(now, elapsed);
  switch (phase) {
    case kFalling:
      FallStep(*elapsed);
      break;
    case kStunned:
      // Counts down in microseconds from the update after the landing: a stun of 1000000 with
      // updates of 100000 ends on the tenth. Time left over is not carried into standing up.
      phaseTimer -= *elapsed;
      if (phaseTimer <= 0) StandUp();
      break;
    case kStandingUp:
      phaseTimer -= *elapsed;
      if (phaseTimer <= 0) phase = kDone;
      break;
    default:
      break;
  }
  return phase != kDone;
}

namespace {

// The query takes a plain function and a user pointer; this leads back to the action that started
// the search.
bool AcceptNodeOf(const TKZNode& node, const TEVector3&, void* user) {
  return static_cast<TCPlummetAE*>(user)->AcceptLandingNode(node);
}

struct ContactSearch {
  TEObjectList* list = nullptr;
};

}  // namespace

bool TCPlummetAE::AcceptLandingNode(const TKZNode& node) {
  // Besides answering, this function counts the nodes it turns down for their cell bits, and
  // FallStep takes that count as a sign of ground that cannot be landed on. The ignored layer
  // leaves before the count, so the body falls through it instead of crashing on it.
  if (node.layer == ignoredLayer) return false;
  TKZWorld* world = GetWorld();
  const TKZMoveSystem* cells = world ? world->GetNodeManagerObject().GetMoveSystem() : nullptr;
  if (!cells) return false;
  const uint32_t cell = cells->ReadCell(node);
  const TCNodeMasks masks = character->GetNodeMasks();
  const bool walkable = (cell & kCellWalkable) && !(cell & kCellTransit);
  // Two ways to qualify: an open cell with none of the character's excluded bits and at least one
  // included bit, or the fixed pattern. The pattern needs 0x400 and 0x10 set and 0x800 clear, so
  // 0x410 passes and 0xC10 does not. Either way the cell must also be walkable.
  const bool standable = ((cell & kCellOpen) && !(cell & masks.exclude) && (cell & masks.include)) ||
                         (cell & 0xC10u) == 0x410u;
  if (walkable && standable) return true;
  ++refusedNodes;
  return false;
}

void TCPlummetAE::FallStep(int64_t elapsed) {
  TCPlummetAR* plummet = Plummet();
  TKZWorld* world = GetWorld();
  if (!plummet || !world) return;
  const float dt = static_cast<float>(elapsed) * 0.000001f;
  const float terminal = plummet->terminalVelocity;
  // Gravity stops at the terminal speed but does not slow a body launched faster: with a limit of
  // 30, a vertical speed of -45 stays -45.
  if (velocity.y > -terminal) {
    velocity.y -= dt * kGravity;
    if (velocity.y < -terminal) velocity.y = -terminal;
  }
  const TEVector3 displacement = {velocity.x * dt, velocity.y * dt, velocity.z * dt};
  const float length = std::sqrt(displacement.x * displacement.x + displacement.y * displacement.y +
                                 displacement.z * displacement.z);
  // Start took the body off its node, so the layer position is the world position throughout the
  // fall.
  TEVector3 position = character->GetLayerTransform().position;
  // No movement, or a displacement that is not finite, has no direction to divide out and would
  // make the step loop meaningless.
  if (!(length > 0.0f) || !std::isfinite(length)) {
    character->SetLayerPosition(position);
    return;
  }
  TEVector3 direction = {displacement.x / length, displacement.y / length, displacement.z / length};
  const float radius = plummet->WalkRadius();
  // A radius far below the fall (or a fall far beyond the radius, from a
  // pack's speeds) would take steps too small to shorten what remains: the
  // walk takes at most kMostFallSteps steps, and a step lost in rounding
  // takes the rest.
  const float least = length / kMostFallSteps;
  float remaining = length;
  TKZNodeManager& nodes = world->GetNodeManagerObject();
  TEObjectList touched;
  while (remaining > 0.0f && phase == kFalling) {
    // Steps of about one radius keep the body from jumping over ground or entities. With a radius
    // of 1.5 and a fall of 3.5, while the step cap is not in play, the steps are 1.5, 1.5 and 0.5.
    float step = std::min(remaining, std::max(radius, least));
    if (!(remaining - step < remaining)) step = remaining;
    remaining -= step;
    position = {position.x + direction.x * step, position.y + direction.y * step, position.z + direction.z * step};
    ++subSteps;
    // A rising body does not look for ground, so it can leave the place it was launched from and
    // pass floors on its way up.
    if (velocity.y <= 0.0f) {
      TKZNodeSphereQuery query;
      InitNodeSphereQuery(&query);
      query.point = position;
      query.radius = kGroundSearchRadius;
      // The search covers the band from the new position to one radius above it. A step of one
      // radius drops no further than that, so ground passed during the step is still inside. At
      // height 4.0 with a radius of 1.5 the band runs from 4.0 to 5.5.
      query.lowestY = position.y;
      query.highestY = position.y + radius;
      // No character: the search asks the landing test below, which knows
      // the ignored layer, and not the character's own standing test.
      TERef filterHeld;
      filterHeld.Adopt(new TWalkPlaneNodeFilter);
      filterHeld.As<TWalkPlaneNodeFilter>()->Setup(nullptr, TWalkPlaneNodeFilter::kNoWalls, world, 0.7f);
      query.filter = filterHeld;
      query.accept = &AcceptNodeOf;
      query.acceptUser = this;
      // Reset for each search; a count left from an earlier step would be taken for ground here.
      refusedNodes = 0;
      TKZNode found;
      if (nodes.FindNearestNode(query, &found) >= 0 && found.layer != -1) {
        TEVector3 at = position;
        nodes.GetNodePosition(found, &at);
        contacts.SetCount(0);
        Land(&found, at);
        return;
      }
      // Ground was there but none of it could be landed on. Landing without a node is the fatal
      // case in Land.
      if (refusedNodes > 0) {
        contacts.SetCount(0);
        Land(nullptr, position);
        return;
      }
    }
    // The centre is raised by the radius so that the sphere rests on the position instead of
    // reaching below it.
    CollectContacts({position.x, position.y + radius, position.z}, radius, &touched);
    for (int32_t i = 0; i < touched.GetCount() && phase == kFalling; ++i) {
      auto* entity = static_cast<TKZLocalEntity*>(touched.GetItem(i));
      // contacts holds what the previous step touched, also across updates. An entity that stays
      // in touch gets one response, and gets another after a step without contact. The entity
      // named in the launch record gets none.
      if (entity == ignoredEntity.Get() || contacts.IndexOf(entity) >= 0) continue;
      ++responses;
      switch (GetContactResponse(entity)) {
        case kContactBounce: {
          const TEVector3 at = entity->GetWorldTransform().position;
          const TEVector3 away = {position.x - at.x, position.y - at.y, position.z - at.z};
          // The dot product is negative when the body moves towards the entity, so one that is
          // already leaving is not turned back into it. The bounce keeps 60 percent of the level
          // speed, reversed: 10 becomes -6. Vertical speed is untouched, and direction is changed
          // as well so that the remaining steps of this update follow the bounce.
          if (away.x * displacement.x + away.y * displacement.y + away.z * displacement.z < 0.0f) {
            direction.x *= -0.6f;
            direction.z *= -0.6f;
            velocity.x *= -0.6f;
            velocity.z *= -0.6f;
          }
          break;
        }
        case kContactFatal: {
          const TCharacterR* kind = character->GetCharacterResource();
          // Without a gibbed body the contact is not fatal and the fall goes on.
          if (kind && const_cast<TCharacterR*>(kind)->gibbedBody.GetResource()) {
            TCharacterE::KillCharacter(nullptr, character);
            phase = kDone;
          }
          break;
        }
        default:
          break;
      }
    }
    // Replaces the list with this step's contacts, ready for the comparison in the next step.
    contacts.SetCount(0);
    for (int32_t i = 0; i < touched.GetCount(); ++i) contacts.Add(touched.GetItem(i));
  }
  // The steps work on a local position and the character is moved once at the end. A landing
  // returns earlier, because Land places the character itself.
  character->SetLayerPosition(position);
}

void TCPlummetAE::Land(const TKZNode* node, const TEVector3& position) {
  TCPlummetAR* plummet = Plummet();
  if (node) OccupyNode(false, node);
  // The position is the world's; on a walk plane the layer position is in
  // the plane's frame.
  TEVector3 placed = position;
  if (node && node->layer >= TKZNodeManager::kFirstWalkPlaneLayer)
    GetWorld()->GetNodeManagerObject().PlaneWorldToLocal(node->layer, &placed, position);
  character->SetLayerPosition(placed);
  // Survival needs a node and a vertical speed within the limit: with a limit of 20, landing at
  // -18 stuns and at -25 kills. Level speed does not count.
  if (node && plummet && velocity.y >= -plummet->maxSurvivableSpeed) {
    runningFlags |= kActionSucceeded;
    const TKZMoveSystem* cells = GetWorld()->GetNodeManagerObject().GetMoveSystem();
    // Either of the two bits ends the action here, already marked as succeeded and without stun or
    // standing up.
    if (cells && (cells->GetCellBits(*node) & 0x800080u)) {
      phase = kDone;
      return;
    }
    // Landed on an active forced slide when asked to: no stun, the slide
    // takes over.
    if (failOnForcedSlide && node->layer >= TKZNodeManager::kFirstWalkPlaneLayer) {
      const TForcedSlideDWPCE* slide = FindForcedSlide(GetWorld()->GetDynamicWalkPlanes().FindPlane(node->layer));
      if (slide && slide->IsActive()) {
        phase = kDone;
        return;
      }
    }
    phase = kStunned;
    // The timer is set apart from the ground hit animation, so the stun lasts its full time even
    // if that animation cannot play.
    phaseTimer = SpanMicroseconds(plummet->stunTime);
    PlayAnimationWithMotion(&plummet->groundHitAnimation, 0.0f, 0.0f, false);
    return;
  }
  TLifeTrackerE* life = character->GetLifeTracker();
  // A character that already has no life left is not killed a second time.
  if (life->life > 0.0f) life->Kill();
  runningFlags &= static_cast<uint8_t>(~kActionSucceeded);
  phase = kDone;
}

void TCPlummetAE::StandUp() {
  TCPlummetAR* plummet = Plummet();
  TREAnimationResource* animation = plummet ? AnimationOfLink(plummet->standUpAnimation) : nullptr;
  // With nothing to play there is no time to wait for, so the action ends as soon as the stun is
  // over.
  if (!animation) {
    phase = kDone;
    return;
  }
  PlayAnimationWithMotion(&plummet->standUpAnimation, 0.0f, 0.0f, false);
  phaseTimer = animation->duration;
  phase = kStandingUp;
}

void TCPlummetAE::Stop(const int64_t* now) {
  TCActionE::Stop(now);
  if (!character) return;
  if (TRETrackAM* track = GetPlayingActionTrack()) character->GetMixer()->animationMixer.StopTrack(track, kStopFade);
  // Restored in both directions, so a change made to the bit during the flight does not outlast
  // the action.
  if (savedStateBit)
    character->stateFlags |= kStateSavedBit;
  else
    character->stateFlags &= ~kStateSavedBit;
}

void TCPlummetAE::CollectContacts(const TEVector3& centre, float radius, TEObjectList* out) {
  // Emptied first, so without a world the caller sees no contacts instead of those of the last
  // step.
  out->SetCount(0);
  TKZWorld* world = GetWorld();
  if (!world) return;
  TKZEntityQuery query;
  query.excluded = character;
  world->GetEntityManager().CollectEntitiesInSphere(centre, radius, query, out);
}

// Plain falling bodies bounce off blocks and pass everything else; the thrown action gives its own
// answer and deals damage as well.
int32_t TCPlummetAE::GetContactResponse(TKZLocalEntity* entity) {
  return entity->IsKindOf(kBlockEntity) ? kContactBounce : kContactNone;
}

// ---------------------------------------------------------------------------
// Thrown.

void TCThrownAE::SetAreaDamageDealer(AreaDamageDealer dealer) { g_throwActionsAreaDamage = dealer; }
VT_HOOK("TCThrownAE::SetAreaDamageDealer", g_throwActionsAreaDamage != nullptr)

int32_t TCThrownAE::GetContactResponse(TKZLocalEntity* entity) {
  // Damage is dealt before the response is chosen, so even a contact that gibs the thrown
  // character hurts what it hit. Without damage, or for an entity without a life tracker, only the
  // response remains.
  if (entity->IsKindOf(TLocalEntity::kClassId) && damage) {
    if (TLifeTrackerE* life = static_cast<TLocalEntity*>(entity)->GetLifeTracker()) {
      TERef keep(entity);
      // No radius means a direct hit on this one entity; a positive radius damages the area around
      // it.
      if (damageRadius <= 0.0f) {
        life->ApplyDamage(character, damage, 5, true);
      } else {
        TEVector3 along = velocity;
        const float length = std::sqrt(along.x * along.x + along.y * along.y + along.z * along.z);
        // A body at rest keeps the zero vector, since there is no direction to divide out.
        if (length > 0.0f) along = {along.x / length, along.y / length, along.z / length};
        // The area is centred on the entity that was hit, not on the thrown body.
        const TEVector3 at = entity->GetWorldTransform().position;
        if (g_throwActionsAreaDamage) {
          g_throwActionsAreaDamage(GetWorld(), at, damageRadius, character, *damage, along);
        } else if (TKZWorld* world = GetWorld()) {
          // Without an installed dealer the same damage goes out as messages. The entity that was
          // hit lies at the centre and is not filtered out, so it is reached by the visit like the
          // others.
          AreaHit hit;
          hit.source = character;
          hit.record.creator = character;
          hit.record.values = *damage;
          hit.record.centre = at;
          TKZEOctreeHandler handler;
          handler.callback = &SendAreaHit;
          handler.user = &hit;
          world->GetEntityManager().GetEntityOctree().VisitSphere({at, damageRadius}, handler);
        }
      }
    }
  }
  const bool gib = resource && resource->IsKindOf(TCThrownAR::kClassId) &&
                   static_cast<TCThrownAR*>(resource)->gibOnContact;
  // Gibbing comes before bouncing and applies to whatever was touched, blocks included.
  if (gib) return kContactFatal;
  return entity->IsKindOf(kBlockEntity) ? kContactBounce : kContactNone;
}

// ---------------------------------------------------------------------------
// Throw.

int32_t TCThrowAE::FillRequest(const TCActionRequest& request) {
  const auto* filled = RequestRecord<TCThrowTarget>(request, kActionRequestThrowTarget);
  if (!filled) return -1;
  target = filled->entity;
  return 0;
}

int32_t TCThrowAE::FindHeldCharacter() {
  // Released first, so a failed search leaves no character from an earlier throw.
  heldCharacter.ReleaseRef();
  if (!character) return -1;
  TEObject* object = character->GetAttachTrackerParent();
  if (!object || !object->IsKindOf(TAttachTrackerParentE::kClassId)) return -1;
  auto* tracker = static_cast<TAttachTrackerParentE*>(object);
  if (!tracker->resource) return -1;
  for (int32_t i = 0; i < static_cast<int32_t>(tracker->states.size()); ++i) {
    const TAttachPointState& state = tracker->states[static_cast<size_t>(i)];
    // The index names the same attach point in the tracker's states and in its resource. A point
    // counts when it is occupied, is of the hold type and carries a character; the first such
    // point wins.
    if (state.state == TAttachTrackerParentE::kStateFree || !state.child) continue;
    const TATRAttachPointProp* prop = tracker->resource->GetAttachPointProp(i);
    if (!prop || prop->type != kHoldPoint || !state.child.Get()->IsKindOf(TCharacterE::kClassId)) continue;
    heldCharacter = state.child;
    return 0;
  }
  return -1;
}

int32_t TCThrowAE::Start(const int64_t* now) {
  if (TCActionE::Start(now) < 0 || FindHeldCharacter() < 0) return -1;
  // The release aims at the target: a throw without one has nowhere to go.
  auto* aimed = target.As<TKZLocalEntity>();
  if (!aimed || !aimed->IsKindOf(TKZLocalEntity::kClassId)) return -1;
  // Remembered now so that LetGo still has a place to aim at if the target leaves the world before
  // the release.
  targetPosition = aimed->GetWorldTransform().position;
  if (!resource || !resource->IsKindOf(TCCustomAR::kClassId)) return -1;
  return PlayAnimation(&static_cast<TCCustomAR*>(resource)->animation, 0.0f, 0.0f);
}

bool TCThrowAE::Update(const int64_t* now, const int64_t* elapsed) {
  if (!IsRunning(now, elapsed)) return false;
  UpdateTime(now, elapsed);
  // After the release the action only waits for its animation to end.
  if (released) return true;
  const float release = resource && resource->IsKindOf(TCThrowAR::kClassId)
                            ? static_cast<TCThrowAR*>(resource)->releaseTime
                            : 0.0f;
  // Seconds against microseconds: a release time of 0.5 lets go once more than 500000 have passed
  // since the start. With a time of 0, the first update later than the start does it.
  if (static_cast<double>(*now - startTime) > static_cast<double>(release) * 1000000.0) LetGo();
  return true;
}

void TCThrowAE::Stop(const int64_t* now) {
  TCCustomAE::Stop(now);
  // Covers a throw that ends before its release time, through a short animation or an
  // interruption; the held character is still launched.
  if (!released) LetGo();
}

TEVector3 TCThrowAE::LaunchVelocity(const TEVector3& from, const TEVector3& to, float speed) {
  const float dx = to.x - from.x, dz = to.z - from.z;
  const float across = std::sqrt(dx * dx + dz * dz);
  // Aims 0.7 above the target's position.
  const float h = to.y - from.y + 0.7f;
  if (!(across > 1e-6f)) return {0.0f, h < 0.0f ? -speed : speed, 0.0f};  // straight up or down
  const double v = speed, g = kLaunchGravity, d = across;
  // The ballistic equation for the launch angle; the minus before the root picks the flatter of
  // two arcs. With speed 10, gravity taken as 10, distance 6 and h 0, under is 10000 - 3600 =
  // 6400, the root is 80 and the tangent is 20 / 60, about 18 degrees. At distance 12, under is
  // negative: the target is out of reach at this speed, and the throw uses 45 degrees.
  const double under = v * v * v * v - g * (g * d * d + 2.0 * h * v * v);
  const double angle = under > 0.0 ? std::atan((v * v - std::sqrt(under)) / (g * d)) : 0.7853982;
  const float horizontal = static_cast<float>(v * std::cos(angle));
  return {horizontal * dx / across, static_cast<float>(v * std::sin(angle)), horizontal * dz / across};
}

void TCThrowAE::LetGo() {
  // Set before the early returns, so Update and Stop try the release once even if nothing can be
  // thrown.
  released = 1;
  auto* held = heldCharacter.As<TCharacterE>();
  if (!held || !character) return;
  if (auto* aimed = target.As<TKZLocalEntity>(); aimed && aimed->manager)
    targetPosition = aimed->GetWorldTransform().position;  // else its last known position
  if (!std::isfinite(targetPosition.x)) return;
  auto* throwR = resource && resource->IsKindOf(TCThrowAR::kClassId) ? static_cast<TCThrowAR*>(resource) : nullptr;
  const float speed = throwR ? throwR->throwSpeed : 10.0f;
  TERef made;
  MakeBehaviorById(TThrownB::kClassId, made);
  auto* behavior = made.As<TThrownB>();
  if (!behavior) return;
  behavior->character = held;
  behavior->throwRequest.velocity = LaunchVelocity(held->GetWorldTransform().position, targetPosition, speed);
  // Nodes that belong to a layer are not numbered -1, so no layer is passed over in the landing
  // test.
  behavior->throwRequest.ignoredLayer = -1;
  behavior->throwRequest.failOnForcedSlide = 0;
  // The flight starts right beside the thrower, who would otherwise be the first contact.
  behavior->throwRequest.ignoredEntity = character;
  // Points into the throw resource and is not a copy, so the resource has to stay in place while
  // the flight may still read it.
  behavior->throwRequest.damage = throwR ? &throwR->projectileDamage : nullptr;
  behavior->throwRequest.damageRadius = kLaunchDamageRadius;
  // Queued last, when the behaviour has its character and its whole launch record.
  held->behaviorManager.QueueBehavior(behavior);
}
