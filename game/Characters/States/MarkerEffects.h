// Small effects that mark a state for others to test, or do one thing when
// they start or end: the markers, the four hazard warnings, a temporary
// home, immunity to attaching and the consumed mark. The self-destruct and
// minion-missile effects are declared with the effect base.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "game/Characters/Skills/Effects.h"
#include "kz/Grid/KZMoveTarget.h"

#define VT_MARKER_EFFECT(Class, id)  \
  class Class : public TCEffect {    \
    TE_CLASS_INFO(Class, TCEffect, id) \
  };
VT_MARKER_EFFECT(TCDrunkEffect, 0x46b006)
VT_MARKER_EFFECT(TCFedEffect, 0x46b035)
VT_MARKER_EFFECT(TCHaloStartingEffect, 0x46b07c)
VT_MARKER_EFFECT(TCHaloChargingEffect, 0x46b07b)
#undef VT_MARKER_EFFECT

// The hazard warnings: hit again while one runs, it lives on for the later
// warning's duration from the moment of the second hit.
void RefreshEffect(TCEffect* running, const TCEffect* newcomer);
#define VT_WARNING_EFFECT(Class, id)                                          \
  class Class : public TCEffect {                                             \
    TE_CLASS_INFO(Class, TCEffect, id)                                        \
                                                                              \
   public:                                                                    \
    bool IsStackable() override { return true; }                              \
    void Stack(TCEffect* newcomer) override { RefreshEffect(this, newcomer); } \
  };
VT_WARNING_EFFECT(TCFireWarningEffect, 0x46b06c)
VT_WARNING_EFFECT(TCMagicWarningEffect, 0x46b06e)
VT_WARNING_EFFECT(TCPoisonWarningEffect, 0x46b070)
VT_WARNING_EFFECT(TCWaterWarningEffect, 0x46b072)
#undef VT_WARNING_EFFECT

// The set-up of a temporary home: the common record and the home.
struct TCTempHomeSetup : TCEffectSetup {
  TMoveTarget home;
  int64_t returnDelay = 0;  // microseconds before the owner heads back
};
// Replaces the owner's home while it runs; placed again, the newer home
// takes over at once and the home from before the first comes back at the
// end.
class TCTempHomeEffect : public TCEffect {
  TE_CLASS_INFO(TCTempHomeEffect, TCEffect, 0x46b047)

 public:
  void SetupHome(const TCTempHomeSetup& setup);
  void OnStarted() override;
  bool IsStackable() override { return true; }
  void Stack(TCEffect* newcomer) override;
  void Finish(bool* recompute) override;

  TMoveTarget savedHome;
  TMoveTarget temporaryHome;
  int64_t returnDelay = 0;  // microseconds
};

// Blocks attaching to the owner while it runs, releasing what is attached
// when it starts.
class TCAttachbleImmunityEffect : public TCEffect {
  TE_CLASS_INFO(TCAttachbleImmunityEffect, TCEffect, 0x46b081)

 public:
  void OnStarted() override;
  void Finish(bool* recompute) override;
};

// Kills its owner quietly when it runs out, unless the owner already died.
class TCConsumedEffect : public TCEffect {
  TE_CLASS_INFO(TCConsumedEffect, TCEffect, 0x46b008)

 public:
  void Finish(bool* recompute) override;
};

// The marker, warning and utility effects, the self-destruct among them.
void RegisterMarkerEffectClasses();
