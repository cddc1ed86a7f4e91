// The link to an item resource, with a filter of the item kinds it accepts.
// (The item resources themselves come with the items; the link knows them by
// class id.)
#pragma once
#include <cstdint>

#include "kz/Core/KZResourceLink.h"

class TItemLinkR : public TKZResourceLink {
  TE_CLASS_INFO(TItemLinkR, TKZResourceLink, 0x462005)

 public:
  static constexpr uint32_t kItemResourceClassId = 0x462003;  // TItemR
  // Accepted-kind bits; kAnyItem accepts every item resource.
  static constexpr uint32_t kAnyItem = 0xFFFFF;
  static constexpr uint32_t kWeapons = 0x01;   // TWeaponIR
  static constexpr uint32_t kBows = 0x02;      // TBowIR
  static constexpr uint32_t kShields = 0x04;   // TShieldIR
  static constexpr uint32_t kArmour = 0x10;    // TArmorIR
  static constexpr uint32_t kHelmets = 0x20;   // THelmetIR
  static constexpr uint32_t kTreasure = 0x40;  // TTreasureIR

  uint32_t GetTargetClassId() override { return kItemResourceClassId; }
  // Any item resource under kAnyItem; else one whose kind has its bit set.
  bool AcceptsResource(TEResource* resource) override;
  // The base's resolution; a target the filter refuses is dropped again (the
  // stored id stays).
  HRESULT AttachById(TEObject* owner, TEResourceManager* manager) override;
  // The accepted resources of the manager; their count.
  int32_t CollectCandidates(TEResourceList* list) override;

  uint32_t acceptedKinds = kAnyItem;
};

void RegisterItemLinkClass();
