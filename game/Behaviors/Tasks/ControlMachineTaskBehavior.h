// The control-machine task's behaviour: a minion reserves a crew attach
// point on a machine, walks to its boarding area, jumps on and runs the
// crew action of the point it holds; let go, it jumps off to a free node or
// drops down. The task makes it for the minion.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "game/Characters/Core/CharacterBehaviorControl.h"
#include "kz/Grid/KZMoveTarget.h"

class TAttachTrackerChildE;
class TMachineOE;
class TMinionE;
struct TAttachDetachInfo;
class TAttachTrackerParentE;

class TControlMachinePB : public TPlayerTaskB {
  TE_CLASS_INFO(TControlMachinePB, TPlayerTaskB, 0x469027)

 public:
  enum State : int32_t {
    kIdle = 0,
    kWalking = 1,
    kJumpingOn = 2,
    kManning = 3,
    kLeaving = 4,
    kEnded = 5,
    kLeft = 6,
  };
  static constexpr int32_t kColour = 9;
  // Boarding targets are reached within this radius.
  static constexpr float kBoardingRadius = 1.0f;

  TControlMachinePB() = default;
  TControlMachinePB(const TControlMachinePB&) = delete;
  TControlMachinePB& operator=(const TControlMachinePB&) = delete;
  ~TControlMachinePB() override;

  // A riding minion is asked to dismount first and the start fails (the
  // minion stays on the task); no free crew point: -1 with the release
  // flag; else the walk to the boarding area.
  int32_t Start(TCharacterE* owner) override;
  void Stop() override;
  void Update(int64_t now, int64_t elapsed) override;
  int32_t HandleEvent(const TCBehaviorEvent& event) override;
  void Reset(TCharacterE* owner) override;

  // The crew actions by the held point's kind and the machine.
  enum CrewAction : int32_t {
    kCrewNone = -1,
    kCrewOarsmanSide0 = 0,
    kCrewOarsmanSide1 = 1,
    kCrewDrummer = 2,
    kCrewLookout = 3,
    kCrewBallista = 4,
    kCrewCatapult = 5,
  };
  static CrewAction CrewActionFor(int32_t pointKind, bool ship, bool ballista);

  TMachineOE* GetMachine() const;
  // The crew action for the held point's kind (ship oarsman side 1 for
  // kind 1 and side 0 for kind 2, drummer 3, lookout 4; ballista loader 5
  // to 7, catapult loader 8 and 9, the loaders also for the ship kinds on
  // other machines); its id, -1 when none starts.
  int32_t StartCrewAction();

  int32_t state = kIdle;
  TMoveTarget target;
  int32_t actionId = -1;
  int32_t attachKey = -1;
  uint8_t releaseOnEnd = 1;

 private:
  static void OnDetached(TAttachTrackerParentE* parent, TAttachTrackerChildE* child, int32_t key,
                         const TAttachDetachInfo* info, void* data);
  TMinionE* GetMinion() const;
  TAttachTrackerChildE* GetChild() const;
  void GiveBack();
  void StopAction();
  int32_t Walk();
  int32_t JumpOn();
  int32_t JumpOff();
  int32_t DropDown();
  // Interrupted unless ended, the key given back, completed, state 5, the
  // release flag when releasing on end.
  void End();
  void Complete(int32_t next);
  void SetPushState(int32_t a, int32_t b, int32_t c);
  void ClearFields();
};

void RegisterControlMachineBehaviorClasses();
