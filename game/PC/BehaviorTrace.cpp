/*
 * Puts a hook on the world steps and an observer on the entity commands between Start and Stop,
 * and turns their calls into lines of one growing text. OnStep and OnPost append under lock_,
 * which GetText also takes, so the text can be read while steps run, and Write saves a copy got
 * that way. The hook fields are read without the lock, so Start and Stop must not run while a step
 * or a post is under way.
 */
#include "game/PC/BehaviorTrace.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "base/Storage/EFileReplace.h"
#include "game/Behaviors/Core/BehaviorPlayerServices.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Resources/CharacterActions.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "kz/Entity/KZEntity.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/World/KZWorld.h"

namespace {

constexpr const char* kHeader = "# tick entity resources behaviors mode running sync x z action\n";

// Compares pointers with the world's player list. A null world, or player services whose two
// functions are not set, gives false, and OnPost then records nothing but still passes the command
// on.
bool IsWorldPlayer(TKZWorld* world, TKZEntity* entity) {
  const TBehaviorPlayerCharacters& players = GetBehaviorPlayerCharacters();
  if (!world || !players.playerCount || !players.player) return false;
  const int32_t count = players.playerCount(world);
  for (int32_t i = 0; i < count; ++i)
    if (players.player(world, i) == entity) return true;
  return false;
}

}  // namespace

TBehaviorTrace::~TBehaviorTrace() { Stop(); }

void TBehaviorTrace::Start() {
  if (started_) return;
  {
    std::lock_guard<std::mutex> guard(lock_);
    text_ = kHeader;
  }
  // The hook in place is read before this one is set. The other way round next_ would be OnStep
  // itself, which would then call itself without end. The observer below keeps the same order.
  next_ = GetWorldTickHook(&nextContext_);
  started_ = true;
  SetWorldTickHook(&OnStep, this);
  nextObserver_ = GetEntityCommandObserver(&nextObserverContext_);
  SetEntityCommandObserver(&OnPost, this);
}

// Does nothing unless started, so the destructor can follow an explicit Stop. The text stays
// readable until the next Start cuts it back to the header.
void TBehaviorTrace::Stop() {
  if (!started_) return;
  started_ = false;
  SetEntityCommandObserver(nextObserver_, nextObserverContext_);
  nextObserver_ = nullptr;
  nextObserverContext_ = nullptr;
  SetWorldTickHook(next_, nextContext_);
  next_ = nullptr;
  nextContext_ = nullptr;
}

std::string TBehaviorTrace::GetText() {
  std::lock_guard<std::mutex> guard(lock_);
  return text_;
}

bool TBehaviorTrace::Write(const std::string& path) {
  // With a copy in hand, lock_ is free during the file work. The && chain stops at the first
  // failure, so Commit runs only after a full write.
  const std::string text = GetText();
  TEFileReplacement file(path.c_str());
  return Succeeded(file.Create()) && Succeeded(file.Write(text.data(), static_cast<int32_t>(text.size()))) &&
         Succeeded(file.Commit());
}

void TBehaviorTrace::OnPost(void* context, TKZEntity* entity, int32_t command, int32_t size) {
  auto* self = static_cast<TBehaviorTrace*>(context);
  TKZWorld* world = entity ? entity->GetEntityWorld() : nullptr;
  if (IsWorldPlayer(world, entity)) {
    char line[96];
    std::snprintf(line, sizeof line, "player %d %d %d %d\n", world->GetTickCount(), entity->id, command, size);
    std::lock_guard<std::mutex> guard(self->lock_);
    self->text_ += line;
  }
  if (self->nextObserver_) self->nextObserver_(self->nextObserverContext_, entity, command, size);
}

void TBehaviorTrace::OnStep(void* context, TKZWorld* world, TKZSimulationData* data) {
  auto* self = static_cast<TBehaviorTrace*>(context);
  std::vector<TCharacterE*> characters;
  const TKZEntityManagerRoot& root = world->GetEntityManager().GetRoot();
  for (int32_t b = 0; b < TKZEntityManagerRoot::kBucketCount; ++b) {
    const TKZEntityList& bucket = root.GetBucket(b);
    for (int32_t i = 0; i < bucket.GetCount(); ++i) {
      TKZEntity* entity = bucket.GetEntity(i);
      if (entity && entity->IsKindOf(TCharacterE::kClassId)) characters.push_back(static_cast<TCharacterE*>(entity));
    }
  }
  std::sort(characters.begin(), characters.end(),
            [](const TCharacterE* a, const TCharacterE* b) { return a->id < b->id; });
  // The characters' groups, each once.
  std::vector<TGroupE*> groups;
  for (TCharacterE* character : characters)
    if (auto* group = character->group.As<TGroupE>();
        group && std::find(groups.begin(), groups.end(), group) == groups.end())
      groups.push_back(group);
  std::sort(groups.begin(), groups.end(), [](const TGroupE* a, const TGroupE* b) { return a->id < b->id; });
  std::string lines;
  for (TCharacterE* character : characters) {
    const TCBehaviorManager& manager = character->behaviorManager;
    int32_t made = 0;
    for (int32_t i = 0; i < manager.behaviors.GetCount(); ++i) {
      const auto* behavior = static_cast<const TCBehavior*>(manager.behaviors.GetItem(i));
      // Counts only behaviours that have a resource: of five items, one null and one without a
      // resource, made is 3.
      if (behavior && behavior->resource) ++made;
    }
    const TCharacterR* kind = character->GetCharacterResource();
    const int32_t resources = kind ? kind->behaviorResources.resources.GetCount() : 0;
    std::string mode = manager.mode && !manager.mode->name.IsEmpty() ? manager.mode->name.CStr() : "-";
    // Spaces part the fields of a line, so a mode named "Walk Home" has to become the single word
    // "Walk_Home".
    std::replace(mode.begin(), mode.end(), ' ', '_');
    char line[96];
    std::snprintf(line, sizeof line, "%d %d %d %d ", world->GetTickCount(), character->id, resources, made);
    lines += line;
    lines += mode;
    const TEVector3& at = character->GetWorldTransform().position;
    const TActionEntity* action = character->actionControl.GetCurrentAction();
    // An x of 12.346 becomes 1234.6 and is written as 1235.
    std::snprintf(line, sizeof line, " %d %d %ld %ld %d\n", static_cast<int32_t>(character->GetBehaviorClassId()),
                  static_cast<int32_t>(character->GetSyncStateValue()), std::lround(at.x * 100.0f),
                  std::lround(at.z * 100.0f), action && action->resource ? action->resource->actionId : -1);
    lines += line;
  }
  for (TGroupE* group : groups) {
    char line[96];
    const TCharacterE* leader = group->GetLeader();
    std::snprintf(line, sizeof line, "group %d %d %d", world->GetTickCount(), group->id, leader ? leader->id : -1);
    lines += line;
    for (int32_t i = 0; i < group->GetMemberCount(); ++i) {
      TCharacterE* member = group->GetMember(i);
      if (!member) continue;
      auto* minion = member->IsKindOf(TMinionE::kClassId) ? static_cast<TMinionE*>(member) : nullptr;
      // Each member is formatted alone and then appended, so a large group's line can grow past
      // the 96 characters of the buffer.
      std::snprintf(line, sizeof line, " %d:%d:%d:%d", member->id, minion ? minion->GetMinionKind() : -1,
                    minion ? minion->GetLevelPercent() : -1, minion ? minion->commandState : -1);
      lines += line;
    }
    lines += "\n";
  }
  {
    std::lock_guard<std::mutex> guard(self->lock_);
    self->text_ += lines;
  }
  // The next hook runs after the lock is released, so it may call GetText; std::mutex cannot be
  // locked twice by one thread.
  if (self->next_) self->next_(self->nextContext_, world, data);
}
