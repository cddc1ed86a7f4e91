/*
 * Blends animation tracks into bone poses and turns those into frame matrices. Tracks are bound to
 * nodes shared by bone name, and a node lists the tracks that drive it, ordered by layer. Update
 * advances the tracks, starts queued commands in layers that fell silent and then evaluates the
 * nodes, unless that is deferred. The Compute methods read the node results through a view that
 * maps one frame set's frames to nodes, so they show the pose of the last evaluation. Nodes are
 * counted through their users, the tracks and views, and leave when none remain.
 */
#include "render/Models/REMixer.h"

#include <cstring>

#include "base/Math/ERandom.h"
#include "base/Text/EString.h"

namespace {

constexpr int64_t kViewExpiry = 1000000;

// Keeps 0 free as the mark for a hash the caller didn't supply: a name that hashes to 0 gets 1, so
// a computed hash is never mistaken for a missing one.
uint32_t NameHash(const char* name) {
  const uint32_t hash = HashStringDjb2(name);
  return hash == 0 ? 1 : hash;
}

// The node's name against the name cut to 31 characters.
bool NodeNameIs(const char* nodeName, const char* name) {
  // The byte at n must end the node's name, or "Arm" would also match "Arm1". The comparison is
  // case-sensitive.
  size_t n = strnlen(name, 31);
  return std::memcmp(nodeName, name, n) == 0 && nodeName[n] == 0;
}

// f × duration, truncated and kept inside ±2^62.
int64_t Fraction(float f, int64_t duration) {
  // Casting a double beyond the 64-bit range is undefined, hence the limits before the cast. 0.5
  // of 1001 gives 500; NaN fails the first comparison and gives 0.
  const double value = static_cast<double>(f) * static_cast<double>(duration);
  constexpr double kLimit = 4611686018427387904.0;
  if (!(value > -kLimit)) return value != value ? 0 : -static_cast<int64_t>(kLimit);
  return value > kLimit ? static_cast<int64_t>(kLimit) : static_cast<int64_t>(value);
}

}  // namespace

// ---- Bone nodes ---------------------------------------------------------------------

int32_t FindBoneNode(const char* name, const TREAnimationListAM* nodes, uint32_t hash) {
  if (!name || !nodes) return -1;
  // A caller that already has the hash saves computing it. The hash is compared first, and the
  // name settles a collision.
  if (hash == 0) hash = NameHash(name);
  for (int32_t i = nodes->GetCount() - 1; i >= 0; --i) {
    const TREAnimationAM* node = nodes->GetNode(i);
    if (node && node->nameHash == hash && NodeNameIs(node->name, name)) return i;
  }
  return -1;
}

void AddEntry(TREAnimationAM* node, TRETrackAM* track, const TREAnimation* boneTrack) {
  // Entries stay sorted by layer, lowest first, and a new one goes behind those of its own layer.
  // With layers 0, 1, 1, 3 a track of layer 1 lands at index 3. EvaluateBoneNode walks the list
  // backwards and so blends the highest layer first.
  size_t at = node->entries.size();
  while (at > 0 && node->entries[at - 1].track->GetLayer() > track->GetLayer()) --at;
  // Room grows by two entries at a time. The position is an index and the iterator is taken
  // afterwards, since reserve may move the entries.
  if (node->entries.size() == node->entries.capacity()) node->entries.reserve(node->entries.capacity() + 2);
  node->entries.insert(node->entries.begin() + static_cast<ptrdiff_t>(at), {track, boneTrack, 1.0f});
  ++node->users;
}

void RemoveEntry(TREAnimationAM* node, TRETrackAM* track) {
  // Takes out one entry and one use at a time; UnregisterTrack repeats the call until the list
  // stops shrinking.
  for (size_t i = node->entries.size(); i-- > 0;) {
    if (node->entries[i].track != track) continue;
    node->entries.erase(node->entries.begin() + static_cast<ptrdiff_t>(i));
    --node->users;
    return;
  }
}

// Blends what the node's entries give into one rotation and translation. A first pass sums the
// weights in each layer, the second hands each entry its part of the layer's share. A node of mode
// 1 takes the tracks' motion deltas instead of bone curves and leaves out tracks without
// motionEnabled in both passes, so they take no weight from the others.
void EvaluateBoneNode(TREAnimationAM* node, bool interpolate) {
  TREBoneResult& result = node->result;
  result = {{0.0f, 0.0f, 0.0f, 1.0f}, 0.0f, {0.0f, 0.0f, 0.0f}, 0.0f};
  const bool motion = node->mode == 1;
  float sums[kMixerLayerCount] = {};
  for (const TREBoneEntry& entry : node->entries) {
    const int32_t layer = entry.track->GetLayer();
    if (motion && !entry.track->motionEnabled) continue;
    sums[layer] += entry.track->GetWeight() * entry.boneWeight;
  }
  float shares[kMixerLayerCount];
  float remaining = 1.0f;
  // Higher layers take their weight first, up to what is left of 1, and layer 0 also gets the
  // rest. Sums of 0.25 in the top layer, 0.5 in layer 0 and nothing between give shares of 0.25
  // and 0.75.
  for (int32_t layer = kMixerLayerCount - 1; layer >= 0; --layer) {
    shares[layer] = remaining < sums[layer] ? remaining : sums[layer];
    remaining -= shares[layer];
  }
  shares[0] += remaining;

  for (size_t i = node->entries.size(); i-- > 0;) {
    const TREBoneEntry& entry = node->entries[i];
    const TRETrackAM* track = entry.track;
    const int32_t layer = track->GetLayer();
    if (motion && !track->motionEnabled) continue;
    // Entries without weight drop out before the division by the layer's sum. Written as negated
    // comparisons, the tests drop NaN weights as well.
    if (!(track->GetWeight() > 0.0f) || !(entry.boneWeight > 0.0f) || !(shares[layer] > 0.0f)) continue;
    // Two entries of weights 0.6 and 0.2 in a layer with a share of 0.4 get 0.3 and 0.1.
    const float w = track->GetWeight() * entry.boneWeight * shares[layer] / sums[layer];
    TEQuaternion rotation;
    TEVector3 translation;
    bool hasRotation;
    bool hasTranslation;
    if (motion) {
      rotation = track->GetMotionDelta().rotation;
      translation = track->GetMotionDelta().position;
      hasRotation = hasTranslation = true;
    } else {
      const TREAnimation* bone = entry.boneTrack;
      const int64_t time = track->GetLocalTime();
      // The keyed rotation is evaluated when the compressed curve gives none. A bone may have a
      // rotation without a translation or the reverse, so the two weights are counted apart.
      hasRotation = bone->compressed.Sample(&rotation, time) ||
                    EvaluateRotation(&rotation, time, &bone->rotation, interpolate);
      hasTranslation = EvaluateVector(&bone->translation, time, &translation);
    }
    if (hasRotation) {
      // A running mean: the first rotation is taken whole, and each later one is mixed in by its
      // part of the weight so far. Weights of 0.5, 0.3 and 0.2 give factors of 0.3 / 0.8 = 0.375
      // and then 0.2.
      if (result.rotationWeight > 0.0f)
        QuaternionSlerpCoarse(result.rotation, rotation, &result.rotation, w / (result.rotationWeight + w));
      else
        result.rotation = rotation;
      result.rotationWeight += w;
    }
    if (hasTranslation) {
      result.translation.x += translation.x * w;
      result.translation.y += translation.y * w;
      result.translation.z += translation.z * w;
      result.translationWeight += w;
    }
  }
  // Divides by the weight that really carried a translation: a single entry of weight 0.4 adds 0.4
  // of its vector, and the division restores it whole. Without a translation the sum stays zero
  // and isn't divided.
  const float tw = result.translationWeight;
  if (tw != 0.0f && tw != 1.0f)
    result.translation = {result.translation.x / tw, result.translation.y / tw, result.translation.z / tw};
  // A motion node counts as fully weighted even when no track contributed, and then holds the
  // identity rotation and a zero translation. In other nodes a part with some weight becomes 1 and
  // so replaces the frame's stored value completely.
  if (motion) {
    result.rotationWeight = result.translationWeight = 1.0f;
  } else {
    if (result.rotationWeight != 0.0f) result.rotationWeight = 1.0f;
    if (result.translationWeight != 0.0f) result.translationWeight = 1.0f;
  }
  // Runs last, on the finished result, so what it writes is what ComputeFrameLocalMatrix reads,
  // including weights between 0 and 1.
  if (node->callback) node->callback(node->callbackUser, node->callbackArgument, &result);
}

void ComputeFrameLocalMatrix(TEMatrix4x4* out, const TREAnimationAM* node, const TREModelFrame& frame) {
  // Past this test a part of weight 0 still falls back on the frame's own rotation or position, so
  // a bone with a rotation curve alone keeps the frame's offset.
  if (!node || (node->result.rotationWeight == 0.0f && node->result.translationWeight == 0.0f)) {
    *out = frame.local;
    return;
  }
  const TREBoneResult& r = node->result;
  TEQuaternion rotation = frame.rotation;
  if (r.rotationWeight >= 1.0f)
    rotation = r.rotation;
  else if (r.rotationWeight > 0.0f)
    QuaternionSlerpCoarse(frame.rotation, r.rotation, &rotation, r.rotationWeight);
  TEVector3 translation = frame.position;
  // A weight of 0.25 takes a quarter of the animated translation and three quarters of the frame's
  // own.
  const float w = r.translationWeight;
  if (w >= 1.0f) {
    translation = r.translation;
  } else if (w > 0.0f) {
    translation = {r.translation.x * w + frame.position.x * (1.0f - w),
                   r.translation.y * w + frame.position.y * (1.0f - w),
                   r.translation.z * w + frame.position.z * (1.0f - w)};
  }
  MatrixFromQuaternionTranslation(rotation, translation, out);
}

// Finds a view by the frame set's address, not its content. A null list starts the loop at -1 and
// gives null.
TREFramesAM* FindFramesView(const TREFramesListAM* views, const TREModelFrameSet* frameSet) {
  for (int32_t i = views ? views->GetCount() - 1 : -1; i >= 0; --i) {
    TREFramesAM* view = views->GetView(i);
    if (view && view->frameSet == frameSet) return view;
  }
  return nullptr;
}

// ---- The mixer --------------------------------------------------------------------------

TREAnimationMixer::~TREAnimationMixer() {
  // Tracks others still hold outlive the mixer: they forget it first.
  for (int32_t i = tracks_.GetCount() - 1; i >= 0; --i) tracks_.GetTrack(i)->mixer_ = nullptr;
  // UnregisterTrack turns away a track whose mixer_ is cleared, so a release here can't alter the
  // lists through it. kTrackOwnedByMixer stands for one reference held by the mixer, and the flag
  // goes before the Release that gives it back.
  while (tracks_.GetCount() > 0) {
    TRETrackAM* track = tracks_.GetTrack(tracks_.GetCount() - 1);
    tracks_.Remove(track);
    if (track->flags_ & kTrackOwnedByMixer) {
      track->flags_ &= ~kTrackOwnedByMixer;
      track->Release();
    }
  }
  for (int32_t layer = 0; layer < kMixerLayerCount; ++layer) slots_[layer] = TREMixerLayerSlot();
  views_.SetCount(0);
  nodes_.SetCount(0);
}

// -1 marks a track whose layer has no slot. Callers check for it before they index the layer
// arrays.
int32_t TREAnimationMixer::SlotOf(const TRETrackAM* track) {
  return track->layer_ >= 0 && track->layer_ < kMixerLayerCount ? track->layer_ : -1;
}

// The caller receives the reference that came with the new track. It has no animation or bone
// entries yet; framesChanged_ makes the next Update run in full even at an unchanged time.
TRETrackAM* TREAnimationMixer::CreateTrack() {
  auto* track = new TRETrackAM;
  if (!track) return nullptr;
  track->mixer_ = this;
  track->lastUpdateTime_ = currentTime_;
  tracks_.Add(track);
  framesChanged_ = true;
  return track;
}

int32_t TREAnimationMixer::AddTrack(TERef& out, TREAnimationResource* animation, int32_t layer) {
  if (!animation || layer < 0 || layer >= kMixerLayerCount) return -1;
  auto* track = new TRETrackAM;
  if (!track) return -1;
  track->mixer_ = this;
  track->layer_ = layer;
  track->animation_ = animation;
  // The duration has to be set before the start position is drawn from it. A track of 1000 units
  // starts somewhere between 0 and 999, so tracks added together need not move in step.
  track->SetDuration(GetAnimationListDuration(&animation->animations));
  track->flags_ &= ~kTrackLooping;
  track->SetSpeed(1.0f);
  track->lastUpdateTime_ = currentTime_;
  track->localTime_ = track->duration_ > 0 ? RandomRange64(0, track->duration_ - 1) : 0;
  // With a reference frame set the curves are matched to its frames, and bone curves without a
  // frame are left out. Otherwise the curves make nodes under their own names.
  if (referenceFrameSet)
    BindTrackToFrameSet(referenceFrameSet, track, &animation->animations);
  else
    BindTrackToAnimation(track, &animation->animations);
  tracks_.Add(track);
  framesChanged_ = true;
  out.Adopt(track);
  return 0;
}

void TREAnimationMixer::BindTrackToFrameSet(const TREModelFrameSet* frameSet, TRETrackAM* track,
                                            const TREAnimationList* tracks) {
  // Frames the animation doesn't cover get no entry, and a null frame set binds nothing but the
  // motion track. The frame's level goes into a node made here and later decides whether Evaluate
  // reaches it.
  for (int32_t f = 0; frameSet && f < frameSet->GetCount(); ++f) {
    const TREModelFrame& frame = frameSet->GetFrame(f);
    const int32_t index = FindAnimation(frame.name, tracks, frameSet->GetNameHash(f));
    if (index >= 0)
      AddBoneEntry(track, frame.name, tracks->GetAnimation(index), frame.level, frameSet->GetNameHash(f));
  }
  // Looked up apart from the frames, since the frame set may have none of that name. Without such
  // a curve the track has no motion.
  const int32_t motion = FindAnimation("MOTION", tracks, 0);
  track->motionTrack_ = motion >= 0 ? tracks->GetAnimation(motion) : nullptr;
  track->ResetMotion();
}

void TREAnimationMixer::BindTrackToAnimation(TRETrackAM* track, const TREAnimationList* tracks) {
  for (int32_t i = 0; tracks && i < tracks->GetCount(); ++i) {
    const TREAnimation* bone = tracks->GetAnimation(i);
    // No frame gives a level here, so new nodes get level 0 and are evaluated under any positive
    // level limit.
    if (bone) AddBoneEntry(track, bone->GetName(), bone, 0, bone->GetNameHash());
  }
  const int32_t motion = FindAnimation("MOTION", tracks, 0);
  track->motionTrack_ = motion >= 0 ? tracks->GetAnimation(motion) : nullptr;
  track->ResetMotion();
}

// Finds the node of a name or makes one. Level and mode are set here at creation: a node found
// again keeps both, whatever level is passed or motionExtraction says by then. The caller counts
// the use, as AddBoneEntry and AddFrameSet do, and borrows the pointer from the list.
TREAnimationAM* TREAnimationMixer::NodeFor(const char* name, uint32_t hash, uint8_t level) {
  const int32_t found = FindBoneNode(name, &nodes_, hash);
  if (found >= 0) return nodes_.GetNode(found);
  auto* node = new TREAnimationAM;
  if (!node) return nullptr;
  std::strncpy(node->name, name, sizeof node->name - 1);
  node->nameHash = hash != 0 ? hash : NameHash(name);
  node->level = level;
  if (motionExtraction && std::strcmp(name, "MOTION") == 0) node->mode = 1;
  nodes_.Add(node);
  node->Release();  // the list holds it
  return node;
}

void TREAnimationMixer::AddBoneEntry(TRETrackAM* track, const char* name, const TREAnimation* boneTrack,
                                     uint8_t level, uint32_t hash) {
  if (!track || !name || !boneTrack) return;
  TREAnimationAM* node = NodeFor(name, hash, level);
  if (!node) return;
  // A track has one entry per node. Binding it again swaps the curve and keeps the entry's place
  // and bone weight.
  for (TREBoneEntry& entry : node->entries) {
    if (entry.track == track) {
      entry.boneTrack = boneTrack;
      return;
    }
  }
  AddEntry(node, track, boneTrack);
}

int32_t TREAnimationMixer::SetBoneWeight(const char* name, TRETrackAM* track, float weight) {
  // -1 means no node has the name; a node the track doesn't drive still gives 0 and changes
  // nothing. The weight multiplies the track's own weight for this bone.
  const int32_t index = FindBoneNode(name, &nodes_, 0);
  if (index < 0) return -1;
  for (TREBoneEntry& entry : nodes_.GetNode(index)->entries)
    if (entry.track == track) entry.boneWeight = weight;
  return 0;
}

// To be called after a use was taken away. The count covers both entries and the views that list
// the node, so the node stays while either needs it.
void TREAnimationMixer::RemoveNodeUse(TREAnimationAM* node) {
  if (node->users > 0) return;
  const int32_t index = nodes_.IndexOf(node);
  if (index >= 0) nodes_.RemoveAt(index);
}

// Cuts a track out of the mixer without releasing it. The mixer_ test turns a repeated call, or
// one for another mixer's track, into nothing.
void TREAnimationMixer::UnregisterTrack(TRETrackAM* track) {
  if (!track || track->mixer_ != this) return;
  // Backwards, because RemoveNodeUse may take the current node out of the list.
  for (int32_t i = nodes_.GetCount() - 1; i >= 0; --i) {
    TREAnimationAM* node = nodes_.GetNode(i);
    const size_t before = node->entries.size();
    while (true) {
      const size_t size = node->entries.size();
      RemoveEntry(node, track);
      if (node->entries.size() == size) break;
    }
    if (node->entries.size() != before) RemoveNodeUse(node);
  }
  track->mixer_ = nullptr;
  tracks_.Remove(track);
  framesChanged_ = true;
}

// A track nobody else holds is destroyed by the Release and must not be touched again, hence the
// jump back to the loop test; one that others hold is detached and lives on. Each pass shortens
// the list, which is what ends the loop.
void TREAnimationMixer::RemoveAllTracks() {
  while (tracks_.GetCount() > 0) {
    TRETrackAM* track = tracks_.GetTrack(tracks_.GetCount() - 1);
    if (track->flags_ & kTrackOwnedByMixer) {
      track->flags_ &= ~kTrackOwnedByMixer;
      // The last reference: its destructor unregisters it.
      if (track->GetRefCount() == 1) {
        track->Release();
        continue;
      }
      track->Release();
    }
    UnregisterTrack(track);
  }
}

bool TREAnimationMixer::IsLayerBusy(int32_t layer) const {
  if (layer < 0 || layer >= kMixerLayerCount) return false;
  // This sum dates from the last SumLayerWeights, so the tracks are looked at too: one started
  // since may have weight keys or events while its weight is still 0. A queued command waits until
  // a layer has none of these.
  if (layerWeights_[layer] != 0.0f) return true;
  for (int32_t i = 0; i < tracks_.GetCount(); ++i) {
    const TRETrackAM* track = tracks_.GetTrack(i);
    if (track->layer_ != layer) continue;
    if (!track->globalEvents_.empty() || track->weight_ != 0.0f || !track->weightKeys_.empty()) return true;
  }
  return false;
}

bool TREAnimationMixer::AreAllTracksPaused() const {
  // A mixer without tracks counts as paused.
  for (int32_t i = 0; i < tracks_.GetCount(); ++i)
    if (!(tracks_.GetTrack(i)->flags_ & kTrackPaused)) return false;
  return true;
}

bool TREAnimationMixer::HasMotionTracks() const {
  if (!motionExtraction) return false;
  for (int32_t i = 0; i < tracks_.GetCount(); ++i)
    if (tracks_.GetTrack(i)->motionTrack_) return true;
  return false;
}

// ---- Update -----------------------------------------------------------------------------

void TREAnimationMixer::SumLayerWeights(int64_t time) {
  // Advances the tracks and sums their weights by layer in one pass, as a track's weight is read
  // after its own update.
  for (float& weight : layerWeights_) weight = 0.0f;
  for (int32_t i = 0; i < tracks_.GetCount();) {
    TRETrackAM* track = tracks_.GetTrack(i);
    // A callback may release the track: hold it while it advances.
    track->AddRef();
    track->Update(time);
    // A track that left the list during its own update has pulled the next one into index i, so i
    // must not move: with A, B, C and B gone, C now sits at 1. The weight counts if the track
    // still belongs to this mixer and has a valid layer.
    const bool stayed = tracks_.GetTrack(i) == track;
    if (track->mixer_ == this && SlotOf(track) >= 0) layerWeights_[track->layer_] += track->weight_;
    track->Release();
    if (stayed) ++i;
  }
}

// Advances everything to a time and evaluates the nodes. A repeated call at the same time, with
// nothing changed, does no more than make up an evaluation the previous call deferred. Weights are
// brought up to date even when evaluation is deferred.
void TREAnimationMixer::Update(int64_t time, bool deferEvaluation, int32_t levelLimit) {
  bool evaluate = false;
  if (time != currentTime_ || framesChanged_) {
    currentTime_ = time;
    ExpireFrameSets(time);
    // Tracks given up through FadeOutTrack are released once their weight is 0. Backwards, because
    // the release may take the track out of the list.
    for (int32_t i = tracks_.GetCount() - 1; i >= 0; --i) {
      TRETrackAM* track = tracks_.GetTrack(i);
      if (!track || !(track->flags_ & kTrackOwnedByMixer) || track->weight_ != 0.0f) continue;
      track->flags_ &= ~kTrackOwnedByMixer;
      track->Release();  // the last reference unregisters it
    }
    // A command runs in a layer the sums show as silent, so the tracks advance first. A started
    // track changes the sums, hence another round at the same time until no command runs.
    do {
      SumLayerWeights(time);
    } while (ProcessPendingLayerCommands());
    SumLayerWeights(time);
    for (int32_t i = 0; i < tracks_.GetCount(); ++i) {
      TRETrackAM* track = tracks_.GetTrack(i);
      // Two tracks of weight 0.6 and 0.2 in one layer get 0.75 and 0.25. A silent layer gives 0
      // instead of a division by zero.
      const float layerWeight = SlotOf(track) >= 0 ? layerWeights_[track->layer_] : 0.0f;
      track->normalizedWeight_ =
          track->weight_ > 0.0f && layerWeight > 0.0f ? track->weight_ / layerWeight : 0.0f;
    }
    framesChanged_ = false;
    evaluate = !deferEvaluation;
  } else {
    evaluate = deferred_;
  }
  if (evaluate) Evaluate(levelLimit);
  deferred_ = deferEvaluation;
}

void TREAnimationMixer::Evaluate(int32_t levelLimit) {
  // Motion comes first: nodes of mode 1 read the deltas these calls bring up to date.
  for (int32_t i = 0; i < tracks_.GetCount(); ++i) tracks_.GetTrack(i)->UpdateMotion();
  const bool interpolate = interpolation == 1;
  for (int32_t i = 0; i < nodes_.GetCount(); ++i) {
    TREAnimationAM* node = nodes_.GetNode(i);
    // A limit of 2 evaluates levels 0 and 1; the other nodes keep their former result.
    if (node->level < levelLimit) EvaluateBoneNode(node, interpolate);
  }
  ++evaluations_;
}

// ---- Layer commands ------------------------------------------------------------------------

void TREAnimationMixer::ClearSlot(int32_t layer) {
  // SlotOf's -1 ends here, so callers pass it on unchecked.
  if (layer < 0 || layer >= kMixerLayerCount) return;
  TREMixerLayerSlot& slot = slots_[layer];
  slot.kind = kLayerCommandNone;
  slot.track = nullptr;
  slot.startTime = slot.length = slot.fadeIn = slot.fadeOut = 0;
  slot.params = TREPlayParams{0, 0.0f, 1, {0.0f, 0.0f}, {0.0f, 1.0f}};
}

void TREAnimationMixer::QueueCommand(TRETrackAM* track, const TREMixerLayerSlot& command) {
  if (!track || SlotOf(track) < 0) return;
  // A layer has room for one command, and a later one replaces the one waiting. The track is set
  // after the copy, which would overwrite it.
  TREMixerLayerSlot& slot = slots_[track->layer_];
  slot = command;
  slot.track = track;
}

void TREAnimationMixer::QueueStartTrack(TRETrackAM* track, int64_t fade) {
  TREMixerLayerSlot command;
  command.kind = kLayerCommandStart;
  command.fadeIn = fade;
  QueueCommand(track, command);
}

// Runs each waiting command whose layer has gone silent and tells whether one ran, which makes
// Update sum the weights again.
bool TREAnimationMixer::ProcessPendingLayerCommands() {
  bool ran = false;
  for (int32_t layer = 0; layer < kMixerLayerCount; ++layer) {
    if (slots_[layer].kind == kLayerCommandNone || IsLayerBusy(layer)) continue;
    // The command clears the slot first: keep what it needs.
    const TREMixerLayerSlot command = slots_[layer];
    auto* track = command.track.As<TRETrackAM>();
    switch (command.kind) {
      case kLayerCommandCrossFade:
        CrossFadeTrack(track, command.fadeIn, command.fadeOut);
        break;
      case kLayerCommandPlayTimed:
        PlayTrackTimed(track, command.startTime, command.length, command.fadeIn, command.fadeOut, nullptr,
                       nullptr);
        break;
      case kLayerCommandStart:
        StartTrack(track, command.fadeIn);
        break;
      case kLayerCommandPlay:
        PlayTrack(track, command.params, nullptr);
        break;
      case kLayerCommandPlayAndHold:
        PlayTrackAndHold(track, command.startTime, command.length, command.fadeIn, nullptr, nullptr);
        break;
      default:
        break;
    }
    // A play method given a null track returns before it clears the slot. Cleared here, the
    // command can't run again, and Update's loop comes to an end.
    ClearSlot(layer);
    ran = true;
  }
  return ran;
}

// The common opening of the play methods. It drops the command waiting in the track's layer, fades
// the other tracks there to 0 if asked, and sets the position of a silent track. It is false just
// for a null track; after true the caller adds the weight keys.
bool TREAnimationMixer::BeginPlay(TRETrackAM* track, int64_t fade, bool fadeOthers, bool timed, int64_t start,
                                  const float* startRange, TREPlayTiming* timing) {
  if (timing) *timing = TREPlayTiming();
  if (!track) return false;
  ClearSlot(SlotOf(track));
  for (int32_t i = 0; i < tracks_.GetCount(); ++i) {
    TRETrackAM* other = tracks_.GetTrack(i);
    if (other == track || other->layer_ != track->layer_ || !fadeOthers) continue;
    other->SetWeightKey(0.0f, other->weightTime_, fade);
  }
  // A track that still has weight keeps its position, so playing it again causes no jump. The
  // start range is then ignored, and timing stays at its defaults.
  if (track->weight_ != 0.0f) return true;
  if (timed) {
    track->lastUpdateTime_ = start;
    track->localTime_ = start - currentTime_;
  } else {
    track->lastUpdateTime_ = currentTime_;
    track->localTime_ = 0;
  }
  // A range of two zeros means no random start. A fraction of 0.25 on a track of 2000 units gives
  // 500, held between 0 and the duration. Position 0 leaves the local time set above.
  if (startRange && (startRange[0] != 0.0f || startRange[1] != 0.0f)) {
    const float fraction = RandomRangeFloat(startRange[0], startRange[1]);
    int64_t position = Fraction(fraction, track->duration_);
    if (position < 0) position = 0;
    if (position > track->duration_) position = track->duration_;
    if (position != 0) track->localTime_ = position;
    if (timing) *timing = {fraction, position};
  }
  return true;
}

int32_t TREAnimationMixer::PlayTrack(TRETrackAM* track, const TREPlayParams& params, TREPlayTiming* timing) {
  // 0 reports a null track; otherwise the result is the mixer's track count, not an index.
  if (!BeginPlay(track, params.fadeDuration, params.fadeOthers != 0, false, 0, params.startRange, timing)) return 0;
  track->SetWeightKey(params.weight, track->weightTime_, params.fadeDuration);
  track->flags_ = (track->flags_ & ~(kTrackPaused | kTrackJumped)) | kTrackLooping;
  // The loop events are replaced.
  auto& events = track->localEvents_;
  // Backwards, so that erasing doesn't shift entries still to be looked at.
  for (size_t i = events.size(); i-- > 0;)
    if (events[i].kind == kTrackEventLoopForward || events[i].kind == kTrackEventLoopBackward)
      events.erase(events.begin() + static_cast<ptrdiff_t>(i));
  // A loop range of 0.25 to 0.75 on 2000 units loops from 500 to 1500. Equal ends set no region,
  // though kTrackLooping stays set.
  const int64_t loopStart = Fraction(params.loopRange[0], track->duration_);
  const int64_t loopEnd = Fraction(params.loopRange[1], track->duration_);
  if (loopStart != loopEnd) track->SetLoopRegion(loopStart, loopEnd);
  return tracks_.GetCount();
}

// A queued start ends up here once its layer is silent. Parameters other than fade and weight keep
// their defaults.
int32_t TREAnimationMixer::StartTrack(TRETrackAM* track, int64_t fade) {
  TREPlayParams params;
  params.fadeDuration = fade;
  params.weight = 1.0f;
  return PlayTrack(track, params, nullptr);
}

int32_t TREAnimationMixer::CrossFadeTrack(TRETrackAM* track, int64_t fadeIn, int64_t fadeOut) {
  if (!BeginPlay(track, fadeIn < 0 ? 0 : fadeIn, true, false, 0, nullptr, nullptr)) return 0;
  if (fadeIn < 0) fadeIn = 0;
  if (fadeOut <= 0) fadeOut = 1;
  const int64_t scaled = track->scaledDuration_;
  // Fades that together exceed the length are cut to just under half each: 700 and 500 on 1000
  // units become 499 and 499, so the fall starts at 501, after the rise has ended.
  if (fadeIn + fadeOut > scaled) fadeIn = fadeOut = scaled / 2 - 1;
  const int64_t now = track->weightTime_;
  track->SetWeightKey(1.0f, now, fadeIn);
  track->SetWeightKey(0.0f, now + scaled - fadeOut, fadeOut);
  track->flags_ &= ~(kTrackPaused | kTrackLooping);
  return tracks_.GetCount();
}

int32_t TREAnimationMixer::PlayTrackTimed(TRETrackAM* track, int64_t start, int64_t length, int64_t fadeIn,
                                          int64_t fadeOut, const float* startRange, TREPlayTiming* timing) {
  // The fades are settled before anything plays: a length of 1000 with fades of 600 and 500 gives
  // 499 each, and the layer's other tracks then fade out over 499 as well.
  if (fadeIn < 0) fadeIn = 0;
  if (fadeOut <= 0) fadeOut = 1;
  // Lengths and fades can reach the end of the 64-bit range (from packs):
  // compared without their sum, and the fade-out's start saturates.
  if (fadeOut >= length || fadeIn >= length - fadeOut) fadeIn = fadeOut = length / 2 - 1;
  if (!BeginPlay(track, fadeIn, true, true, start, startRange, timing)) return 0;
  // BeginPlay set the clock of a silent track to start, so the keys move by the same distance:
  // with a start of 1000 and the mixer at 1200 they begin 200 past weightTime_.
  const int64_t from = track->weightTime_ + (currentTime_ - start);
  track->SetWeightKey(1.0f, from, fadeIn);
  // From 5000, with a length of 1000 and a fade-out of 100, the fall starts at 5900. On overflow
  // the sign of the added length picks the end to saturate to.
  int64_t fadeOutStart;
  if (__builtin_add_overflow(from, length - fadeOut, &fadeOutStart))
    fadeOutStart = length - fadeOut > 0 ? INT64_MAX : INT64_MIN;
  track->SetWeightKey(0.0f, fadeOutStart, fadeOut);
  track->flags_ &= ~(kTrackPaused | kTrackLooping);
  return tracks_.GetCount();
}

int32_t TREAnimationMixer::PlayTrackAndHold(TRETrackAM* track, int64_t start, int64_t length, int64_t fadeIn,
                                            const float* startRange, TREPlayTiming* timing) {
  if (fadeIn < 0) fadeIn = 0;
  // A fade-in of 600 for a length of 500 becomes 499.
  if (fadeIn > length) fadeIn = length - 1;
  if (!BeginPlay(track, fadeIn, true, true, start, startRange, timing)) return 0;
  track->SetWeightKey(1.0f, track->weightTime_ + (currentTime_ - start), fadeIn);
  track->flags_ &= ~(kTrackPaused | kTrackLooping);
  // No key leads back to 0; a pause event ends the play instead, on the last unit of the length. A
  // clock at 1000 and a length of 500 give 1499. ReleaseHeldTrack later fades the paused track
  // out.
  int64_t end;
  if (__builtin_add_overflow(track->lastUpdateTime_, length - 1, &end))
    end = length > 0 ? INT64_MAX : INT64_MIN;
  track->AddGlobalEvent(end, kTrackEventPause);
  return tracks_.GetCount();
}

// Fades the track out but keeps it bound, so it can be played again. A command waiting in its
// layer is dropped, even one for another track.
void TREAnimationMixer::StopTrack(TRETrackAM* track, int64_t fade) {
  if (!track) return;
  ClearSlot(SlotOf(track));
  track->ClearEvents();
  track->SetWeightKey(0.0f, track->weightTime_, fade);
}

// Lets a caller drop its track while it still fades: the mixer takes a reference of its own, which
// Update gives back once the weight is 0. The flag keeps a second call from taking another
// reference or restarting the fade.
void TREAnimationMixer::FadeOutTrack(TRETrackAM* track, int64_t fade) {
  if (!track) return;
  ClearSlot(SlotOf(track));
  if (track->flags_ & kTrackOwnedByMixer) return;
  track->AddRef();
  track->flags_ |= kTrackOwnedByMixer;
  if (track->weight_ > 0.0f) track->SetWeightKey(0.0f, track->weightTime_, fade);
}

// Ends the hold and fades the track out. A track that isn't paused is left alone, so a call before
// the hold is reached does nothing.
void TREAnimationMixer::ReleaseHeldTrack(TRETrackAM* track, int64_t fade) {
  if (!track) return;
  if (fade <= 0) fade = 1;
  if (!(track->flags_ & kTrackPaused)) return;
  track->flags_ &= ~(kTrackPaused | kTrackLooping);
  track->SetWeightKey(0.0f, track->weightTime_, fade);
}

// ---- Frame-set views ----------------------------------------------------------------------------

TREFramesAM* TREAnimationMixer::AddFrameSet(const TREModelFrameSet* frameSet) {
  // Null also when the set already has a view, which is why UseView looks for one first.
  if (!frameSet || FindFramesView(&views_, frameSet)) return nullptr;
  auto* view = new TREFramesAM;
  if (!view) return nullptr;
  view->frameSet = frameSet;
  view->previousUpdateTime = view->lastUseTime = currentTime_;
  view->nodes.SetCapacity(frameSet->GetCount());
  for (int32_t f = 0; f < frameSet->GetCount(); ++f) {
    const TREModelFrame& frame = frameSet->GetFrame(f);
    // A frame gets a node even if nothing animates it yet, so a track bound later finds that node
    // and drives the view. The added use keeps the node when tracks leave.
    TREAnimationAM* node = NodeFor(frame.name, frameSet->GetNameHash(f), frame.level);
    if (node) ++node->users;
    // Added even when null: position f in this list must stay frame f, as ComputeAllFrames looks
    // nodes up by frame.
    view->nodes.Add(node);
  }
  views_.Add(view);
  view->Release();
  framesChanged_ = true;
  return view;
}

void TREAnimationMixer::DropView(int32_t index) {
  TREFramesAM* view = views_.GetView(index);
  // The nodes the view listed lose that user; nodes nobody uses leave.
  for (int32_t n = 0; view && n < view->nodes.GetCount(); ++n) {
    TREAnimationAM* node = view->nodes.GetNode(n);
    if (!node) continue;
    --node->users;
    RemoveNodeUse(node);
  }
  // Goes last, as the view may be destroyed with it and its node list was needed above.
  views_.RemoveAt(index);
  framesChanged_ = true;
}

void TREAnimationMixer::ExpireFrameSets(int64_t time) {
  for (int32_t i = views_.GetCount() - 1; i >= 0; --i) {
    TREFramesAM* view = views_.GetView(i);
    // Idle time is measured up to the previous update, so one long jump in time doesn't drop a
    // view at once. Last used at 0, with updates at 600000, 1200000 and 1300000, a view goes at
    // the third, when 1200000 exceeds the limit.
    if (view->previousUpdateTime - view->lastUseTime > kViewExpiry)
      DropView(i);
    else
      view->previousUpdateTime = time;
  }
}

TREFramesAM* TREAnimationMixer::UseView(const TREModelFrameSet* frameSet) {
  if (!frameSet) return nullptr;
  TREFramesAM* view = FindFramesView(&views_, frameSet);
  // A frame set that gained or lost frames since is mapped again.
  if (view && view->nodes.GetCount() != frameSet->GetCount()) {
    DropView(views_.IndexOf(view));
    view = nullptr;
  }
  if (!view) view = AddFrameSet(frameSet);
  // This mark is what keeps ExpireFrameSets from dropping a view still in use.
  if (view) view->lastUseTime = currentTime_;
  return view;
}

void TREAnimationMixer::ComputeAllFrames(TREFramesAM* view, const TREModelFrameSet* frameSet) {
  const int32_t count = frameSet->GetCount();
  // The buffer grows and is reused by each call, so the callers copy their results out before the
  // next one.
  if (static_cast<int32_t>(scratch_.size()) < count) scratch_.resize(static_cast<size_t>(count));
  TEMatrix4x4* matrices = scratch_.data();
  // Depth first over the root chains through the child, sibling and parent
  // links (a stored set's links were checked to form one tree).
  int32_t f = frameSet->GetFirstRoot();
  while (f >= 0 && f < count) {
    const TREModelFrame& frame = frameSet->GetFrame(f);
    TEMatrix4x4& m = matrices[f];
    // The order matters: the first callback sees the matrix relative to the parent, the second the
    // one in model space. Changes from either reach the children, which are multiplied by this
    // matrix later.
    ComputeFrameLocalMatrix(&m, view->nodes.GetNode(f), frame);
    if (preParentCallback) preParentCallback(f, &m, matrixCallbackUser);
    if (frame.parent >= 0) MatrixMultiplyInPlace(matrices[frame.parent], &m);
    if (postParentCallback) postParentCallback(f, &m, matrixCallbackUser);
    // Children come before siblings, so a parent's matrix is finished before it is needed. With 1
    // and 2 under 0, and 3 under 1, the order is 0, 1, 3, 2: from 3 the climb stops at 1, the
    // first frame with a next sibling.
    if (frame.firstChild >= 0) {
      f = frame.firstChild;
      continue;
    }
    while (f >= 0 && frameSet->GetFrame(f).nextSibling < 0) f = frameSet->GetFrame(f).parent;
    if (f >= 0) f = frameSet->GetFrame(f).nextSibling;
  }
}

int32_t TREAnimationMixer::ComputeFrameMatrices(TEMatrixList4x4* list, TEMatrix4x4* out, int32_t count,
                                                const TREModelFrameSet* frameSet) {
  // Called before the arguments are checked, so it runs even when the method returns -1.
  if (beginCallback) beginCallback(beginCallbackUser, 0);
  if (!frameSet || !out || frameSet->GetMatrixCount() == 0 || count != frameSet->GetMatrixCount()) return -1;
  TREFramesAM* view = UseView(frameSet);
  if (!view) return -1;
  ComputeAllFrames(view, frameSet);
  for (int32_t f = 0; f < frameSet->GetCount(); ++f) {
    // The output is ordered by matrix index, scratch_ by frame. A frame with a negative index
    // still passes its transform to its children but writes nothing; of two frames sharing an
    // index the later one stands.
    const int32_t k = frameSet->GetFrame(f).matrixIndex;
    if (k >= 0 && k < count) out[k] = scratch_[static_cast<size_t>(f)];
  }
  // The list takes one matrix per frame, in frame order, including frames without a matrix index.
  // The copy depends on SetCount having reached the full count.
  if (list) {
    list->SetCount(frameSet->GetCount());
    if (list->GetCount() == frameSet->GetCount() && frameSet->GetCount() > 0)
      std::memcpy(list->GetMatrices(), scratch_.data(), sizeof(TEMatrix4x4) * static_cast<size_t>(frameSet->GetCount()));
  }
  return 0;
}

// Lends the callbacks to one call. They are cleared afterwards, on failure too, so parent
// callbacks set on the mixer before are gone when it returns.
int32_t TREAnimationMixer::ComputeFrameMatricesWithCallbacks(TREFrameMatrixCallback preParent,
                                                             TREFrameMatrixCallback postParent, void* user,
                                                             TEMatrix4x4* out, int32_t count,
                                                             const TREModelFrameSet* frameSet,
                                                             TEMatrixList4x4* list) {
  preParentCallback = preParent;
  postParentCallback = postParent;
  matrixCallbackUser = user;
  const int32_t result = ComputeFrameMatrices(list, out, count, frameSet);
  preParentCallback = postParentCallback = nullptr;
  matrixCallbackUser = nullptr;
  return result;
}

// Gives the matrices of ComputeFrameMatrices as rotations and positions, by matrix index. The
// output must have room for GetMatrixCount() entries, which isn't checked here; ComputePoseList
// sizes its list first.
int32_t TREAnimationMixer::ComputePoseEntries(TREPositionRotation* out, const TREModelFrameSet* frameSet) {
  if (beginCallback) beginCallback(beginCallbackUser, 0);
  if (!frameSet || !out || frameSet->GetMatrixCount() == 0) return -1;
  TREFramesAM* view = UseView(frameSet);
  if (!view) return -1;
  ComputeAllFrames(view, frameSet);
  for (int32_t f = 0; f < frameSet->GetCount(); ++f) {
    const int32_t k = frameSet->GetFrame(f).matrixIndex;
    if (k < 0 || k >= frameSet->GetMatrixCount()) continue;
    const TEMatrix4x4& m = scratch_[static_cast<size_t>(f)];
    QuaternionFromMatrix(&out[k].rotation, m);
    // The translation sits in the fourth row of the matrix.
    out[k].position = {m.m[3][0], m.m[3][1], m.m[3][2]};
  }
  return 0;
}

int32_t TREAnimationMixer::ComputePoseList(TREPoseList* list, const TREModelFrameSet* frameSet) {
  if (!list || !frameSet || !list->Resize(frameSet->GetMatrixCount())) return -1;
  return ComputePoseEntries(list->GetEntries(), frameSet);
}

// Works out one frame by climbing its parents, without touching scratch_. The two parent callbacks
// aren't called here, so changes they make in ComputeAllFrames don't show in this matrix.
int32_t TREAnimationMixer::ComputeFrameModelMatrixAnimated(TEMatrix4x4* out, const TREModelFrameSet* frameSet,
                                                           int32_t frame) {
  if (beginCallback) beginCallback(beginCallbackUser, 0);
  if (!out || !frameSet || frame < 0 || frame >= frameSet->GetCount()) return -1;
  TREFramesAM* view = UseView(frameSet);
  if (!view) return -1;
  ComputeFrameLocalMatrix(out, view->nodes.GetNode(frame), frameSet->GetFrame(frame));
  // A stored set's parent chain ends at a root; the count bounds a damaged one.
  int32_t steps = frameSet->GetCount();
  for (int32_t p = frameSet->GetFrame(frame).parent; p >= 0 && p < frameSet->GetCount() && steps-- > 0;
       p = frameSet->GetFrame(p).parent) {
    TEMatrix4x4 local;
    ComputeFrameLocalMatrix(&local, view->nodes.GetNode(p), frameSet->GetFrame(p));
    // From the frame up to the root, each parent's local matrix carries the result one space
    // further.
    MatrixMultiplyInPlace(local, out);
  }
  return 0;
}

void RegisterMixerClasses() {
  RegisterObjectClass<TRECallbackList>();
  RegisterObjectClass<TRETrackAM>();
  RegisterObjectClass<TREAnimationAM>();
  RegisterObjectClass<TREAnimationListAM>();
  RegisterObjectClass<TREFramesAM>();
  RegisterObjectClass<TREFramesListAM>();
  RegisterObjectClass<TREAnimationMixer>();
}
