// Hiding in a gnome hole: the character walks to the nearest usable hole,
// digs itself in with its tunnel action, stays hidden for a set time (or,
// with a negative time, until minions come near the hole or it is asked to
// stop) and digs out at one of the hole's exits. A character that carries
// an item uses "Actions While Carrying" for all of it.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "game/Characters/Core/CharacterBehaviorControl.h"
#include "game/Characters/Resources/CharacterActions.h"
#include "game/Characters/Resources/CharacterBehaviors.h"

class TGnomeHoleOE;

// 31 "Time To Hide" (64-bit microseconds, edited in seconds; negative: no
// limit), 32 "Search Range" (unclamped), 33 "Actions While Carrying".
class THideInGnomeHoleBR : public TCBehaviorResource {
  TE_CLASS_INFO(THideInGnomeHoleBR, TCBehaviorResource, 0x46bc66)

 public:
  THideInGnomeHoleBR() = default;
  THideInGnomeHoleBR(const THideInGnomeHoleBR&) = delete;
  THideInGnomeHoleBR& operator=(const THideInGnomeHoleBR&) = delete;

  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void CreateBehavior(TERef& out) override;
  const char* GetDisplayName() override { return "Hide In A Gnome Hole"; }
  void ResolveLinks(TEObject* table, TCharacterR* kind) override;
  void ReleaseLinks() override;

  int64_t timeToHide = 3000000;
  float searchRange = 30.0f;
  TCActionSelection carryActions;
};

class THideInGnomeHoleB : public TCBehavior {
  TE_CLASS_INFO(THideInGnomeHoleB, TCBehavior, 0x46bc65)

 public:
  static constexpr int32_t kPriority = 32;
  enum State : int32_t { kInactive = 0, kGoingToHole, kDiggingIn, kHiding, kLeaving };
  // The tunnel action's modes: dig in, dig out at an exit's first or second
  // dig-out point.
  static constexpr int32_t kDigIn = 1;
  static constexpr int32_t kDigOutFirst = 2;
  static constexpr int32_t kDigOutSecond = 3;
  static constexpr uint32_t kStateUnderground = 0x80000000u;
  static constexpr uint32_t kFootprintShown = 0x4;

  THideInGnomeHoleB() = default;
  THideInGnomeHoleB(const THideInGnomeHoleB&) = delete;
  THideInGnomeHoleB& operator=(const THideInGnomeHoleB&) = delete;

  int32_t GetIdlePriority() override { return kPriority; }
  int32_t GetRunningPriority() override { return kPriority; }
  // The world has gnome holes and the character can tunnel.
  bool IsApplicable() override;
  // The nearest usable hole strictly within "Search Range".
  bool CanStart() override;
  int32_t Start(TCharacterE* owner) override;
  // Always leaves the character unhidden.
  void Stop() override;
  void RequestStop(TCBehavior* next) override;
  void Update(int64_t now, int64_t elapsed) override;
  int32_t HandleEvent(const TCBehaviorEvent& event) override;
  TEString GetDebugStateName() override;

  // Usable: active, fully open, with an exit and no minion near.
  static bool IsUsable(const TGnomeHoleOE* hole);
  void SetHidden(bool hide);
  void LeaveHole(int32_t mode);

  int32_t hideState = kInactive;
  TERef hole;  // TGnomeHoleOE: counted, so that a hole gone from the world is seen
  int32_t actionId = -1;
  int64_t hideTimer = 0;
  uint8_t hidden = 0;

 private:
  const THideInGnomeHoleBR* Own() const;
  TGnomeHoleOE* Hole() const;
  const TCActionSelection* Selection() const;
  // The tunnel action toward a random exit in the mode; its id, or -1.
  int32_t StartTunnel(int32_t mode);
  void UpdateGoToHole();
  void DigIn();
  void FinishDigIn();
  void UpdateHiding(int64_t elapsed);
  void EndUnhidden();
};
