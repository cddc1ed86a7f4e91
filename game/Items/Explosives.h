// Explosives: bombs that minions carry. Once lit (picked up, something
// near, at activation, a trigger message, or a chain reaction when its own
// life is taken) the fuse counts down and the bomb detonates: area damage
// around it, its multimedia, the ambient explosion for strong blasts, and a
// damage-dealing object left behind for a while. While lying in the world
// it occupies ground through its footprint.
//
// Entities run on the simulation thread.
#pragma once
#include <cstdint>

#include "game/Characters/Resources/CharacterSubResources.h"
#include "game/Entity/Values/Damage.h"
#include "game/Entity/Values/EntityFilter.h"
#include "game/Entity/Core/LifeTracker.h"
#include "game/Items/ExplosiveFootprint.h"
#include "game/Items/Item.h"
#include "game/Items/ItemView.h"
#include "game/Objects/Objects.h"
#include "render/Resources/REResourceLink.h"

#include "render/Geometry/REGeometry.h"

// A resource link that accepts only custom object resources.
class TCustomeORLink : public TREResourceLink {
  TE_CLASS_INFO(TCustomeORLink, TREResourceLink, 0x46bc67)

 public:
  static constexpr uint32_t kCustomObjectResourceClassId = 0x46461d;  // TCustomOR
  bool AcceptsResource(TEResource* resource) override {
    return resource && resource->IsKindOf(kCustomObjectResourceClassId);
  }
};

// Trigger types.
constexpr int32_t kTriggerCarried = 0;
constexpr int32_t kTriggerProximity = 1;
constexpr int32_t kTriggerProximityOrCarried = 2;
constexpr int32_t kTriggerActivation = 3;

class TExplosiveIR : public TItemR {
  TE_CLASS_INFO(TExplosiveIR, TItemR, 0x46203f)

 public:
  static constexpr float kMinDamageDealerTtl = 0.5f;
  static constexpr float kMinProximityCheckDelay = 0.1f;

  TExplosiveIR();
  // The item's fields, then 40, 43, 44, 46-61 (see the members). A read with
  // field 61 at 0 (or absent) sets a circle of radius 0.0 and 61 to 1.
  void SerializeFields(TEStorageStream* stream) override;
  // The item's properties, then the table's order; 61 has none.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // The item's links (stop on failure), the two media, the life settings,
  // the damage dealer and the footprint; the filter's accept-all cache.
  HRESULT ResolveLinks() override;
  HRESULT ReleaseLinks() override;
  HRESULT CreateEntity(TERef& out) override;
  const char* GetTypeTag() override { return "Explosive"; }
  int32_t GetDefaultSignificance() const override { return 3; }
  const TLifeTrackerR* GetLifeTrackerSettings() const override { return &life; }

  void SetDamageDealerTtl(float value);
  void SetProximityRadius(float value);
  void SetProximityCheckDelay(float value);

  float fuseTime = 5.0f;                 // 40 "Fuse time"
  float damageRadius = 5.0f;             // 43 "Damage radius"
  TDamageValues damageValues;           // 44 "Damage values"
  float chainTriggerTime = 1.0f;         // 46
  float chainVariation = 0.7f;           // 47
  TMultimediaR fuseMultimedia;           // 48
  TMultimediaR detonationMultimedia;     // 49
  TLifeTrackerR life;                    // 50 "Life"
  uint8_t canChain = 1;                  // 51 "Can have chain reaction"
  float damageDealerTtl = 5.0f;          // 52 (at least 0.5)
  TCustomeORLink damageDealer;           // 53
  int32_t triggerType = kTriggerCarried; // 54
  float proximityRadius = 4.0f;          // 55 (at least 0.0)
  TEntityFilter proximityFilter;         // 56
  float proximityCheckDelay = 0.25f;     // 57 (at least 0.1)
  uint8_t proximityWhileCarried = 1;     // 58
  uint8_t charactersOnly = 1;            // 59
  TOFootprintR footprint;                // 60 "Footprint"
  uint8_t footprintVersion = 0;          // 61
};

class TExplosiveII : public TItemI {
  TE_CLASS_INFO(TExplosiveII, TItemI, 0x46203c)

 public:
  // The item image's; the remaining time starts as the resource's fuse time.
  void EnterScene(TKZScene* scene) override;

  float remaining = 0.0f;
  uint8_t lit = 0;
};

class TExplosiveIV : public TItemV {
  TE_CLASS_INFO(TExplosiveIV, TItemV, 0x46203d)

 public:
  void CreateImage(TERef& out) override { CreateItemObject<TExplosiveII>(out); }
  void CopyFromEntity(int32_t refresh, TKZEntity* entity) override;
  void ApplyToImage(int32_t update, TKZImage* image) override;

  float remaining = 0.0f;
  uint8_t lit = 0;
};

class TExplosiveIE : public TItemE {
  TE_CLASS_INFO(TExplosiveIE, TItemE, 0x46203e)

 public:
  static constexpr int32_t kImageCommandLit = 8207;
  static constexpr int32_t kImageCommandDetonated = 8208;
  static constexpr int32_t kInteractionBomb = 26;
  static constexpr uint32_t kEntityFlagRegionChecked = 0x20000;
  static constexpr uint32_t kEntityFlagSuspended = 0x4000;

  TExplosiveIE();
  ~TExplosiveIE() override;

  uint32_t GetResourceClassId() override { return TExplosiveIR::kClassId; }
  // The item's; the sender is the igniter when a character. 0x50001 lights
  // directly, 0x50008 refreshes the footprint, 0x70014 lights by chain;
  // every message then reaches the bomb's life tracker.
  void Notify(TENotifyMessage* message) override;
  void CreateView(TERef& out) override { CreateItemObject<TExplosiveIV>(out); }
  // The item's binding, then the life tracker bound to the "Life" settings.
  HRESULT BindResource(TKZEntityResource* newResource) override;
  void Update(int64_t time, int64_t elapsed) override;
  void Activate(TKZWorld* world) override;
  void Deactivate() override;
  // Suspended bombs cover no nodes; resumed ones cover them again.
  void MarkSuspended() override;
  void ClearSuspended() override;
  void OnTransformChanged() override;
  int32_t GetCollisionModelCount() override { return 1; }
  TREModelResource* GetCollisionModel(int32_t index) override;
  int32_t ForEachCollisionPart(TKZCollisionPartCallback callback, int32_t frame, void* user) override;
  // The kept cells into the session, unless carried.
  void MarkFootprint(TKZFootPrintSessionControler* session, const TKZFootprintRequest& request) override;
  TLifeTrackerE* GetLifeTracker() override { return &lifeTracker; }
  TLifeTrackerE* GetOwnLifeTracker() override { return &lifeTracker; }
  // Refused by the lock-out test; else kind 26 with the task settings.
  int32_t QueryComponentInteraction(const TInteractionQuery* query, InteractionMatch* out) override;
  // 26 whatever the state; -1 by the lock-out test.
  int32_t ListInteractions(TEIntList* list) override;
  // False while lit or carried, or when the damage is fully resisted
  // (unless the query ignores immunity).
  bool CanBeTargetedBy(const DamageQuery* query) override;
  int32_t GetStatusBarInfo(StatusBarRecord* record, TEObject* player) override;
  TEObject* GetOwningPlayer() override;
  void PlaceInWorld() override;

  // Without a pose AppendNodes(list, 0); with one (a 4 x 4 transform) the
  // nodes the bomb would cover there, leaving its registration as it is.
  int32_t GetFootprintNodes(TKZNodeList* list, const TEMatrix4x4* pose);
  // The shape the resource's footprint settings name, stored under the
  // update lock (one refresh for any change).
  void UpdateFootprintShape();
  TExplosiveIR* GetExplosiveResource() const;
  // The status colour name of the bar.
  const char* GetStatusColourName() const { return lit ? "Explosive - fuse burning" : "Explosive - idle"; }

  TLifeTrackerE lifeTracker;
  TERef igniter;  // TKZEntity, or none
  TExplosiveIFootprint footprint;
  uint8_t lit = 0;
  float remaining = 0.0f;
  float proximityTimer = 0.0f;
  uint8_t carried = 0;
  int32_t proximityChecks = 0;  // proximity searches run
};

// Lighting: direct (a pick-up, a trigger, proximity, activation) or by a
// chain reaction.
enum class TFuseLighting { kDirect, kChain };
void LightFuse(TExplosiveIE* bomb, TFuseLighting kind, TKZEntity* igniter);
// A character starts to carry the bomb.
void OnCarried(TExplosiveIE* bomb, TKZEntity* carrier);
void Detonate(TExplosiveIE* bomb);

// The world's area damage (installed by the game's world; none: no area
// damage is dealt).
using TExplosiveAreaDamageDealer = int32_t (*)(TKZWorld* world, const TRESphere* sphere, TDamageEvent* event);
void SetExplosiveAreaDamageDealer(TExplosiveAreaDamageDealer dealer);
