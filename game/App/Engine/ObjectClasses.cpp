// The object-class table: the 199 placed-object classes registered in one
// step at start-up, in their numbered order, each with its class id, base
// class id and creator. Classes whose behaviour belongs to later work start
// as shells carrying their class information only (so that archives keep
// their ids and names); each row then names the class its folder builds.
#include "game/App/Engine/ObjectClasses.h"

#include "base/Object/EObject.h"
#include "base/Object/EObjectList.h"
#include "game/Actions/Strikes/SkillActionsRanged.h"
#include "game/Characters/Resources/CharacterSubResources.h"
#include "game/Entity/Core/LocalEntity.h"
#include "game/Entity/Core/LocalEntityList.h"
#include "game/Entity/Core/LocalImage.h"
#include "game/Entity/Values/MagnetInterface.h"
#include "game/Entity/Core/MinimapMarker.h"
#include "game/Machines/Machine.h"
#include "game/Machines/MinionGate.h"
#include "game/Machines/SacrificialAltar.h"
#include "game/Machines/Ship.h"
#include "game/Items/ItemSpawners.h"
#include "game/Machines/WorkObjects.h"
#include "game/Minions/MPControlZone.h"
#include "game/Objects/Areas/AmbientMarkers.h"
#include "game/Objects/Areas/AreaMarkers.h"
#include "game/Objects/Areas/BarrierMarkers.h"
#include "game/Objects/Areas/TransitionMarkers.h"
#include "game/Objects/Areas/Triggers.h"
#include "game/Objects/CustomObject.h"
#include "game/Objects/MarkerObjects.h"
#include "game/Objects/MeshDecals.h"
#include "game/Objects/ObjectBase.h"
#include "game/Objects/Objects.h"
#include "game/Objects/OwnedFactories.h"
#include "game/Objects/Props/FlamePillar.h"
#include "game/Objects/Props/Trees.h"
#include "game/Objects/States/Absorbable.h"
#include "game/Objects/States/BoneLinkDamage.h"
#include "game/Objects/States/DamageDealer.h"
#include "game/Objects/States/TowerObject.h"
#include "game/Objects/States/Trigger.h"
#include "game/Objects/Transportables.h"
#include "game/Objects/Markers/EntryPointMarkers.h"
#include "game/Objects/Markers/Influencers.h"
#include "game/Objects/Markers/MediaMarkers.h"
#include "game/Objects/Markers/PointLights.h"
#include "game/Objects/Markers/TerrainExportMarkers.h"
#include "game/Objects/Markers/WaypointMarkers.h"
#include "game/Objects/Spawners/Spawners.h"
#include "game/Objects/States/WebCocoon.h"
#include "game/Settings/Maps/MapResources.h"
#include "game/Settings/System/DetailSettings.h"
#include "game/Settings/System/LODCrossFader.h"
#include "game/Settings/System/ResourceLists.h"
#include "kz/Entity/KZEntityComponent.h"
#include "kz/Entity/KZRegion.h"
#include "kz/Script/KZScriptControl.h"
#include "kz/World/KZResourceScript.h"

namespace {

// A class with its class information only.
#define VT_OBJECT_SHELL(Class, Base, classId) \
  class Class : public Base {                  \
    TE_CLASS_INFO(Class, Base, classId)        \
  };
// A shell whose base class id is another's than its C++ base's.
#define VT_OBJECT_SHELL_BASE_ID(Class, Base, classId, baseClassId) \
  class Class : public Base {                                     \
    TE_CLASS_INFO_WITH_BASE_ID(Class, Base, classId, baseClassId) \
  };

// A shell takes all its behaviour from its base and adds only its ids: TBlackWheelAxleOE works as
// a TWheelAxleOE that reports 0x464662. Some shells are bases of others, as in TBallistaOR,
// TBaseCatapultOR, TMachineOR, TCustomOR, so a base's line has to stay above the lines that derive
// from it. When a class gets a header of its own, delete its line here. The rows look names up
// inside this unnamed namespace first, so a shell left behind would hide the new class, both for
// its row and for the shells derived from it.
VT_OBJECT_SHELL(TObstacleOE, TCustomOE, 0x464673)
VT_OBJECT_SHELL(TObstacleOR, TCustomOR, 0x464676)
VT_OBJECT_SHELL(TPushableOR, TCustomOR, 0x46304a)
VT_OBJECT_SHELL(TPushableORPD, TCustomORPD, 0x46304b)
VT_OBJECT_SHELL(TMinionConverterOR, TCustomOR, 0x464647)
VT_OBJECT_SHELL(TWheelAxleOR, TCustomOR, 0x464658)
VT_OBJECT_SHELL(TBlackWheelAxleOE, TWheelAxleOE, 0x464662)
VT_OBJECT_SHELL(TBlackWheelAxleOR, TWheelAxleOR, 0x464665)
VT_OBJECT_SHELL(TRedWheelAxleOE, TWheelAxleOE, 0x464666)
VT_OBJECT_SHELL(TRedWheelAxleOR, TWheelAxleOR, 0x464669)
VT_OBJECT_SHELL(TTransportableORPD, TCustomORPD, 0x46305c)
VT_OBJECT_SHELL(TTransportableSC, TKZScriptControl, 0x46305d)
VT_OBJECT_SHELL(TTOSecondaryAniR, TEObject, 0x463068)
VT_OBJECT_SHELL(TSacrificialAltarOR, TCustomOR, 0x464677)
VT_OBJECT_SHELL(TMinionGateOR, TCustomOR, 0x464681)
VT_OBJECT_SHELL(TMinionChangingRoomOR, TCustomOR, 0x464692)
VT_OBJECT_SHELL(TWalkableOE, TObjectE, 0x4600e4)
VT_OBJECT_SHELL(TWalkableOR, TObjectR, 0x4600e7)
VT_OBJECT_SHELL(TWalkableOI, TObjectI, 0x4600e9)
VT_OBJECT_SHELL(TWalkableOV, TObjectV, 0x4600e8)
VT_OBJECT_SHELL(TMachineOR, TCustomOR, 0x4600eb)
VT_OBJECT_SHELL(TMachineOI, TCustomOI, 0x4600ed)
VT_OBJECT_SHELL(TMachineOV, TCustomOV, 0x4600ec)
VT_OBJECT_SHELL(TBaseCatapultOR, TMachineOR, 0x463101)
VT_OBJECT_SHELL(TBaseCatapultOI, TMachineOI, 0x463077)
VT_OBJECT_SHELL(TBaseCatapultOV, TMachineOV, 0x463078)
VT_OBJECT_SHELL(TBallistaOR, TBaseCatapultOR, 0x463103)
VT_OBJECT_SHELL(TCatapultOR, TBaseCatapultOR, 0x463075)
VT_OBJECT_SHELL(TSeigeTowerOE, TMachineOE, 0x463094)
VT_OBJECT_SHELL(TSeigeTowerOR, TMachineOR, 0x463093)
VT_OBJECT_SHELL(TSeigeTowerOI, TMachineOI, 0x463095)
VT_OBJECT_SHELL(TSeigeTowerOV, TMachineOV, 0x463096)
VT_OBJECT_SHELL(TPossessionObeliskOR, TPossessBarrierOR, 0x46c00d)
VT_OBJECT_SHELL(TPossessionObeliskOI, TBarrierAreaMarkerOI, 0x46bc46)
VT_OBJECT_SHELL(TPossessionObeliskOV, TBarrierAreaMarkerOV, 0x46bc45)
VT_OBJECT_SHELL(TGnomeHoleOR, TCustomOR, 0x46bc60)
VT_OBJECT_SHELL(TGnomeHoleOI, TCustomOI, 0x46bc62)
VT_OBJECT_SHELL(TGnomeHoleOE, TCustomOE, 0x46bc61)
VT_OBJECT_SHELL(TGnomeHoleOV, TCustomOV, 0x46bc63)
VT_OBJECT_SHELL(TShipOR, TMachineOR, 0x46bc8e)
VT_OBJECT_SHELL(TLineSegment, TEObject, 0x46bc9a)
VT_OBJECT_SHELL(TMachineWall, TLineSegment, 0x46bc9c)
VT_OBJECT_SHELL(TTransportableOEEventReceiverList, TEObjectList, 0x463111)
VT_OBJECT_SHELL(TMountGateOR, TMinionGateOR, 0x46be17)

#define VT_OBJECT_ROW(number, Class, shell) \
  { number, #Class, Class::kClassId, Class::kBaseClassId, &CreateOwnedObject<Class>, shell }

const TObjectClassRow kRows[kObjectClassRowCount] = {
    VT_OBJECT_ROW(1, TLocalEntity, 0),
    VT_OBJECT_ROW(2, TLocalImage, 0),
    VT_OBJECT_ROW(3, TLocalView, 0),
    VT_OBJECT_ROW(4, TLocalEntityResource, 0),
    VT_OBJECT_ROW(5, TLocalEntityListResource, 0),
    VT_OBJECT_ROW(6, TLocalEntityList, 0),
    VT_OBJECT_ROW(7, TLocalEntityGlobalResource, 0),
    VT_OBJECT_ROW(8, TLocalEntityGlobalMultiplayerResource, 0),
    VT_OBJECT_ROW(9, TObjectE, 0),
    VT_OBJECT_ROW(10, TObjectR, 0),
    VT_OBJECT_ROW(11, TCustomOE, 0),
    VT_OBJECT_ROW(12, TCustomOR, 0),
    VT_OBJECT_ROW(13, TMarkerObjectE, 0),
    VT_OBJECT_ROW(14, TMarkerObjectR, 0),
    VT_OBJECT_ROW(15, TAreaMarkerOE, 0),
    VT_OBJECT_ROW(16, TAreaMarkerOR, 0),
    VT_OBJECT_ROW(17, TBarrierAreaMarkerOE, 0),
    VT_OBJECT_ROW(18, TBarrierAreaMarkerOR, 0),
    VT_OBJECT_ROW(19, TMountBarrierOE, 0),
    VT_OBJECT_ROW(20, TMountBarrierOR, 0),
    VT_OBJECT_ROW(21, TPossessBarrierOE, 0),
    VT_OBJECT_ROW(22, TPossessBarrierOR, 0),
    VT_OBJECT_ROW(23, TTerrainExportMarkerOE, 0),
    VT_OBJECT_ROW(24, TTerrainExportMarkerOR, 0),
    VT_OBJECT_ROW(25, TAmbientStartMarkerOE, 0),
    VT_OBJECT_ROW(26, TAmbientStartMarkerOR, 0),
    VT_OBJECT_ROW(27, TAmbientEndMarkerOE, 0),
    VT_OBJECT_ROW(28, TAmbientEndMarkerOR, 0),
    VT_OBJECT_ROW(29, TNonRenderingAreaMarkerOE, 0),
    VT_OBJECT_ROW(30, TNonRenderingAreaMarkerOR, 0),
    VT_OBJECT_ROW(31, TMediaOE, 0),
    VT_OBJECT_ROW(32, TMediaMarkerOE, 0),
    VT_OBJECT_ROW(33, TMediaMarkerOR, 0),
    VT_OBJECT_ROW(34, TWaypointMarkerOE, 0),
    VT_OBJECT_ROW(35, TWaypointMarkerOR, 0),
    VT_OBJECT_ROW(36, TWPMarkerOELink, 0),
    VT_OBJECT_ROW(37, TRallyPointMarkerOE, 0),
    VT_OBJECT_ROW(38, TRallyPointMarkerOR, 0),
    VT_OBJECT_ROW(39, TSmoothWaypointMarkerOE, 0),
    VT_OBJECT_ROW(40, TSmoothWaypointMarkerOR, 0),
    VT_OBJECT_ROW(41, TSWPMarkerOELink, 0),
    VT_OBJECT_ROW(42, TObstacleOE, 1),
    VT_OBJECT_ROW(43, TObstacleOR, 1),
    VT_OBJECT_ROW(44, TSmoothWaypointMarkerLinker, 0),
    VT_OBJECT_ROW(45, TCharacterSpawnerOE, 1),
    VT_OBJECT_ROW(46, TCharacterSpawnerOR, 1),
    VT_OBJECT_ROW(47, TCharacterSpawnerOELink, 1),
    VT_OBJECT_ROW(48, TItemSpawnerOE, 1),
    VT_OBJECT_ROW(49, TItemSpawnerOR, 1),
    VT_OBJECT_ROW(50, TFlammableObjectE, 0),
    VT_OBJECT_ROW(51, TFlammableObjectR, 0),
    VT_OBJECT_ROW(52, TPropOE, 0),
    VT_OBJECT_ROW(53, TPropOR, 0),
    VT_OBJECT_ROW(54, TTreeOE, 0),
    VT_OBJECT_ROW(55, TTreeOR, 0),
    VT_OBJECT_ROW(56, TVegetationOE, 0),
    VT_OBJECT_ROW(57, TVegetationOR, 0),
    VT_OBJECT_ROW(58, TRockOE, 0),
    VT_OBJECT_ROW(59, TRockOR, 0),
    VT_OBJECT_ROW(60, TContainerObjectE, 0),
    VT_OBJECT_ROW(61, TContainerObjectR, 0),
    VT_OBJECT_ROW(62, TEnvironmentInfluencerE, 0),
    VT_OBJECT_ROW(63, TEnvironmentInfluencerR, 0),
    VT_OBJECT_ROW(64, TPointLightE, 0),
    VT_OBJECT_ROW(65, TPointLightR, 0),
    VT_OBJECT_ROW(66, TStateOE, 0),
    VT_OBJECT_ROW(67, TStateOR, 0),
    VT_OBJECT_ROW(68, TStateORPD, 0),
    VT_OBJECT_ROW(69, TTriggerOE, 0),
    VT_OBJECT_ROW(70, TTriggerOR, 0),
    VT_OBJECT_ROW(71, TTriggerORPD, 0),
    VT_OBJECT_ROW(72, TDamageOE, 0),
    VT_OBJECT_ROW(73, TDamageOR, 0),
    VT_OBJECT_ROW(74, TDamageORPD, 0),
    VT_OBJECT_ROW(75, TDamageDealerOE, 0),
    VT_OBJECT_ROW(76, TDamageDealerOR, 0),
    VT_OBJECT_ROW(77, TDamageDealerORPD, 0),
    VT_OBJECT_ROW(78, TTowerOE, 0),
    VT_OBJECT_ROW(79, TTowerOR, 0),
    VT_OBJECT_ROW(80, TAbsorbableOE, 0),
    VT_OBJECT_ROW(81, TAbsorbableOR, 0),
    VT_OBJECT_ROW(82, TEntryPointMarkerOE, 0),
    VT_OBJECT_ROW(83, TPushableOE, 0),
    VT_OBJECT_ROW(84, TPushableOR, 1),
    VT_OBJECT_ROW(85, TPushableORPD, 1),
    VT_OBJECT_ROW(86, TMinionConverterOE, 0),
    VT_OBJECT_ROW(87, TMinionConverterOR, 1),
    VT_OBJECT_ROW(88, TRallyFlagOE, 0),
    VT_OBJECT_ROW(89, TRallyFlagOR, 0),
    VT_OBJECT_ROW(90, TWheelAxleOE, 0),
    VT_OBJECT_ROW(91, TWheelAxleOR, 1),
    VT_OBJECT_ROW(92, TBlackWheelAxleOE, 1),
    VT_OBJECT_ROW(93, TBlackWheelAxleOR, 1),
    VT_OBJECT_ROW(94, TRedWheelAxleOE, 1),
    VT_OBJECT_ROW(95, TRedWheelAxleOR, 1),
    VT_OBJECT_ROW(96, TTransportableOE, 0),
    VT_OBJECT_ROW(97, TTransportableOR, 0),
    VT_OBJECT_ROW(98, TTransportableORPD, 1),
    VT_OBJECT_ROW(99, TTransportableSC, 1),
    VT_OBJECT_ROW(100, TTOSecondaryAniR, 1),
    VT_OBJECT_ROW(101, TSacrificialAltarOE, 0),
    VT_OBJECT_ROW(102, TSacrificialAltarOR, 1),
    VT_OBJECT_ROW(103, TMinionGateOE, 1),
    VT_OBJECT_ROW(104, TMinionGateOR, 1),
    VT_OBJECT_ROW(105, TMinionChangingRoomOE, 0),
    VT_OBJECT_ROW(106, TMinionChangingRoomOR, 1),
    VT_OBJECT_ROW(107, TEntryPointMarkerOR, 0),
    VT_OBJECT_ROW(108, TReverbInfluencerE, 0),
    VT_OBJECT_ROW(109, TReverbInfluencerR, 0),
    VT_OBJECT_ROW(110, TTransitionAreaMarkerOE, 0),
    VT_OBJECT_ROW(111, TTransitionAreaMarkerOR, 0),
    VT_OBJECT_ROW(112, TDockingAreaMarkerOE, 0),
    VT_OBJECT_ROW(113, TWalkableOE, 1),
    VT_OBJECT_ROW(114, TWalkableOR, 1),
    VT_OBJECT_ROW(115, TWalkableOI, 1),
    VT_OBJECT_ROW(116, TWalkableOV, 1),
    VT_OBJECT_ROW(117, TMachineOE, 0),
    VT_OBJECT_ROW(118, TMachineOR, 1),
    VT_OBJECT_ROW(119, TMachineOI, 1),
    VT_OBJECT_ROW(120, TMachineOV, 1),
    VT_OBJECT_ROW(121, TBaseCatapultOR, 1),
    VT_OBJECT_ROW(122, TBaseCatapultOE, 0),
    VT_OBJECT_ROW(123, TBaseCatapultOI, 1),
    VT_OBJECT_ROW(124, TBaseCatapultOV, 1),
    VT_OBJECT_ROW(125, TBallistaOE, 0),
    VT_OBJECT_ROW(126, TBallistaOR, 1),
    VT_OBJECT_ROW(127, TCatapultOE, 0),
    VT_OBJECT_ROW(128, TCatapultOR, 1),
    VT_OBJECT_ROW(129, TSeigeTowerOE, 1),
    VT_OBJECT_ROW(130, TSeigeTowerOR, 1),
    VT_OBJECT_ROW(131, TSeigeTowerOI, 1),
    VT_OBJECT_ROW(132, TSeigeTowerOV, 1),
    VT_OBJECT_ROW(133, TDockingAreaMarkerOR, 0),
    VT_OBJECT_ROW(134, TBoneLinkDamageOR, 0),
    VT_OBJECT_ROW(135, TBoneLinkDamageOE, 0),
    VT_OBJECT_ROW(136, TWebCocoonORPD, 0),
    VT_OBJECT_ROW(137, TWebCocoonOR, 0),
    VT_OBJECT_ROW(138, TWebCocoonOE, 0),
    VT_OBJECT_ROW(139, TWebCocoonOV, 0),
    VT_OBJECT_ROW(140, TWebCocoonOI, 0),
    VT_OBJECT_ROW(141, TPossessionObeliskOR, 1),
    VT_OBJECT_ROW(142, TPossessionObeliskOE, 1),
    VT_OBJECT_ROW(143, TPossessionObeliskOI, 1),
    VT_OBJECT_ROW(144, TPossessionObeliskOV, 1),
    VT_OBJECT_ROW(145, TGnomeHoleOR, 1),
    VT_OBJECT_ROW(146, TGnomeHoleOI, 1),
    VT_OBJECT_ROW(147, TGnomeHoleOE, 1),
    VT_OBJECT_ROW(148, TGnomeHoleOV, 1),
    VT_OBJECT_ROW(149, TGuardMarkerOE, 0),
    VT_OBJECT_ROW(150, TGuardMarkerOR, 0),
    VT_OBJECT_ROW(151, TMPControlZoneR, 0),
    VT_OBJECT_ROW(152, TShipOE, 0),
    VT_OBJECT_ROW(153, TShipOR, 1),
    VT_OBJECT_ROW(154, TLineSegment, 1),
    VT_OBJECT_ROW(155, TMachineWall, 1),
    VT_OBJECT_ROW(156, TMachineWallList, 0),
    VT_OBJECT_ROW(157, TTransportableOEEventReceiver, 1),
    VT_OBJECT_ROW(158, TTransportableOEEventReceiverList, 1),
    VT_OBJECT_ROW(159, TTransportableMagnetInterface, 0),
    VT_OBJECT_ROW(160, TMPControlZoneE, 0),
    VT_OBJECT_ROW(161, TSOAttributesR, 0),
    VT_OBJECT_ROW(162, TSOAttributesE, 0),
    VT_OBJECT_ROW(163, TStateObjectSC, 0),
    VT_OBJECT_ROW(164, TTwoZoneTriggerOE, 0),
    VT_OBJECT_ROW(165, TTwoZoneTriggerOR, 0),
    VT_OBJECT_ROW(166, TTwoZoneTriggerRSC, 0),
    VT_OBJECT_ROW(167, TTwoZoneTriggerSC, 0),
    VT_OBJECT_ROW(168, TTwoZoneTriggerRegion, 0),
    VT_OBJECT_ROW(169, TOozeTriggerOE, 0),
    VT_OBJECT_ROW(170, TOozeTriggerOR, 0),
    VT_OBJECT_ROW(171, TVisibilityTriggerOE, 0),
    VT_OBJECT_ROW(172, TVisibilityTriggerOR, 0),
    VT_OBJECT_ROW(173, TInteractionPropOR, 0),
    VT_OBJECT_ROW(174, TInteractionPropOE, 0),
    VT_OBJECT_ROW(175, TInteractionPropOV, 0),
    VT_OBJECT_ROW(176, TInteractionPropOI, 0),
    VT_OBJECT_ROW(177, TSuckablePropOR, 0),
    VT_OBJECT_ROW(178, TSuckablePropOE, 0),
    VT_OBJECT_ROW(179, TSuckablePropOV, 0),
    VT_OBJECT_ROW(180, TSuckablePropOI, 0),
    VT_OBJECT_ROW(181, TFlamePillarORPD, 0),
    VT_OBJECT_ROW(182, TFlamePillarOLeadInR, 0),
    VT_OBJECT_ROW(183, TFlamePillarOSustainR, 0),
    VT_OBJECT_ROW(184, TFlamePillarODecayR, 0),
    VT_OBJECT_ROW(185, TMountGateOR, 1),
    VT_OBJECT_ROW(186, TMountGateOE, 0),
    VT_OBJECT_ROW(187, TFlamePillarOR, 0),
    VT_OBJECT_ROW(188, TFlamePillarOE, 0),
    VT_OBJECT_ROW(189, TFlamePillarOV, 0),
    VT_OBJECT_ROW(190, TFlamePillarOI, 0),
    VT_OBJECT_ROW(191, TMeshDecalOE, 0),
    VT_OBJECT_ROW(192, TMeshDecalOI, 0),
    VT_OBJECT_ROW(193, TMeshDecalOV, 0),
    VT_OBJECT_ROW(194, TCCheapPerceptionInfoR, 0),
    VT_OBJECT_ROW(195, TDOVaccumGunSupportR, 0),
    VT_OBJECT_ROW(196, TLODCrossFaderDistancesR, 0),
    VT_OBJECT_ROW(197, TLODCrossFaderR, 0),
    VT_OBJECT_ROW(198, TMarkerData, 0),
    VT_OBJECT_ROW(199, TMarkerDataList, 0),
};

}  // namespace

// Hands out the table, which is local to this file, without its length; walk it with
// kObjectClassRowCount. The rows are numbered from 1, so number n stands at index n - 1: TTowerOE,
// number 78, is at index 77. The array is declared with that count as its bound. One row too many
// does not compile, but a missing one would leave a zero-filled row at the end, with class id 0
// and no creator, so change the count together with the rows.
const TObjectClassRow* GetObjectClassRows() { return kRows; }

// Fills the registry with the rows whose ids are not yet known there. An entry that exists before
// the call wins over the row, with its own base and creator, so a class folder that wants its own
// creator used has to register before this runs. The same test covers an id that appears twice in
// the table, where the earlier row stays, and a second call, which finds its ids registered and
// passes over them. Nothing is returned or reported: a skipped row leaves no trace.
void RegisterObjectClassTable() {
  // Goes through the rows in their written order, which is also their number order. The number,
  // the name text and the shell flag play no part here, so turning a shell's 1 into 0 changes
  // nothing in the registry; what counts is the class the row names. A row gives its base as an
  // id, and that base need not have a row: TWalkableOI and TMachineOI build on TObjectI and
  // TCustomOI, neither of which is listed in this table.
  for (const TObjectClassRow& row : kRows) {
    // A class its own folder registered before keeps that entry.
    uint32_t registeredBase = 0;
    // The lookup serves only as a test for presence: a result of 0 or more means the id is known,
    // a negative one that it is free. The base id it writes is not used, so an entry with another
    // base than the row's is kept as well. Take row 42, TObstacleOE with id 0x464673: if the id is
    // known, the loop moves on and the shell's creator never enters the registry; if not, the row
    // is registered with TCustomOE as its base.
    if (GetBaseClassId(row.classId, &registeredBase) >= 0) continue;
    // Reached only for a free id. The creator is CreateOwnedObject for the row's class, so from
    // here on creating an object by this id yields that class, shell or not: id 0x4600e4 gives a
    // TWalkableOE, which behaves as the TObjectE it derives from. Replacing a shell by a full
    // class therefore needs no change in this loop, as long as the class keeps its id.
    RegisterObjectClass(row.classId, row.baseClassId, row.creator);
  }
}
