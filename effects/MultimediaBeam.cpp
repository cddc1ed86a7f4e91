/*
 * Plays beam effects from a source on an entity to one or more targets, split into a simulation
 * side and an image side that meet through messages. Start collects targets and sends a start
 * message, Update refreshes them and sends their world points, and Stop sends a stop and frees the
 * list. ImageStart only reserves a list of beams; ImageUpdate matches it to the latest targets by
 * index, starting, aiming and removing effects, and ImageStop removes the rest. Records refer to
 * their lists by slot number, 0 meaning none.
 */
#include "effects/MultimediaBeam.h"

#include <cmath>
#include <memory>

#include "base/Math/ERandom.h"
#include "base/Object/EProperty.h"
#include "base/Resource/EResourceManager.h"
#include "base/Storage/EStorageStream.h"
#include "base/System/EDebug.h"
#include "base/System/EHooks.h"
#include "effects/FXManager.h"
#include "effects/MultimediaFX.h"
#include "kz/Entity/KZImage.h"
#include "kz/Entity/KZLocalEntity.h"
#include "kz/World/KZEntityPick.h"

namespace {

constexpr uint32_t kBeamLocalEntityClassId = 0x463033;  // TLocalEntity
constexpr uint32_t kBeamCharacterClassId = 0x464016;    // TCharacterE
constexpr uint32_t kBeamFXResourceClassId = 0x730034;
constexpr int32_t kBeamDebugLevel = 5;
constexpr float kBeamPi = 3.14159265358979f;

TEVector3 BeamPlus(const TEVector3& a, const TEVector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
TEVector3 BeamMinus(const TEVector3& a, const TEVector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
TEVector3 BeamTimes(const TEVector3& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float BeamSize(const TEVector3& a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }
TEVector3 BeamItemUnit(const TEVector3& a) {
  const float n = BeamSize(a);
  // A zero vector stays zero instead of being divided by its length.
  return n > 0.0f ? BeamTimes(a, 1.0f / n) : TEVector3{0.0f, 0.0f, 0.0f};
}
bool BeamItemIsZero(const TEVector3& a) { return a.x == 0.0f && a.y == 0.0f && a.z == 0.0f; }

// A direction drawn uniformly over the sphere from two unit draws.
TEVector3 BeamUnitVectorFrom(float u, float v) {
  // An even spread of z together with an even spread of the angle covers the sphere evenly. For u
  // = 0.5 and v = 0.25, z is 0, r is 1 and phi is a quarter turn, which gives (0, 1, 0).
  const float z = 2.0f * u - 1.0f;
  // Rounding could push 1 - z * z just below 0, whose square root is not a number; fmax prevents
  // that.
  const float r = std::sqrt(std::fmax(0.0f, 1.0f - z * z));
  const float phi = 2.0f * kBeamPi * v;
  return {r * std::cos(phi), r * std::sin(phi), z};
}

TKZLocalEntity* BeamAsLocal(TKZEntity* entity) {
  return entity && entity->IsKindOf(TKZLocalEntity::kClassId) ? static_cast<TKZLocalEntity*>(entity) : nullptr;
}

TEMatrix4x4 BeamWorldMatrixOf(TKZEntity* entity) {
  TEMatrix4x4 m;
  MatrixIdentity(&m);
  // An entity that is not local keeps the identity matrix, so points pass through it unchanged.
  if (TKZLocalEntity* local = BeamAsLocal(entity)) {
    const TKZTransform& world = local->GetWorldTransform();
    MatrixFromQuaternionTranslation(world.rotation, world.position, &m);
  }
  return m;
}

TFXResource* BeamLinkedResource(const TKZFXLink& link) {
  TEResource* target = link.effect.GetTarget();
  return target && target->IsKindOf(kBeamFXResourceClassId) ? static_cast<TFXResource*>(target) : nullptr;
}

// The lists behind the records' slots, by index + 1. Target lists belong to
// the simulation thread, beam entries to the main thread.
std::vector<std::unique_ptr<std::vector<TMultimediaBeamItem::Target>>>& BeamTargetLists() {
  // Each list is held by its own pointer, so one returned by BeamSlotAt stays valid while the
  // table grows. Nothing here locks, so each table has to stay on its one thread.
  static std::vector<std::unique_ptr<std::vector<TMultimediaBeamItem::Target>>> lists;
  return lists;
}
std::vector<std::unique_ptr<std::vector<TMultimediaBeamItem::BeamEntry>>>& BeamEntryLists() {
  static std::vector<std::unique_ptr<std::vector<TMultimediaBeamItem::BeamEntry>>> lists;
  return lists;
}

template <class T>
int32_t BeamTakeSlot(std::vector<std::unique_ptr<std::vector<T>>>& lists) {
  // The first freed place is used again before the table grows: with slots 1 to 3 taken and 2
  // freed, the next call returns 2 and the one after it 4.
  for (size_t i = 0; i < lists.size(); ++i)
    if (!lists[i]) {
      lists[i] = std::make_unique<std::vector<T>>();
      return static_cast<int32_t>(i) + 1;
    }
  lists.push_back(std::make_unique<std::vector<T>>());
  return static_cast<int32_t>(lists.size());
}

template <class T>
std::vector<T>* BeamSlotAt(std::vector<std::unique_ptr<std::vector<T>>>& lists, int32_t slot) {
  // Zero, negative, too large and freed slots all give null, which callers read as not started.
  return slot > 0 && static_cast<size_t>(slot) <= lists.size() ? lists[static_cast<size_t>(slot) - 1].get() : nullptr;
}

template <class T>
void BeamFreeSlot(std::vector<std::unique_ptr<std::vector<T>>>& lists, int32_t slot) {
  // Only the list goes; its empty place remains so that the other records' slot numbers still fit.
  if (slot > 0 && static_cast<size_t>(slot) <= lists.size()) lists[static_cast<size_t>(slot) - 1].reset();
}

// Replaces the list by one entity target unless it already is exactly that.
void BeamReplaceWith(std::vector<TMultimediaBeamItem::Target>* list, TKZEntity* entity) {
  // Keeping the entry also keeps its index and its drawn offset, so a beam on an unchanged target
  // carries on. A replacement starts with no index and gets a new one in CollectTargets.
  if (list->size() == 1 && list->front().entity.Get() == entity) return;
  list->clear();
  TMultimediaBeamItem::Target target;
  target.entity = entity;
  list->push_back(std::move(target));
}

}  // namespace

// While this hook is null, kTargetPoint finds no target.
bool (*TMultimediaBeamItem::targetPointOf)(TKZEntity* owner, TEVector3* out) = nullptr;
VT_HOOK("TMultimediaBeamItem::targetPointOf", TMultimediaBeamItem::targetPointOf != nullptr)

TMultimediaBeamItem::TMultimediaBeamItem(const TMultimediaBeamItem& other)
    : TMultimediaItemR(other),
      sourceOrientation(other.sourceOrientation),
      targetMode(other.targetMode),
      targetBone(other.targetBone),
      targetOffset(other.targetOffset),
      targetOffsetRandom(other.targetOffsetRandom),
      nearestPoint(other.nearestPoint),
      collisionLineCheck(other.collisionLineCheck) {
  // The effect link is copied by resource id, not by its attached target, so a copy needs its own
  // SetOwner call before it can play.
  effect.offset = other.effect.offset;
  effect.index = other.effect.index;
  effect.factor = other.effect.factor;
  effect.effect.SetResourceId(other.effect.effect.GetResourceId());
  sourceBone.SetBoneName(other.sourceBone.boneName.CStr());
}

void TMultimediaBeamItem::SerializeFields(TEStorageStream* stream) {
  TMultimediaItemR::SerializeFields(stream);
  stream->SerializeEmbedded(&effect, this, 10);
  stream->SerializeEmbedded(&sourceBone, this, 11);
  stream->SerializeEnum(&targetMode, 4, 12);
  stream->SerializeVector3(targetOffset, 13);
  // An absent field gives -1, which PointOf reads as no bone.
  stream->SerializeEnumDefault(&targetBone, 4, static_cast<uint32_t>(-1), 14);
  stream->SerializeFloatDefault(targetOffsetRandom, 0.0f, 15);
  stream->SerializeEnum(&sourceOrientation, 4, 16);
  stream->SerializeByte(nearestPoint, 18);
  stream->SerializeByte(collisionLineCheck, 19);
}

void TMultimediaBeamItem::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TMultimediaItemR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Object("FX", "The beam effect to be played", &effect);
  answer.Member("Source Bone", "Source bone from which the beam originates, the object's pose is used if it's not defined",
                0x460079, &sourceBone);
  answer.Enum("Source Orientation Mode", "Method to compute the inital direction of the beam", 0x46604a,
              &sourceOrientation);
  answer.Enum("Target Mode", "Method to determine the end point of the beam", 0x466049, &targetMode);
  answer.Vector3("Target Offset", "The offset from the target where the beam ends", &targetOffset);
  answer.Float("Target Offset Random",
               "The target offset is randomized every repeat within a sphere of this size, unless the range is 0",
               &targetOffsetRandom);
  // Written as a negated comparison so that a value that is not a number becomes 0 as well as a
  // negative one.
  if (answer.IsSetOf("Target Offset Random") && !(targetOffsetRandom >= 0.0f)) targetOffsetRandom = 0.0f;
  answer.Enum("Target Bone", "Bone on target characters where the beam strikes", 0x466030, &targetBone);
  answer.Bool("Nearest Point", "Use the nearest point on the target or its pivot", &nearestPoint);
  answer.Bool("Collision Line Check",
              "Use a line check to see if a beam's center line passes through an object and should be shortened",
              &collisionLineCheck);
}

void TMultimediaBeamItem::SetOwner(TEObject* context, TMultimediaR* list) {
  TMultimediaItemR::SetOwner(context, list);
  // With a context other than a resource manager the effect link stays unattached.
  auto* manager = dynamic_cast<TEResourceManager*>(context);
  if (!manager) return;
  // The link is attached in the name of the resource that owns the list, or of the item itself
  // when there is none.
  effect.effect.AttachById(list && list->ownerResource ? list->ownerResource : this, manager);
}

const char* TMultimediaBeamItem::GetItemName() const {
  const TEResource* target = effect.effect.GetTarget();
  return target ? target->GetName().CStr() : "Untitled";
}

std::vector<TMultimediaBeamItem::Target>* TMultimediaBeamItem::TargetsOf(const TMultimediaLiveRecord& record) {
  return BeamSlotAt(BeamTargetLists(), record.slotB);
}

std::vector<TMultimediaBeamItem::BeamEntry>* TMultimediaBeamItem::EntriesOf(const TMultimediaImageRecord& record) {
  return BeamSlotAt(BeamEntryLists(), record.handle);
}

// --- The simulation side ------------------------------------------------------------

bool TMultimediaBeamItem::CollectTargets(TKZEntity* owner, std::vector<Target>* list) const {
  // Updates the list in place for the current target mode. False means there is nothing to aim at:
  // Start then refuses, and Update returns -1 without sending a message.
  if (!owner || !list) return false;
  bool found = true;
  int32_t lastIndex = 0;  // the largest index before this pass, gone ones too
  // Taken before anything is erased, so that a new target cannot get the index of one dropped in
  // the same pass; the image side would take it for the same beam. With 1 and 2 listed, 2 dropped
  // and one added, the new target gets 3.
  for (const Target& target : *list) lastIndex = target.index > lastIndex ? target.index : lastIndex;
  switch (targetMode) {
    case kTargetOwner:
    case kTargetWorldPoint:
      // Filled once and then kept, so the offset given below stays the same from update to update.
      // The world point entry has no entity, and PointOf returns its offset as the point.
      if (list->empty()) {
        Target target;
        if (targetMode == kTargetOwner) target.entity = owner;
        list->push_back(std::move(target));
      }
      break;
    case kTargetCurrent:
    case kTargetInteraction:
    case kTargetOwnCharacter: {
      std::vector<TKZEntity*> entities;
      if (!TMultimediaFXItem::targetsOf || !TMultimediaFXItem::targetsOf(owner, targetMode, &entities) ||
          entities.empty() || !entities.front())
        return false;
      // These modes use the first entity only, whatever else the hook returned.
      BeamReplaceWith(list, entities.front());
      break;
    }
    case kTargetSpell: {
      std::vector<TKZEntity*> entities;
      if (!TMultimediaFXItem::targetsOf || !TMultimediaFXItem::targetsOf(owner, targetMode, &entities)) return false;
      // Entries no longer targeted go, new targets are appended: the ones
      // kept keep their place, their index and so their effect.
      for (size_t i = list->size(); i-- > 0;) {
        bool kept = false;
        for (TKZEntity* entity : entities) kept = kept || (*list)[i].entity.Get() == entity;
        // The index counts down, so erasing shifts only entries that have been checked already.
        if (!kept) list->erase(list->begin() + static_cast<std::ptrdiff_t>(i));
      }
      for (TKZEntity* entity : entities) {
        if (!entity) continue;
        bool present = false;
        // The search includes entries added in this loop, so an entity the hook names twice still
        // gets one beam.
        for (const Target& target : *list) present = present || target.entity.Get() == entity;
        if (present) continue;
        Target target;
        target.entity = entity;
        list->push_back(std::move(target));
      }
      found = !list->empty();
      break;
    }
    case 6:
    case 7:
      return false;
    case kTargetPoint: {
      TEVector3 point;
      if (!targetPointOf || !targetPointOf(owner, &point)) return false;
      list->clear();
      Target target;
      // The offset is already a world point here and includes targetOffset, so this mode has to
      // return before the placing loop below.
      target.offset = BeamPlus(point, targetOffset);
      list->push_back(std::move(target));
      break;
    }
    default:
      return true;  // the list stays as it is
  }
  // New entries take the next index past every one in use or just gone;
  // those with a zero offset take the target offset and, with a random
  // radius, a point on the sphere of that radius around it. A world point
  // of mode 9 holds the target offset already: one that lands on the origin
  // is no entry without an offset.
  int32_t next = lastIndex;
  for (const Target& target : *list) next = target.index > next ? target.index : next;
  for (Target& target : *list)
    if (target.index <= 0) target.index = ++next;
  if (targetMode == kTargetPoint) return found;
  for (Target& target : *list) {
    // A nonzero offset marks an entry as placed. Without this test the random part would be drawn
    // again on every update and the beam's end would jump about.
    if (!BeamItemIsZero(target.offset)) continue;
    target.offset = targetOffset;
    if (targetOffsetRandom > 0.0f) {
      const float u = TMultimediaE::DrawPresentationUnit();
      const float v = TMultimediaE::DrawPresentationUnit();
      // The end lies exactly at the given radius, not somewhere within it: with a target offset of
      // (0, 1, 0) and a radius of 0.5, it is 0.5 away from (0, 1, 0).
      target.offset = BeamPlus(target.offset, BeamTimes(BeamUnitVectorFrom(u, v), targetOffsetRandom));
    }
  }
  return found;
}

// The effect's offset counts in the bone's space when the owner is a character whose bone matrix
// can be had, otherwise in the entity's own. The world matrix comes last in both cases: an offset
// of (0, 1, 0) without a bone, on an unrotated entity at (10, 0, 0), gives (10, 1, 0).
TEVector3 TMultimediaBeamItem::SourceOf(TKZEntity* owner, int32_t sourceBoneIndex) const {
  TEVector3 local = effect.offset;
  TEMatrix4x4 bone;
  if (owner && owner->IsKindOf(kBeamCharacterClassId) && sourceBoneIndex >= 0 && TMultimediaFXItem::entityBoneMatrixOf &&
      TMultimediaFXItem::entityBoneMatrixOf(owner, sourceBoneIndex, &bone)) {
    TEVector3 moved;
    TransformPoint(bone, local, &moved);
    local = moved;
  }
  TEVector3 out;
  TransformPoint(BeamWorldMatrixOf(owner), local, &out);
  return out;
}

TEVector3 TMultimediaBeamItem::PointOf(const Target& target, const TEVector3& source) const {
  auto* entity = target.entity.As<TKZEntity>();
  // Without an entity the offset already is the world point.
  if (!entity) return target.offset;
  // The point of the target's bounds nearest to the source, else its pivot.
  auto nearest = [&]() -> TEVector3 {
    TKZLocalEntity* local = BeamAsLocal(entity);
    if (!local) return {0.0f, 0.0f, 0.0f};
    const TRESphere& bounds = local->GetEntityBoundingSphere();
    // Bounds without a radius give no surface to aim at, so the pivot stands in.
    if (!(bounds.radius > 0.0f)) return local->GetWorldTransform().position;
    const TEVector3 toward = BeamMinus(source, bounds.centre);
    // A source inside the sphere is its own nearest point. From outside, the point lies on the
    // surface: centre (0, 0, 0), radius 2 and source (5, 0, 0) give (2, 0, 0).
    if (BeamSize(toward) <= bounds.radius) return source;
    return BeamPlus(bounds.centre, BeamTimes(BeamItemUnit(toward), bounds.radius));
  };
  // A target bone takes precedence over nearestPoint. The offset goes through the bone's matrix
  // first and the entity's world matrix second; the two cannot be exchanged.
  if (targetBone >= 0 && entity->IsKindOf(kBeamCharacterClassId)) {
    TEMatrix4x4 bone;
    if (TMultimediaFXItem::entityBoneMatrixOf && TMultimediaFXItem::entityBoneMatrixOf(entity, targetBone, &bone)) {
      TEVector3 atBone, out;
      TransformPoint(bone, target.offset, &atBone);
      TransformPoint(BeamWorldMatrixOf(entity), atBone, &out);
      return out;
    }
    // When the bone cannot be had, the nearest point is used even if nearestPoint is off.
    return BeamPlus(nearest(), target.offset);
  }
  // Here the offset is added along the world's axes, while in the pivot case below it turns with
  // the entity.
  if (nearestPoint) return BeamPlus(nearest(), target.offset);
  TEVector3 out;
  TransformPoint(BeamWorldMatrixOf(entity), target.offset, &out);
  return out;
}

int32_t TMultimediaBeamItem::Start(TMultimediaE* multimedia, TMultimediaLiveRecord* record, int32_t forced) {
  if (TMultimediaE::IsOverBudget() && !forced) return -1;
  TKZEntity* owner = multimedia ? multimedia->GetOwner() : nullptr;
  if (!owner || !owner->IsKindOf(kBeamLocalEntityClassId)) {
    // One message per item is enough, since a refused start may be tried again and again.
    if (!refusalLogged) {
      refusalLogged = 1;
      DebugPrintf("Multimedia Beam item on a %s: not a local entity, it plays nothing", kBeamDebugLevel,
                  owner ? owner->GetClassName() : "missing owner");
    }
    return -1;
  }
  if (!record) return -1;
  // Collected into a local list first, so a start without targets takes no slot.
  std::vector<Target> found;
  if (!CollectTargets(owner, &found)) return -1;
  // A record that still has a slot keeps it, and its list is overwritten.
  if (record->slotB <= 0) record->slotB = BeamTakeSlot(BeamTargetLists());
  *TargetsOf(*record) = std::move(found);
  const char* name = sourceBone.boneName.CStr();
  // An empty name or an unknown bone ends as -1, which makes SourceOf use the entity's pose.
  int32_t bone = name && name[0] ? multimedia->GetBoneIndex(name) : -1;
  if (bone < 0) bone = -1;
  // Kept in the record because Update and Stop need the same bone again.
  record->slotA = bone;
  const TMultimediaStartPayload payload = TMultimediaE::PayloadOf(*record, bone);
  const int32_t result =
      multimedia->SendToImage(TMultimediaE::kImageStart, &payload, static_cast<int32_t>(sizeof(payload)));
  if (result >= 0) TMultimediaE::CountImageMessage();
  return result;
}

int32_t TMultimediaBeamItem::Update(TMultimediaE* multimedia, TMultimediaLiveRecord* record) {
  std::vector<Target>* list = record ? TargetsOf(*record) : nullptr;
  // A record that was never started, or has been stopped, has no list and is passed over without
  // an error.
  if (!list || !multimedia) return 0;
  TKZEntity* owner = multimedia->GetOwner();
  if (!CollectTargets(owner, list)) return -1;
  const TEVector3 source = SourceOf(owner, record->slotA);
  TMultimediaTargetRecord targets;
  // The image side looks the record up by this pointer in FindTargets.
  targets.item = this;
  std::vector<int32_t> excluded;
  // The owner and all the targets are left out of the line check, otherwise the beam would be cut
  // short by the very things it joins.
  if (owner) excluded.push_back(owner->id);
  for (const Target& target : *list)
    if (auto* entity = target.entity.As<TKZEntity>()) excluded.push_back(entity->id);
  for (const Target& target : *list) {
    TEVector3 point = PointOf(target, source);
    if (collisionLineCheck && owner) {
      const TEVector3 line = BeamMinus(point, source);
      const float length = BeamSize(line);
      // A target on the source itself gives no direction to test, and dividing by its length would
      // fail.
      if (length > 0.0f) {
        const float hit = WorldLineTest(owner->GetEntityWorld(), source, BeamTimes(line, 1.0f / length), length, excluded);
        // The line is scaled down to the hit: for a length of 10 and a hit at 4, the beam ends 0.4
        // of the way along. The entry keeps its index, so the same beam just gets shorter.
        if (hit < length) point = BeamPlus(source, BeamTimes(line, hit / length));
      }
    }
    TMultimediaTargetRecord::Entry entry;
    entry.index = target.index;
    entry.point[0] = point.x;
    entry.point[1] = point.y;
    entry.point[2] = point.z;
    targets.entries.push_back(entry);
  }
  targets.capacity = targets.count = static_cast<int32_t>(targets.entries.size());
  TMultimediaE::CountImageMessage();
  const std::vector<uint8_t> bytes = PackTargetRecord(targets);
  const int32_t result =
      multimedia->SendToImage(TMultimediaE::kImageTargets, bytes.data(), static_cast<int32_t>(bytes.size()));
  if (result >= 0) TMultimediaE::CountImageMessage();
  return result;
}

int32_t TMultimediaBeamItem::Stop(TMultimediaE* multimedia, TMultimediaLiveRecord* record) {
  TKZEntity* owner = multimedia ? multimedia->GetOwner() : nullptr;
  if (!owner || !owner->IsKindOf(kBeamLocalEntityClassId) || !record) return -1;
  // A second stop finds no list and sends nothing.
  if (!TargetsOf(*record)) return 0;
  const TMultimediaStartPayload payload = TMultimediaE::PayloadOf(*record, record->slotA);
  const int32_t result =
      multimedia->SendToImage(TMultimediaE::kImageStop, &payload, static_cast<int32_t>(sizeof(payload)));
  if (result >= 0) TMultimediaE::CountImageMessage();
  // Freed whether or not the message went out. Clearing the slot number matters as much, because
  // the place can be given to another record.
  BeamFreeSlot(BeamTargetLists(), record->slotB);
  record->slotB = 0;
  return result;
}

// --- The image side -------------------------------------------------------------------

int32_t TMultimediaBeamItem::ImageStart(TMultimediaI* image, TMultimediaImageRecord* record) {
  if (!image || !image->image || !record) return -1;
  // No effect starts yet, as the targets are not known until ImageUpdate.
  record->handle = BeamTakeSlot(BeamEntryLists());
  return 0;
}

int32_t TMultimediaBeamItem::ImageUpdate(TMultimediaI* image, TMultimediaImageRecord* record) {
  std::vector<BeamEntry>* entries = record ? EntriesOf(*record) : nullptr;
  if (!image || !image->image || !entries) return 0;
  TEMatrix4x4 bone;
  // Returning here leaves the running beams as they are, since the removal at the end is not
  // reached.
  if (ComputeImageBoneMatrix(image->image, &bone, record->imageArgument) < 0) return 0;
  TEVector3 source;
  TransformPoint(bone, effect.offset, &source);
  // Modes 1, 2 and 3 take matrix rows 2, 1 and 0 as one direction for all beams. Modes 0 and 4
  // give -1 and are settled beam by beam below.
  const int32_t axis = sourceOrientation == 1 ? 2 : sourceOrientation == 2 ? 1 : sourceOrientation == 3 ? 0 : -1;
  const TEVector3 fixed =
      axis >= 0 ? BeamItemUnit({bone.m[axis][0], bone.m[axis][1], bone.m[axis][2]}) : TEVector3{0.0f, 0.0f, 0.0f};
  TFXManager* manager = TMultimediaFXItem::EffectsOf(image);
  const TMultimediaTargetRecord* targets = image->FindTargets(this);
  // Every beam counts as lost until a target claims it, so without a target record or a manager
  // all entries are dropped at the end.
  std::vector<uint8_t> matched(entries->size(), 0);
  if (targets && manager) {
    for (const TMultimediaTargetRecord::Entry& target : targets->entries) {
      const TEVector3 point{target.point[0], target.point[1], target.point[2]};
      size_t at = 0;
      while (at < entries->size() && (*entries)[at].index != target.index) ++at;
      // An entry may outlive its effect. The effect is then started again under the same entry,
      // which keeps the entry's direction.
      TFXEffect* beam = at < entries->size() ? manager->FindEffect(image->effectGroupKey, (*entries)[at].effect) : nullptr;
      if (!beam) {
        TFXResource* resource = BeamLinkedResource(effect);
        beam = resource ? manager->StartEffect(resource, effect.index, source, 127, image->effectGroupKey) : nullptr;
        // An entry whose effect cannot be started stays unmatched and is dropped below; the next
        // update tries that target afresh.
        if (!beam) continue;
        if (at == entries->size()) {
          BeamEntry entry;
          entry.index = target.index;
          // Drawn once, when the entry is made, so a beam in mode 4 keeps its direction over later
          // updates.
          if (sourceOrientation == 4)
            entry.direction = BeamUnitVectorFrom(RandomUnitFromState(&image->randomState),
                                             RandomUnitFromState(&image->randomState));
          entries->push_back(entry);
          // Has to grow along with entries, because both are read with the same position.
          matched.push_back(0);
        }
        (*entries)[at].effect = beam->id;
      }
      matched[at] = 1;
      TEVector3 direction = fixed;
      // Mode 0 points straight at the target; if that lies on the source, the direction is zero.
      if (sourceOrientation == 0) direction = BeamItemUnit(BeamMinus(point, source));
      if (sourceOrientation == 4) direction = (*entries)[at].direction;
      // Set on every update, for old and new beams alike, so that both ends follow what moves.
      beam->SetBeamEnds(point, source, direction);
    }
  }
  // Beams whose target left the list go with their effect.
  for (size_t i = entries->size(); i-- > 0;) {
    // Counting down keeps the flags in step with the entries while some are erased.
    if (matched[i]) continue;
    if (manager) manager->RemoveEffect(image->effectGroupKey, (*entries)[i].effect);
    entries->erase(entries->begin() + static_cast<std::ptrdiff_t>(i));
  }
  return 0;
}

int32_t TMultimediaBeamItem::ImageStop(TMultimediaI* image, TMultimediaImageRecord* record) {
  if (!image || !image->image || !record) return -1;
  // After an earlier stop the handle is 0 and finds no entries, so stopping twice does nothing
  // more.
  if (std::vector<BeamEntry>* entries = EntriesOf(*record)) {
    if (TFXManager* manager = TMultimediaFXItem::EffectsOf(image))
      for (const BeamEntry& entry : *entries) manager->RemoveEffect(image->effectGroupKey, entry.effect);
    BeamFreeSlot(BeamEntryLists(), record->handle);
  }
  record->handle = 0;
  return 0;
}

// Empties the target lists only, not the beam entries. Slot numbers still held by records then
// find nothing, but numbering starts again at 1, so a record from before must not be used once new
// beams start.
void ReleaseMultimediaBeamTargets() { BeamTargetLists().clear(); }
