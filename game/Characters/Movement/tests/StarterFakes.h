// Running actions and action resources of the starters' class ids that
// record what they are given: the kind and bytes of each fill, how many
// live, and a fill answer the test chooses. The real action classes come
// with the action layer above; the starters reach them only by class id.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "game/Characters/Core/Character.h"
#include "game/Characters/Movement/CharacterStarters.h"

namespace startertest {

class RecordingAction : public TActionEntity {
  TE_CLASS_INFO(RecordingAction, TActionEntity, 0x46fff0)

 public:
  RecordingAction() { ++Live(); }
  ~RecordingAction() override { --Live(); }
  bool CanBeInterruptedBy(TActionEntity*, const int64_t*) override { return true; }
  int32_t Start(const int64_t*) override { return 0; }
  void Stop(const int64_t*) override {}
  bool Update(const int64_t*, const int64_t*) override { return true; }
  void BindToCharacter(TCharacterE* value) override { character = value; }
  void End() override {}
  int32_t FillRequest(const TCActionRequest& request) override {
    kinds.push_back(request.kind);
    const auto* bytes = static_cast<const uint8_t*>(request.data);
    lastBytes.assign(bytes, bytes + request.size);
    if (const auto* send = RequestRecord<TCSendRequest>(request, kActionRequestSend)) {
      sentTo = send->entity.Get();
      sentPosition = send->position;
    }
    if (const auto* charge = RequestRecord<TCChargeMoveRequest>(request, kActionRequestChargeMove))
      chargeResource = charge->resource;
    return FillAnswer();
  }
  // The record of the last fill, read as T.
  template <class T>
  T Last() const {
    T out{};
    if (lastBytes.size() == sizeof(T)) std::memcpy(static_cast<void*>(&out), lastBytes.data(), sizeof(T));
    return out;
  }

  static int32_t& Live() {
    static int32_t live = 0;
    return live;
  }
  static int32_t& FillAnswer() {
    static int32_t answer = 0;
    return answer;
  }

  std::vector<int32_t> kinds;
  std::vector<uint8_t> lastBytes;
  TEObject* sentTo = nullptr;
  TEVector3 sentPosition = {0.0f, 0.0f, 0.0f};
  TCActionR* chargeResource = nullptr;
};

template <uint32_t Id>
class FakeAction : public RecordingAction {
  TE_CLASS_INFO_WITH_BASE_ID(FakeAction, RecordingAction, Id, RecordingAction::kClassId)
};

// A resource of the id making a FakeAction of the action id.
template <uint32_t Id, uint32_t ActionId, class Base = TCCustomAR>
class FakeResource : public Base {
  TE_CLASS_INFO_WITH_BASE_ID(FakeResource, Base, Id, Base::kClassId)

 public:
  void CreateActionEntity(TERef& out) override { TECreateObject<FakeAction<ActionId>>(out); }
};

// Class ids the starters use.
enum : uint32_t {
  kDirectionMoveAE = 0x46440c,
  kSmartMoveAE = 0x464459,
  kDirectMoveAE = 0x464443,
  kHopMoveAE = 0x46be10,
  kSkidAE = 0x4644c5,
  kSlideAE = 0x46445a,
  kPushBackAE = 0x464462,
  kSpawnAnimationAE = 0x4644a1,
  kStepAE = 0x464447,
  kAnimationAE = 0x46444c,
  kTurnOldAE = 0x464410,
  kSendAE = 0x4644c9,
  kSendAR = 0x4644c8,
  kChargeMoveAR = 0x464458,
  kChargeMoveAE = 0x464457,
  kRollChargeMoveAR = 0x46445e,
  kImpaleChargeMoveAR = 0x464460,
  kWakeUpAR = 0x464470,
  kWakeUpAE = 0x46446f,
  kEruptAR = 0x46448b,
  kEruptAE = 0x46448a,
  kHibernateAR = 0x464474,
  kHibernateAE = 0x464473,
  kDevourAR = 0x464472,
  kDevourAE = 0x464471,
  kGestureAE = 0x464476,
  kDeadAR = 0x464413,
  kDeadAE = 0x464414,
};

// Installs makers of fake actions for every class the starters make
// directly; uninstalls them again.
inline void InstallFakeMakers(bool install) {
  auto set = [install](uint32_t id, TECreatorFn maker) { SetDirectActionMaker(id, install ? maker : nullptr); };
  set(kDirectionMoveAE, &TECreateObject<FakeAction<kDirectionMoveAE>>);
  set(kSmartMoveAE, &TECreateObject<FakeAction<kSmartMoveAE>>);
  set(kDirectMoveAE, &TECreateObject<FakeAction<kDirectMoveAE>>);
  set(kHopMoveAE, &TECreateObject<FakeAction<kHopMoveAE>>);
  set(kSkidAE, &TECreateObject<FakeAction<kSkidAE>>);
  set(kPushBackAE, &TECreateObject<FakeAction<kPushBackAE>>);
  set(kSpawnAnimationAE, &TECreateObject<FakeAction<kSpawnAnimationAE>>);
  set(kStepAE, &TECreateObject<FakeAction<kStepAE>>);
  set(kAnimationAE, &TECreateObject<FakeAction<kAnimationAE>>);
}

inline RecordingAction* Queued(TCharacterE& character, int32_t index) {
  return static_cast<RecordingAction*>(character.actionControl.GetQueuedAction(index));
}

}  // namespace startertest
