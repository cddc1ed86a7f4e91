// Small parts embedded in the player entity: the links to where it enters a
// map, its script control with the player's three script events, the cheat
// manager that carries out QA cheats, and the minion marker cycle.
//
// Simulation thread only.
#pragma once
#include <cmath>
#include <cstdint>

#include "base/Math/EMath.h"
#include "kz/Entity/KZEntityComponent.h"
#include "kz/Script/KZScriptControl.h"

class TKZEntity;
class TPlayerE;
class TResourceCheatScriptList;

// "DefaultEntryPoint": a link that accepts only entry-point markers.
class TEntryPointLink : public TKZELink {
  TE_CLASS_INFO(TEntryPointLink, TKZELink, 0x460097)

 public:
  static constexpr uint32_t kEntryPointMarkerClassId = 0x464646;
  const uint32_t* GetClassFilter() override;
};

// "Multiplayer Vorthane Gate": a link that accepts only Vorthane gates.
class TVorthaneGateLink : public TKZELink {
  TE_CLASS_INFO(TVorthaneGateLink, TKZELink, 0x4600a6)

 public:
  static constexpr uint32_t kVorthaneGateClassId = 0x46501B;
  const uint32_t* GetClassFilter() override;
};

// The player's script control: "OnReceivedLifeForce", "OnEvent" and
// "OnReceivedTreasure", in that trigger order; stored as 30 (life force),
// 31 (event) and 32 (treasure).
class TPlayerSC : public TKZScriptControl {
  TE_CLASS_INFO(TPlayerSC, TKZScriptControl, 0x460676)

 public:
  TPlayerSC();
  ~TPlayerSC() override;
  void SerializeFields(TEStorageStream* stream) override;
  void CreateInstance(TERef& out) override;

  TKZScriptTrigger lifeForce;
  TKZScriptTrigger treasure;
  TKZScriptTrigger onEvent;
};

// Runs the control's "OnEvent" trigger for the entity with the event number
// on the script manager's event stack for the length of the run. Nothing
// while the control is attached to no script manager.
void RaiseOnEvent(TPlayerSC* control, TKZEntity* entity, int32_t event);

// The player's QA cheats: one flag per cheat id 0-63. All off when made;
// not stored.
class TCheatManagerE : public TEObject {
  TE_CLASS_INFO(TCheatManagerE, TEObject, 0x4600cc)

 public:
  static constexpr int32_t kScriptCheat = 24;

  bool IsCheatOn(int32_t id) const;
  // Carries out the cheat: a toggled cheat flips its flag; the script cheat
  // (24) runs the script cheat at `index` of the list through the world's
  // script manager, the player acting; the others wait for the subsystems
  // they change and are logged. False for an id outside 0-63.
  bool Execute(int32_t id, int32_t index, const TResourceCheatScriptList* scripts);

  uint32_t flags[2] = {0, 0};
  TPlayerE* owner = nullptr;  // not counted
};

// Whether the cheat id flips a flag when carried out.
bool IsToggledCheat(int32_t id);

// Four entries, one per minion colour index; an armed entry holds a
// minion's position until its time window ends, and the current entry
// rotates among the armed ones as the world time advances.
class MinionMarkerCycle {
 public:
  // Disarms every entry; the player index and the window (microseconds)
  // come from the game settings.
  void Setup(int32_t playerIndex, int64_t window);
  // Arms the entry of the colour index (0-3) with the position until now +
  // the window; nothing for another index.
  void Arm(int32_t colourIndex, const TEVector3& position, int64_t now);
  // Disarms the entries whose window ended and moves the current entry to
  // the next armed one (-1 when none is).
  void Advance(int64_t now);
  int32_t GetCurrent() const { return current_; }
  bool IsArmed(int32_t colourIndex) const;

 private:
  struct Entry {
    bool armed = false;
    TEVector3 position = {0.0f, 0.0f, 0.0f};
    int64_t until = 0;
  };
  Entry entries_[4];
  int32_t playerIndex_ = -1;
  int64_t window_ = 0;
  int32_t current_ = -1;
};

// The minion alerts, one record per minion kind (brown, red, green,
// blue). A kind that keeps reporting (each report within the quiet time of
// the one before) is raised once it has reported for the delay; every
// publish period the next raised kind, in turn, is published with the place
// of its latest report. Times in microseconds.
class TMinionAlerts {
 public:
  struct Record {
    int32_t state = 0;  // 0 none, 1 armed, 2 active
    int32_t kind = 0;   // 1, 2, 4, 8
    int64_t quietTime = 0;
    int64_t delay = 0;
    int64_t quietDeadline = 0;
    int64_t showDeadline = 0;
    uint8_t raised = 0;
    const TEObject* entry = nullptr;  // the settings of the kind, not counted
    TEVector3 position = {0.0f, 0.0f, 0.0f};
  };
  struct Output {
    const TEObject* entry = nullptr;
    int32_t kind = -1;
    TEVector3 position = {INFINITY, INFINITY, INFINITY};
  };

  // Every record armed with the two times (seconds) and the entry; the
  // publish period in seconds. Times that are no number count as 0.
  void SetUp(float quietSeconds, float delaySeconds, float publishSeconds, const TEObject* entry);
  // A report of the kind's minion (colour index 0-3; others nothing).
  void Hit(int32_t colourIndex, const TEVector3& position, int64_t now);
  // Once per player tick: the output cleared, active records raised or
  // armed again, and at the publish time the next raised one published.
  void Update(int64_t now);

  Record records[4];
  int32_t current = 0;
  int64_t nextPublish = 0;
  int64_t publishPeriod = 0;
  Output output;
};

void RegisterPlayerPartClasses();
