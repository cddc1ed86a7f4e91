// The layered animation mixer.
//
// A mixer plays animation resources on a model. Each played animation is a
// track on one of five layers with its own clock, speed, weight fades, loop
// points, scheduled events and callbacks; higher layers take precedence over
// lower ones where both animate a bone. The owner advances the mixer to its
// own time (signed microseconds) once a frame; the mixer advances the
// tracks, runs the commands queued on idle layers and blends, per bone node,
// one rotation and translation from the tracks animating that bone. A
// frame-set view maps a model's frames onto the bone nodes by name, so that
// one mixer gives the frame matrices or pose lists of every model sharing the
// bone names (a body and its armour).
//
// A mixer and its tracks belong to their owner's thread: nothing here locks.
// Once the bone nodes, views and scratch arrays exist, updating and
// evaluating allocate nothing.
#pragma once
#include <cstdint>
#include <vector>

#include "base/Math/EMatrix.h"
#include "base/Object/EList.h"
#include "base/Object/EObjectList.h"
#include "render/Models/REAnimation.h"
#include "render/Models/REModelFrameSet.h"
#include "render/Models/REPose.h"

class TREAnimationMixer;
class TRETrackAM;

constexpr int32_t kMixerLayerCount = 5;

// ---- Timed callbacks ------------------------------------------------------------

using TRECallFunction = void (*)(intptr_t a, intptr_t b);

// A function with two arguments that a track's callback event fires.
class TRECall : public TEObject {
 public:
  TRECall() = default;
  TRECall(const TRECall&) = delete;
  TRECall& operator=(const TRECall&) = delete;
  ~TRECall() override;

  void Fire() const {
    if (function) function(argumentA, argumentB);
  }

  TRECallFunction function = nullptr;
  intptr_t argumentA = 0;
  intptr_t argumentB = 0;

 private:
  friend void BindCall(TEObject* target, TRECall* call);
  TEObject* boundTarget_ = nullptr;  // counted while bound
};

// Notification code a bound call sends its target (the message's sender is
// the call).
constexpr int32_t kAnimationCallNotifyCode = 0x41050c;

// Makes the call notify the target (which it keeps counted) when fired.
void BindCall(TEObject* target, TRECall* call);

class TRECallbackList : public TEObjectList {
  TE_CLASS_INFO(TRECallbackList, TEObjectList, 0x41050c)

 public:
  bool Contains(const TEObject* call) const;
};

// ---- Tracks ----------------------------------------------------------------------

enum : int32_t {
  kTrackEventPause = 0,
  kTrackEventResume = 1,
  kTrackEventLoopForward = 2,
  kTrackEventLoopBackward = 3,
  kTrackEventCallback = 4,
};

enum : uint32_t {
  kTrackPaused = 1u << 0,
  kTrackOwnedByMixer = 1u << 1,
  kTrackLooping = 1u << 2,
  kTrackBackwards = 1u << 3,
  kTrackJumped = 1u << 4,
};

struct TRETrackEvent {
  int32_t kind;
  int64_t time;
  intptr_t value;  // a loop target time, or a TRECall
};

struct TREWeightKey {
  int64_t time;
  float weight;
};

// The scaled duration of a stopped track: hex F FFFF FFFF.
constexpr int64_t kStoppedTrackDuration = 68719476735;

class TRETrackAM : public TEObject {
  TE_CLASS_INFO(TRETrackAM, TEObject, 0x410502)

 public:
  TRETrackAM() = default;
  TRETrackAM(const TRETrackAM&) = delete;
  TRETrackAM& operator=(const TRETrackAM&) = delete;
  // Leaves the mixer (UnregisterTrack).
  ~TRETrackAM() override;

  void SetSpeed(float speed);
  void SetDuration(int64_t duration);
  // 0, or -1 when the start lies before the weight time.
  int32_t SetWeightKey(float weight, int64_t start, int64_t fade);
  int32_t SetWeightAtTime(int64_t time, float weight);
  float GetWeightAt(int64_t time) const;
  // 0 with the time left until the last key when it fades to 0; else -1.
  int32_t GetFadeOutRemaining(int64_t* remaining) const;
  // Loop events between the two local times; nothing when they are equal.
  void SetLoopRegion(int64_t start, int64_t end);
  // -1 for a mixer time before the last update.
  int32_t AddGlobalEvent(int64_t time, int32_t kind);
  // -1 for a local time outside 0 .. duration.
  int32_t AddLocalEvent(int64_t time, int32_t kind, intptr_t value);
  // -1 without a call or function; the call joins the callback list.
  int32_t AddCallbackAtTime(TRECall* call, int64_t time);
  void ClearEvents();

  // Advances the clocks to the mixer time, handling the events due.
  void Update(int64_t time);

  void ResetMotion();
  void UpdateMotion();
  int32_t GetMotionSample(TREPositionRotation* out) const;
  int32_t GetMotionTotalRotation(TEQuaternion* out) const;

  TREAnimationMixer* GetMixer() const { return mixer_; }
  TREAnimationResource* GetAnimation() const { return animation_.As<TREAnimationResource>(); }
  const TREAnimation* GetMotionTrack() const { return motionTrack_; }
  int32_t GetLayer() const { return layer_; }
  float GetSpeed() const { return speed_; }
  int64_t GetDuration() const { return duration_; }
  int64_t GetScaledDuration() const { return scaledDuration_; }
  int64_t GetLocalTime() const { return localTime_; }
  void SetLocalTime(int64_t time) { localTime_ = time; }
  int64_t GetLastUpdateTime() const { return lastUpdateTime_; }
  void SetLastUpdateTime(int64_t time) { lastUpdateTime_ = time; }
  int64_t GetWeightTime() const { return weightTime_; }
  float GetWeight() const { return weight_; }
  void SetWeight(float weight) { weight_ = weight; }
  float GetNormalizedWeight() const { return normalizedWeight_; }
  uint32_t GetFlags() const { return flags_; }
  void SetFlags(uint32_t set, uint32_t clear) { flags_ = (flags_ | set) & ~clear; }
  const std::vector<TREWeightKey>& GetWeightKeys() const { return weightKeys_; }
  const std::vector<TRETrackEvent>& GetGlobalEvents() const { return globalEvents_; }
  const std::vector<TRETrackEvent>& GetLocalEvents() const { return localEvents_; }
  TRECallbackList& GetCallbacks() { return callbacks_; }
  const TREPositionRotation& GetMotionDelta() const { return motionDelta_; }

  bool motionEnabled = false;
  float motionTurnScale = 1.0f;
  TEMatrix4x4 motionMatrix = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

 private:
  friend class TREAnimationMixer;

  void AdvanceLocal(int64_t delta);
  void AdvanceWeight(int64_t delta);
  // True when the event moved the local time.
  bool ProcessEvent(const TRETrackEvent& event);
  void SampleMotion(int64_t time, TREPositionRotation* out, bool interpolate) const;

  TREAnimationMixer* mixer_ = nullptr;
  TERef animation_;
  int64_t weightTime_ = 0;
  std::vector<TREWeightKey> weightKeys_;
  std::vector<TRETrackEvent> globalEvents_;
  std::vector<TRETrackEvent> localEvents_;
  TRECallbackList callbacks_;
  int32_t layer_ = 0;
  float speed_ = 1.0f;
  int64_t scaledDuration_ = 0;
  int64_t lastUpdateTime_ = 0;
  uint32_t flags_ = 0;
  float weight_ = 0.0f;
  float normalizedWeight_ = 0.0f;
  int64_t duration_ = 0;
  int64_t localTime_ = 0;
  const TREAnimation* motionTrack_ = nullptr;
  TREPositionRotation motionReference_ = {{0, 0, 0}, {0, 0, 0, 1}};
  TREPositionRotation motionDelta_ = {{0, 0, 0}, {0, 0, 0, 1}};
};

// ---- Bone nodes and frame-set views -------------------------------------------------

struct TREBoneEntry {
  TRETrackAM* track;
  const TREAnimation* boneTrack;
  float boneWeight;
};

// The blended pose of a bone node.
struct TREBoneResult {
  TEQuaternion rotation;
  float rotationWeight;
  TEVector3 translation;
  float translationWeight;
};

using TREBoneCallback = void (*)(void* user, intptr_t argument, TREBoneResult* result);

class TREAnimationAM : public TEObject {
  TE_CLASS_INFO(TREAnimationAM, TEObject, 0x410500)

 public:
  char name[32] = {};
  uint32_t nameHash = 1;
  std::vector<TREBoneEntry> entries;  // by the track's layer, ascending
  int32_t users = 0;
  TREBoneResult result = {{0, 0, 0, 1}, 0.0f, {0, 0, 0}, 0.0f};
  TREBoneCallback callback = nullptr;
  void* callbackUser = nullptr;
  intptr_t callbackArgument = 0;
  int32_t mode = 0;  // 1: the root-motion node
  uint8_t level = 0;
};

class TREAnimationListAM : public TEObjectList {
  TE_CLASS_INFO(TREAnimationListAM, TEObjectList, 0x410501)

 public:
  TREAnimationAM* GetNode(int32_t i) const { return static_cast<TREAnimationAM*>(GetItem(i)); }
};

class TREFramesAM : public TEObject {
  TE_CLASS_INFO(TREFramesAM, TEObject, 0x410506)

 public:
  const TREModelFrameSet* frameSet = nullptr;
  int64_t previousUpdateTime = 0;
  int64_t lastUseTime = 0;
  TREAnimationListAM nodes;  // the node of frame i at i
};

class TREFramesListAM : public TEObjectList {
  TE_CLASS_INFO(TREFramesListAM, TEObjectList, 0x410507)

 public:
  TREFramesAM* GetView(int32_t i) const { return static_cast<TREFramesAM*>(GetItem(i)); }
};

// Index of the last node of that name (exact, cut to 31 characters); -1
// when none. hash 0 hashes the name.
int32_t FindBoneNode(const char* name, const TREAnimationListAM* nodes, uint32_t hash);
// Inserts {track, bone track, 1.0} after the entries of the same or lower
// layers; RemoveEntry takes the track's last entry out. Both count users.
void AddEntry(TREAnimationAM* node, TRETrackAM* track, const TREAnimation* boneTrack);
void RemoveEntry(TREAnimationAM* node, TRETrackAM* track);
void EvaluateBoneNode(TREAnimationAM* node, bool interpolate);
// The frame's local matrix moved by the node's result (the frame's own
// without a node or result).
void ComputeFrameLocalMatrix(TEMatrix4x4* out, const TREAnimationAM* node, const TREModelFrame& frame);
TREFramesAM* FindFramesView(const TREFramesListAM* views, const TREModelFrameSet* frameSet);

// ---- The mixer -------------------------------------------------------------------------

struct TREPlayParams {
  int64_t fadeDuration = 0;
  float weight = 0.0f;
  int32_t fadeOthers = 1;
  float startRange[2] = {0.0f, 0.0f};
  float loopRange[2] = {0.0f, 1.0f};
};

// Where a play command started a track: the chosen fraction of the duration
// and the position.
struct TREPlayTiming {
  float fraction = 0.0f;
  int64_t position = 0;
};

enum : int32_t {
  kLayerCommandNone = 0,
  kLayerCommandCrossFade = 1,
  kLayerCommandPlayTimed = 2,
  kLayerCommandStart = 3,
  kLayerCommandPlay = 4,
  kLayerCommandPlayAndHold = 5,
};

struct TREMixerLayerSlot {
  int32_t kind = kLayerCommandNone;
  TERef track;
  int64_t startTime = 0;
  int64_t length = 0;
  int64_t fadeIn = 0;
  int64_t fadeOut = 0;
  TREPlayParams params = {0, 0.0f, 1, {0.0f, 0.0f}, {0.0f, 1.0f}};
};

class TREAnimationMixerTracks : public TEList {
  TE_CLASS_INFO(TREAnimationMixerTracks, TEList, 0x410509)

 public:
  TRETrackAM* GetTrack(int32_t i) const { return reinterpret_cast<TRETrackAM*>(GetAt(i)); }
};

using TREFrameMatrixCallback = void (*)(int32_t frame, TEMatrix4x4* matrix, void* user);
using TREMixerBeginCallback = void (*)(void* user, intptr_t argument);

class TREAnimationMixer : public TEObject {
  TE_CLASS_INFO(TREAnimationMixer, TEObject, 0x410508)

 public:
  TREAnimationMixer() = default;
  TREAnimationMixer(const TREAnimationMixer&) = delete;
  TREAnimationMixer& operator=(const TREAnimationMixer&) = delete;
  ~TREAnimationMixer() override;

  // A new track playing the animation on the layer, into the caller's slot
  // (the caller holds the reference): random start, speed 1, bound to the
  // bone nodes. -1 without an animation or for a layer outside 0 .. 4.
  virtual int32_t AddTrack(TERef& out, TREAnimationResource* animation, int32_t layer);
  // A new empty track registered with the mixer; the caller holds the only
  // reference.
  virtual TRETrackAM* CreateTrack();

  // Advances every track to the time, runs the commands of idle layers and,
  // unless deferred, evaluates the bone nodes whose level lies below the
  // limit.
  void Update(int64_t time, bool deferEvaluation, int32_t levelLimit);

  int32_t PlayTrack(TRETrackAM* track, const TREPlayParams& params, TREPlayTiming* timing);
  int32_t StartTrack(TRETrackAM* track, int64_t fade);
  int32_t CrossFadeTrack(TRETrackAM* track, int64_t fadeIn, int64_t fadeOut);
  int32_t PlayTrackTimed(TRETrackAM* track, int64_t start, int64_t length, int64_t fadeIn, int64_t fadeOut,
                         const float* startRange, TREPlayTiming* timing);
  int32_t PlayTrackAndHold(TRETrackAM* track, int64_t start, int64_t length, int64_t fadeIn,
                           const float* startRange, TREPlayTiming* timing);
  void StopTrack(TRETrackAM* track, int64_t fade);
  void FadeOutTrack(TRETrackAM* track, int64_t fade);
  void ReleaseHeldTrack(TRETrackAM* track, int64_t fade);
  void QueueStartTrack(TRETrackAM* track, int64_t fade);
  // Records a command of any kind in the track's layer slot.
  void QueueCommand(TRETrackAM* track, const TREMixerLayerSlot& command);
  // Runs the commands of idle layers; true when one ran.
  bool ProcessPendingLayerCommands();

  void RemoveAllTracks();
  void UnregisterTrack(TRETrackAM* track);
  bool IsLayerBusy(int32_t layer) const;
  bool AreAllTracksPaused() const;
  bool HasMotionTracks() const;

  // Bone nodes. SetBoneWeight is negative when no node has the name.
  void AddBoneEntry(TRETrackAM* track, const char* name, const TREAnimation* boneTrack, uint8_t level,
                    uint32_t hash);
  int32_t SetBoneWeight(const char* name, TRETrackAM* track, float weight);
  void BindTrackToFrameSet(const TREModelFrameSet* frameSet, TRETrackAM* track, const TREAnimationList* tracks);
  void BindTrackToAnimation(TRETrackAM* track, const TREAnimationList* tracks);
  // The new view, or null when the frame set has one.
  TREFramesAM* AddFrameSet(const TREModelFrameSet* frameSet);
  void ExpireFrameSets(int64_t time);

  // Model-space matrices of the frames with matrix indices into out (count
  // must be the frame set's matrix count); -1 otherwise. The matrix list,
  // when given, receives every frame's matrix.
  int32_t ComputeFrameMatrices(TEMatrixList4x4* list, TEMatrix4x4* out, int32_t count,
                               const TREModelFrameSet* frameSet);
  int32_t ComputeFrameMatricesWithCallbacks(TREFrameMatrixCallback preParent, TREFrameMatrixCallback postParent,
                                            void* user, TEMatrix4x4* out, int32_t count,
                                            const TREModelFrameSet* frameSet, TEMatrixList4x4* list);
  int32_t ComputePoseEntries(TREPositionRotation* out, const TREModelFrameSet* frameSet);
  int32_t ComputePoseList(TREPoseList* list, const TREModelFrameSet* frameSet);
  // One frame's animated model-space matrix; -1 for an invalid frame index.
  int32_t ComputeFrameModelMatrixAnimated(TEMatrix4x4* out, const TREModelFrameSet* frameSet, int32_t frame);

  int64_t GetCurrentTime() const { return currentTime_; }
  float GetLayerWeight(int32_t layer) const { return layerWeights_[layer]; }
  float GetLayerSpeed(int32_t layer) const { return layerSpeeds_[layer]; }
  void SetLayerSpeed(int32_t layer, float speed) { layerSpeeds_[layer] = speed; }
  const TREMixerLayerSlot& GetLayerSlot(int32_t layer) const { return slots_[layer]; }
  const TREAnimationMixerTracks& GetTracks() const { return tracks_; }
  const TREAnimationListAM& GetNodes() const { return nodes_; }
  const TREFramesListAM& GetViews() const { return views_; }
  bool GetFramesChanged() const { return framesChanged_; }
  // Evaluations so far (each evaluates every node below the level limit).
  int64_t GetEvaluationCount() const { return evaluations_; }

  bool motionExtraction = false;
  int32_t interpolation = 1;
  const TREModelFrameSet* referenceFrameSet = nullptr;
  TREFrameMatrixCallback preParentCallback = nullptr;
  TREFrameMatrixCallback postParentCallback = nullptr;
  void* matrixCallbackUser = nullptr;
  TREMixerBeginCallback beginCallback = nullptr;
  void* beginCallbackUser = nullptr;

 private:
  // What the play commands share: the slot cleared, the layer's other tracks
  // faded over the fade, a silent track restarted. False without a track.
  bool BeginPlay(TRETrackAM* track, int64_t fade, bool fadeOthers, bool timed, int64_t start,
                 const float* startRange, TREPlayTiming* timing);
  void ClearSlot(int32_t layer);
  void SumLayerWeights(int64_t time);
  void Evaluate(int32_t levelLimit);
  // The track's layer slot index; -1 for a layer outside 0 .. 4.
  static int32_t SlotOf(const TRETrackAM* track);
  TREAnimationAM* NodeFor(const char* name, uint32_t hash, uint8_t level);
  void RemoveNodeUse(TREAnimationAM* node);
  void DropView(int32_t index);
  // The view of the frame set, made when missing (or when its frames no
  // longer match); its last use is now. Null for no frame set.
  TREFramesAM* UseView(const TREModelFrameSet* frameSet);
  // Every frame's animated model-space matrix into the scratch array.
  void ComputeAllFrames(TREFramesAM* view, const TREModelFrameSet* frameSet);

  int64_t currentTime_ = 0;
  bool framesChanged_ = false;
  float layerWeights_[kMixerLayerCount] = {};
  float layerSpeeds_[kMixerLayerCount] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
  TREMixerLayerSlot slots_[kMixerLayerCount];
  TREAnimationMixerTracks tracks_;
  TREFramesListAM views_;
  TREAnimationListAM nodes_;
  bool deferred_ = false;
  int64_t evaluations_ = 0;
  std::vector<TEMatrix4x4> scratch_;
};

void RegisterMixerClasses();
