// The character mixer: binding, the bone table, the lazy pose, the matrix
// accessors, deformations and the pose source.
#include "game/Characters/Core/CharacterMixer.h"

#include <cmath>
#include <cstring>

#include "game/Characters/Core/Character.h"
#include "game/Characters/Resources/CharacterActions.h"
#include "game/Characters/Animation/CharacterDeformation.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Characters/Resources/FootprintCollider.h"
#include "platform/FacialAnimation.h"
#include "render/Models/REModelResource.h"

namespace {

// Every node level evaluates.
constexpr int32_t kAllLevels = 256;

// One bone table slot with the two names its bone can have. BuildBoneTable reads the avatar column
// when the resource is of the avatar class and the other column for the rest, so both columns must
// name the same bone.
struct TCBoneName {
  int32_t slot;
  const char* avatar;  // null: avatars have no such bone
  const char* other;
};

// Slot 20 (the root) and 22 (the motion bone) are looked up apart.
constexpr TCBoneName kBoneNames[] = {
    {0, "left", "L_Ball"},
    {1, "right", "R_Ball"},
    {2, "R_hand_item", "R_hand_item"},
    {23, "L_hand_item", "L_hand_item"},
    {3, nullptr, "shield_item"},
    {4, "Head_item", "head_item"},
    {5, nullptr, "bow_item"},
    {6, "neck", "Neck"},
    {7, "spine2", "Back_High"},
    {8, "spine1", "Back_Low"},
    {9, "leftUpLeg", "L_Hip"},
    {10, "rightUpLeg", "R_Hip"},
    {11, "leftLeg", "L_Knee"},
    {12, "rightLeg", "R_Knee"},
    {13, "leftArm", "L_Shoulder"},
    {14, "rightArm", "R_Shoulder"},
    {15, "leftForearm", "L_Elbow"},
    {16, "rightForearm", "R_Elbow"},
    {17, "leftHand", "L_Wrist"},
    {18, "rightHand", "R_Wrist"},
    {19, "head", "Head"},
    {21, nullptr, "Forward"},
};

// Exact comparison on purpose: Reset stores exactly these four values, so an untouched root
// rotation is recognised and ModelHook skips the work. A rotation that is merely close to identity
// is still applied.
bool IsIdentityRotation(const TEQuaternion& q) {
  return q.x == 0.0f && q.y == 0.0f && q.z == 0.0f && q.w == 1.0f;
}

}  // namespace

// ---- Facial animation ------------------------------------------------------------------------

int32_t TFaceFXMixer::Bind(const TREModelFrameSet* frames, TEObject* facialSource, TCharacterR* resource) {
  // The old actor goes before any argument is looked at, so a failed bind leaves no actor rather
  // than one made for another resource.
  if (actor) {
    plat::DestroyFaceActor(actor);
    actor = nullptr;
  }
  frameSet = frames;
  if (!frames || !facialSource || !resource || !resource->faceFXActor) return -1;
  const auto* shared = static_cast<const plat::FaceActor*>(resource->faceFXActor);
  // Each mixer gets an actor of its own, created from the one the resource shares; Reset and the
  // next Bind destroy this one and never touch the shared one.
  actor = plat::CreateFaceActor(shared, shared->dataSize);
  return actor ? 0 : -1;
}

void TFaceFXMixer::ApplyToBone(int32_t, TEMatrix4x4*) const {
  // The stand-in's actor maps no frame to a facial bone.
}

void TFaceFXMixer::Reset() {
  if (actor) plat::DestroyFaceActor(actor);
  actor = nullptr;
  animationSet = nullptr;
  source = nullptr;
  playing = nullptr;
}

void TFaceFXMixer::StartFadeOut(int64_t fade) { fadeOutTime = fade; }

// Only records the request; nothing is started here. The times are kept in the units the caller
// passes.
void TFaceFXMixer::Play(TEObject* link, int64_t fadeIn, int64_t fadeOut, int64_t length) {
  playing = link;
  playFadeIn = fadeIn;
  playFadeOut = fadeOut;
  playLength = length;
}

// ---- Requests and bits ------------------------------------------------------------------------------

void TCTrackBlendParams::Reset() {
  // The defaults describe a looping clip played from its start at full weight and normal speed,
  // faded in over 100000 microseconds (0.1 s), with no root motion. Callers in the track code set
  // just the fields that differ.
  animation = nullptr;
  fade = 100000;
  weight = 1.0f;
  speed = 1.0f;
  continueTime = false;
  frozen = false;
  fadeOthers = true;
  phaseMin = phaseMax = 0.0f;
  loopStart = 0.0f;
  loopEnd = 1.0f;
  rootMotion = false;
}

// Bits are packed eight to a byte and the array grows on demand. Index 10 lands in byte 10 >> 3 =
// 1 at bit 10 & 7 = 2, so an empty array grows to two bytes. Negative indices, such as those of
// frames without a matrix, are ignored.
void TCBoneBits::Set(int32_t index) {
  if (index < 0) return;
  const size_t byte = static_cast<size_t>(index >> 3);
  if (byte >= bytes_.size()) bytes_.resize(byte + 1, 0);
  bytes_[byte] = static_cast<uint8_t>(bytes_[byte] | 1u << (index & 7));
}

// ---- Construction ---------------------------------------------------------------------------------

TCharacterMixer::TCharacterMixer() {
  Reset();
  animationMixer.motionExtraction = true;
}

TCharacterMixer::~TCharacterMixer() {
  // The face mixer, the pose source and both deformation lists go before
  // the tracks and the animation mixer.
  faceMixer.Reset();
  deformableBones.Clear();
  poseSource = nullptr;
  deformations.SetCount(0);
  releasingDeformations.SetCount(0);
  for (TERef& track : tracks) track = nullptr;
  // The callback carries a pointer to this mixer, so it is cleared before the tracks are removed;
  // nothing done during the removal can then ask a half-destroyed mixer for a pose.
  animationMixer.beginCallback = nullptr;
  animationMixer.RemoveAllTracks();
}

// Returns the mixer to the unbound state; the constructor uses it for the initial values as well.
// The bone table is empty afterwards, so slot lookups through PoseMatrixAt give null and
// GetHeadPosition fails until SetModel builds the table again.
void TCharacterMixer::Reset() {
  animationMixer.RemoveAllTracks();
  for (TERef& track : tracks) track = nullptr;
  boneTable.SetCount(0);
  motionAnimation = secondaryMotionAnimation = turnLeftAnimation = turnRightAnimation = nullptr;
  motionReferenceSpeed = secondaryReferenceSpeed = turnReferenceRate = 1.0f;
  leanWeightPrimary = 1.0f;
  leanWeightSecondary = 0.0f;
  turnRate = 0.0f;
  leanAngle = 0.0f;
  motionState = kIdle;
  motionTranslation = {0.0f, 0.0f, 0.0f};
  motionRotation = {0.0f, 0.0f, 0.0f, 1.0f};
  faceMixer.Reset();
  frameSet = nullptr;
  model = nullptr;
  characterResource = nullptr;
  owner = nullptr;
  animationMixer.referenceFrameSet = nullptr;
  rootRotation = {0.0f, 0.0f, 0.0f, 1.0f};
  colliderBoneIndices.SetCount(0);
  colliderBonesValid = false;
  posePending = false;
  pendingUpdate = TCMixerUpdate();
  animationMixer.beginCallback = nullptr;
  animationMixer.beginCallbackUser = nullptr;
  deformations.SetCount(0);
  releasingDeformations.SetCount(0);
  poseSource = nullptr;
  poseSourceMap.SetCount(0);
}

// ---- Binding -------------------------------------------------------------------------------------

int32_t TCharacterMixer::SetModel(TREModelResource* newModel, TCharacterR* resource) {
  // Tracks and locomotion clips are dropped before the arguments are checked, so a call that
  // returns -1 has still cleared them while the previous model stays bound.
  ResetTracks();
  if (!newModel || !resource) return -1;
  model = newModel;
  // Points into the model resource, so it is valid only as long as that model; the two are
  // replaced together here and in ChangeModel.
  frameSet = &newModel->frameSet;
  animationMixer.referenceFrameSet = frameSet;
  // Must be set before BuildBoneTable and BuildColliderBoneIndices below, which take the naming
  // scheme and the collider list from it.
  characterResource = resource;
  // ResetTracks has just cleared the turning clips, so they are fetched again from the owner's
  // turn action.
  SyncTurnAnimations();
  const int32_t frames = frameSet->GetCount();
  if (poseMatrices.GetCapacity() < frames) poseMatrices.SetCapacity(frames);
  // One matrix per frame, not per matrix index: ComputeRestPose refuses to run unless the count
  // equals the frame count.
  poseMatrices.SetCount(frames);
  if (faceMixer.source) faceMixer.Bind(frameSet, faceMixer.source, resource);
  ComputeRestPose();
  BuildBoneTable();
  BuildColliderBoneIndices();
  resource->MarkDeformedBones(&deformableBones);
  return 0;
}

// Swaps the model under a running character: unlike SetModel it keeps the tracks, the locomotion
// state and the character resource. Bone and collider indices are rebuilt because the same name
// can have another matrix index in the new frame set.
int32_t TCharacterMixer::ChangeModel(TREModelResource* newModel) {
  if (!newModel) return -1;
  if (newModel == model) return 0;
  model = newModel;
  frameSet = &newModel->frameSet;
  animationMixer.referenceFrameSet = frameSet;
  const int32_t frames = frameSet->GetCount();
  if (poseMatrices.GetCapacity() < frames) poseMatrices.SetCapacity(frames);
  poseMatrices.SetCount(frames);
  BuildBoneTable();
  BuildColliderBoneIndices();
  const int32_t count = frameSet->GetMatrixCount();
  // The pose is recomputed from the tracks as they stand, without advancing time, so the buffer
  // holds matrices of the new skeleton at once. The bound on count keeps the mixer from writing
  // past the pose buffer.
  if (count > 0 && count <= poseMatrices.GetCount())
    animationMixer.ComputeFrameMatricesWithCallbacks(&LocalHook, &ModelHook, this, poseMatrices.GetMatrices(),
                                                     count, frameSet, nullptr);
  return 0;
}

void TCharacterMixer::ComputeRestPose() {
  if (!frameSet || poseMatrices.GetCount() != frameSet->GetCount()) return;
  // Frames without a matrix index write nothing; the pose holds one matrix
  // per frame, so every matrix index of a sound set lies inside it.
  if (frameSet->GetMatrixCount() > poseMatrices.GetCount()) return;
  frameSet->ComputeAllFrameMatrices(poseMatrices.GetMatrices());
}

// Resolves each slot to a matrix index once, so later lookups need no name search. It relies on
// characterResource being current, since that decides which name column applies.
void TCharacterMixer::BuildBoneTable() {
  boneTable.SetCount(0);
  // Every slot gets an entry first because SetAt below writes to existing entries. A slot whose
  // name is null in the chosen column keeps -1 until the last loop.
  for (int32_t slot = 0; slot < kBoneSlotCount; ++slot) boneTable.Add(-1);
  if (!frameSet) return;
  const bool avatar = characterResource && characterResource->IsKindOf(kAvatarResourceClassId);
  for (const TCBoneName& bone : kBoneNames) {
    const char* name = avatar ? bone.avatar : bone.other;
    if (name) boneTable.SetAt(bone.slot, frameSet->GetFrameMatrixIndex(name));
  }
  int32_t root = frameSet->GetFrameMatrixIndex(avatar ? "hips" : "Root");
  // A skeleton without the named root falls back to matrix 0, so the root rotation in ModelHook
  // still has a bone to act on.
  if (root < 0 && frameSet->GetCount() > 0) root = 0;
  boneTable.SetAt(kSlotRoot, root);
  boneTable.SetAt(kSlotMotion, frameSet->GetFrameMatrixIndex("MOTION"));
  // A name that was not found and a slot that was never looked up both end as kMissingBone, so
  // readers see one marker for an absent bone.
  for (int32_t slot = 0; slot < kBoneSlotCount; ++slot)
    if (boneTable.GetAt(slot) == -1) boneTable.SetAt(slot, kMissingBone);
}

void TCharacterMixer::BuildColliderBoneIndices() {
  colliderBoneIndices.SetCount(0);
  if (characterResource) {
    const TCDynamicColliderListR& list = characterResource->colliderSettings.dynamicColliders;
    for (int32_t i = 0; i < list.GetCount(); ++i) {
      TEObject* item = list.GetItem(i);
      if (!item || !item->IsKindOf(TCDynamicColliderR::kClassId)) continue;
      const TEString& name = static_cast<TCDynamicColliderR*>(item)->bone.boneName;
      // A collider without a usable bone still adds -1. Items of another class add nothing, so
      // positions match the colliders of this class in list order, not the raw list index.
      colliderBoneIndices.Add(frameSet && !name.IsEmpty() ? frameSet->GetFrameMatrixIndex(name.CStr()) : -1);
    }
  }
  colliderBonesValid = true;
}

// ---- Pose --------------------------------------------------------------------------------------

void TCharacterMixer::DeferPose(const TCMixerUpdate& update) {
  // The tick before still pending: evaluated with its own values first.
  if (posePending) EvaluatePendingPose();
  // Only the animation clock work is done now; the pose itself waits. OnPoseRequested is installed
  // after this Update, so the call cannot trigger the evaluation it is meant to postpone.
  pendingUpdate = update;
  posePending = true;
  animationMixer.Update(update.time, true, kAllLevels);
  animationMixer.beginCallback = &OnPoseRequested;
  animationMixer.beginCallbackUser = this;
}

// Evaluates at once. A deferred tick is finished first, so its elapsed time still reaches the
// deformations and ticks are applied in order.
void TCharacterMixer::UpdatePose(const TCMixerUpdate& update) {
  if (posePending) EvaluatePendingPose();
  EvaluatePose(update);
}

void TCharacterMixer::OnPoseRequested(void* user, intptr_t) {
  auto* self = static_cast<TCharacterMixer*>(user);
  if (self && self->posePending) self->Refresh();
}

void TCharacterMixer::EvaluatePendingPose() {
  if (!posePending) return;
  // Copied because EvaluatePose takes a reference: a DeferPose reached during the evaluation could
  // otherwise overwrite the values in use.
  const TCMixerUpdate update = pendingUpdate;
  EvaluatePose(update);
}

// Brings the pose up to date before it is read. The owner, if there is one, gets the first chance
// to run its own update; after that the pending tick is evaluated directly if it is still there.
// With nothing pending it costs one test.
void TCharacterMixer::Refresh() {
  if (!posePending) return;
  if (owner)
    owner->UpdatePose(true);
  else
    EvaluatePendingPose();
  // An owner that did not evaluate leaves nothing pending behind.
  if (posePending) EvaluatePendingPose();
}

void TCharacterMixer::EvaluatePose(const TCMixerUpdate& update) {
  // Cleared before any work, together with the callback, so that a Refresh or callback arriving
  // during the evaluation returns at once instead of recursing.
  posePending = false;
  animationMixer.beginCallback = nullptr;
  animationMixer.beginCallbackUser = nullptr;
  // A mixer that follows a pose source takes the whole pose from it: its own track update, motion
  // extraction and deformations are skipped for this tick.
  if (poseSource) {
    CopyFromPoseSource();
    return;
  }
  // Lean weights and playback speeds are set before the mixer's Update, so that the update already
  // plays this tick with them.
  SetLeanAngle(update.leanAngle);
  SetMotionSpeeds(update.scale, update.speed);
  if (motionState == kTurning) SetTurnRate(update.turnRate);
  animationMixer.Update(update.time, false, kAllLevels);
  faceMixer.Update(update.time);
  // LocalHook fills these in when it meets the motion bone. Resetting them first makes a skeleton
  // without that bone report no motion instead of the last tick's.
  motionTranslation = {0.0f, 0.0f, 0.0f};
  motionRotation = {0.0f, 0.0f, 0.0f, 1.0f};
  if (frameSet) {
    const int32_t count = frameSet->GetMatrixCount();
    if (count > 0 && count <= poseMatrices.GetCount())
      animationMixer.ComputeFrameMatricesWithCallbacks(&LocalHook, &ModelHook, this,
                                                       poseMatrices.GetMatrices(), count, frameSet, nullptr);
  }
  // Runs after the bones were computed: ModelHook used the weights as they stood, and the new ones
  // count from the next evaluation.
  AdvanceDeformations(update);
  if (owner) {
    const TRETrackAM* primary = GetTrack(1);
    // The owner's cached action survives only while the state is moving and the primary track has
    // not jumped. SetMotionAnimation clears the jump flag when the same clip is requested again.
    if (motionState != kMoving || (primary && (primary->GetFlags() & kTrackJumped)))
      owner->cachedAction = nullptr;
  }
}

// Called for a frame's local matrix. The motion bone's transform is moved into motionTranslation
// and motionRotation and replaced by identity, so the movement is handed out separately and does
// not also shift the skeleton. Other frames go to the face mixer.
void TCharacterMixer::LocalHook(int32_t frame, TEMatrix4x4* matrix, void* user) {
  auto* self = static_cast<TCharacterMixer*>(user);
  const int32_t matrixIndex = self->frameSet->GetFrame(frame).matrixIndex;
  const int32_t motionBone = self->boneTable.GetAt(kSlotMotion);
  if (motionBone >= 0 && matrixIndex == motionBone) {
    TEQuaternion rotation;
    QuaternionFromMatrix(&rotation, *matrix);
    NormalizeQuaternion(rotation, &self->motionRotation);
    self->motionTranslation = {matrix->m[3][0], matrix->m[3][1], matrix->m[3][2]};
    MatrixIdentity(matrix);
    return;
  }
  self->faceMixer.ApplyToBone(frame, matrix);
}

// Called for a frame's matrix in model space. Deformations come first and the root rotation
// second, so a deformed root is turned together with its deformation.
void TCharacterMixer::ModelHook(int32_t frame, TEMatrix4x4* matrix, void* user) {
  auto* self = static_cast<TCharacterMixer*>(user);
  const int32_t matrixIndex = self->frameSet->GetFrame(frame).matrixIndex;
  // A cheap bit test keeps the deformation list from being walked for bones the resource did not
  // mark.
  if (self->deformableBones.Test(matrixIndex)) {
    for (int32_t i = 0; i < self->deformations.GetCount(); ++i) {
      auto* deformation = static_cast<TDeformation*>(self->deformations.GetItem(i));
      // The first deformation that takes the bone ends the search, so a bone is turned by at most
      // one. The list is sorted by ascending priority value, so the lowest value wins; negative
      // results pass the bone on.
      if (deformation && deformation->ApplyToBone(frame, matrix) >= 0) break;
    }
  }
  const int32_t root = self->boneTable.GetAt(kSlotRoot);
  if (root >= 0 && matrixIndex == root && !IsIdentityRotation(self->rootRotation)) {
    const float x = matrix->m[3][0], y = matrix->m[3][1], z = matrix->m[3][2];
    // With the position taken out, the rotation turns the bone about its own origin. Left in, a
    // root at height 1 would swing round the model's origin instead of turning in place.
    matrix->m[3][0] = matrix->m[3][1] = matrix->m[3][2] = 0.0f;
    MatrixRotateByQuaternion(self->rootRotation, matrix);
    matrix->m[3][0] = x;
    matrix->m[3][1] = y;
    matrix->m[3][2] = z;
  }
}

void TCharacterMixer::CopyFromPoseSource() {
  auto* source = poseSource.As<TCharacterMixer>();
  // The source's tick first: whether anybody read the source must not
  // change what is copied.
  if (source && source->posePending) source->Refresh();
  for (int32_t i = 0; i < poseMatrices.GetCount(); ++i) {
    // A map shorter than the pose reads as -1. Bones without a counterpart, or a source that is
    // gone, therefore give identity matrices rather than stale ones.
    const int32_t j = poseSourceMap.GetCount() > i ? poseSourceMap.GetAt(i) : -1;
    TEMatrix4x4* own = &poseMatrices.GetMatrices()[i];
    const TEMatrix4x4* theirs = source && j >= 0 && j < source->poseMatrices.GetCount()
                                    ? &source->poseMatrices.GetMatrices()[j]
                                    : nullptr;
    if (theirs)
      *own = *theirs;
    else
      MatrixIdentity(own);
  }
}

void TCharacterMixer::AdvanceDeformations(const TCMixerUpdate& update) {
  for (int32_t i = 0; i < deformations.GetCount(); ++i) {
    auto* deformation = static_cast<TDeformation*>(deformations.GetItem(i));
    // Runs for releasing deformations too, since they stay in the main list until their fade is
    // over. The loop below then sees the weight of this tick.
    if (deformation && deformation->active) deformation->Update(update, update.elapsed);
  }
  // The index moves on only when the entry stays, because RemoveAt shifts the next one into its
  // place.
  for (int32_t i = 0; i < releasingDeformations.GetCount();) {
    auto* deformation = static_cast<TDeformation*>(releasingDeformations.GetItem(i));
    if (!deformation) {
      releasingDeformations.RemoveAt(i);
      continue;
    }
    const float weight = deformation->weight;
    // Sorts by the encoded weight. At -2 or 0 the fade is over and the deformation is removed; at
    // 0.3 it was switched on again and merely leaves this list; at -0.4 it is still fading and is
    // looked at again next tick. Exactly -1 is a fade-out at full level, hence the strict
    // comparison.
    if (weight == 0.0f || weight < -1.0f) {
      // Holds a reference across the removals, since the two lists may own the last ones while the
      // object is still in use here.
      TERef hold(deformation);
      deformation->Deactivate();
      deformations.Remove(deformation);
      releasingDeformations.RemoveAt(i);
    } else if (weight > 0.0f) {
      releasingDeformations.RemoveAt(i);
    } else {
      ++i;
    }
  }
}

// ---- Matrices ----------------------------------------------------------------------------------

TEMatrix4x4* TCharacterMixer::PoseMatrixAt(int32_t index) {
  int32_t matrixIndex;
  // An index carrying the raw bit names a matrix directly and its low 15 bits are the matrix
  // index. Without the bit it is a bone table slot. Both kinds are then checked against the pose
  // size, which also turns missing bones into null.
  if (index & kRawIndexBit) {
    matrixIndex = index & 0x7fff;
  } else {
    if (index < 0 || index >= boneTable.GetCount()) return nullptr;
    matrixIndex = boneTable.GetAt(index);
  }
  if (matrixIndex < 0 || matrixIndex >= poseMatrices.GetCount()) return nullptr;
  return &poseMatrices.GetMatrices()[matrixIndex];
}

// Evaluates a deferred tick first. The pointer leads into the pose buffer, so its contents change
// with the next evaluation and it must not be kept across a model change.
const TEMatrix4x4* TCharacterMixer::GetBoneMatrix(int32_t index) {
  Refresh();
  return PoseMatrixAt(index);
}

// With refresh false the matrix comes from the last evaluated pose, even if a newer tick is
// pending.
int32_t TCharacterMixer::CopyBoneMatrixScaled(int32_t index, float scale, TEMatrix4x4* out, bool refresh) {
  if (refresh) Refresh();
  const TEMatrix4x4* matrix = PoseMatrixAt(index);
  if (!matrix || !out) return -1;
  *out = *matrix;
  // Scales the translation row only. The rotation part keeps its size, so a position of (1, 2, 0)
  // at scale 1.5 becomes (1.5, 3, 0) with the axes unchanged.
  if (scale != 1.0f)
    for (int32_t c = 0; c < 3; ++c) out->m[3][c] *= scale;
  return 0;
}

int32_t TCharacterMixer::CopyPoseMatrixScaled(int32_t matrixIndex, TEMatrix4x4* out, float scale) {
  // The raw index form has 15 bits for the matrix index; a larger one would be cut by the mask in
  // PoseMatrixAt and name a different bone.
  if (matrixIndex < 0 || matrixIndex > 0x7fff) return -1;
  return CopyBoneMatrixScaled(matrixIndex | kRawIndexBit, scale, out, true);
}

int32_t TCharacterMixer::CopyFramePoseMatrixScaled(int32_t frameIndex, TEMatrix4x4* out, float scale) {
  if (!frameSet || frameIndex < 0 || frameIndex >= frameSet->GetCount()) return -1;
  return CopyPoseMatrixScaled(frameSet->GetFrame(frameIndex).matrixIndex, out, scale);
}

// Returns -2 without a frame set and -1 for an unknown name. A frame that exists but has no matrix
// returns its own negative index, so callers should test for less than 0 rather than for one
// value.
int32_t TCharacterMixer::FindBoneMatrixIndex(const char* name) const {
  if (!frameSet) return -2;
  const int32_t frame = frameSet->FindFrame(name);
  return frame < 0 ? -1 : frameSet->GetFrame(frame).matrixIndex;
}

// Being const it does not evaluate a deferred tick: the position is that of the last evaluated
// pose, in model space and unscaled.
int32_t TCharacterMixer::GetHeadPosition(TEVector3* out) const {
  if (boneTable.GetCount() <= kSlotHead || !out) return -1;
  const int32_t index = boneTable.GetAt(kSlotHead);
  if (index < 0 || index >= poseMatrices.GetCount()) return -1;
  const TEMatrix4x4& m = poseMatrices.GetMatrices()[index];
  *out = {m.m[3][0], m.m[3][1], m.m[3][2]};
  return 0;
}

// ---- Deformations --------------------------------------------------------------------------------

namespace {

// A deformation without a configuration ranks as priority 0.
float PriorityOf(const TDeformation* deformation) {
  return deformation && deformation->configuration ? deformation->configuration->priority : 0.0f;
}

}  // namespace

// Keeps the list sorted by ascending priority, which ModelHook depends on. With priorities 1 and 3
// in the list, a new 2 goes before the 3, and a new 1 goes after the existing 1, so equals keep
// the order in which they were added.
void TCharacterMixer::AddDeformation(TDeformation* deformation) {
  if (!deformation) return;
  const float priority = PriorityOf(deformation);
  for (int32_t i = 0; i < deformations.GetCount(); ++i)
    if (PriorityOf(static_cast<TDeformation*>(deformations.GetItem(i))) > priority) {
      deformations.Insert(i, deformation);
      return;
    }
  deformations.Add(deformation);
}

// Acts on the last entry only, the one with the highest priority value.
void TCharacterMixer::RefreshDeformation() {
  const int32_t count = deformations.GetCount();
  if (count > 0) static_cast<TDeformation*>(deformations.GetItem(count - 1))->RefreshConstraints();
}

// Takes the deformation out at once, without a fade and without calling Deactivate;
// ReleaseDeformation is the gradual way.
void TCharacterMixer::RemoveDeformation(TDeformation* deformation) {
  if (deformation) deformations.Remove(deformation);
}

void TCharacterMixer::ReleaseDeformation(TDeformation* deformation) {
  if (!deformation) return;
  // With no target mode it stops following its target while it fades. It stays in the main list,
  // so it keeps affecting the pose until AdvanceDeformations finds the weight finished.
  deformation->targetMode = TDeformation::kTargetNone;
  deformation->SwitchWeightOff();
  releasingDeformations.Add(deformation);
}

// ---- Pose source --------------------------------------------------------------------------------

int32_t TCharacterMixer::SetPoseSource(TCharacterMixer* source) {
  // The old source and its map are dropped first, so passing null simply ends the following and
  // returns 0.
  poseSource = nullptr;
  poseSourceMap.SetCount(0);
  if (!source) return 0;
  poseSource = source;
  // The source remains set even when -1 is returned. The map is then empty, and CopyFromPoseSource
  // fills the pose with identity matrices.
  if (!frameSet || !source->frameSet) return -1;
  // Each own frame with a matrix index maps to the source's matrix of the
  // frame of the same name (-1 where the source lacks it).
  int32_t matrices = 0;
  // Sizes the map by the highest matrix index plus one: indices 0, 4 and -1 give 5 entries. It is
  // then raised to the pose size if that is larger, so SetAt below always meets an existing entry.
  for (int32_t f = 0; f < frameSet->GetCount(); ++f)
    if (frameSet->GetFrame(f).matrixIndex >= matrices) matrices = frameSet->GetFrame(f).matrixIndex + 1;
  if (matrices < poseMatrices.GetCount()) matrices = poseMatrices.GetCount();
  for (int32_t i = 0; i < matrices; ++i) poseSourceMap.Add(-1);
  for (int32_t f = 0; f < frameSet->GetCount(); ++f) {
    const TREModelFrame& frame = frameSet->GetFrame(f);
    if (frame.matrixIndex < 0) continue;
    poseSourceMap.SetAt(frame.matrixIndex, source->frameSet->GetFrameMatrixIndex(frame.name));
  }
  return 0;
}

// ---- Editor preview ---------------------------------------------------------------------------------

const TCPreviewCharacter* GetRootPreview(const TCPreviewCharacter* preview) {
  // An attachment chain is short; a damaged one that loops ends here.
  for (int32_t steps = 0; preview && preview->parent && steps < 1024; ++steps) preview = preview->parent;
  return preview;
}

TCharacterMixer* GetRootCharacterMixer(const TCPreviewCharacter* preview) {
  const TCPreviewCharacter* root = GetRootPreview(preview);
  return root ? root->mixer : nullptr;
}

void GetRootPreviewMatrix(const TCPreviewCharacter* preview, TEMatrix4x4* out) {
  const TCPreviewCharacter* root = GetRootPreview(preview);
  if (root)
    *out = root->transform;
  else
    MatrixIdentity(out);
}

float GetRootPreviewSpeed(const TCPreviewCharacter* preview) {
  const TCPreviewCharacter* root = GetRootPreview(preview);
  return root ? root->speed : 0.0f;
}

float GetRootPreviewTilt(const TCPreviewCharacter* preview) {
  const TCPreviewCharacter* root = GetRootPreview(preview);
  return root ? root->tilt : 0.0f;
}

// The midpoint of the resource's scale range, for instance 1.25 for 1.0 to 1.5, and 1 when there
// is no root or no resource.
float GetRootPreviewMeanScale(const TCPreviewCharacter* preview) {
  const TCPreviewCharacter* root = GetRootPreview(preview);
  if (!root || !root->resource) return 1.0f;
  return (root->resource->scaleMin + root->resource->scaleMax) * 0.5f;
}

// Takes the larger of the equipped weapon's range and the resource's default, then scales it.
// Equipped 2, default 3 and a mean scale of 1.25 give 3.75.
float GetRootPreviewWeaponRange(const TCPreviewCharacter* preview) {
  const TCPreviewCharacter* root = GetRootPreview(preview);
  float range = root ? root->equippedWeaponRange : 0.0f;
  if (root && root->resource && root->resource->defaultWeaponRange > range)
    range = root->resource->defaultWeaponRange;
  return range * GetRootPreviewMeanScale(preview);
}

