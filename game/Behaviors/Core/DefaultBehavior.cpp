/*
 * Keeps a character animating by queueing one animation action at a time and queueing the next,
 * from the same action selection, when the current one ends in success or failure. The id in
 * animActionId links the two steps: Start and HandleEvent store what they queued, and HandleEvent
 * answers only an ending that carries that id. The resource class adds a single override byte,
 * which picks between the two priorities.
 */
#include "game/Behaviors/Core/DefaultBehavior.h"

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "game/Characters/Core/Character.h"

namespace {

constexpr int32_t kDefaultAnimationKind = 0;

}  // namespace

int32_t TDefaultBehavior::Start(TCharacterE* owner) {
  TCBehavior::Start(owner);
  phase = 2;
  // While -1 is stored no action event matches in HandleEvent, so the chain does not resume by
  // itself.
  animActionId = character ? character->PlayAnimationAction(kDefaultAnimationKind, GetActionSelection()) : -1;
  return 0;
}

void TDefaultBehavior::RequestStop(TCBehavior* next) {
  TCBehavior::RequestStop(next);
  flags |= kFlagFinished;
}

int32_t TDefaultBehavior::HandleEvent(const TCBehaviorEvent& event) {
  if (event.kind == TCBehaviorEvent::kStopRequest) {
    RequestStop(nullptr);
  } else if (event.actionId == animActionId && animActionId != -1 &&
             (event.kind == TCBehaviorEvent::kActionFailed || event.kind == TCBehaviorEvent::kActionSucceeded)) {
    animActionId = character ? character->PlayAnimationAction(kDefaultAnimationKind, GetActionSelection()) : -1;
  }
  return event.kind;
}

int32_t TDefaultBehavior::GetIdlePriority() {
  const auto* own = static_cast<const TDefaultBehaviorR*>(resource);
  // The class test guards the override read, since the static_cast above checks nothing.
  return own && own->IsKindOf(TDefaultBehaviorR::kClassId) && own->override ? kOverridePriority : kPriority;
}

void TDefaultBehaviorR::SerializeFields(TEStorageStream* stream) {
  TCBehaviorResource::SerializeFields(stream);
  stream->SerializeByte(override, 50);
}

void TDefaultBehaviorR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCBehaviorResource::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Bool("Override",
              "If 'true' then the behavior will get a much higher priority allowing it to override other behaviors",
              &override);
}

void TDefaultBehaviorR::CreateBehavior(TERef& out) {
  TECreateObject<TDefaultBehavior>(out);
}
