// Entities for the entity manager's and scheduler's tests: they record their
// ticks and run a scripted action inside their tick.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "kz/Entity/KZEntity.h"
#include "kz/Entity/KZEntityList.h"

namespace entitytest {

class RecordingEntity : public TKZEntity {
  TE_CLASS_INFO(RecordingEntity, TKZEntity, 0x7F1E10)

 public:
  RecordingEntity() = default;
  RecordingEntity(const char* entityName, std::vector<std::string>* tickLog) : name(entityName), log(tickLog) {}
  ~RecordingEntity() override {
    if (destroyed) *destroyed = true;
  }

  void Tick(int64_t time) override {
    ++ticks;
    if (log) log->push_back(name);
    if (onTick) onTick(this);
    if (useBaseTick)
      TKZEntity::Tick(time);
    else
      lastTickTime = time;
  }
  TKZEntityMemberList* GetMemberList() override { return hasMembers ? &memberList : nullptr; }

  // A new entity whose only reference the returned TERef holds.
  static TERef Make(const char* name = "", std::vector<std::string>* log = nullptr) {
    auto* entity = new RecordingEntity(name, log);
    TERef ref(entity);
    entity->Release();
    return ref;
  }

  std::string name;
  std::vector<std::string>* log = nullptr;
  std::function<void(RecordingEntity*)> onTick;
  bool* destroyed = nullptr;
  int ticks = 0;
  bool useBaseTick = false;
  bool hasMembers = false;
  TKZEntityMemberList memberList{this};
  TKZEntityList& members = memberList.members;
};

inline RecordingEntity* As(const TERef& ref) { return static_cast<RecordingEntity*>(ref.Get()); }

}  // namespace entitytest
