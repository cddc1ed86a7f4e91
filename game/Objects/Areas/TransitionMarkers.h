// Area markers at map exits and docks. A transition area marker watches a
// second sphere, "Border radius" round itself, for the player's character:
// while the character is inside, the scene shows cut-scene borders that
// grow as it nears the marker and a caption naming the map the exit leads
// to. A docking area marker (obsolete) reacts to machines only and offers
// two docking events that nothing raises.
//
// Simulation thread only; the scene messages cross to the main thread
// through the scene's message ring.
#pragma once
#include <cstdint>

#include "game/Objects/Areas/AreaMarkers.h"

class TTransitionAreaMarkerOE;

class TTransitionAreaMarkerOR : public TAreaMarkerOR {
  TE_CLASS_INFO(TTransitionAreaMarkerOR, TAreaMarkerOR, 0x464691)

 public:
  const char* GetTypeTag() override { return "Transition Area Marker"; }
  const char* GetDisplayName() const override { return "Transition Area Marker"; }
  HRESULT CreateEntity(TERef& out) override;
};

// The border sphere; it answers TKZESphereRegion's class id. Only the
// player's character begins and ends a transition.
class TTransitionAreaMarkerRegion : public TKZESphereRegion {
 public:
  void OnEnter(TKZEntity* entity) override;
  void OnLeave(TKZEntity* entity) override;

  TTransitionAreaMarkerOE* marker = nullptr;
};

class TTransitionAreaMarkerOE : public TAreaMarkerOE {
  TE_CLASS_INFO(TTransitionAreaMarkerOE, TAreaMarkerOE, 0x46468e)

 public:
  static constexpr int32_t kMessageBegin = 0x2049;   // {campaign domain, map index}
  static constexpr int32_t kMessageAmount = 0x204A;  // {float amount}
  static constexpr int32_t kMessageEnd = 0x204B;     // none

  TTransitionAreaMarkerOE();
  ~TTransitionAreaMarkerOE() override;

  // The area marker's fields, then 100 border radius, 101 map index.
  void SerializeFields(TEStorageStream* stream) override;
  // "Border radius" is raised to "Radius" when smaller; "Map index".
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void CreateView(TERef& out) override;
  uint32_t GetResourceClassId() override { return TTransitionAreaMarkerOR::kClassId; }
  // While a living character is held: the border amount every tick.
  void Update(int64_t time, int64_t elapsed) override;
  // The border sphere is fixed here, at the marker's position.
  void Activate(TKZWorld* world) override;
  void Deactivate() override;

  void BeginTransition(TKZEntity* character);
  void EndTransition(TKZEntity* character);
  // 1 at or within "Radius", falling linearly in the squared distance to 0
  // at the border radius; a border not beyond the radius gives 0 below it
  // and 1 when equal (no 0 / 0).
  float BorderAmount(float squaredDistance) const;

  TTransitionAreaMarkerRegion border;
  float borderRadius = 15.0f;
  int32_t mapIndex = -1;
  TERef character;  // the held player's character
};

class TTransitionAreaMarkerOV : public TAreaMarkerOV {
  TE_CLASS_INFO(TTransitionAreaMarkerOV, TAreaMarkerOV, 0x464690)

 public:
  void CreateImage(TERef& out) override;
  void CopyFromEntity(int32_t refresh, TKZEntity* entity) override;
  void ApplyToImage(int32_t update, TKZImage* image) override;

  float borderRadius = 0.0f;
};

class TTransitionAreaMarkerOI : public TAreaMarkerOI {
  TE_CLASS_INFO(TTransitionAreaMarkerOI, TAreaMarkerOI, 0x46468f)

 public:
  float borderRadius = 0.0f;
};

class TDockingAreaMarkerOR : public TAreaMarkerOR {
  TE_CLASS_INFO(TDockingAreaMarkerOR, TAreaMarkerOR, 0x464699)

 public:
  // The area marker's fields, then 90 and 91 the two docking scripts.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetTypeTag() override { return "Docking Marker (OBSOLETE)"; }
  const char* GetDisplayName() const override { return "Docking Marker (OBSOLETE)"; }
  HRESULT CreateEntity(TERef& out) override;

  TKZScriptData dockingScript;
  TKZScriptData startScript;
};

class TDockingAreaMarkerOE : public TAreaMarkerOE {
  TE_CLASS_INFO(TDockingAreaMarkerOE, TAreaMarkerOE, 0x464696)

 public:
  TDockingAreaMarkerOE();
  ~TDockingAreaMarkerOE() override;
  // The area marker's fields, then 102 the docking control.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void CreateView(TERef& out) override;
  uint32_t GetResourceClassId() override { return TDockingAreaMarkerOR::kClassId; }
  // Machines only, whatever the filter's kinds were; the docking control
  // attached.
  void Activate(TKZWorld* world) override;
  void Deactivate() override;

  TDockingAreaMarkerSC docking;
};

class TDockingAreaMarkerOV : public TAreaMarkerOV {
  TE_CLASS_INFO(TDockingAreaMarkerOV, TAreaMarkerOV, 0x464698)

 public:
  void CreateImage(TERef& out) override;
};

class TDockingAreaMarkerOI : public TAreaMarkerOI {
  TE_CLASS_INFO(TDockingAreaMarkerOI, TAreaMarkerOI, 0x464697)
};

// The filter's kind bits (0-4, 6-17) replaced by the one kind; the other
// bits kept; then its accept-all flag recomputed.
void ReplaceFilterKinds(TEntityFilter* filter, uint32_t kind);

void RegisterTransitionMarkerSupportClasses();
void RegisterTransitionMarkerClasses();
