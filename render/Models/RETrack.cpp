// Mixer tracks and the timed callbacks they fire.
#include <cmath>

#include "render/Models/REMixer.h"

namespace {

// Weights below this count as silence. GetWeightAt and SetWeightKey turn them into exactly 0, the
// value GetFadeOutRemaining compares with.
constexpr float kSilentWeight = 0.00001f;
constexpr int32_t kMaxEventsPerAdvance = 10;
// Local steps computed in double are kept inside this before they become
// integers.
constexpr double kStepLimit = 4.0e18;

// Truncates towards zero: 2.9 gives 2 and -2.9 gives -2. The negated comparison also catches NaN,
// which becomes 0. Infinities end at the limits, because converting such values to an integer
// directly is undefined.
int64_t ToTime(double value) {
  if (!(value > -kStepLimit)) return value != value ? 0 : static_cast<int64_t>(-kStepLimit);
  if (value > kStepLimit) return static_cast<int64_t>(kStepLimit);
  return static_cast<int64_t>(value);
}

// Saturating sum. Overflow needs two operands of the same sign, so the sign of b tells which end
// was passed.
int64_t AddTimes(int64_t a, int64_t b) {
  int64_t sum;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b > 0 ? INT64_MAX : INT64_MIN;
}

// Inserts after every event of the same or an earlier time.
void InsertEvent(std::vector<TRETrackEvent>& events, const TRETrackEvent& event) {
  auto at = events.end();
  while (at != events.begin() && (at - 1)->time > event.time) --at;
  events.insert(at, event);
}

void NotifyBoundTarget(intptr_t target, intptr_t call) {
  TENotifyMessage message;
  InitNotifyMessage(&message);
  message.sender = reinterpret_cast<TEObject*>(call);
  message.code = kAnimationCallNotifyCode;
  reinterpret_cast<TEObject*>(target)->Notify(&message);
}

}  // namespace

// ---- Calls ------------------------------------------------------------------------

TRECall::~TRECall() {
  if (boundTarget_) boundTarget_->Release();
}

void BindCall(TEObject* target, TRECall* call) {
  if (!call || !target) return;
  // The new reference is taken before the old one is dropped, so binding the same target again
  // cannot destroy it in between.
  target->AddRef();
  if (call->boundTarget_) call->boundTarget_->Release();
  call->boundTarget_ = target;
  call->function = &NotifyBoundTarget;
  // A plain integer holds no reference. The target stays alive through boundTarget_ until the call
  // is bound again or destroyed.
  call->argumentA = reinterpret_cast<intptr_t>(target);
  call->argumentB = 0;
}

bool TRECallbackList::Contains(const TEObject* call) const {
  for (int32_t i = 0; i < GetCount(); ++i)
    if (GetItem(i) == call) return true;
  return false;
}

// ---- Tracks -----------------------------------------------------------------------

TRETrackAM::~TRETrackAM() {
  if (mixer_) mixer_->UnregisterTrack(this);
}

void TRETrackAM::SetSpeed(float speed) {
  speed_ = speed;
  // scaledDuration_ depends on speed and duration together, so a new speed must recompute it.
  SetDuration(duration_);
}

void TRETrackAM::SetDuration(int64_t duration) {
  duration_ = duration;
  const double magnitude = std::fabs(static_cast<double>(speed_));
  // Playing time at this speed in either direction: duration 1000 at speed -2 gives 500. Speed 0
  // takes a fixed value instead of a division by zero.
  scaledDuration_ = magnitude == 0.0 ? kStoppedTrackDuration : ToTime(static_cast<double>(duration) / magnitude);
}

// Finds the first key at or after the time and blends towards it from the key before, or from
// weight_ at weightTime_ when there is none. With weight_ 1 at time 0 and a key of weight 0 at
// 100, time 25 gives 0.75. Past the last key its weight holds.
float TRETrackAM::GetWeightAt(int64_t time) const {
  if (weightKeys_.empty()) return weight_;
  size_t i = 0;
  while (i < weightKeys_.size() && weightKeys_[i].time < time) ++i;
  float weight;
  if (i == weightKeys_.size()) {
    weight = weightKeys_.back().weight;
  } else {
    const int64_t fromTime = i == 0 ? weightTime_ : weightKeys_[i - 1].time;
    const float from = i == 0 ? weight_ : weightKeys_[i - 1].weight;
    const int64_t span = weightKeys_[i].time - fromTime;
    if (span <= 0 || time <= fromTime) {
      weight = span <= 0 ? weightKeys_[i].weight : from;
    } else {
      const float h = static_cast<float>(static_cast<double>(time - fromTime) / static_cast<double>(span));
      weight = from + (weightKeys_[i].weight - from) * h;
    }
  }
  return weight < kSilentWeight ? 0.0f : weight;
}

int32_t TRETrackAM::SetWeightKey(float weight, int64_t start, int64_t fade) {
  if (weight < kSilentWeight) weight = 0.0f;
  // Keys stay in ascending order and are not added before weightTime_, since AdvanceWeight has
  // already passed that stretch.
  if (start < weightTime_) return -1;
  while (!weightKeys_.empty() && weightKeys_.back().time >= start) weightKeys_.pop_back();
  // The extra key holds the weight steady until the fade starts. On a track of weight 1 without
  // keys, weight 0 at start 100 with fade 50 stores (100, 1) and (150, 0), so time 125 gives 0.5.
  if (fade != 0) weightKeys_.push_back({start, GetWeightAt(start)});
  weightKeys_.push_back({AddTimes(start, fade), weight});
  return 0;
}

int32_t TRETrackAM::SetWeightAtTime(int64_t time, float weight) {
  if (time < weightTime_) return -1;
  // Nothing is stored when the track already settles at this weight before the given time.
  if (weightKeys_.empty() ? weight_ == weight
                          : weightKeys_.back().time < time && weightKeys_.back().weight == weight)
    return 0;
  while (!weightKeys_.empty() && weightKeys_.back().time >= time) weightKeys_.pop_back();
  weightKeys_.push_back({time, weight});
  return 0;
}

int32_t TRETrackAM::GetFadeOutRemaining(int64_t* remaining) const {
  int64_t left;
  if (weightKeys_.empty()) {
    if (weight_ != 0.0f) return -1;
    left = 0;
  } else {
    // The track counts as fading out when its last key is exactly 0. With that key at 150 and
    // weightTime_ at 120, 30 remain.
    if (weightKeys_.back().weight != 0.0f) return -1;
    left = weightKeys_.back().time - weightTime_;
  }
  if (remaining) *remaining = left;
  return 0;
}

void TRETrackAM::SetLoopRegion(int64_t start, int64_t end) {
  // Each event's value is the time to jump to: playing forwards, the end leads to the start;
  // playing backwards, the start leads to the end. An empty region would jump to its own time.
  if (start == end) return;
  AddLocalEvent(start, kTrackEventLoopBackward, static_cast<intptr_t>(end));
  AddLocalEvent(end, kTrackEventLoopForward, static_cast<intptr_t>(start));
}

int32_t TRETrackAM::AddGlobalEvent(int64_t time, int32_t kind) {
  // Before the first Update lastUpdateTime_ is 0, so times given then are offsets, which that
  // Update shifts to its own clock.
  if (time < lastUpdateTime_) return -1;
  InsertEvent(globalEvents_, {kind, time, 0});
  return 0;
}

int32_t TRETrackAM::AddLocalEvent(int64_t time, int32_t kind, intptr_t value) {
  // Checked against the current duration_, so the duration has to be set before events are added.
  if (time < 0 || time > duration_) return -1;
  InsertEvent(localEvents_, {kind, time, value});
  return 0;
}

int32_t TRETrackAM::AddCallbackAtTime(TRECall* call, int64_t time) {
  if (!call || !call->function) return -1;
  // The event goes in first, so a refused time leaves callbacks_ unchanged.
  if (AddLocalEvent(time, kTrackEventCallback, reinterpret_cast<intptr_t>(call)) != 0) return -1;
  callbacks_.Add(call);
  return 0;
}

void TRETrackAM::ClearEvents() {
  globalEvents_.clear();
  localEvents_.clear();
  callbacks_.SetCount(0);
}

// Returns true when the event moved localTime_, which tells AdvanceLocal to start its event scan
// afresh.
bool TRETrackAM::ProcessEvent(const TRETrackEvent& event) {
  switch (event.kind) {
    case kTrackEventPause:
      flags_ |= kTrackPaused;
      return false;
    case kTrackEventResume:
      flags_ &= ~kTrackPaused;
      return false;
    case kTrackEventLoopForward:
    case kTrackEventLoopBackward: {
      const bool backwards = (flags_ & kTrackBackwards) != 0;
      if (backwards != (event.kind == kTrackEventLoopBackward) || !(flags_ & kTrackLooping)) return false;
      localTime_ = static_cast<int64_t>(event.value);
      flags_ |= kTrackJumped;
      return true;
    }
    case kTrackEventCallback: {
      auto* call = reinterpret_cast<TRECall*>(event.value);
      // The event holds a bare pointer, so it is compared with the list before anything is read
      // through it.
      if (!callbacks_.Contains(call)) return false;
      // The call may stop this track and empty the list: hold it meanwhile.
      TERef hold(call);
      call->Fire();
      return false;
    }
    default:
      return false;
  }
}

// Plays delta units of caller time, stopping at each local event on the way. Example with looping
// on, region 0 to 1000, rate 2, local time 900 and delta 100: the end event lies 100 away and uses
// 50 of delta, the jump leads to 0, and the remaining 50 bring the track to 100.
void TRETrackAM::AdvanceLocal(int64_t delta) {
  const float layerSpeed = mixer_ && layer_ >= 0 && layer_ < kMixerLayerCount ? mixer_->GetLayerSpeed(layer_) : 1.0f;
  const double rate = static_cast<double>(layerSpeed) * static_cast<double>(speed_);
  int64_t step = ToTime(rate * static_cast<double>(delta));
  // Index of the last handled event: the scan resumes past it.
  int64_t resume = -1;
  // The cap ends the scan even for a tiny loop region that would jump over and over. Whatever
  // delta is left is then played below without events.
  for (int32_t handled = 0; handled < kMaxEventsPerAdvance; ++handled) {
    if ((flags_ & kTrackPaused) || delta <= 0) return;
    const int64_t count = static_cast<int64_t>(localEvents_.size());
    int64_t found = -1;
    if (step >= 0) {
      flags_ &= ~kTrackBackwards;
      for (int64_t i = resume < 0 ? 0 : resume + 1; i < count; ++i) {
        const int64_t t = localEvents_[static_cast<size_t>(i)].time;
        // Half-open range: an event exactly where this step ends is left for the next advance,
        // which begins on it. A step of 0 finds nothing, so the division by rate below is not
        // reached with rate 0.
        if (localTime_ <= t && t < AddTimes(localTime_, step)) {
          found = i;
          break;
        }
      }
    } else {
      flags_ |= kTrackBackwards;
      for (int64_t i = resume < 0 ? count - 1 : resume - 1; i >= 0; --i) {
        const int64_t t = localEvents_[static_cast<size_t>(i)].time;
        if (AddTimes(localTime_, step) < t && t <= localTime_) {
          found = i;
          break;
        }
      }
    }
    if (found < 0) break;
    // Copied, because a callback may clear the vector while the event is being handled.
    const TRETrackEvent event = localEvents_[static_cast<size_t>(found)];
    const int64_t old = localTime_;
    localTime_ = event.time;
    // Converts the local distance back to caller time. Playing backwards, distance and rate are
    // both negative, so the used time is still positive.
    delta -= ToTime((static_cast<double>(event.time) - static_cast<double>(old)) / rate);
    // The handled event now lies at localTime_ and would match again, so the scan continues past
    // it. After a jump, each event may be met again.
    resume = ProcessEvent(event) ? -1 : found;
    // A callback may have emptied the events.
    if (resume >= static_cast<int64_t>(localEvents_.size())) resume = -1;
    step = ToTime(rate * static_cast<double>(delta));
  }
  if (flags_ & kTrackPaused) return;
  if (delta > 0) localTime_ = AddTimes(localTime_, ToTime(rate * static_cast<double>(delta)));
  if (localTime_ > duration_) localTime_ = duration_;
  if (localTime_ < 0) localTime_ = 0;
}

// Folds passed keys into weight_ and moves it along the current ramp. From weight 1 towards a key
// of 0 at time 100, a first step of 25 gives 0.75; a second blends a third of the remaining 75
// units and gives 0.5.
void TRETrackAM::AdvanceWeight(int64_t delta) {
  const int64_t old = weightTime_;
  weightTime_ += delta;
  const int64_t t = weightTime_;
  int64_t from = old;
  size_t consumed = 0;
  while (consumed < weightKeys_.size() && weightKeys_[consumed].time <= t) {
    weight_ = weightKeys_[consumed].weight;
    from = weightKeys_[consumed].time;
    ++consumed;
  }
  if (consumed > 0) weightKeys_.erase(weightKeys_.begin(), weightKeys_.begin() + static_cast<ptrdiff_t>(consumed));
  if (weightKeys_.empty()) return;
  const int64_t span = weightKeys_[0].time - from;
  const float h = span > 0 ? static_cast<float>(static_cast<double>(t - from) / static_cast<double>(span)) : 0.0f;
  weight_ = h * weightKeys_[0].weight + (1.0f - h) * weight_;
}

void TRETrackAM::Update(int64_t time) {
  // A clock of 0 means not started: the first call sets the clock and plays nothing.
  if (lastUpdateTime_ == 0) {
    // Events set before the first advance were relative to it.
    lastUpdateTime_ = time;
    for (TRETrackEvent& event : globalEvents_) event.time = AddTimes(event.time, time);
    return;
  }
  const int64_t begin = lastUpdateTime_;
  while (!globalEvents_.empty() && globalEvents_.front().time <= time) {
    const TRETrackEvent event = globalEvents_.front();
    globalEvents_.erase(globalEvents_.begin());
    // Local time is played up to the event before it takes effect. From 1000 to 1100 with a pause
    // at 1040, 40 units are played and the other 60 are not.
    AdvanceLocal(event.time - lastUpdateTime_);
    lastUpdateTime_ = event.time;
    ProcessEvent(event);
  }
  AdvanceLocal(time - lastUpdateTime_);
  lastUpdateTime_ = time;
  // Weights advance over the whole interval, even while the track is paused. The loop has moved
  // lastUpdateTime_, hence the saved begin.
  AdvanceWeight(time - begin);
}

// ---- Root motion ----------------------------------------------------------------------

void TRETrackAM::SampleMotion(int64_t time, TREPositionRotation* out, bool interpolate) const {
  *out = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
  if (!motionTrack_) return;
  // Compressed samples come first and the keys are the fallback. The identity set above remains
  // for whatever finds no data.
  if (!motionTrack_->compressed.Sample(&out->rotation, time))
    EvaluateRotation(&out->rotation, time, &motionTrack_->rotation, interpolate);
  EvaluateVector(&motionTrack_->translation, time, &out->position);
}

void TRETrackAM::ResetMotion() {
  motionDelta_ = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
  MatrixIdentity(&motionMatrix);
  if (motionTrack_ && motionEnabled) SampleMotion(0, &motionReference_, false);
}

void TRETrackAM::UpdateMotion() {
  if (!motionTrack_ || !motionEnabled) return;
  TREPositionRotation sample;
  SampleMotion(localTime_, &sample, true);
  TEMatrix4x4 sampleMatrix;
  TEMatrix4x4 referenceMatrix;
  MatrixFromPositionRotation(&sample, &sampleMatrix);
  MatrixFromPositionRotation(&motionReference_, &referenceMatrix);
  TEMatrix4x4 delta;
  MatrixMultiplyByRigidInverse(referenceMatrix, sampleMatrix, &delta);
  QuaternionFromMatrix(&motionDelta_.rotation, delta);
  motionDelta_.position = {delta.m[3][0], delta.m[3][1], delta.m[3][2]};
  if (motionTurnScale != 1.0f) {
    const TEQuaternion identity = {0.0f, 0.0f, 0.0f, 1.0f};
    // Slerping from identity scales the turn alone: 0.5 halves the rotation and leaves the
    // position delta as it is.
    QuaternionSlerpCoarse(identity, motionDelta_.rotation, &motionDelta_.rotation, motionTurnScale);
  }
  // The next delta starts from this sample, so each one covers the motion since the previous
  // update.
  motionReference_ = sample;
}

int32_t TRETrackAM::GetMotionSample(TREPositionRotation* out) const {
  if (!motionTrack_ || !out) return -1;
  SampleMotion(localTime_, out, true);
  return 0;
}

int32_t TRETrackAM::GetMotionTotalRotation(TEQuaternion* out) const {
  if (!motionTrack_ || !out) return -1;
  TREPositionRotation last;
  SampleMotion(16777215, &last, true);
  // Measured from motionReference_, which UpdateMotion moves, so the result depends on how far the
  // track has played.
  TEQuaternion inverse = motionReference_.rotation;
  QuaternionInvert(&inverse);
  *out = inverse;
  QuaternionMultiply(out, last.rotation);
  return 0;
}
