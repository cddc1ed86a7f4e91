// The game world's typed entity selections, which the entity manager keeps
// up to date as entities are registered and unregistered.
//
// Simulation thread only.
#pragma once
#include <cstdint>

#include "base/Object/EObjectList.h"
#include "kz/Entity/KZEntityList.h"

class TKZWorld;

// Class ids of the kinds the selections hold.
namespace gameclass {
constexpr uint32_t kPlayer = 0x46001F;
constexpr uint32_t kSide = 0x460015;
constexpr uint32_t kGroup = 0x460013;
constexpr uint32_t kCommitGate = 0x46504B;
constexpr uint32_t kVorthaneGate = 0x46501B;
constexpr uint32_t kGnomeHole = 0x46BC61;
constexpr uint32_t kPXObject = 0x46BA10;
constexpr uint32_t kRallyPointMarker = 0x46469C;
constexpr uint32_t kShip = 0x46BC8D;
constexpr uint32_t kTransportableMagnetMarker = 0x46466B;
constexpr uint32_t kRedWheelAxle = 0x464666;
constexpr uint32_t kItem = 0x462000;
constexpr uint32_t kAvatar = 0x46401A;
constexpr uint32_t kCharacter = 0x464016;
constexpr uint32_t kLocalEntity = 0x463033;
}  // namespace gameclass

// A selection of the entities of one class (and its subclasses); null is
// refused.
#define VT_KIND_SELECTION(Class, classId, kindId)                                \
  class Class : public TKZEntitySelection {                                      \
    TE_CLASS_INFO(Class, TKZEntitySelection, classId)                            \
                                                                                 \
   public:                                                                       \
    bool Accepts(TKZEntity* entity) override { return entity && entity->IsKindOf(kindId); } \
  };

VT_KIND_SELECTION(TPlayerSelectionE, 0x460029, gameclass::kPlayer)
VT_KIND_SELECTION(TSideSelectionE, 0x460017, gameclass::kSide)
VT_KIND_SELECTION(TGroupSelectionE, 0x460014, gameclass::kGroup)
// Every commit gate, and so every Vorthane gate.
VT_KIND_SELECTION(TVorthaneGateSelectionE, 0x465025, gameclass::kCommitGate)
VT_KIND_SELECTION(TGnomeHoleSelectionE, 0x46BC64, gameclass::kGnomeHole)
VT_KIND_SELECTION(TPXObjectSelectionE, 0x46BA14, gameclass::kPXObject)
VT_KIND_SELECTION(TRallyPointSelectionE, 0x46BC89, gameclass::kRallyPointMarker)
VT_KIND_SELECTION(TShipSelectionE, 0x46BC90, gameclass::kShip)
VT_KIND_SELECTION(TTransportableMagnetMarkerOSelectionE, 0x460126, gameclass::kTransportableMagnetMarker)
VT_KIND_SELECTION(TCommitGateBSelectionE, 0x460127, gameclass::kCommitGate)
VT_KIND_SELECTION(TRedWheelAxleOSelectionE, 0x460128, gameclass::kRedWheelAxle)

#undef VT_KIND_SELECTION

// Every entity whose IsCharacter answers true.
class TCharacterSelectionE : public TKZEntitySelection {
  TE_CLASS_INFO(TCharacterSelectionE, TKZEntitySelection, 0x464014)

 public:
  bool Accepts(TKZEntity* entity) override { return entity && entity->IsCharacter(); }
};

void RegisterSelectionClasses();
