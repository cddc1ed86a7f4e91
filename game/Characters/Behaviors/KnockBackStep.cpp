// The character's knock-back behaviour: made by its class through the
// behaviour services (the behaviour lives with the behaviours), handed the
// knock-back record, and asked while it runs whether the character is
// knocked back.
#include "base/Math/ERandom.h"
#include "game/Characters/Behaviors/BehaviorServices.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Movement/CharacterStartersMore.h"
#include "game/Entity/Core/AttachTracker.h"
#include "kz/World/KZAnnouncement.h"

namespace {

constexpr uint32_t kKnockBackBehaviorClass = 0x464082;  // TKnockBackB

TAttachTrackerChildE* KnockBackChildTracker(TCharacterE* character) {
  return dynamic_cast<TAttachTrackerChildE*>(character->GetAttachTrackerChild());
}

}  // namespace

bool TCharacterE::IsKnockedBack() const {
  if (const TActionEntity* current = actionControl.GetCurrentAction(); current && current->CountsAsKnockedBack())
    return true;
  if (const TCBehavior* running = behaviorManager.GetRunning(); running && running->IsKindOf(kKnockBackBehaviorClass)) {
    const auto answer = GetBehaviorServices().answersKnockedBack;
    return answer ? answer(running) : true;
  }
  return behaviorManager.HasBehaviorOfClass(kKnockBackBehaviorClass);
}

void TCharacterE::ApplyKnockBack(const TCKnockBackRecord& record) {
  if (IsDead()) return;
  if (!(stateFlags & kStateFalling) && IsOnSteepWalkPlane()) {
    BeginKnockBackFall();
    return;
  }
  if (behaviorManager.HasBehaviorOfClass(kKnockBackBehaviorClass)) return;
  const TCharacterR* own = GetCharacterResource();
  if (own && own->knockBackAttachBlock > 0.0f)
    if (TAttachTrackerChildE* child = KnockBackChildTracker(this)) {
      const auto block = static_cast<uint64_t>(MicrosecondsFromSeconds(own->knockBackAttachBlock));
      child->ExtendDeadline(static_cast<uint32_t>(block), static_cast<int32_t>(block >> 32));
    }
  // Made by its class and handed the record through the behaviour
  // services (the behaviour lives with the behaviours).
  TERef made;
  MakeBehaviorById(kKnockBackBehaviorClass, made);
  auto* behavior = made.As<TCBehavior>();
  const auto bind = GetBehaviorServices().setKnockBack;
  if (!behavior || !behavior->IsKindOf(kKnockBackBehaviorClass) || !bind) return;
  behavior->character = this;
  bind(behavior, record);
  behaviorManager.QueueBehavior(behavior);
  knockedBack = IsKnockedBack() ? 1 : 0;
}

