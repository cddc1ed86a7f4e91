// The tunnel: a character digs in where it stands, travels hidden and
// invulnerable to the far end of a tunnel edge of the goal graph and digs
// out there; or only digs in (kind 1), or only digs out at one end (kinds 2
// and 3). At the ground-hit moment the ends' objects are told, a decal is
// left and, for a passage, a damage dealer waits at the exit until the dig
// out.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "game/Actions/Core/ActionEntity.h"
#include "game/Actions/Core/CreatureActionRequests.h"
#include "game/Objects/MeshDecals.h"
#include "render/Resources/REResourceLink.h"

class TEStrings;
class TKZGoalNode;
class TKZNodeManager;

// The tunnel resource the registry makes under the tunnel resource's id.
class TCTunnelActionR : public TCTunnelAR {
 public:
  TCTunnelActionR() { significance = 1; }
  uint32_t GetInstanceSize() const override { return static_cast<uint32_t>(sizeof(TCTunnelActionR)); }
  // The action resource's fields, then 20, 21, 22, 23, 24, 26, 27, 28 (no
  // 25; no "Multimedia" property).
  void SerializeFields(TEStorageStream* stream) override;
  // "Tunnel Speed" of 0 or less as 0; the ground-hit time in seconds.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  bool HasMultimedia() const override { return false; }
  void CreateActionEntity(TERef& out) override;
  void ResolveLinks(TEObject* newOwner, TEResourceManager* table) override;
  void ReleaseLinks() override;
  void GetPhaseNames(TEStrings* names) override;
  // The dealer's custom object resource, or null.
  TEResource* GetDamageDealer();

  TKZAnimationLink digInAnimation;   // "Dig In Anim"
  TKZAnimationLink digOutAnimation;  // "Dig Out Anim"
  float tunnelSpeed = 3.0f;          // "Tunnel Speed"
  TMultimediaR digInMultimedia;      // "Dig In MM"
  TMultimediaR digOutMultimedia;     // "Dig Out MM"
  TREResourceLink damageDealer;      // "Dig Out Damage Dealer": a custom object resource
  int64_t groundHitTime = 0;         // "Dig In Ground Hit Time"
  TMeshDecalOInfo decal;             // "Dig In/Out Mesh Decal"
};

class TCTunnelAE : public TCActionE {
  TE_CLASS_INFO(TCTunnelAE, TCActionE, 0x46bc55)

 public:
  enum Phase : int32_t { kNotStarted = 0, kDigIn = 1, kTravel = 2, kDigOut = 3, kDone = 4 };
  // Notices to the ends' objects.
  static constexpr int32_t kGroundHitFirst = 0x70093;
  static constexpr int32_t kSurfacedHere = 0x70094;
  static constexpr int32_t kGroundHitSecond = 0x70095;
  static constexpr int32_t kSurfacedThere = 0x70096;

  // A TCTunnelEdgeFill (kActionRequestTunnelEdge) or the starter's
  // TCTunnelRequest through Init (without an edge only kind 1 can start).
  int32_t FillRequest(const TCActionRequest& request) override;
  // The kind and edge; for an exit end a random node of it the character
  // may stand on, inside a footprint session around the end.
  void Init(int32_t kind, TKZGoalEdge* const* edge, TKZNodeManager* nodes, TCharacterE* owner);
  // -1 without an exit (kinds 0, 2, 3), for a dig-out kind without its
  // animation, for kind 1 without its dig-in animation and for a passage at
  // a "Tunnel Speed" of 0 or less.
  int32_t Start(const int64_t* now) override;
  bool Update(const int64_t* now, const int64_t* elapsed) override;
  void Stop(const int64_t* now) override;
  bool CanBeInterruptedBy(TActionEntity*, const int64_t*) override { return phase == kDone; }

  int32_t phase = kNotStarted;
  TKZNode exitNode;
  TEVector3 exitPosition = {__builtin_huge_valf(), __builtin_huge_valf(), __builtin_huge_valf()};
  int64_t travelLeft = 0;
  int64_t groundHitCountdown = -1;
  TKZGoalEdge* const* edge = nullptr;
  int32_t kind = 0;
  TERef exitDealer;
  uint8_t underground = 0;
  TERef protectedMount;  // TCharacterE: the mount made invulnerable with the rider
  int64_t phaseStart = 0;

 private:
  TCTunnelActionR* Tunnel() const;
  TKZGoalNode* End(int32_t which) const;
  int32_t BeginDigIn(int64_t now);
  int32_t BeginTravel();
  int32_t BeginDigOut(int64_t now);
  void UpdateDigIn(int64_t now);
  void UpdateDigOut(int64_t now);
  void OnGroundHit();
  void Finish();
  void SetUnderground(bool value);
  void RemoveDealer();
  void NotifyEnd(int32_t which, int32_t code);
  void MoveToExit();
  void SpawnDecal();
};
