/*
 * Plays linked effect resources for multimedia items: an effect attached to a bone or spawned
 * repeatedly along a moving point, a scaled variant whose repeat rate follows four amounts, and a
 * trail drawn as blades between two bones. The simulation-side calls resolve bones and targets and
 * send them to the image; the image-side calls turn them into effects in the image's group of the
 * effect manager. The plain items send a bone index as the message argument, while the trail sends
 * the index of a pooled state that both sides hold by count. Between updates the image record
 * carries the effect id, the last time and the last position. Bone, target and weapon lookups go
 * through function pointers that start null and are tested before use.
 */
#include "effects/MultimediaFX.h"

#include <cmath>

#include "base/Math/ERandom.h"
#include "base/Object/EProperty.h"
#include "base/Resource/EResourceManager.h"
#include "base/Storage/EStorageStream.h"
#include "base/System/EDebug.h"
#include "base/System/EHooks.h"
#include "effects/FXManager.h"
#include "kz/Entity/KZImage.h"
#include "kz/Entity/KZLocalEntity.h"
#include "kz/World/KZScene.h"
#include "render/Scene/RECamera.h"

namespace {

// The game's local entities (TLocalEntity): only they carry effect items.
constexpr uint32_t kLocalEntityClassId = 0x463033;
constexpr uint32_t kFXResourceClassId = 0x730034;
constexpr int32_t kDebugLevel = 5;

// The kind is tested before the cast, so a link to another kind of resource reads as no effect at
// all. Callers treat null as nothing to start.
TFXResource* LinkedResource(const TKZFXLink& link) {
  TEResource* target = link.effect.GetTarget();
  return target && target->IsKindOf(kFXResourceClassId) ? static_cast<TFXResource*>(target) : nullptr;
}

// A local image answers with its own transform; any other image, or none, falls back to the
// position held by the multimedia object.
TEVector3 ImagePosition(TMultimediaI* image) {
  if (image->image && image->image->IsKindOf(TKZLocalImage::kClassId))
    return static_cast<TKZLocalImage*>(image->image)->transform.position;
  return image->imagePosition;
}

// A start refused for a wrong owner class is tried again at every update:
// the first refusal of the item is logged, later ones are quiet.
void NoteMisplaced(TMultimediaFXItem* item, TKZEntity* owner) {
  // The flag belongs to the item, not to a record, so one refusal silences the message for every
  // owner that plays this same item.
  if (item->refusalLogged) return;
  item->refusalLogged = 1;
  DebugPrintf("Multimedia %s item on a %s: not a local entity, it plays nothing", kDebugLevel, item->GetKindName(),
              owner ? owner->GetClassName() : "missing owner");
}

}  // namespace

// The answer has three cases for ComputeImageBoneMatrix: 0 means the matrix is filled, a negative
// value is a failure, and a positive value asks for the image's own pose instead.
int32_t (*g_imageBoneMatrixOf)(TKZImage* image, int32_t bone, TEMatrix4x4* out) = nullptr;
VT_HOOK("ComputeImageBoneMatrix::imageBoneMatrixOf", g_imageBoneMatrixOf != nullptr)
bool (*TMultimediaFXItem::targetsOf)(TKZEntity* owner, int32_t targetType, std::vector<TKZEntity*>* out) = nullptr;
VT_HOOK("TMultimediaFXItem::targetsOf", TMultimediaFXItem::targetsOf != nullptr)
bool (*TMultimediaFXItem::entityBoneMatrixOf)(TKZEntity* entity, int32_t bone, TEMatrix4x4* out) = nullptr;
VT_HOOK("TMultimediaFXItem::entityBoneMatrixOf", TMultimediaFXItem::entityBoneMatrixOf != nullptr)

int32_t ComputeImageBoneMatrix(TKZImage* image, TEMatrix4x4* out, int32_t bone) {
  if (!out) return -1;
  // Identity is written before anything can fail, so a caller that passes a matrix gets a defined
  // one even when the result is -1.
  MatrixIdentity(out);
  if (!image) return -1;
  auto* local = image->IsKindOf(TKZLocalImage::kClassId) ? static_cast<TKZLocalImage*>(image) : nullptr;
  // A negative bone means no bone was named, and the image's own pose is used. The same happens
  // while no lookup is installed.
  if (bone >= 0 && g_imageBoneMatrixOf) {
    const int32_t answer = g_imageBoneMatrixOf(image, bone, out);
    if (answer == 0) return 0;
    if (answer < 0) return -1;
  }
  // An image that is not local has no pose to give here: the matrix stays as it is, normally
  // identity, and the call still succeeds.
  if (local) local->GetMatrix(out);
  return 0;
}

// --- The item -------------------------------------------------------------------------

TMultimediaFXItem::TMultimediaFXItem(const TMultimediaFXItem& other)
    : TMultimediaItemR(other),
      attachToBone(other.attachToBone),
      playMode(other.playMode),
      localMotion(other.localMotion),
      localRotation(other.localRotation),
      restartTime(other.restartTime),
      targetAction(other.targetAction),
      targetType(other.targetType),
      targetBone(other.targetBone),
      targetOffset(other.targetOffset),
      targetVelocity(other.targetVelocity) {
  // The link is copied by resource id, not by target. The copy has to pass through SetOwner, which
  // attaches by that id, before it can start an effect.
  effect.offset = other.effect.offset;
  effect.index = other.effect.index;
  effect.factor = other.effect.factor;
  effect.effect.SetResourceId(other.effect.effect.GetResourceId());
  bone.SetBoneName(other.bone.boneName.CStr());
}

void TMultimediaFXItem::SerializeFields(TEStorageStream* stream) {
  // The base fields come first, and the last argument of each call below is the field's tag in
  // storage. Tags must keep their meaning, or stored items would load values into the wrong
  // fields. The scaled item adds its own from 70 on, so new tags here must stay clear of those.
  TMultimediaItemR::SerializeFields(stream);
  stream->SerializeEmbedded(&effect, this, 40);
  stream->SerializeEnum(&playMode, 4, 41);
  stream->SerializeByte(attachToBone, 42);
  stream->SerializeEmbedded(&bone, this, 43);
  stream->SerializeVector3(localMotion, 44);
  stream->SerializeVector3(localRotation, 45);
  stream->SerializeFloatDefault(restartTime, 0.0f, 47);
  stream->SerializeEnum(&targetAction, 4, 48);
  stream->SerializeEnum(&targetType, 4, 49);
  stream->SerializeVector3(targetOffset, 50);
  stream->SerializeEnumDefault(&targetBone, 4, static_cast<uint32_t>(-1), 51);
  stream->SerializeFloatDefault(targetVelocity, 1.0f, 52);
}

void TMultimediaFXItem::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TMultimediaItemR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Enum("Play Mode", "", 0x460759, &playMode);
  answer.Object("FX", "", &effect);
  // This has to run before the "Bone" member answers below, so that the selection already knows
  // its model when the bones are listed. It is needed for enumeration only, not for plain reads
  // and writes.
  if (answer.IsEnumerate() && ownerList && ownerList->ownerResource) {
    // The editor offers the bones of the owner's model.
    TEObject* owner = ownerList->ownerResource;
    TREModelResource* model = nullptr;
    uintptr_t word = 0;
    // The property value comes back as a plain word that is read as a pointer, so an owner's
    // "Model" property must hold a model resource.
    if (GetObjectProperty(owner, "Model", &word)) model = reinterpret_cast<TREModelResource*>(word);
    if (model) bone.SetBoneModel(model);
  }
  answer.Member("Bone", "", 0x460079, &bone);
  answer.Bool("Attach to Bone", "", &attachToBone);
  // Only y (velocity) and z (acceleration) of the vertical motion are offered here. The x part,
  // used as the vertical offset in PlaceEffect, comes from storage.
  answer.Float("LModVY", "", &localMotion.y);
  answer.Float("LModAY", "", &localMotion.z);
  answer.Vector3("LMod Angle", "", &localRotation);
  answer.Float("Restart Time", "", &restartTime);
  answer.Enum("TargetAction", "Method to determine the end point of the fx", 0x73006a, &targetAction);
  answer.Enum("TargetType", "Method to determine the target of the fx", 0x466049, &targetType);
  answer.Vector3("TargetOffset", "The offset from the target where the fx ends", &targetOffset);
  answer.Enum("TargetBone", "Bone on target characters where the fx strikes", 0x466030, &targetBone);
  answer.Float("TargetVelocity", "Speed the particle moves to or from the target", &targetVelocity);
}

void TMultimediaFXItem::SetOwner(TEObject* context, TMultimediaR* list) {
  TMultimediaItemR::SetOwner(context, list);
  // Links can be attached only through a resource manager; with any other context the item keeps
  // its id and stays unattached.
  auto* manager = dynamic_cast<TEResourceManager*>(context);
  if (!manager) return;
  // The link is registered under the resource that owns the list, or under the item itself when
  // the list has none.
  TEObject* owner = list && list->ownerResource ? list->ownerResource : this;
  effect.effect.AttachById(owner, manager);
  TEResource* target = effect.effect.GetTarget();
  // A target of the wrong kind is dropped, and the next line sets the id to -1 whenever no target
  // is left. A failed link therefore does not linger as an id that a copy would take over.
  if (target && !target->IsKindOf(kFXResourceClassId)) effect.effect.Clear();
  if (!effect.effect.GetTarget()) effect.effect.SetResourceId(-1);
}

void TMultimediaFXItem::ReleaseLinks() { effect.effect.Detach(); }

const char* TMultimediaFXItem::GetItemName() const {
  const TEResource* target = effect.effect.GetTarget();
  return target ? target->GetName().CStr() : "Untitled";
}

int32_t TMultimediaFXItem::Start(TMultimediaE* multimedia, TMultimediaLiveRecord* record, int32_t forced) {
  // The budget test comes first, so a start that is over budget fails without using up the item's
  // single log message. A forced start skips the budget.
  if (TMultimediaE::IsOverBudget() && !forced) return -1;
  TKZEntity* owner = multimedia ? multimedia->GetOwner() : nullptr;
  if (!owner || !owner->IsKindOf(kLocalEntityClassId)) {
    NoteMisplaced(this, owner);
    return -1;
  }
  if (!record) return -1;
  const char* name = bone.boneName.CStr();
  // The bone name is resolved here because the image side works with indices. No name, or a name
  // that gives a negative index, is sent as -1, which the image reads as its own pose.
  const int32_t argument = name && name[0] ? multimedia->GetBoneIndex(name) : -1;
  if (!multimedia->OwnerTakesMessages()) return -1;
  const TMultimediaStartPayload payload = TMultimediaE::PayloadOf(*record, argument < 0 ? -1 : argument);
  const int32_t result =
      multimedia->SendToImage(TMultimediaE::kImageStart, &payload, static_cast<int32_t>(sizeof(payload)));
  // Only a message that was accepted counts against the budget figures; Update and Stop count
  // theirs before sending.
  if (result >= 0) TMultimediaE::CountImageMessage();
  return result;
}

int32_t TMultimediaFXItem::Update(TMultimediaE* multimedia, TMultimediaLiveRecord*) {
  // With target action 0 the effect has no end point, so no target message is sent and PlaceEffect
  // leaves the target mode at 0.
  if (targetAction == 0 || !multimedia) return 0;
  TKZEntity* owner = multimedia->GetOwner();
  TKZEntity* target = nullptr;
  switch (targetType) {
    case 0:
      target = owner;
      break;
    case 1:
      break;  // the offset is a world point
    case 2:
    case 3:
    case 4:
    case 5:
    case 8: {
      std::vector<TKZEntity*> found;
      // The lookup may return several entities, but the first one alone is used. Without a lookup,
      // an owner or a first entity nothing is sent, and the image keeps the targets it had.
      if (!targetsOf || !owner || !targetsOf(owner, targetType, &found) || found.empty() || !found.front()) return 0;
      target = found.front();
      break;
    }
    default:
      return 0;
  }
  TEVector3 point = targetOffset;
  if (target) {
    TEMatrix4x4 boneMatrix;
    // The bone matrix is applied before the entity's world transform, so it has to be relative to
    // the entity. The order matters: swapped, the offset would be turned about the wrong origin.
    if (targetBone >= 0 && entityBoneMatrixOf && entityBoneMatrixOf(target, targetBone, &boneMatrix)) {
      TEVector3 moved;
      TransformPoint(boneMatrix, point, &moved);
      point = moved;
    }
    // Example: an offset of (0, 0, 1) on an unrotated target at (10, 5, 0), with no target bone,
    // gives the world point (10, 5, 1). A target that is not a local entity keeps the point
    // without this step.
    if (target->IsKindOf(TKZLocalEntity::kClassId)) {
      const TKZTransform& world = static_cast<TKZLocalEntity*>(target)->GetWorldTransform();
      TEMatrix4x4 m;
      MatrixFromQuaternionTranslation(world.rotation, world.position, &m);
      TEVector3 moved;
      TransformPoint(m, point, &moved);
      point = moved;
    }
  }
  TMultimediaTargetRecord targets;
  // The item's address is the key under which PlaceEffect looks the targets up again on the image
  // side.
  targets.item = this;
  targets.capacity = targets.count = 1;
  TMultimediaTargetRecord::Entry entry;
  entry.index = 1;
  entry.point[0] = point.x;
  entry.point[1] = point.y;
  entry.point[2] = point.z;
  targets.entries.push_back(entry);
  TMultimediaE::CountImageMessage();
  const std::vector<uint8_t> bytes = PackTargetRecord(targets);
  multimedia->SendToImage(TMultimediaE::kImageTargets, bytes.data(), static_cast<int32_t>(bytes.size()));
  return 0;
}

int32_t TMultimediaFXItem::Stop(TMultimediaE* multimedia, TMultimediaLiveRecord* record) {
  TKZEntity* owner = multimedia ? multimedia->GetOwner() : nullptr;
  // The same owner test as in Start, but quiet: an item that was refused there has nothing to
  // stop.
  if (!owner || !owner->IsKindOf(kLocalEntityClassId) || !record) return -1;
  TMultimediaE::CountImageMessage();
  if (multimedia->OwnerTakesMessages()) {
    // ImageStop finds the effect by the record's handle and does not read the argument, so 0 is
    // sent in place of the bone.
    const TMultimediaStartPayload payload = TMultimediaE::PayloadOf(*record, 0);
    multimedia->SendToImage(TMultimediaE::kImageStop, &payload, static_cast<int32_t>(sizeof(payload)));
  }
  return 0;
}

// --- The image side -------------------------------------------------------------------

TFXManager* TMultimediaFXItem::EffectsOf(TMultimediaI* image) {
  // Null covers an image outside a scene and a scene whose effects object is of another class.
  // Callers must be ready for either.
  if (!image || !image->scene) return nullptr;
  return dynamic_cast<TFXManager*>(image->scene->GetEffects());
}

bool TMultimediaFXItem::PositionApplies(const TMultimediaPositionRecord& record) const {
  if (!record.valid) return false;
  // A record for any trigger applies at once, without a look at its condition filter. The
  // condition counts only when the record names this item's trigger.
  if (record.triggerFilter == TMultimediaPositionRecord::kAnyTrigger) return true;
  return record.triggerFilter == triggerId &&
         (record.conditionFilter == TMultimediaPositionRecord::kAnyCondition ||
          static_cast<float>(record.conditionFilter) == conditionValue);
}

// Starts a new effect when the id is -1 and otherwise refreshes the running one, so a start and a
// later move share the same placement rules. Null means there was no manager, no usable resource
// or no effect under that id.
TFXEffect* TMultimediaFXItem::PlaceEffect(TMultimediaI* image, const TEVector3& position, const TEMatrix4x4& boneMatrix,
                                          int32_t id) {
  TFXManager* manager = TMultimediaFXItem::EffectsOf(image);
  if (!manager) return nullptr;
  TFXEffect* placed = nullptr;
  if (id == -1) {
    TFXResource* resource = LinkedResource(effect);
    if (!resource) return nullptr;
    placed = manager->StartEffect(resource, effect.index, position, 127, image->effectGroupKey);
  } else {
    placed = manager->FindEffect(image->effectGroupKey, id);
  }
  if (!placed) return nullptr;
  // An attached effect gets the image position, the offset and the matrix separately, and the
  // matrix is renewed at each call, so the effect follows the bone. A free effect gets one final
  // point instead, and the position argument serves only for its start.
  if (attachToBone) {
    placed->position = position;
    placed->attached = 1;
    placed->verticalOffset = localMotion.x;
    placed->verticalVelocity = localMotion.y;
    placed->verticalAcceleration = localMotion.z;
    placed->attachedPosition = effect.offset;
    TEMatrix4x4 rotation;
    MatrixFromEuler(&rotation, localRotation.x, localRotation.y, localRotation.z);
    // The item's own rotation is the left factor, so it is applied in the bone's space before the
    // bone's matrix.
    MatrixMultiply(rotation, boneMatrix, &placed->matrix);
  } else {
    TransformPoint(boneMatrix, effect.offset, &placed->position);
  }
  if (const TMultimediaI::PositionEntry* entry = image->FindPositions(MultimediaListKey(ownerList))) {
    const TMultimediaPositionRecord& slot = entry->records[1];
    // A position sent for this list replaces whichever position was set above, for attached and
    // free effects alike.
    if (PositionApplies(slot)) placed->position = {slot.x, slot.y, slot.z};
  }
  // Reset at every placement, so a running effect stops steering towards a target once the image
  // no longer has one for this item.
  placed->targetMode = 0;
  if (targetAction != 0) {
    const TMultimediaTargetRecord* targets = image->FindTargets(this);
    if (targets && !targets->entries.empty()) {
      const TMultimediaTargetRecord::Entry& first = targets->entries.front();
      placed->target = {first.point[0], first.point[1], first.point[2]};
      placed->targetMode = targetAction;
      placed->targetSpeed = targetVelocity;
    }
  }
  return placed;
}

// Succeeds even when no effect could be placed: the handle is then -1, and updates can still spawn
// effects in the modes that leave them along a path.
int32_t TMultimediaFXItem::ImageStart(TMultimediaI* image, TMultimediaImageRecord* record) {
  if (!image || !image->image || !record) return -1;
  TEMatrix4x4 boneMatrix;
  if (ComputeImageBoneMatrix(image->image, &boneMatrix, record->imageArgument) < 0) return -1;
  // The delay is drawn once per start and kept for the record's life. Example: a delay of 0.5 with
  // a variation of 0.2 and a draw of 0.5 gives 0.6 seconds. Slots 0 to 2 hold the last position,
  // so this one must stay apart.
  record->kindFloats[3] = repeatDelay + RandomUnitFromState(&image->randomState) * repeatVariation;
  TFXEffect* placed = PlaceEffect(image, ImagePosition(image), boneMatrix, -1);
  record->handle = placed ? placed->id : -1;
  // Zero marks that no earlier position is known; the first update then only stores one and spawns
  // nothing.
  record->kindTime = 0;
  return 0;
}

int32_t TMultimediaFXItem::ImageUpdate(TMultimediaI* image, TMultimediaImageRecord* record) {
  if (!image || !image->image || !record) return -1;
  TFXManager* manager = TMultimediaFXItem::EffectsOf(image);
  if (playMode == kAttached) {
    auto* local = image->image->IsKindOf(TKZLocalImage::kClassId) ? static_cast<TKZLocalImage*>(image->image)
                                                                     : nullptr;
    // Only a local image can be hidden; any other kind counts as shown.
    const bool shown = !local || local->GetDisplayFlag() != 0;
    if (record->kindByte && shown) {
      if (manager && record->handle != -1) manager->ResumeEffect(image->effectGroupKey, record->handle);
      // The byte is 1 while the effect is suspended. It changes even without a manager or an
      // effect, so each change of visibility is handled once.
      record->kindByte = 0;
    } else if (!record->kindByte && !shown) {
      if (manager && record->handle != -1) manager->SuspendEffect(image->effectGroupKey, record->handle);
      record->kindByte = 1;
    }
    // A hidden effect is not moved. The update that shows it again resumes it first and then goes
    // on to place it at the current bone.
    if (record->kindByte) return 0;
  }
  TEMatrix4x4 boneMatrix;
  if (ComputeImageBoneMatrix(image->image, &boneMatrix, record->imageArgument) < 0) return -1;
  if (playMode == kAttached) {
    if (record->handle != -1) PlaceEffect(image, ImagePosition(image), boneMatrix, record->handle);
    return 0;
  }
  TEVector3 at;
  // Without a scene or a camera the camera mode falls back to the bone, the same path the
  // remaining modes take.
  TRECamera* camera = playMode == kCameraRelative && image->scene ? image->scene->GetCamera() : nullptr;
  if (camera) {
    TEQuaternion rotation;
    camera->GetOrientation(&rotation);
    TEMatrix4x4 m;
    MatrixFromQuaternionTranslation(rotation, camera->GetPosition(), &m);
    TransformPoint(m, effect.offset, &at);
  } else {
    TransformPoint(boneMatrix, effect.offset, &at);
  }
  // On the first update this stands as the result, so the present point and time become the start
  // of the path.
  int64_t time = record->currentTime;
  if (record->kindTime != 0) {
    const TEVector3 previous{record->kindFloats[0], record->kindFloats[1], record->kindFloats[2]};
    time = SpawnAlongPath(image, at, previous, record->currentTime, record->kindTime, record->kindFloats[3]);
  }
  // A result of 0 means that no time passed or the delay is unusable; the stored point and time
  // then stay as they are.
  if (time > 0) {
    record->kindFloats[0] = at.x;
    record->kindFloats[1] = at.y;
    record->kindFloats[2] = at.z;
    record->kindTime = time;
  }
  return 0;
}

int64_t TMultimediaFXItem::SpawnAlongPath(TMultimediaI* image, TEVector3 current, const TEVector3& previous,
                                          int64_t now, int64_t lastSpawn, float delay) {
  if (const TMultimediaI::PositionEntry* entry = image->FindPositions(MultimediaListKey(ownerList))) {
    const TMultimediaPositionRecord& slot1 = entry->records[1];
    // The first slot replaces the end of the path, and the next one adds to it. This order lets an
    // offset apply on top of a replaced position.
    if (PositionApplies(slot1)) current = {slot1.x, slot1.y, slot1.z};
    const TMultimediaPositionRecord& slot3 = entry->records[3];
    if (PositionApplies(slot3) && slot3.mode == 1) current = {current.x + slot3.x, current.y + slot3.y, current.z + slot3.z};
  }
  const double scaled = static_cast<double>(delay) * 1000000.0;
  // The delay is now in microseconds. Written as a negation, the test also refuses a NaN; the
  // upper limit keeps the cast below within a 64-bit integer. A refused delay spawns nothing.
  if (!(scaled >= 1.0) || scaled > 9.0e18) return 0;
  const int64_t D = static_cast<int64_t>(scaled);
  const int64_t span = now - lastSpawn;
  if (span == 0) return 0;
  // The newest due time, a whole number of delays after the last spawn. Example: last spawn
  // 1000000, now 1250000 and a delay of 0.1 s give a span of 250000 and w = 1200000.
  int64_t w = now - span % D;
  // Less than one delay has passed, or time ran backwards, so nothing is due and the old spawn
  // time goes back to the caller.
  if (w <= lastSpawn) return lastSpawn;
  TFXManager* manager = TMultimediaFXItem::EffectsOf(image);
  int64_t first = 0;
  TEMatrix4x4 identity;
  MatrixIdentity(&identity);
  // Runs from the newest due time back to the last spawn, so when the count or the time window
  // cuts the loop short it is the oldest spawns that are dropped. In the example above the spawns
  // lie at 1200000 and 1100000, at t = 0.8 and 0.4 of the way.
  for (int32_t n = 0; n < kMaxCatchUpSpawns && now - w < kCatchUpWindowUs && span > D && w > lastSpawn; ++n) {
    // The spawn at w lies on the way from the previous position (at the last
    // spawn) to the current one (now).
    const float t = static_cast<float>(static_cast<double>(w - lastSpawn) / static_cast<double>(span));
    const TEVector3 at{previous.x + (current.x - previous.x) * t, previous.y + (current.y - previous.y) * t,
                       previous.z + (current.z - previous.z) * t};
    if (manager) {
      // With an identity matrix PlaceEffect puts a free effect at the bare offset, so its position
      // is set again here. The path point already contains the offset.
      if (TFXEffect* placed = PlaceEffect(image, at, identity, -1); placed && !attachToBone) placed->position = at;
    }
    // The newest spawn time is what the caller stores, so the remainder (50000 in the example)
    // counts towards the next spawn. It is noted even when nothing could be placed, which keeps a
    // backlog from building up.
    if (first == 0) first = w;
    w -= D;
  }
  return first != 0 ? first : lastSpawn;
}

int32_t TMultimediaFXItem::ImageStop(TMultimediaI* image, TMultimediaImageRecord* record) {
  if (!image || !image->image || !record) return -1;
  if (record->handle != -1) {
    if (TFXManager* manager = TMultimediaFXItem::EffectsOf(image)) {
      TFXEffect* running = manager->FindEffect(image->effectGroupKey, record->handle);
      // Only a running effect whose starter has no time left over zero is stopped here; others run
      // on. Either way the record lets go of the handle, and effects spawned along a path are not
      // tracked at all.
      if (running && running->starter && running->starter->time <= 0.0f)
        manager->StopEffect(image->effectGroupKey, record->handle);
    }
  }
  record->handle = -1;
  return 0;
}

// --- The scaled item ---------------------------------------------------------------------

TMultimediaFXItemScaled::TMultimediaFXItemScaled(const TMultimediaFXItemScaled& other)
    : TMultimediaFXItem(other),
      minRepeatDelay(other.minRepeatDelay),
      maxRepeatDelay(other.maxRepeatDelay),
      requiredType(other.requiredType),
      minAmount(other.minAmount),
      maxAmount(other.maxAmount),
      unusedByte(other.unusedByte) {}

void TMultimediaFXItemScaled::SerializeFields(TEStorageStream* stream) {
  TMultimediaFXItem::SerializeFields(stream);
  stream->SerializeFloat(minRepeatDelay, 70);
  stream->SerializeFloat(maxRepeatDelay, 71);
  stream->SerializeEnum(&requiredType, 4, 72);
  stream->SerializeFloat(minAmount, 73);
  stream->SerializeFloat(maxAmount, 74);
  stream->SerializeByteDefault(unusedByte, 1, 75);
}

void TMultimediaFXItemScaled::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TMultimediaFXItem::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Enum("Required Minion type", "Effect will only play if this value is selected.", 0x4600d5, &requiredType);
  answer.Float("Min. Repeat Delay", "Effect's repeatdelay will scale between min and max repeatdelay.",
               &minRepeatDelay);
  answer.Float("Max. Repeat Delay", "Effect's repeatdelay will scale between min and max repeatdelay.",
               &maxRepeatDelay);
  answer.Float("Min required Minion Amount", "", &minAmount);
  answer.Float("Max required Minion Amount", "", &maxAmount);
}

bool TMultimediaFXItemScaled::GetForgeRequirement(int32_t* type, float* minimum, float* maximum) const {
  // Callers may pass null for the parts they do not need.
  if (type) *type = requiredType;
  if (minimum) *minimum = minAmount;
  if (maximum) *maximum = maxAmount;
  return true;
}

// Hands the amounts from the simulation side to the image side. The lock covers the pending
// amounts and the changed flag; they must be written together, or the image could take a
// half-written set. The amounts belong to the item, so all its records share the latest ones.
void TMultimediaFXItemScaled::StorePending(const float amounts[4]) {
  TECriticalSectionGuard guard(lock);
  bool differs = false;
  for (int32_t i = 0; i < 4; ++i) differs = differs || pendingAmounts[i] != amounts[i];
  // Equal amounts leave the flag alone, so the image copies only after a real change.
  if (!differs) return;
  for (int32_t i = 0; i < 4; ++i) pendingAmounts[i] = amounts[i];
  changed = 1;
}

// The current amounts are written here and read in SpawnAlongPath, both on the image side, which
// is why the read there takes no lock.
void TMultimediaFXItemScaled::TakePending() {
  TECriticalSectionGuard guard(lock);
  if (!changed) return;
  for (int32_t i = 0; i < 4; ++i) currentAmounts[i] = pendingAmounts[i];
  changed = 0;
}

int32_t TMultimediaFXItemScaled::Start(TMultimediaE* multimedia, TMultimediaLiveRecord* record, int32_t forced) {
  float amounts[4];
  // Stored before the base sends its message, so that the image's start already finds them. When
  // no amounts are given the earlier ones stay in force.
  if (multimedia && multimedia->GetForgeAmounts(amounts)) StorePending(amounts);
  return TMultimediaFXItem::Start(multimedia, record, forced);
}

int32_t TMultimediaFXItemScaled::Update(TMultimediaE* multimedia, TMultimediaLiveRecord* record) {
  float amounts[4];
  if (multimedia && multimedia->GetForgeAmounts(amounts)) StorePending(amounts);
  return TMultimediaFXItem::Update(multimedia, record);
}

int32_t TMultimediaFXItemScaled::ImageStart(TMultimediaI* image, TMultimediaImageRecord* record) {
  TakePending();
  return TMultimediaFXItem::ImageStart(image, record);
}

int32_t TMultimediaFXItemScaled::ImageUpdate(TMultimediaI* image, TMultimediaImageRecord* record) {
  // Must come before the base update, since that calls SpawnAlongPath, which works from the
  // current amounts.
  TakePending();
  return TMultimediaFXItem::ImageUpdate(image, record);
}

bool TMultimediaFXItemScaled::AmountOf(const float a[4], float* amount) const {
  // The positions of the largest and the second largest amount.
  int32_t largest = 0, second = 0;
  for (int32_t i = 1; i < 4; ++i) {
    // An amount of zero or less, or a NaN, cannot take a leading place. Position 0 is not tested,
    // as both places begin there.
    if (!(a[i] > 0.0f)) continue;
    if (a[i] > a[largest])
      largest = i;
    else if (a[i] > a[second])
      second = i;
  }
  auto leads = [&](int32_t i) { return largest == i || second == i; };
  // The type values do not follow the order of the array: 8 reads position 2 and 4 reads position
  // 3. The sum for all types needs no leading place.
  switch (requiredType) {
    case kAllTypes:
      *amount = a[0] + a[1] + a[2] + a[3];
      return true;
    case 1:
      *amount = a[0];
      return leads(0);
    case 2:
      *amount = a[1];
      return leads(1);
    case 8:
      *amount = a[2];
      return leads(2);
    case 4:
      *amount = a[3];
      return leads(3);
    // An unknown type counts as an amount of 0, so it plays only when the allowed range includes
    // 0.
    default:
      *amount = 0.0f;
      return true;
  }
}

// Replaces the delay drawn at the start, which arrives as the unnamed argument, with one computed
// from the amount.
int64_t TMultimediaFXItemScaled::SpawnAlongPath(TMultimediaI* image, TEVector3 current, const TEVector3& previous,
                                                int64_t now, int64_t lastSpawn, float) {
  float amount = 0.0f;
  // Returning the last spawn time keeps the clock where it was. When the amount comes into range
  // later, the whole gap counts as elapsed, and the limits in the base loop bound how much is
  // caught up.
  if (!AmountOf(currentAmounts, &amount) || !(amount >= minAmount && amount <= maxAmount)) return lastSpawn;
  // More of the amount means a shorter delay: 0 gives the maximum and 1 the minimum. Example: with
  // delays from 0.1 to 0.5, an amount of 0.25 gives 0.5 - 0.25 * 0.4 = 0.4 seconds.
  const float delay = maxRepeatDelay - amount * (maxRepeatDelay - minRepeatDelay);
  return TMultimediaFXItem::SpawnAlongPath(image, current, previous, now, lastSpawn, delay);
}

// --- Trail items --------------------------------------------------------------------

namespace {

// States are addressed by their index in this array, which is what travels to the image; a state
// is free when its count is 0.
TMultimediaTrailState g_trailStates[TMultimediaTrailStatePool::kCapacity];
int32_t g_trailStatesUsed = 0;  // states ever taken: the pool's length

TEVector3 Plus(const TEVector3& a, const TEVector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
TEVector3 Minus(const TEVector3& a, const TEVector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
TEVector3 Times(const TEVector3& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float Size(const TEVector3& a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }

// The count is left alone: it decides who owns the state and is the caller's business.
void ClearState(TMultimediaTrailState& state) {
  state.topBone = state.bottomBone = -1;
  state.weapon = {0.0f, 0.0f, 0.0f};
  state.lateOffset = 0;
}

}  // namespace

// The taker holds the state with a count of 1, and ImageStart adds a second hold. Fields are
// cleared here because a release leaves them as they were. With all states held the result is -1,
// and the trail does not start.
int32_t TMultimediaTrailStatePool::Take() {
  for (int32_t i = 0; i < kCapacity; ++i) {
    TMultimediaTrailState& state = g_trailStates[i];
    if (state.count.load() != 0) continue;
    ClearState(state);
    state.count.store(1);
    if (i >= g_trailStatesUsed) g_trailStatesUsed = i + 1;
    return i;
  }
  return -1;
}

// The range test lets callers pass an index straight from a record: a bad one, including -1, gives
// null.
TMultimediaTrailState* TMultimediaTrailStatePool::At(int32_t index) {
  return index >= 0 && index < kCapacity ? &g_trailStates[index] : nullptr;
}

void TMultimediaTrailStatePool::Release(int32_t index) {
  // An index out of range is ignored, and the count is kept from dropping below 0. The state
  // becomes free once both the simulation and the image have let go.
  if (TMultimediaTrailState* state = At(index); state && state->count.load() > 0) state->count.fetch_sub(1);
}

// States still held are left untouched, as their holders may yet read them before releasing.
void TMultimediaTrailStatePool::CloseWorld() {
  for (TMultimediaTrailState& state : g_trailStates)
    if (state.count.load() == 0) ClearState(state);
}

int32_t TMultimediaTrailStatePool::InUse() {
  int32_t n = 0;
  for (const TMultimediaTrailState& state : g_trailStates) n += state.count.load() > 0 ? 1 : 0;
  return n;
}

// The result lands in the trail state at start and is not asked for again, so the trail keeps that
// weapon vector for its whole life.
bool (*TMultimediaTrailItem::weaponVectorOf)(TKZEntity* owner, TEVector3* out) = nullptr;
VT_HOOK("TMultimediaTrailItem::weaponVectorOf", TMultimediaTrailItem::weaponVectorOf != nullptr)
int32_t (*TMultimediaTrailItem::imageBoneMatrixAt)(TKZImage* image, int32_t bone, int64_t offset,
                                                   TEMatrix4x4* out) = nullptr;
VT_HOOK("TMultimediaTrailItem::imageBoneMatrixAt", TMultimediaTrailItem::imageBoneMatrixAt != nullptr)

void TMultimediaTrailItem::SerializeFields(TEStorageStream* stream) {
  TMultimediaItemR::SerializeFields(stream);
  stream->SerializeEmbedded(&effect, this, 10);
  stream->SerializeEmbedded(&bottomBone, this, 11);
  stream->SerializeEnum(&trailMode, 4, 12);
  stream->SerializeEmbedded(&topBone, this, 13);
  stream->SerializeVector3(topOffset, 14);
  stream->SerializeFloatDefault(weaponBottom, 0.0f, 15);
  stream->SerializeFloatDefault(weaponTop, 1.0f, 16);
  stream->SerializeFloatDefault(fadeOut, 0.0f, 17);
}

void TMultimediaTrailItem::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TMultimediaItemR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Object("FX", "The effect to be played along the trail", &effect);
  answer.Member("Bottom Bone", "Bottom bone of the trail, the object's pose is used if it's not defined", 0x460079,
                &bottomBone);
  answer.Enum("Trail Mode", "Method to compute the top of the trail", 0x46604c, &trailMode);
  answer.Member("Top Bone", "Top bone of the trail, when using a bone mode, the bottom bone is used if it's not defined",
                0x460079, &topBone);
  answer.Vector3("Top Offset", "The offset from the top", &topOffset);
  answer.Float("Weapon Bottom", "Fraction [0..Top] of weapon length to displace (in weapon mode) from the bottom bone",
               &weaponBottom);
  if (answer.IsSetOf("Weapon Bottom")) {
    // Keeps 0 <= bottom <= top. With a top of 0.6, setting 0.8 gives 0.6 and setting -0.2 gives 0;
    // the negated test below also catches a NaN.
    weaponBottom = weaponBottom < weaponTop ? weaponBottom : weaponTop;
    if (!(weaponBottom >= 0.0f)) weaponBottom = 0.0f;
  }
  answer.Float("Weapon Top", "Fraction [Bottom..1] of weapon length to displace (in weapon mode) from the top bone",
               &weaponTop);
  if (answer.IsSetOf("Weapon Top")) {
    // Capped at 1 first and then raised to the bottom if needed. With a bottom of 0.3, setting 1.7
    // gives 1 and setting 0.1 gives 0.3.
    const float capped = weaponTop < 1.0f ? weaponTop : 1.0f;
    weaponTop = weaponBottom > capped ? weaponBottom : capped;
  }
  answer.Float("Fade Out", "Time (Sec) before each fragment of the trail disappears [0...]", &fadeOut);
  // Setting a negative time or a NaN gives 0.
  if (answer.IsSetOf("Fade Out") && !(fadeOut >= 0.0f)) fadeOut = 0.0f;
}

void TMultimediaTrailItem::SetOwner(TEObject* context, TMultimediaR* list) {
  TMultimediaItemR::SetOwner(context, list);
  auto* manager = dynamic_cast<TEResourceManager*>(context);
  if (!manager) return;
  // A link to the wrong kind of resource is not cleared here; LinkedResource turns it down when
  // the trail starts on the image.
  effect.effect.AttachById(list && list->ownerResource ? list->ownerResource : this, manager);
}

const char* TMultimediaTrailItem::GetItemName() const {
  const TEResource* target = effect.effect.GetTarget();
  return target ? target->GetName().CStr() : "Untitled";
}

int32_t TMultimediaTrailItem::Start(TMultimediaE* multimedia, TMultimediaLiveRecord* record, int32_t forced) {
  if (TMultimediaE::IsOverBudget() && !forced) return -1;
  if (!multimedia || !record || !multimedia->GetOwner()) return -1;
  // Every test that needs no state stands before Take, so that these early returns have nothing to
  // give back.
  if (!multimedia->OwnerTakesMessages()) return -1;
  const int32_t index = TMultimediaTrailStatePool::Take();
  if (index < 0) return -1;
  TMultimediaTrailState& state = *TMultimediaTrailStatePool::At(index);
  const char* bottomName = bottomBone.boneName.CStr();
  const char* topName = topBone.boneName.CStr();
  state.bottomBone = bottomName && bottomName[0] ? multimedia->GetBoneIndex(bottomName) : -1;
  state.topBone = topName && topName[0] ? multimedia->GetBoneIndex(topName) : -1;
  if (state.bottomBone < 0) state.bottomBone = -1;
  if (state.topBone < 0) state.topBone = -1;
  // The vector is zeroed again on failure, since the lookup may have written to it before giving
  // up. In weapon mode a zero vector leaves both ends at their plain offsets.
  if (!weaponVectorOf || !weaponVectorOf(multimedia->GetOwner(), &state.weapon)) state.weapon = {0.0f, 0.0f, 0.0f};
  state.lateOffset = record->lateOffset;
  // Stored as index + 1, so that 0 can mean that no state is held. Stop relies on this to find the
  // state.
  record->slotA = index + 1;
  const TMultimediaStartPayload payload = TMultimediaE::PayloadOf(*record, index);
  const int32_t result =
      multimedia->SendToImage(TMultimediaE::kImageStart, &payload, static_cast<int32_t>(sizeof(payload)));
  if (result >= 0) TMultimediaE::CountImageMessage();
  return result;
}

int32_t TMultimediaTrailItem::Stop(TMultimediaE* multimedia, TMultimediaLiveRecord* record) {
  if (!record || record->slotA <= 0) return -1;
  const int32_t index = record->slotA - 1;
  // Cleared before the release, so a second Stop returns -1 and cannot drop a hold that belongs to
  // someone else.
  record->slotA = 0;
  if (multimedia) {
    const TMultimediaStartPayload payload = TMultimediaE::PayloadOf(*record, index);
    if (multimedia->SendToImage(TMultimediaE::kImageStop, &payload, static_cast<int32_t>(sizeof(payload))) >= 0)
      TMultimediaE::CountImageMessage();
  }
  // Released even when the message could not be sent. If the image has taken its own hold, the
  // state stays valid until ImageStop.
  TMultimediaTrailStatePool::Release(index);
  return 0;
}

// Computes both ends of the blade as they are now (offset 0) or as they were the given number of
// microseconds ago. The output is written only after every matrix is known, so a failure leaves it
// unchanged.
bool TMultimediaTrailItem::ComputeBlade(TKZImage* image, const TMultimediaTrailState& state, int64_t offset,
                                        Blade* out) const {
  TEMatrix4x4 bottomMatrix, topMatrix;
  auto matrixOf = [&](int32_t bone, TEMatrix4x4* m) {
    // An earlier pose has no fallback: without the lookup, or on a result other than 0, there is
    // no blade for that time.
    if (offset > 0) return imageBoneMatrixAt && imageBoneMatrixAt(image, bone, offset, m) == 0;
    return ComputeImageBoneMatrix(image, m, bone) == 0;
  };
  if (!matrixOf(state.bottomBone, &bottomMatrix)) return false;
  if (state.topBone < 0)
    topMatrix = bottomMatrix;
  else if (!matrixOf(state.topBone, &topMatrix))
    return false;
  const bool weaponMode = trailMode == kWeaponMode;
  // In weapon mode the ends slide along the weapon vector before the bone matrices apply. Example:
  // a weapon of (0, 0, 2), fractions 0.25 and 1 and zero offsets give a bottom of (0, 0, 0.5) and
  // a top of (0, 0, 2).
  const TEVector3 low = weaponMode ? Plus(effect.offset, Times(state.weapon, weaponBottom)) : effect.offset;
  const TEVector3 high = weaponMode ? Plus(topOffset, Times(state.weapon, weaponTop)) : topOffset;
  TransformPoint(bottomMatrix, low, &out->bottom);
  TransformPoint(topMatrix, high, &out->top);
  return true;
}

int32_t TMultimediaTrailItem::FillCount(const Blade& from, const Blade& to) {
  TEVector3 a = Minus(from.top, from.bottom), b = Minus(to.top, to.bottom);
  const float la = Size(a), lb = Size(b);
  // A blade without length has no direction; it counts as not turned, which also avoids a division
  // by zero.
  const float cosine = la > 0.0f && lb > 0.0f ? (a.x * b.x + a.y * b.y + a.z * b.z) / (la * lb) : 1.0f;
  float n = 5.0f * (1.0f - cosine);
  n = std::fmax(n, 5.0f * Size(Minus(to.bottom, from.bottom)));
  n = std::fmax(n, 5.0f * Size(Minus(to.top, from.top)));
  if (!(n > 0.0f)) return 0;
  // The cap is tested on the float, before the cast, so a huge distance cannot overflow the
  // integer.
  return n >= static_cast<float>(kMaxFillBlades) ? kMaxFillBlades : static_cast<int32_t>(std::ceil(n));
}

void TMultimediaTrailItem::FillBlades(TKZImage* image, const TMultimediaTrailState& state, TFXEffect* placed,
                                      int32_t n, int64_t span) const {
  for (int32_t i = 1; i <= n; ++i) {
    // Times run from the oldest to the newest and leave out both ends. Example: n = 3 and a span
    // of 40000 give 30000, 20000 and 10000 microseconds ago. The order matters because ImageUpdate
    // takes the last sample as the latest blade.
    const int64_t c = static_cast<int64_t>((1.0 - static_cast<double>(i) / (n + 1)) * static_cast<double>(span));
    Blade blade;
    // Each blade gets the fade time it would have left had it been drawn on time: 1.0 s becomes
    // 0.97 s for one 30000 microseconds old. A time without a pose is skipped.
    if (ComputeBlade(image, state, c, &blade))
      placed->SetBladeEnds(blade.top, blade.bottom, fadeOut - static_cast<float>(static_cast<double>(c) * 0.000001));
  }
}

int32_t TMultimediaTrailItem::ImageStart(TMultimediaI* image, TMultimediaImageRecord* record) {
  if (!image || !image->image || !record) return -1;
  TMultimediaTrailState* state = TMultimediaTrailStatePool::At(record->imageArgument);
  if (!state) return -1;
  // The image's own hold keeps the state alive even if the simulation side stops and releases it
  // first.
  state->count.fetch_add(1);
  record->handle = -1;
  record->kindByte = 1;  // the image side holds the state
  // A finished record is never stopped: a start that fails lets go again.
  const auto fail = [&] {
    record->kindByte = 0;
    TMultimediaTrailStatePool::Release(record->imageArgument);
    return -1;
  };
  Blade now;
  // The current blade is computed before the effect starts, so a missing pose leaves no empty
  // effect behind, and its top serves as the start position.
  if (!ComputeBlade(image->image, *state, 0, &now)) return fail();
  TFXManager* manager = TMultimediaFXItem::EffectsOf(image);
  TFXResource* resource = LinkedResource(effect);
  TFXEffect* placed = manager && resource
                          ? manager->StartEffect(resource, effect.index, now.top, 127, image->effectGroupKey)
                          : nullptr;
  if (!placed) return fail();
  // A late start draws the part of the swing already missed: the blade at the late offset first,
  // then those between, and the current one last.
  if (state->lateOffset > 0) {
    Blade late;
    if (ComputeBlade(image->image, *state, state->lateOffset, &late)) {
      placed->SetBladeEnds(late.top, late.bottom,
                           fadeOut - static_cast<float>(static_cast<double>(state->lateOffset) * 0.000001));
      FillBlades(image->image, *state, placed, FillCount(late, now), state->lateOffset);
    }
  }
  placed->SetBladeEnds(now.top, now.bottom, fadeOut);
  record->handle = placed->id;
  // Marks how far the trail has been drawn; the next update fills from here.
  record->kindTime = record->currentTime;
  return 0;
}

int32_t TMultimediaTrailItem::ImageUpdate(TMultimediaI* image, TMultimediaImageRecord* record) {
  if (!image || !image->image || !record || record->handle == -1) return -1;
  TMultimediaTrailState* state = TMultimediaTrailStatePool::At(record->imageArgument);
  TFXManager* manager = TMultimediaFXItem::EffectsOf(image);
  TFXEffect* placed = manager ? manager->FindEffect(image->effectGroupKey, record->handle) : nullptr;
  if (!state || !placed) return -1;
  // A second update at the same time would only add a blade on top of the last one.
  if (record->currentTime == record->kindTime) return 0;
  Blade now;
  // The stored time stays as it was on this failure, so the next update that succeeds spans the
  // gap.
  if (!ComputeBlade(image->image, *state, 0, &now)) return -1;
  // The previous blade is read from the trail's last sample rather than from the record. When no
  // samples are left, there is nothing to join and the trail goes on from the current blade.
  if (placed->trail && placed->trail->samples.GetCount() > 0) {
    const TFXSwordTrailSegment& last = *placed->trail->samples.At(placed->trail->samples.GetCount() - 1);
    const Blade previous{last.nearPoint, last.farPoint};
    const int64_t span = record->currentTime - record->kindTime;
    if (span > 0) FillBlades(image->image, *state, placed, FillCount(previous, now), span);
  }
  placed->SetBladeEnds(now.top, now.bottom, fadeOut);
  record->kindTime = record->currentTime;
  return 0;
}

int32_t TMultimediaTrailItem::ImageStop(TMultimediaI* image, TMultimediaImageRecord* record) {
  if (!image || !image->image || !record) return -1;
  // The effect is removed outright, unlike the plain item's stop, which may let it run on.
  if (record->handle != -1)
    if (TFXManager* manager = TMultimediaFXItem::EffectsOf(image)) manager->RemoveEffect(image->effectGroupKey, record->handle);
  record->handle = -1;
  // The byte says whether this record still holds the state, so a repeated stop, or one after a
  // failed start, releases nothing twice. The hold is given back even when there is no effect
  // manager.
  if (record->kindByte) {
    record->kindByte = 0;
    TMultimediaTrailStatePool::Release(record->imageArgument);
  }
  return 0;
}
