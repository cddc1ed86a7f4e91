// An interaction driven by a hostile component record: handling modes,
// loop timings, scales and terminations taken from the bytes (out-of-range
// modes, NaN and huge times and scales), then the behaviour is engaged,
// started and stepped through action ends, failures and stop requests as
// the bytes say. The counts it holds must come back at its stop.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/Math/ERandom.h"
#include "game/Behaviors/Catalogue/BehaviorClasses.h"
#include "game/Behaviors/Tasks/InteractionBehavior.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Resources/CharacterResource.h"

namespace {

// Hands out the input as consecutive values and never reads past its end. The bytes are borrowed,
// so they must outlive the reader.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  template <class T>
  T Take() {
    // A value that does not fit whole comes back as zero, yet the position still advances. With 6
    // bytes, a first int32_t takes 4, a second returns 0 and moves the position to 8, and More()
    // is then false.
    T value{};
    if (at_ + sizeof(T) <= size_) std::memcpy(&value, data_ + at_, sizeof(T));
    at_ += sizeof(T);
    return value;
  }
  bool More() const { return at_ < size_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// Animation phase p starts action 100 + p with the record's length, or
// fails when the record says so.
class FuzzedComponent : public TCharacterInteractionCE {
 public:
  int32_t TestStartPosition(const TEVector3&, float) override { return answer; }
  int32_t StartUserAnimation(TLocalEntity*, int32_t phase, int32_t* variant, int64_t* out, int64_t) override {
    if (refuse & (1 << phase)) return -1;
    *variant = phase;
    *out = length;
    return 100 + phase;
  }
  float GetOwnerScale() override { return ownerScale; }
  int32_t answer = kBeginLeadIn;
  // Bit p refuses phase p: the value 5 makes phases 0 and 2 fail while phase 1 starts action 101.
  uint8_t refuse = 0;
  int64_t length = 0;
  float ownerScale = 1.0f;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The comma expression runs the three registrations in order and yields true, once per process.
  static const bool registered =
      (RegisterEntityClasses(), RegisterCharacterClasses(), RegisterBehaviorClassTable(nullptr), true);
  (void)registered;
  if (size > 4096) return 0;
  if (GetRandomSlotIndex() < 0) AllocRandomSlot();
  // The seed depends on the input alone, so a given input repeats the same random draws.
  SeedRandom(static_cast<uint32_t>(size));
  Reader in(data, size);
  // This reference is declared outside the scopes below, so the component outlives the behaviour
  // and both characters that use it.
  TERef made;
  made.Adopt(new FuzzedComponent);
  auto* component = made.As<FuzzedComponent>();
  TInteractionSettings& settings = component->settings;
  // The order of the Take calls from here to ownerScale is the record's layout. Moving or adding
  // one shifts every later field and changes what existing inputs mean.
  for (TInteractionAnimationState& state : settings.states) {
    state.handlingMode = in.Take<int32_t>();
    state.userBecomesInvulnerable = in.Take<uint8_t>();
  }
  settings.loop.timingMode = in.Take<int32_t>();
  settings.loop.minCycles = in.Take<int32_t>();
  settings.loop.maxCycles = in.Take<int32_t>();
  settings.loop.minDuration = in.Take<float>();
  settings.loop.maxDuration = in.Take<float>();
  settings.scaling.enabled = in.Take<uint8_t>();
  settings.scaling.leadInFraction = in.Take<float>();
  settings.scaling.leadOutFraction = in.Take<float>();
  settings.alwaysUseSuccessState = in.Take<uint8_t>();
  for (TInteractionTermination* end : {&settings.onSuccess, &settings.onInterrupted}) {
    end->damage.SetPhysical(in.Take<float>());
    end->instantDeath = in.Take<int32_t>();
    end->fall = in.Take<uint8_t>();
  }
  component->hasResource = in.Take<uint8_t>() & 1;
  // The mask limits the answer to 0..3, so 0xFF becomes 3.
  component->answer = in.Take<int32_t>() & 3;
  component->refuse = in.Take<uint8_t>();
  component->length = in.Take<int64_t>();
  component->ownerScale = in.Take<float>();

  // The resources are declared before the characters and the behaviour, which point at them, and
  // so are destroyed after them.
  TCharacterR kind;
  TInteractionBR own;
  {
    TCharacterE owner;
    TCharacterE user;
    if (owner.BindResource(&kind) != 0 || user.BindResource(&kind) != 0) return 0;
    user.lifeTracker.Bind(&kind.lifeValues);
    user.lifeTracker.life = 10.0f;
    owner.AddComponent(component);
    {
      // The inner scope destroys the behaviour before the component is removed and the characters
      // are unbound.
      TInteractionB behavior;
      behavior.resource = &own;
      behavior.Reset(&user);
      behavior.offer = component;
      if (behavior.CanStart() && behavior.Start(&user) == 0) {
        int64_t now = 0;
        // Each step uses one byte, so a run ends after 16 steps or when the input is used up,
        // whichever comes first.
        for (int32_t step = 0; step < 16 && in.More(); ++step) {
          const uint8_t op = in.Take<uint8_t>();
          now += 33333;
          user.localTime = now;
          // The remainder picks the event, and 3 sends none: op 7 only lets time pass. The action
          // id is read from the behaviour at each step, so the event names the action it holds at
          // that moment.
          if (op % 4 == 0) behavior.HandleEvent({TCBehaviorEvent::kActionSucceeded, behavior.actionId, nullptr});
          if (op % 4 == 1) behavior.HandleEvent({TCBehaviorEvent::kActionFailed, behavior.actionId, nullptr});
          if (op % 4 == 2) behavior.HandleEvent({TCBehaviorEvent::kStopRequest, -1, nullptr});
          behavior.Update(now, 33333);
        }
      }
      // Stop is also called when the behaviour never started or has already ended, and the checks
      // below must hold in those cases too.
      behavior.Stop();
      if (user.interactionCount != 0 || user.lifeTracker.protectionCount != 0 || component->currentBehavior) abort();
      // A scale override that is still zero or more here was left on the user after the stop.
      if (user.scaleOverride >= 0.0f) abort();
    }
    owner.RemoveComponent(component);
    user.UnbindResource();
    owner.UnbindResource();
  }
  return 0;
}
