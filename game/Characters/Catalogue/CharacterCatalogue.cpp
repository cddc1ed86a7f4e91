/*
 * Holds a table of character classes with their ids, base ids and creators, compares class
 * constants with those ids at compile time, and connects characters to code that reaches them
 * through service records. RegisterCharacterClasses is the start-up path: it installs the service
 * records, then registers the first 92 rows, then the neighbouring action, skill, effect and
 * damage classes. The adapters behind the services take general entities or resources; those that
 * check the kind before casting answer null, false, 0 or -1 for one that does not fit. A custom
 * action registrar has to be set before that path runs.
 */
#include "game/Characters/Catalogue/CharacterCatalogue.h"

#include "base/System/EHooks.h"
#include "game/Objects/ObjectServices.h"
#include "game/Characters/Resources/Appearance.h"
#include "game/Characters/Avatar/AvatarImage.h"
#include "game/Characters/Resources/AvatarResource.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Resources/CharacterActions.h"
#include "game/Characters/Resources/CharacterBehaviors.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Core/CharacterCombat.h"
#include "game/Characters/Core/CharacterComponents.h"
#include "game/Characters/Animation/CharacterDeformation.h"
#include "game/Characters/Core/CharacterFootprint.h"
#include "game/Characters/Combat/CharacterHooks.h"
#include "game/Characters/Skills/DamageEffects.h"
#include "game/Characters/Skills/RangedSkills.h"
#include "game/Characters/View/CharacterImage.h"
#include "game/Characters/Combat/CharacterReactions.h"
#include "game/Characters/Combat/CharacterReactions.h"
#include "game/Characters/Combat/CharacterHooks.h"
#include "game/Characters/Core/CharacterItems.h"
#include "game/Characters/Core/CharacterLists.h"
#include "game/Characters/Core/CharacterMixer.h"
#include "game/Characters/Catalogue/CharacterRecords.h"
#include "game/Objects/Spawners/Spawners.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Characters/Resources/CharacterSkills.h"
#include "game/Characters/Resources/CharacterSubResources.h"
#include "game/Characters/Catalogue/DefaultCharacters.h"
#include "game/Characters/Resources/Deformations.h"
#include "game/Characters/Resources/FaceExpressions.h"
#include "game/Characters/Resources/FootprintCollider.h"
#include "game/Characters/Core/InteractionManager.h"
#include "game/Characters/Movement/JumpTargeting.h"
#include "game/Characters/Combat/DamageCapsule.h"
#include "game/Characters/Catalogue/SkillClassTable.h"
#include "game/Characters/Animation/LookAtTargets.h"
#include "game/Characters/Items/Mounting.h"
#include "game/Characters/Core/MovementController.h"
#include "game/Characters/Resources/ObjectLinks.h"
#include "game/Characters/Combat/RunAndGun.h"
#include "game/Entity/Core/AttachTracker.h"
#include "game/Entity/Values/EffectResources.h"
#include "game/Entity/Core/Hostility.h"
#include "game/Entity/Values/ItemLink.h"
#include "game/Entity/Core/LifeTracker.h"
#include "game/Entity/Core/LocalEntity.h"
#include "game/Entity/Core/LocalImage.h"
#include "game/Grid/MoveFinder.h"
#include "game/Objects/MouseTrap.h"
#include "game/Objects/Objects.h"
#include "game/Settings/Campaign/Game.h"
#include "game/Settings/Maps/Sides.h"
#include "game/Settings/Records/TargetPriorities.h"
#include "game/Entity/Values/EntityFilter.h"
#include "game/Settings/Records/SettingsRecords.h"
#include "game/Skills/Skill.h"
#include "kz/Entity/KZEntityList.h"
#include "kz/Entity/KZEntityResource.h"
#include "kz/Entity/KZImage.h"
#include "kz/Entity/KZLocalEntity.h"
#include "kz/Entity/KZRegion.h"
#include "kz/Entity/KZView.h"
#include "kz/Grid/KZMoveLists.h"
#include "kz/World/KZAnnouncement.h"
#include "kz/World/KZResource.h"
#include "kz/World/KZResourceScript.h"
#include "game/Characters/Skills/BonusEffects.h"
#include "game/Characters/Skills/ShieldEffects.h"

namespace {

// A row whose class lives here or below: its identity is checked against
// the class's own constants when this file compiles.
#define VT_ROW(number, Class, classId, baseClassId, registrar)                                        \
  {number, classId, baseClassId, #Class, &TECreateObject<Class>, registrar}
// A row whose class lives in a layer above the characters, or whose engine
// class reaches its base through a longer chain (TKZResource): constants only.
#define VT_ROW_ABOVE(number, Class, classId, baseClassId, registrar) \
  {number, classId, baseClassId, #Class, nullptr, registrar}

// Values for a row's last field. The registration functions in this file do not test it: they
// choose rows by position, so changing a row's value here does not change what they register.
constexpr int32_t kNobody = 0;
constexpr int32_t kGameCore = 1;
constexpr int32_t kObjectClasses = 2;
constexpr int32_t kBehaviors = 3;
constexpr int32_t kEngine = 4;

// Position matters for the numbered rows: row n stands at index n - 1, because
// RegisterCharacterClassRows walks the first 92 by index and kSlowEffectRow picks index 92. A
// class put among them shifts the later ones and needs both adjusted. The rows numbered 0 come
// after and are not touched by the two row functions. The class name is turned into the row's text
// by the macro, so renaming a class also changes the stored name.
const TCharacterClassRow kRows[] = {
    VT_ROW(1, TCharacterE, 0x464016, 0x463033, kNobody),
    VT_ROW(2, TCharacterI, 0x464017, 0x463034, kNobody),
    VT_ROW(3, TCharacterV, 0x464018, 0x463036, kNobody),
    VT_ROW(4, TCharacterR, 0x464019, 0x463035, kNobody),
    VT_ROW(5, TCharacterESC, 0x464502, 0x4000098, kNobody),
    VT_ROW(6, TDefaultCE, 0x464000, 0x464016, kNobody),
    VT_ROW(7, TDefaultCI, 0x464001, 0x464017, kNobody),
    VT_ROW(8, TDefaultCV, 0x464002, 0x464018, kNobody),
    VT_ROW(9, TDefaultCR, 0x464003, 0x464019, kNobody),
    VT_ROW(10, TAvatarE, 0x46401a, 0x464016, kNobody),
    VT_ROW(11, TAvatarI, 0x46401b, 0x464017, kNobody),
    VT_ROW(12, TAvatarV, 0x46401d, 0x464018, kNobody),
    VT_ROW(13, TAvatarR, 0x46401c, 0x464019, kNobody),
    VT_ROW(14, TMinionE, 0x464026, 0x464016, kNobody),
    VT_ROW(15, TMinionI, 0x464027, 0x464017, kNobody),
    VT_ROW(16, TMinionV, 0x464029, 0x464018, kNobody),
    VT_ROW(17, TMinionR, 0x464028, 0x464019, kNobody),
    VT_ROW(18, TCAppearance, 0x464010, 0x400009, kNobody),
    VT_ROW(19, TCEffectR, 0x46b002, 0x400009, kNobody),
    VT_ROW(20, TCEffectRList, 0x46b003, 0x40000a, kNobody),
    VT_ROW(21, TCHealingEffectR, 0x46b015, 0x46b002, kNobody),
    VT_ROW(22, TCLifeStolenEffectR, 0x46b05b, 0x46b002, kNobody),
    VT_ROW(23, TCManaStolenEffectR, 0x46b078, 0x46b002, kNobody),
    VT_ROW(24, TCDrunkEffectR, 0x46b007, 0x46b002, kNobody),
    VT_ROW(25, TCFedEffectR, 0x46b036, 0x46b002, kNobody),
    VT_ROW(26, TCConsumedEffectR, 0x46b009, 0x46b002, kNobody),
    VT_ROW(27, TCAbsorbingEffectR, 0x46b00d, 0x46b002, kNobody),
    VT_ROW(28, TCHealedEffectR, 0x46b00f, 0x46b002, kNobody),
    VT_ROW(29, TCSelfDestructEffectR, 0x46b011, 0x46b002, kNobody),
    VT_ROW(30, TCImmobilizedEffectR, 0x46b013, 0x46b002, kNobody),
    VT_ROW(31, TCAbstractBonusEffectR, 0x46b039, 0x46b002, kNobody),
    VT_ROW(32, TCNPCBonusEffectR, 0x46b03b, 0x46b039, kNobody),
    VT_ROW(33, TCMinionBonusEffectR, 0x46b03c, 0x46b039, kNobody),
    VT_ROW(34, TCHaloSpellBonusEffectR, 0x46b07a, 0x46b039, kNobody),
    VT_ROW(35, TCMinionSpellBonusEffectR, 0x46b07f, 0x46b039, kNobody),
    VT_ROW(36, TCDynamicColliderR, 0x4640b3, 0x400009, kNobody),
    VT_ROW(37, TCEnchantedEffectR, 0x46b042, 0x46b002, kNobody),
    VT_ROW(38, TCHealthPitAbsorbR, 0x46b043, 0x46b015, kNobody),
    VT_ROW(39, TCManaPitAbsorbR, 0x46b046, 0x46b002, kNobody),
    VT_ROW(40, TCDamageEffectR, 0x46b063, 0x46b002, kNobody),
    VT_ROW(41, TCBurningDER, 0x46b005, 0x46b063, kNobody),
    VT_ROW(42, TCKnockbackDER, 0x46b065, 0x46b063, kNobody),
    VT_ROW(43, TCStunnedDER, 0x46b067, 0x46b063, kNobody),
    VT_ROW(44, TCWebbedDER, 0x46b069, 0x46b063, kNobody),
    VT_ROW(45, TCGibDER, 0x46b06b, 0x46b063, kNobody),
    VT_ROW(46, TCPoisonedDER, 0x46b075, 0x46b063, kNobody),
    VT_ROW(47, TCFireWarningEffectR, 0x46b06d, 0x46b002, kNobody),
    VT_ROW(48, TCPoisonWarningEffectR, 0x46b071, 0x46b002, kNobody),
    VT_ROW(49, TCMagicWarningEffectR, 0x46b06f, 0x46b002, kNobody),
    VT_ROW(50, TCWaterWarningEffectR, 0x46b073, 0x46b002, kNobody),
    VT_ROW(51, TCAttachbleImmunityEffectR, 0x46b082, 0x46b002, kNobody),
    VT_ROW(52, TCPerceptionR, 0x4640d5, 0x400009, kNobody),
    VT_ROW(53, TCPerceptionSeeThroughR, 0x4640d9, 0x400009, kNobody),
    VT_ROW(54, TCPerceptionKnowledgeSphereR, 0x4640f3, 0x400009, kNobody),
    VT_ROW(55, TAvatarCorruptionResource, 0x4640e9, 0x400009, kNobody),
    VT_ROW(56, TAvatarCorruptionLevelAttr, 0x4640e6, 0x400009, kNobody),
    VT_ROW(57, TAvatarCorruptionLevelAttrList, 0x4640e8, 0x40000a, kNobody),
    VT_ROW(58, TAvatarCorruptionColor, 0x4640e7, 0x400009, kNobody),
    VT_ROW(59, TAvatarSpikeAttrs, 0x4640e5, 0x400009, kNobody),
    VT_ROW(60, TAvatarSpikeDependencies, 0x4640ed, 0x400009, kNobody),
    VT_ROW(61, TAvatarSpikeModelAttrs, 0x4640ef, 0x400009, kNobody),
    VT_ROW(62, TCCRRetrieveAimTarget, 0x4640f4, 0x400009, kNobody),
    VT_ROW(63, TCMultiplayerAttrOverrides, 0x464111, 0x400009, kNobody),
    VT_ROW(64, TCMultiplayerSlipperyDetachOverrides, 0x464113, 0x400009, kNobody),
    VT_ROW(65, TCMultiplayerLifeTrackerOverrides, 0x464112, 0x400009, kNobody),
    VT_ROW(66, TMountableCharacterE, 0x464119, 0x464016, kNobody),
    VT_ROW(67, TMountableCharacterI, 0x46411b, 0x464017, kNobody),
    VT_ROW(68, TMountableCharacterV, 0x46411a, 0x464018, kNobody),
    VT_ROW(69, TMountableCharacterR, 0x464118, 0x464019, kNobody),
    VT_ROW(70, TMountedMinionR, 0x46411c, 0x464028, kNobody),
    VT_ROW(71, TMountedMinionLinkR, 0x46411e, 0x400008c, kNobody),
    VT_ROW(72, TMCBeingMountedAttr, 0x464120, 0x400009, kNobody),
    VT_ROW(73, TMCBeingMountedAttrList, 0x46411f, 0x40000a, kNobody),
    VT_ROW(74, TMountedMinionExtraR, 0x464121, 0x400009, kNobody),
    VT_ROW(75, TMMRBoostSpecials, 0x464136, 0x400009, kNobody),
    VT_ROW(76, TMMRBoostSpecialDamageDealer, 0x464137, 0x400009, kNobody),
    VT_ROW(77, TMinionLinkR, 0x464122, 0x400008c, kNobody),
    VT_ROW(78, TDismountBehaviorContext, 0x46412c, 0x400009, kNobody),
    VT_ROW(79, TMountableCharacterESC, 0x464503, 0x464502, kNobody),
    VT_ROW(80, TMSpeedBoostR, 0x46412d, 0x400009, kNobody),
    VT_ROW(81, TCSmartAvoidSafePosInfo, 0x464133, 0x400009, kNobody),
    VT_ROW(82, TBoneConstraints, 0x464152, 0x400009, kNobody),
    VT_ROW(83, TBoneConstraintsList, 0x464158, 0x40000a, kNobody),
    VT_ROW(84, TDeformationConstraints, 0x464153, 0x400009, kNobody),
    VT_ROW(85, TConstraintsList, 0x464156, 0x40000a, kNobody),
    VT_ROW(86, TDeformationConfiguration, 0x46414d, 0x400009, kNobody),
    VT_ROW(87, TDeformationsList, 0x464157, 0x40000a, kNobody),
    VT_ROW(88, TLookAtConfiguration, 0x464154, 0x46414d, kNobody),
    VT_ROW(89, TAimAtConfiguration, 0x464155, 0x46414d, kNobody),
    VT_ROW(90, TPointAtConfiguration, 0x46415f, 0x46414d, kNobody),
    VT_ROW(91, TCParticleDropSettings, 0x46be1a, 0x400033, kNobody),
    VT_ROW(92, TCParticleDropSettingsList, 0x46be1b, 0x400034, kNobody),
    VT_ROW(93, TCSlowEffect, 0x46b017, 0x46b01a, kNobody),
    VT_ROW(0, TCharacterSet, 0x460064, 0x4000003, kGameCore),
    VT_ROW(0, TCharacterSetItem, 0x460062, 0x400009, kGameCore),
    VT_ROW(0, TCharacterSetList, 0x460063, 0x40000a, kGameCore),
    VT_ROW(0, TCharacterSetLink, 0x460061, 0x40000a7, kGameCore),
    VT_ROW(0, TAvatarBannerColorsResource, 0x4640f1, 0x400009, kNobody),
    VT_ROW(0, TAvatarArmorSet, 0x46404c, 0x400009, kNobody),
    VT_ROW(0, TAvatarArmorSetLevelAttr, 0x4640e4, 0x400009, kNobody),
    VT_ROW(0, TAvatarData, 0x464a00, 0x400009, kNobody),
    VT_ROW(0, TCMountContext, 0x464127, 0x400009, kNobody),
    VT_ROW(0, TCMinionMountContext, 0x46412e, 0x464127, kNobody),
    VT_ROW(0, TCDismountContext, 0x464128, 0x400009, kNobody),
    VT_ROW(0, TLifeTrackerE, 0x463032, 0x400009, kGameCore),
    VT_ROW(0, TAttachTrackerParentE, 0x463052, 0x400009, kGameCore),
    VT_ROW(0, TAttachTrackerChildE, 0x463053, 0x400009, kGameCore),
    VT_ROW(0, THostilityTrackerE, 0x463081, 0x400009, kNobody),
    VT_ROW(0, TCHostilityTrackerE, 0x463082, 0x463081, kNobody),
    VT_ROW(0, TCEffectDefenses, 0x464147, 0x400009, kNobody),
    VT_ROW(0, TBossCharacterResource, 0x4640ea, 0x400009, kNobody),
    VT_ROW(0, TBossCRExtraCameraColliders, 0x46416d, 0x400009, kNobody),
    VT_ROW(0, TBossCRExtraCameraCollider, 0x46416e, 0x400009, kNobody),
    VT_ROW(0, TBossCRSpellImmunities, 0x4640f2, 0x400009, kNobody),
    VT_ROW(0, TCDetectionR, 0x4640d8, 0x400009, kNobody),
    VT_ROW(0, TCSlipperyDetachInfo, 0x46007d, 0x400009, kNobody),
    VT_ROW(0, TCharacterResourcePreview, 0x4640df, 0x400009, kGameCore),
    VT_ROW(0, TCCheapPerceptionInfoR, 0x463121, 0x400009, kObjectClasses),
    VT_ROW(0, TWebCocoonOLinkR, 0x46311d, 0x400008c, kNobody),
    VT_ROW(0, TTransportableOLinkR, 0x46310f, 0x400008c, kNobody),
    VT_ROW(0, TTransportableOR, 0x46305b, 0x46461d, kObjectClasses),
    VT_ROW(0, TRetryControllerConfig, 0x46603e, 0x400009, kNobody),
    VT_ROW(0, TCMouseTrapR, 0x4640f7, 0x400009, kNobody),
    VT_ROW(0, TCMouseTrapCheeseR, 0x4640f8, 0x400009, kNobody),
    VT_ROW(0, TCMouseTrapCheeseConstraintsR, 0x4640f9, 0x400009, kNobody),
    VT_ROW(0, TCMouseTrapPreviewR, 0x4640fe, 0x400009, kNobody),
    VT_ROW(0, TCMouseTrapTriggerConstraintsR, 0x464101, 0x400009, kNobody),
    VT_ROW(0, TCMouseTrapTriggerResetR, 0x464102, 0x400009, kNobody),
    VT_ROW(0, TCMouseTrapBehaviorControlR, 0x464107, 0x400009, kNobody),
    VT_ROW(0, TCMouseTrapCheeseVictimReleaseR, 0x464108, 0x400009, kNobody),
    VT_ROW(0, TCMultiplayerAppearance, 0x464110, 0x400009, kNobody),
    VT_ROW(0, TCJumpTargetingR, 0x4640a0, 0x400009, kNobody),
    VT_ROW(0, TCJumpTargetingE, 0x4640a1, 0x400009, kNobody),
    VT_ROW(0, TCWayPointTable, 0x4640bb, 0x400009, kBehaviors),
    VT_ROW(0, TCWPMarkerOELink, 0x4640bc, 0x40000a7, kNobody),
    VT_ROW(0, TCFaceExpressions, 0x4640e0, 0x400009, kNobody),
    VT_ROW(0, TDeformation, 0x46414e, 0x400009, kNobody),
    VT_ROW(0, TLookAtDeformation, 0x46414f, 0x46414e, kNobody),
    VT_ROW(0, TAimAtDeformation, 0x464150, 0x46414e, kNobody),
    VT_ROW(0, TPointAtDeformation, 0x464160, 0x46414e, kNobody),
    VT_ROW(0, TDeformationLink, 0x46415d, 0x400009, kNobody),
    VT_ROW(0, TCMoveTrack, 0x464020, 0x400009, kNobody),
    VT_ROW(0, TCharacterMixer, 0x46401e, 0x400009, kNobody),
    VT_ROW(0, TCInteractionManager, 0x46402e, 0x400009, kNobody),
    VT_ROW(0, TCMoveFinder, 0x464037, 0x4000039, kGameCore),
    VT_ROW(0, TKZMoveTargetList, 0x4000030, 0x400009, kNobody),
    VT_ROW(0, TCFootprintR, 0x46407a, 0x400009, kNobody),
    VT_ROW(0, TCFootprint, 0x46407b, 0x460080, kNobody),
    VT_ROW(0, TCColliderR, 0x46407c, 0x400009, kNobody),
    VT_ROW(0, TCDynamicColliderListR, 0x4640b4, 0x40000a, kNobody),
    VT_ROW(0, TCItems, 0x464006, 0x4000009, kNobody),
    VT_ROW(0, TCItemSlots, 0x464007, 0x400000d, kNobody),
    VT_ROW(0, TCRunAndGunTracker, 0x463097, 0x400009, kNobody),
    VT_ROW(0, TLookAtPerceptor, 0x464331, 0x46c020, kNobody),
    VT_ROW(0, TMorphInfo, 0x4640b8, 0x400009, kNobody),
    VT_ROW(0, TSuckIntoCharacterBufferTrackerR, 0x464168, 0x400009, kBehaviors),
    VT_ROW(0, TCMultiPlayerStats, 0x4600ab, 0x400009, kNobody),
    VT_ROW_ABOVE(0, TCPreviewInfo, 0x46406c, 0x40000ff, kNobody),
    VT_ROW(0, TKZPreviewInfo, 0x40000ff, 0x400009, kNobody),
    VT_ROW(0, TCAppearanceManager, 0x464013, 0x400009, kNobody),
    VT_ROW(0, TCAppearanceList, 0x464011, 0x40000a, kNobody),
    VT_ROW(0, TCSkillResourceList, 0x464023, 0x40000a, kNobody),
    VT_ROW(0, TCActionManager, 0x46413a, 0x400009, kNobody),
    VT_ROW(0, TCActionSetList, 0x464139, 0x40000a, kNobody),
    VT_ROW(0, TCharacterListE, 0x464015, 0x463038, kNobody),
    VT_ROW_ABOVE(0, TFocusHateList, 0x46bc3a, 0x463038, kNobody),
    VT_ROW(0, TCAbstractEffect, 0x46b00a, 0x400009, kNobody),
    VT_ROW(0, TCEffect, 0x46b000, 0x46b00a, kNobody),
    VT_ROW(0, TKZScriptData, 0x4000097, 0x400009, kEngine),
    VT_ROW(0, TSourceInfo, 0x46016a, 0x400033, kGameCore),
    VT_ROW(0, TSourceInfoList, 0x46016b, 0x400034, kGameCore),
    VT_ROW(0, TSourceInfoLink, 0x46016c, 0x400036, kNobody),
    VT_ROW(0, TItemLinkR, 0x462005, 0x400008c, kNobody),
    VT_ROW(0, TTaskList, 0x46003d, 0x40000d, kNobody),
    VT_ROW(0, TAnnouncementList, 0x461110, 0x40000a, kGameCore),
    VT_ROW(0, TKZAnnouncementListE, 0x4000105, 0x40000a, kEngine),
    VT_ROW(0, TKZAnnouncementSetLinkListE, 0x400010b, 0x40000a, kEngine),
    VT_ROW(0, TKZEntitySelection, 0x4000020, 0x40000d, kNobody),
    VT_ROW(0, TKZEntityList, 0x400000d, 0x40000a, kEngine),
    VT_ROW(0, TKZLocalEntityList, 0x4000073, 0x400000d, kEngine),
    VT_ROW(0, TLocalEntityList, 0x463038, 0x4000073, kObjectClasses),
    VT_ROW(0, TLocalEntity, 0x463033, 0x4000072, kObjectClasses),
    VT_ROW(0, TKZLocalEntity, 0x4000072, 0x4000003, kEngine),
    VT_ROW(0, TLocalImage, 0x463034, 0x4000075, kObjectClasses),
    VT_ROW(0, TKZLocalImage, 0x4000075, 0x4000046, kEngine),
    VT_ROW(0, TKZImage, 0x4000046, 0x400009, kEngine),
    VT_ROW(0, TLocalView, 0x463036, 0x400a00b, kObjectClasses),
    VT_ROW(0, TKZLocalView, 0x400a00b, 0x4000043, kNobody),
    VT_ROW(0, TKZView, 0x4000043, 0x400009, kNobody),
    VT_ROW(0, TLocalEntityResource, 0x463035, 0x4000074, kObjectClasses),
    VT_ROW(0, TKZLocalEntityResource, 0x4000074, 0x400000b, kEngine),
    VT_ROW(0, TKZEntityResource, 0x400000b, 0x400005f, kEngine),
    VT_ROW_ABOVE(0, TKZResource, 0x400005f, 0x410025, kNobody),
    VT_ROW(0, TKZERegion, 0x400003e, 0x400009, kNobody),
    VT_ROW(0, TKZESphereRegion, 0x40000b8, 0x400003e, kNobody),
};

#undef VT_ROW
#undef VT_ROW_ABOVE

// These lines compare a class's own constants with the numbers used in the table, so a class whose
// id or base changes stops the build here. They restate the numbers rather than read kRows, so a
// deliberate change goes into the class, the row and the assertion together. Base ids can be
// followed through the rows: 0x464016 names 0x463033 (TLocalEntity), that names 0x4000072
// (TKZLocalEntity), and that names 0x4000003, which has no row.
static_assert(TCharacterE::kClassId == 0x464016 && TCharacterE::kBaseClassId == 0x463033);
static_assert(TCharacterI::kClassId == 0x464017 && TCharacterI::kBaseClassId == 0x463034);
static_assert(TCharacterV::kClassId == 0x464018 && TCharacterV::kBaseClassId == 0x463036);
static_assert(TCharacterR::kClassId == 0x464019 && TCharacterR::kBaseClassId == 0x463035);
static_assert(TCharacterESC::kClassId == 0x464502 && TCharacterESC::kBaseClassId == 0x4000098);
static_assert(TDefaultCE::kClassId == 0x464000 && TDefaultCE::kBaseClassId == 0x464016);
static_assert(TDefaultCI::kClassId == 0x464001 && TDefaultCI::kBaseClassId == 0x464017);
static_assert(TDefaultCV::kClassId == 0x464002 && TDefaultCV::kBaseClassId == 0x464018);
static_assert(TDefaultCR::kClassId == 0x464003 && TDefaultCR::kBaseClassId == 0x464019);
static_assert(TAvatarE::kClassId == 0x46401a && TAvatarE::kBaseClassId == 0x464016);
static_assert(TAvatarI::kClassId == 0x46401b && TAvatarI::kBaseClassId == 0x464017);
// V and R do not keep one order across the groups. Here V is 0x46401d and R is 0x46401c, while the
// defaults have V at 0x464002 and R at 0x464003, so an id cannot be worked out from its neighbour.
static_assert(TAvatarV::kClassId == 0x46401d && TAvatarV::kBaseClassId == 0x464018);
static_assert(TAvatarR::kClassId == 0x46401c && TAvatarR::kBaseClassId == 0x464019);
static_assert(TMinionE::kClassId == 0x464026 && TMinionE::kBaseClassId == 0x464016);
static_assert(TMinionI::kClassId == 0x464027 && TMinionI::kBaseClassId == 0x464017);
static_assert(TMinionV::kClassId == 0x464029 && TMinionV::kBaseClassId == 0x464018);
static_assert(TMinionR::kClassId == 0x464028 && TMinionR::kBaseClassId == 0x464019);
static_assert(TCAppearance::kClassId == 0x464010 && TCAppearance::kBaseClassId == 0x400009);
// Many of the effect resources that follow name this id as their base, and others reach it through
// 0x46b015, 0x46b039 or 0x46b063. The list class after it is outside that chain; its base 0x40000a
// is shared with other lists such as TDeformationsList.
static_assert(TCEffectR::kClassId == 0x46b002 && TCEffectR::kBaseClassId == 0x400009);
static_assert(TCEffectRList::kClassId == 0x46b003 && TCEffectRList::kBaseClassId == 0x40000a);
static_assert(TCHealingEffectR::kClassId == 0x46b015 && TCHealingEffectR::kBaseClassId == 0x46b002);
static_assert(TCLifeStolenEffectR::kClassId == 0x46b05b && TCLifeStolenEffectR::kBaseClassId == 0x46b002);
static_assert(TCManaStolenEffectR::kClassId == 0x46b078 && TCManaStolenEffectR::kBaseClassId == 0x46b002);
static_assert(TCDrunkEffectR::kClassId == 0x46b007 && TCDrunkEffectR::kBaseClassId == 0x46b002);
static_assert(TCFedEffectR::kClassId == 0x46b036 && TCFedEffectR::kBaseClassId == 0x46b002);
static_assert(TCConsumedEffectR::kClassId == 0x46b009 && TCConsumedEffectR::kBaseClassId == 0x46b002);
static_assert(TCAbsorbingEffectR::kClassId == 0x46b00d && TCAbsorbingEffectR::kBaseClassId == 0x46b002);
static_assert(TCHealedEffectR::kClassId == 0x46b00f && TCHealedEffectR::kBaseClassId == 0x46b002);
static_assert(TCSelfDestructEffectR::kClassId == 0x46b011 && TCSelfDestructEffectR::kBaseClassId == 0x46b002);
static_assert(TCImmobilizedEffectR::kClassId == 0x46b013 && TCImmobilizedEffectR::kBaseClassId == 0x46b002);
// A middle class: the four bonus effects after it name 0x46b039, so they reach the effect root in
// two steps, for example 0x46b03b to 0x46b039 to 0x46b002.
static_assert(TCAbstractBonusEffectR::kClassId == 0x46b039 && TCAbstractBonusEffectR::kBaseClassId == 0x46b002);
static_assert(TCNPCBonusEffectR::kClassId == 0x46b03b && TCNPCBonusEffectR::kBaseClassId == 0x46b039);
static_assert(TCMinionBonusEffectR::kClassId == 0x46b03c && TCMinionBonusEffectR::kBaseClassId == 0x46b039);
static_assert(TCHaloSpellBonusEffectR::kClassId == 0x46b07a && TCHaloSpellBonusEffectR::kBaseClassId == 0x46b039);
static_assert(TCMinionSpellBonusEffectR::kClassId == 0x46b07f && TCMinionSpellBonusEffectR::kBaseClassId == 0x46b039);
static_assert(TCDynamicColliderR::kClassId == 0x4640b3 && TCDynamicColliderR::kBaseClassId == 0x400009);
static_assert(TCEnchantedEffectR::kClassId == 0x46b042 && TCEnchantedEffectR::kBaseClassId == 0x46b002);
// The two pit classes are not siblings. This one extends the healing effect 0x46b015 and so also
// counts as one, while the mana one sits directly on 0x46b002.
static_assert(TCHealthPitAbsorbR::kClassId == 0x46b043 && TCHealthPitAbsorbR::kBaseClassId == 0x46b015);
static_assert(TCManaPitAbsorbR::kClassId == 0x46b046 && TCManaPitAbsorbR::kBaseClassId == 0x46b002);
static_assert(TCDamageEffectR::kClassId == 0x46b063 && TCDamageEffectR::kBaseClassId == 0x46b002);
// The id 0x46b005 is smaller than its base 0x46b063, so the order of the numbers says nothing
// about which class is the base. The row order does: row 40 holds the base, and rows 41 to 46 the
// classes derived from it.
static_assert(TCBurningDER::kClassId == 0x46b005 && TCBurningDER::kBaseClassId == 0x46b063);
static_assert(TCKnockbackDER::kClassId == 0x46b065 && TCKnockbackDER::kBaseClassId == 0x46b063);
static_assert(TCStunnedDER::kClassId == 0x46b067 && TCStunnedDER::kBaseClassId == 0x46b063);
static_assert(TCWebbedDER::kClassId == 0x46b069 && TCWebbedDER::kBaseClassId == 0x46b063);
static_assert(TCGibDER::kClassId == 0x46b06b && TCGibDER::kBaseClassId == 0x46b063);
static_assert(TCPoisonedDER::kClassId == 0x46b075 && TCPoisonedDER::kBaseClassId == 0x46b063);
static_assert(TCFireWarningEffectR::kClassId == 0x46b06d && TCFireWarningEffectR::kBaseClassId == 0x46b002);
static_assert(TCPoisonWarningEffectR::kClassId == 0x46b071 && TCPoisonWarningEffectR::kBaseClassId == 0x46b002);
static_assert(TCMagicWarningEffectR::kClassId == 0x46b06f && TCMagicWarningEffectR::kBaseClassId == 0x46b002);
static_assert(TCWaterWarningEffectR::kClassId == 0x46b073 && TCWaterWarningEffectR::kBaseClassId == 0x46b002);
// The name is spelled this way in the class itself and copied into the row's text, so a search by
// name has to use the same spelling.
static_assert(TCAttachbleImmunityEffectR::kClassId == 0x46b082 && TCAttachbleImmunityEffectR::kBaseClassId == 0x46b002);
static_assert(TCPerceptionR::kClassId == 0x4640d5 && TCPerceptionR::kBaseClassId == 0x400009);
static_assert(TCPerceptionSeeThroughR::kClassId == 0x4640d9 && TCPerceptionSeeThroughR::kBaseClassId == 0x400009);
static_assert(TCPerceptionKnowledgeSphereR::kClassId == 0x4640f3 && TCPerceptionKnowledgeSphereR::kBaseClassId == 0x400009);
static_assert(TAvatarCorruptionResource::kClassId == 0x4640e9 && TAvatarCorruptionResource::kBaseClassId == 0x400009);
static_assert(TAvatarCorruptionLevelAttr::kClassId == 0x4640e6 && TAvatarCorruptionLevelAttr::kBaseClassId == 0x400009);
static_assert(TAvatarCorruptionLevelAttrList::kClassId == 0x4640e8 && TAvatarCorruptionLevelAttrList::kBaseClassId == 0x40000a);
static_assert(TAvatarCorruptionColor::kClassId == 0x4640e7 && TAvatarCorruptionColor::kBaseClassId == 0x400009);
static_assert(TAvatarSpikeAttrs::kClassId == 0x4640e5 && TAvatarSpikeAttrs::kBaseClassId == 0x400009);
static_assert(TAvatarSpikeDependencies::kClassId == 0x4640ed && TAvatarSpikeDependencies::kBaseClassId == 0x400009);
static_assert(TAvatarSpikeModelAttrs::kClassId == 0x4640ef && TAvatarSpikeModelAttrs::kBaseClassId == 0x400009);
static_assert(TCCRRetrieveAimTarget::kClassId == 0x4640f4 && TCCRRetrieveAimTarget::kBaseClassId == 0x400009);
static_assert(TCMultiplayerAttrOverrides::kClassId == 0x464111 && TCMultiplayerAttrOverrides::kBaseClassId == 0x400009);
static_assert(TCMultiplayerSlipperyDetachOverrides::kClassId == 0x464113 && TCMultiplayerSlipperyDetachOverrides::kBaseClassId == 0x400009);
static_assert(TCMultiplayerLifeTrackerOverrides::kClassId == 0x464112 && TCMultiplayerLifeTrackerOverrides::kBaseClassId == 0x400009);
// The mountable classes derive from the plain character classes, so a mount passes every check for
// a character made in this file. The reverse does not hold: a character has to be checked against
// 0x464119 before it is treated as a mount.
static_assert(TMountableCharacterE::kClassId == 0x464119 && TMountableCharacterE::kBaseClassId == 0x464016);
static_assert(TMountableCharacterI::kClassId == 0x46411b && TMountableCharacterI::kBaseClassId == 0x464017);
static_assert(TMountableCharacterV::kClassId == 0x46411a && TMountableCharacterV::kBaseClassId == 0x464018);
static_assert(TMountableCharacterR::kClassId == 0x464118 && TMountableCharacterR::kBaseClassId == 0x464019);
// This resource extends the minion's 0x464028 and not the mountable's 0x464118. Its chain runs
// 0x46411c, 0x464028, 0x464019, so it is a character resource but never a TMountableCharacterR.
static_assert(TMountedMinionR::kClassId == 0x46411c && TMountedMinionR::kBaseClassId == 0x464028);
static_assert(TMountedMinionLinkR::kClassId == 0x46411e && TMountedMinionLinkR::kBaseClassId == 0x400008c);
static_assert(TMCBeingMountedAttr::kClassId == 0x464120 && TMCBeingMountedAttr::kBaseClassId == 0x400009);
static_assert(TMCBeingMountedAttrList::kClassId == 0x46411f && TMCBeingMountedAttrList::kBaseClassId == 0x40000a);
static_assert(TMountedMinionExtraR::kClassId == 0x464121 && TMountedMinionExtraR::kBaseClassId == 0x400009);
static_assert(TMMRBoostSpecials::kClassId == 0x464136 && TMMRBoostSpecials::kBaseClassId == 0x400009);
static_assert(TMMRBoostSpecialDamageDealer::kClassId == 0x464137 && TMMRBoostSpecialDamageDealer::kBaseClassId == 0x400009);
static_assert(TMinionLinkR::kClassId == 0x464122 && TMinionLinkR::kBaseClassId == 0x400008c);
static_assert(TDismountBehaviorContext::kClassId == 0x46412c && TDismountBehaviorContext::kBaseClassId == 0x400009);
static_assert(TMountableCharacterESC::kClassId == 0x464503 && TMountableCharacterESC::kBaseClassId == 0x464502);
static_assert(TMSpeedBoostR::kClassId == 0x46412d && TMSpeedBoostR::kBaseClassId == 0x400009);
static_assert(TCSmartAvoidSafePosInfo::kClassId == 0x464133 && TCSmartAvoidSafePosInfo::kBaseClassId == 0x400009);
static_assert(TBoneConstraints::kClassId == 0x464152 && TBoneConstraints::kBaseClassId == 0x400009);
static_assert(TBoneConstraintsList::kClassId == 0x464158 && TBoneConstraintsList::kBaseClassId == 0x40000a);
static_assert(TDeformationConstraints::kClassId == 0x464153 && TDeformationConstraints::kBaseClassId == 0x400009);
static_assert(TConstraintsList::kClassId == 0x464156 && TConstraintsList::kBaseClassId == 0x40000a);
// The configurations form a family of their own under 0x46414d, with look-at, aim-at and point-at
// below it. The deformations further down repeat the same three kinds under 0x46414e; the two
// families share no base but 0x400009, so one cannot be cast to the other.
static_assert(TDeformationConfiguration::kClassId == 0x46414d && TDeformationConfiguration::kBaseClassId == 0x400009);
static_assert(TDeformationsList::kClassId == 0x464157 && TDeformationsList::kBaseClassId == 0x40000a);
static_assert(TLookAtConfiguration::kClassId == 0x464154 && TLookAtConfiguration::kBaseClassId == 0x46414d);
static_assert(TAimAtConfiguration::kClassId == 0x464155 && TAimAtConfiguration::kBaseClassId == 0x46414d);
static_assert(TPointAtConfiguration::kClassId == 0x46415f && TPointAtConfiguration::kBaseClassId == 0x46414d);
// The drop settings and their list stand on 0x400033 and 0x400034 instead of the more common
// 0x400009 and 0x40000a. TSourceInfo and TSourceInfoList use the same pair.
static_assert(TCParticleDropSettings::kClassId == 0x46be1a && TCParticleDropSettings::kBaseClassId == 0x400033);
static_assert(TCParticleDropSettingsList::kClassId == 0x46be1b && TCParticleDropSettingsList::kBaseClassId == 0x400034);
// The last of the numbered classes and the one with a registration function to itself. Its base
// 0x46b01a has no row in this table, so registering the rows does not bring the base along.
static_assert(TCSlowEffect::kClassId == 0x46b017 && TCSlowEffect::kBaseClassId == 0x46b01a);
// From here on the classes belong to rows numbered 0. Their ids are checked in the same way, but
// RegisterCharacterClassRows stops before them, so adding such a row does not register its class.
static_assert(TCharacterSet::kClassId == 0x460064 && TCharacterSet::kBaseClassId == 0x4000003);
static_assert(TCharacterSetItem::kClassId == 0x460062 && TCharacterSetItem::kBaseClassId == 0x400009);
static_assert(TCharacterSetList::kClassId == 0x460063 && TCharacterSetList::kBaseClassId == 0x40000a);
static_assert(TCharacterSetLink::kClassId == 0x460061 && TCharacterSetLink::kBaseClassId == 0x40000a7);
static_assert(TAvatarBannerColorsResource::kClassId == 0x4640f1 && TAvatarBannerColorsResource::kBaseClassId == 0x400009);
static_assert(TAvatarArmorSet::kClassId == 0x46404c && TAvatarArmorSet::kBaseClassId == 0x400009);
static_assert(TAvatarArmorSetLevelAttr::kClassId == 0x4640e4 && TAvatarArmorSetLevelAttr::kBaseClassId == 0x400009);
static_assert(TAvatarData::kClassId == 0x464a00 && TAvatarData::kBaseClassId == 0x400009);
static_assert(TCMountContext::kClassId == 0x464127 && TCMountContext::kBaseClassId == 0x400009);
static_assert(TCMinionMountContext::kClassId == 0x46412e && TCMinionMountContext::kBaseClassId == 0x464127);
static_assert(TCDismountContext::kClassId == 0x464128 && TCDismountContext::kBaseClassId == 0x400009);
static_assert(TLifeTrackerE::kClassId == 0x463032 && TLifeTrackerE::kBaseClassId == 0x400009);
static_assert(TAttachTrackerParentE::kClassId == 0x463052 && TAttachTrackerParentE::kBaseClassId == 0x400009);
static_assert(TAttachTrackerChildE::kClassId == 0x463053 && TAttachTrackerChildE::kBaseClassId == 0x400009);
static_assert(THostilityTrackerE::kClassId == 0x463081 && THostilityTrackerE::kBaseClassId == 0x400009);
static_assert(TCHostilityTrackerE::kClassId == 0x463082 && TCHostilityTrackerE::kBaseClassId == 0x463081);
static_assert(TCEffectDefenses::kClassId == 0x464147 && TCEffectDefenses::kBaseClassId == 0x400009);
static_assert(TBossCharacterResource::kClassId == 0x4640ea && TBossCharacterResource::kBaseClassId == 0x400009);
static_assert(TBossCRExtraCameraColliders::kClassId == 0x46416d && TBossCRExtraCameraColliders::kBaseClassId == 0x400009);
static_assert(TBossCRExtraCameraCollider::kClassId == 0x46416e && TBossCRExtraCameraCollider::kBaseClassId == 0x400009);
static_assert(TBossCRSpellImmunities::kClassId == 0x4640f2 && TBossCRSpellImmunities::kBaseClassId == 0x400009);
static_assert(TCDetectionR::kClassId == 0x4640d8 && TCDetectionR::kBaseClassId == 0x400009);
static_assert(TCSlipperyDetachInfo::kClassId == 0x46007d && TCSlipperyDetachInfo::kBaseClassId == 0x400009);
static_assert(TCharacterResourcePreview::kClassId == 0x4640df && TCharacterResourcePreview::kBaseClassId == 0x400009);
static_assert(TCCheapPerceptionInfoR::kClassId == 0x463121 && TCCheapPerceptionInfoR::kBaseClassId == 0x400009);
static_assert(TWebCocoonOLinkR::kClassId == 0x46311d && TWebCocoonOLinkR::kBaseClassId == 0x400008c);
static_assert(TTransportableOLinkR::kClassId == 0x46310f && TTransportableOLinkR::kBaseClassId == 0x400008c);
static_assert(TTransportableOR::kClassId == 0x46305b && TTransportableOR::kBaseClassId == 0x46461d);
static_assert(TRetryControllerConfig::kClassId == 0x46603e && TRetryControllerConfig::kBaseClassId == 0x400009);
static_assert(TCMouseTrapR::kClassId == 0x4640f7 && TCMouseTrapR::kBaseClassId == 0x400009);
static_assert(TCMouseTrapCheeseR::kClassId == 0x4640f8 && TCMouseTrapCheeseR::kBaseClassId == 0x400009);
static_assert(TCMouseTrapCheeseConstraintsR::kClassId == 0x4640f9 && TCMouseTrapCheeseConstraintsR::kBaseClassId == 0x400009);
static_assert(TCMouseTrapPreviewR::kClassId == 0x4640fe && TCMouseTrapPreviewR::kBaseClassId == 0x400009);
static_assert(TCMouseTrapTriggerConstraintsR::kClassId == 0x464101 && TCMouseTrapTriggerConstraintsR::kBaseClassId == 0x400009);
static_assert(TCMouseTrapTriggerResetR::kClassId == 0x464102 && TCMouseTrapTriggerResetR::kBaseClassId == 0x400009);
static_assert(TCMouseTrapBehaviorControlR::kClassId == 0x464107 && TCMouseTrapBehaviorControlR::kBaseClassId == 0x400009);
static_assert(TCMouseTrapCheeseVictimReleaseR::kClassId == 0x464108 && TCMouseTrapCheeseVictimReleaseR::kBaseClassId == 0x400009);
static_assert(TCMultiplayerAppearance::kClassId == 0x464110 && TCMultiplayerAppearance::kBaseClassId == 0x400009);
static_assert(TCJumpTargetingR::kClassId == 0x4640a0 && TCJumpTargetingR::kBaseClassId == 0x400009);
static_assert(TCJumpTargetingE::kClassId == 0x4640a1 && TCJumpTargetingE::kBaseClassId == 0x400009);
static_assert(TCWayPointTable::kClassId == 0x4640bb && TCWayPointTable::kBaseClassId == 0x400009);
static_assert(TCWPMarkerOELink::kClassId == 0x4640bc && TCWPMarkerOELink::kBaseClassId == 0x40000a7);
static_assert(TCFaceExpressions::kClassId == 0x4640e0 && TCFaceExpressions::kBaseClassId == 0x400009);
// Base of the three deformations that follow, which pair by kind with the configurations above:
// look-at is 0x46414f here and 0x464154 there. The ids of a pair have no fixed distance, so each
// one has to be looked up.
static_assert(TDeformation::kClassId == 0x46414e && TDeformation::kBaseClassId == 0x400009);
static_assert(TLookAtDeformation::kClassId == 0x46414f && TLookAtDeformation::kBaseClassId == 0x46414e);
static_assert(TAimAtDeformation::kClassId == 0x464150 && TAimAtDeformation::kBaseClassId == 0x46414e);
static_assert(TPointAtDeformation::kClassId == 0x464160 && TPointAtDeformation::kBaseClassId == 0x46414e);
static_assert(TDeformationLink::kClassId == 0x46415d && TDeformationLink::kBaseClassId == 0x400009);
static_assert(TCMoveTrack::kClassId == 0x464020 && TCMoveTrack::kBaseClassId == 0x400009);
static_assert(TCharacterMixer::kClassId == 0x46401e && TCharacterMixer::kBaseClassId == 0x400009);
static_assert(TCInteractionManager::kClassId == 0x46402e && TCInteractionManager::kBaseClassId == 0x400009);
static_assert(TCMoveFinder::kClassId == 0x464037 && TCMoveFinder::kBaseClassId == 0x4000039);
static_assert(TKZMoveTargetList::kClassId == 0x4000030 && TKZMoveTargetList::kBaseClassId == 0x400009);
static_assert(TCFootprintR::kClassId == 0x46407a && TCFootprintR::kBaseClassId == 0x400009);
static_assert(TCFootprint::kClassId == 0x46407b && TCFootprint::kBaseClassId == 0x460080);
static_assert(TCColliderR::kClassId == 0x46407c && TCColliderR::kBaseClassId == 0x400009);
static_assert(TCDynamicColliderListR::kClassId == 0x4640b4 && TCDynamicColliderListR::kBaseClassId == 0x40000a);
static_assert(TCItems::kClassId == 0x464006 && TCItems::kBaseClassId == 0x4000009);
static_assert(TCItemSlots::kClassId == 0x464007 && TCItemSlots::kBaseClassId == 0x400000d);
static_assert(TCRunAndGunTracker::kClassId == 0x463097 && TCRunAndGunTracker::kBaseClassId == 0x400009);
static_assert(TLookAtPerceptor::kClassId == 0x464331 && TLookAtPerceptor::kBaseClassId == 0x46c020);
static_assert(TMorphInfo::kClassId == 0x4640b8 && TMorphInfo::kBaseClassId == 0x400009);
static_assert(TSuckIntoCharacterBufferTrackerR::kClassId == 0x464168 && TSuckIntoCharacterBufferTrackerR::kBaseClassId == 0x400009);
static_assert(TCMultiPlayerStats::kClassId == 0x4600ab && TCMultiPlayerStats::kBaseClassId == 0x400009);
// This class is also the base of TCPreviewInfo, whose row is made with VT_ROW_ABOVE. Such a row
// carries only numbers and a name, and its creator is null.
static_assert(TKZPreviewInfo::kClassId == 0x40000ff && TKZPreviewInfo::kBaseClassId == 0x400009);
static_assert(TCAppearanceManager::kClassId == 0x464013 && TCAppearanceManager::kBaseClassId == 0x400009);
static_assert(TCAppearanceList::kClassId == 0x464011 && TCAppearanceList::kBaseClassId == 0x40000a);
static_assert(TCSkillResourceList::kClassId == 0x464023 && TCSkillResourceList::kBaseClassId == 0x40000a);
static_assert(TCActionManager::kClassId == 0x46413a && TCActionManager::kBaseClassId == 0x400009);
static_assert(TCActionSetList::kClassId == 0x464139 && TCActionSetList::kBaseClassId == 0x40000a);
// A list of characters reaches the common list base in four steps: 0x464015 to 0x463038 to
// 0x4000073 to 0x400000d to 0x40000a. TFocusHateList shares the base 0x463038, but its row has no
// creator.
static_assert(TCharacterListE::kClassId == 0x464015 && TCharacterListE::kBaseClassId == 0x463038);
static_assert(TCAbstractEffect::kClassId == 0x46b00a && TCAbstractEffect::kBaseClassId == 0x400009);
static_assert(TCEffect::kClassId == 0x46b000 && TCEffect::kBaseClassId == 0x46b00a);
static_assert(TKZScriptData::kClassId == 0x4000097 && TKZScriptData::kBaseClassId == 0x400009);
static_assert(TSourceInfo::kClassId == 0x46016a && TSourceInfo::kBaseClassId == 0x400033);
static_assert(TSourceInfoList::kClassId == 0x46016b && TSourceInfoList::kBaseClassId == 0x400034);
static_assert(TSourceInfoLink::kClassId == 0x46016c && TSourceInfoLink::kBaseClassId == 0x400036);
static_assert(TItemLinkR::kClassId == 0x462005 && TItemLinkR::kBaseClassId == 0x400008c);
static_assert(TTaskList::kClassId == 0x46003d && TTaskList::kBaseClassId == 0x40000d);
static_assert(TKZAnnouncementListE::kClassId == 0x4000105 && TKZAnnouncementListE::kBaseClassId == 0x40000a);
static_assert(TKZAnnouncementSetLinkListE::kClassId == 0x400010b && TKZAnnouncementSetLinkListE::kBaseClassId == 0x40000a);
static_assert(TKZEntitySelection::kClassId == 0x4000020 && TKZEntitySelection::kBaseClassId == 0x40000d);
static_assert(TKZEntityList::kClassId == 0x400000d && TKZEntityList::kBaseClassId == 0x40000a);
static_assert(TKZLocalEntityList::kClassId == 0x4000073 && TKZLocalEntityList::kBaseClassId == 0x400000d);
static_assert(TLocalEntityList::kClassId == 0x463038 && TLocalEntityList::kBaseClassId == 0x4000073);
// The game's entity, image, view and resource classes each sit on an engine class of the same
// part, and the character classes sit on them. Changing a base here therefore moves the
// characters, avatars, minions and mounts with it.
static_assert(TLocalEntity::kClassId == 0x463033 && TLocalEntity::kBaseClassId == 0x4000072);
static_assert(TKZLocalEntity::kClassId == 0x4000072 && TKZLocalEntity::kBaseClassId == 0x4000003);
static_assert(TLocalImage::kClassId == 0x463034 && TLocalImage::kBaseClassId == 0x4000075);
static_assert(TKZLocalImage::kClassId == 0x4000075 && TKZLocalImage::kBaseClassId == 0x4000046);
static_assert(TKZImage::kClassId == 0x4000046 && TKZImage::kBaseClassId == 0x400009);
static_assert(TLocalView::kClassId == 0x463036 && TLocalView::kBaseClassId == 0x400a00b);
static_assert(TKZLocalView::kClassId == 0x400a00b && TKZLocalView::kBaseClassId == 0x4000043);
static_assert(TKZView::kClassId == 0x4000043 && TKZView::kBaseClassId == 0x400009);
static_assert(TLocalEntityResource::kClassId == 0x463035 && TLocalEntityResource::kBaseClassId == 0x4000074);
static_assert(TKZLocalEntityResource::kClassId == 0x4000074 && TKZLocalEntityResource::kBaseClassId == 0x400000b);
// The resource chain of a character ends here as far as creators go: 0x464019, 0x463035,
// 0x4000074, 0x400000b, then 0x400005f. That last id is TKZResource, whose row holds constants
// only and names 0x410025 as its base.
static_assert(TKZEntityResource::kClassId == 0x400000b && TKZEntityResource::kBaseClassId == 0x400005f);
static_assert(TKZERegion::kClassId == 0x400003e && TKZERegion::kBaseClassId == 0x400009);
static_assert(TKZESphereRegion::kClassId == 0x40000b8 && TKZESphereRegion::kBaseClassId == 0x400003e);

// Taken from the array's size, so it follows when rows are added or removed and counts the rows
// without a creator too.
constexpr int32_t kRowCount = static_cast<int32_t>(sizeof kRows / sizeof kRows[0]);
// An index, one less than the row number. It serves twice: as the row RegisterSlowEffectClass
// takes, and as the end of the loop in RegisterCharacterClassRows, which thus covers indices 0 to
// 91. A numbered row added before it needs this value raised by one.
constexpr int32_t kSlowEffectRow = 92;  // row 93, after rows 1 to 92

}  // namespace

// Hands out the table itself, not a copy; it has static storage, so the pointer stays good for the
// whole run. A caller may pass null when it does not want the count. Rows made with VT_ROW_ABOVE
// are included, so the creator has to be tested before it is called.
const TCharacterClassRow* CharacterClassRows(int32_t* count) {
  if (count) *count = kRowCount;
  return kRows;
}

// Registers rows 1 to 92 in table order. All of them have a creator, and where a base is itself
// among these rows it comes before the classes derived from it, as with TCHealingEffectR in row 21
// and TCHealthPitAbsorbR in row 38. Keep that order when adding a row.
void RegisterCharacterClassRows() {
  for (int32_t i = 0; i < kSlowEffectRow; ++i)
    RegisterObjectClass(kRows[i].classId, kRows[i].baseClassId, kRows[i].creator);
}

// The loop above ends one row short of this class, so it takes this separate call, and the caller
// decides when it happens.
void RegisterSlowEffectClass() {
  const TCharacterClassRow& row = kRows[kSlowEffectRow];
  RegisterObjectClass(row.classId, row.baseClassId, row.creator);
}

// The given registrar takes the place of RegisterCharacterActionClasses and does not run in
// addition to it. A registrar passed here therefore has to cover the action classes by itself;
// null picks the default.
void RegisterCharacterNeighbourClasses(void (*actionRegistrar)()) {
  // The behaviour classes come with the behaviour class table.
  // Actions: the action classes themselves when they are installed.
  if (actionRegistrar)
    actionRegistrar();
  else
    RegisterCharacterActionClasses();
  // Skills and effects.
  RegisterObjectClass<TCHitHardEffect>();
  // These classes have no row in the table and are registered through the template form instead.
  // This is not TCHealedEffectR, which is row 28 and already registered by the row loop when the
  // start-up path is followed.
  RegisterObjectClass<TCHealedEffect>();
  RegisterObjectClass<TCEnemyBurnedEffect>();
  RegisterEffectClasses();
  RegisterObjectClass<TCMultiplayerBalanceBuffEffectR>();
  RegisterCharacterSkillClasses();
  InstallCharacterSkillServices();
  // Damage values (the perception record of objects is a row of the game's
  // object-class table).
  RegisterObjectClass<TDamageValues>();
}

// ---- The character registration ---------------------------------------------------

namespace {

// Null and entities of another kind both give null, so callers need one test only. A minion or an
// avatar passes as well, since the kind check follows base classes, and the static_cast is valid
// because that check comes first.
TCharacterE* AsCharacter(TKZEntity* entity) {
  return entity && entity->IsKindOf(TCharacterE::kClassId) ? static_cast<TCharacterE*>(entity) : nullptr;
}

// What entity filters ask of characters and groups.
const TEntityFilterServices kFilterServices = {
    [](TKZEntity* minion) -> int32_t {
      // The functions in this record are matched to its fields by position. The last three all
      // take and return an entity pointer, so swapping two of them would still compile and
      // silently exchange their answers. This one serves any character, whatever its parameter is
      // called, and its 0 stands for no character, no resource or a colour that is itself 0.
      TCharacterE* character = AsCharacter(minion);
      TCharacterR* bound = character ? character->GetCharacterResource() : nullptr;
      return bound ? bound->minionColour : 0;
    },
    [](TKZEntity* entity) -> bool {
      TCharacterE* character = AsCharacter(entity);
      // True while the character has another one recorded as ridden; it tells the rider, not the
      // mount.
      return character && character->riddenCharacter.Get();
    },
    [](TKZEntity* entity) -> TKZEntity* {
      TCharacterE* character = AsCharacter(entity);
      return character ? character->group.As<TKZEntity>() : nullptr;
    },
    [](TKZEntity* group) -> TKZEntity* {
      // Takes the group, not a member. A filter that starts from a character goes through the
      // function above first and then hands its result here; a null from there ends as null again.
      return group && group->IsKindOf(TGroupE::kClassId) ? static_cast<TGroupE*>(group)->leader.As<TKZEntity>()
                                                         : nullptr;
    },
    [](TKZEntity* entity) -> TKZEntity* {
      TCharacterE* character = AsCharacter(entity);
      return character ? character->GetSide() : nullptr;
    },
};
}  // namespace

namespace {

// The counterpart of AsCharacter for resources. It lets the service functions below accept any
// resource and treat a null or foreign one as not found.
TCharacterR* AsCharacterResource(TEResource* resource) {
  return resource && resource->IsKindOf(TCharacterR::kClassId) ? static_cast<TCharacterR*>(resource) : nullptr;
}

// Works in two steps: the name is turned into a place in the resource's appearance list, and the
// list is asked for the entry there. The name is not tested here, so null or an unknown name is
// left to those two calls.
TEObject* FindAppearanceOfResource(TEResource* resource, const char* name) {
  TCharacterR* character = AsCharacterResource(resource);
  return character ? character->appearances.list.GetAppearance(character->FindAppearanceByName(name)) : nullptr;
}

// The -1 given for a resource that is not a character's leaves out untouched. Otherwise the result
// and the handling of the appearance are those of SpawnWithAppearance; the appearance's kind is
// not checked here.
int32_t SpawnCharacter(TEResource* resource, TEObject* appearance, TERef& out) {
  TCharacterR* character = AsCharacterResource(resource);
  return character ? character->SpawnWithAppearance(appearance, out) : -1;
}

// Takes the general object that FindAppearanceOfResource returns, so a failed lookup can be passed
// straight in and comes out as -1.
int32_t AppearanceId(TEObject* appearance) {
  return appearance && appearance->IsKindOf(TCAppearance::kClassId) ? static_cast<TCAppearance*>(appearance)->id
                                                                   : -1;
}

// An empty screen name is reported as null, so a caller can tell that there is no name to show
// without testing for an empty text. The text is taken straight from the appearance's own string;
// copy it if it has to outlast the appearance.
const char* AppearanceDisplayName(TEResource* resource, int32_t appearanceId) {
  TCharacterR* character = AsCharacterResource(resource);
  const TCAppearance* appearance = character ? character->FindAppearance(appearanceId) : nullptr;
  return appearance && !appearance->screenName.IsEmpty() ? appearance->screenName.CStr() : nullptr;
}

}  // namespace

namespace {

// What target priority sets ask of a blinking minion: whether its player
// has locked on it.
bool LockedByOwnGroup(TKZEntity* minion) {
  // The cast is made without a kind check, unlike in the adapters above, so the caller has to pass
  // an entity that is a character. A character without a group gives false.
  const auto* group = static_cast<TCharacterE*>(minion)->group.As<TGroupE>();
  return group && group->HoldsTargetLockOn(minion);
}

}  // namespace

namespace {

void (*g_actionClassRegistrar)() = nullptr;

}  // namespace

// Only stores the pointer. RegisterCharacterClasses reads it in its last step, so it has to be set
// before that call; setting it later registers nothing by itself. Null brings back the default
// action registration.
void SetActionClassRegistrar(void (*registrar)()) { g_actionClassRegistrar = registrar; }
VT_HOOK("SetActionClassRegistrar", g_actionClassRegistrar != nullptr)

namespace {

// A character spawner hears its characters' deaths.
int32_t ForwardToSpawner(TCharacterE* character, const TCCharacterEvent& event, void* spawner) {
  // Nothing is filtered here: the id of whatever event arrives is passed on, and the rest of the
  // event is dropped. The spawner is the user pointer given when the listener was added.
  TCharacterSpawnerOE::OnCharacterEvent(character, event.id, spawner);
  return 0;
}

// Adds or removes the spawner's listener on one character. The listener gets the spawner as a
// plain pointer that keeps nothing alive, so the spawner has to stop watching before it goes away.
// Stopping for a character that was never watched changes nothing, and each stopping call removes
// one entry at most.
void WatchSpawnedCharacter(TKZEntity* entity, TCharacterSpawnerOE* spawner, bool watch) {
  if (!entity || !entity->IsKindOf(TCharacterE::kClassId)) return;
  auto* character = static_cast<TCharacterE*>(entity);
  if (watch) {
    character->AddInteractionListener(&ForwardToSpawner, spawner);
    return;
  }
  auto& listeners = character->collider.listeners;
  for (auto it = listeners.begin(); it != listeners.end(); ++it) {
    // Both parts have to match. The callback is shared by all spawners, so comparing it alone
    // could remove another spawner's entry, and the user pointer alone could belong to a different
    // kind of listener.
    if (it->callback == &ForwardToSpawner && it->user == spawner) {
      // The loop is left at once, because erasing makes the iterator unusable for the next step.
      listeners.erase(it);
      return;
    }
  }
}

// Gives the address of the set's own list, so changes made through it change the set, and the
// pointer is good only as long as the set lives. Null means there was no set or an entity of
// another kind.
TEObjectList* CharacterSetEntries(TKZEntity* set) {
  return set && set->IsKindOf(TCharacterSet::kClassId) ? &static_cast<TCharacterSet*>(set)->setItems : nullptr;
}

}  // namespace

// The filter, target priority and character services are replaced whole, the object services only
// in part. The lambdas capture nothing, so the installed functions depend on no object's lifetime
// and take all they need from their arguments.
void RegisterCharacterClasses() {
  SetEntityFilterServices(kFilterServices);
  // Starts from the record already installed and changes seven fields, so entries set by others
  // survive when it is put back. Starting from an empty record would drop them. For the same
  // reason, code that later installs a fresh record takes these seven away again.
  TObjectServices objectServices = GetObjectServices();
  objectServices.dismount = [](TKZEntity* rider) {
    if (rider && rider->IsKindOf(TCharacterE::kClassId)) static_cast<TCharacterE*>(rider)->Dismount(0.0f, nullptr);
  };
  objectServices.avoidsHazards = [](TKZEntity* character) {
    // Null and other kinds answer false before the flags are read. The masked value is compared
    // with 0, so the answer is right whichever bit the flag uses.
    return character && character->IsKindOf(TCharacterE::kClassId) &&
           (static_cast<TCharacterE*>(character)->stateFlags & TCharacterE::kStateAvoidHazards) != 0;
  };
  objectServices.characterSetEntries = &CharacterSetEntries;
  // Bone-link objects read the character's current pose; an index outside
  // its current bones (its model changed) answers -1.
  objectServices.findBone = [](TKZEntity* character, const char* name) -> int32_t {
    // A missing name is treated like a missing bone. Since -1 is the failure answer, a caller has
    // to test for a negative index before keeping it.
    if (!character || !character->IsKindOf(TCharacterE::kClassId) || !name) return -1;
    return static_cast<TCharacterE*>(character)->GetMixer()->FindBoneMatrixIndex(name);
  };
  objectServices.bonePose = [](TKZEntity* character, int32_t index, TEMatrix4x4* out) -> int32_t {
    if (!character || !character->IsKindOf(TCharacterE::kClassId) || !out) return -1;
    auto* host = static_cast<TCharacterE*>(character);
    // The matrix is copied with the character's present scale, so a result kept from earlier does
    // not follow a change of size. Any non-negative answer is turned into 0: a 3 from the mixer
    // becomes 0 and a -2 becomes -1, so callers see only these two values.
    return host->GetMixer()->CopyPoseMatrixScaled(index, out, host->GetScale()) >= 0 ? 0 : -1;
  };
  objectServices.corpseFading = [](TKZEntity* character) {
    return character && character->IsKindOf(TCharacterE::kClassId) &&
           (static_cast<TCharacterE*>(character)->stateFlags & TCharacterE::kStateDeathFade) != 0;
  };
  objectServices.watchCharacter = &WatchSpawnedCharacter;
  // The changes above were made on a local copy and take effect with this call. A field set after
  // it would be lost.
  SetObjectServices(objectServices);
  // Built from an empty record, not from the installed one, so fields other than lockedByOwnGroup
  // go back to their defaults.
  TTargetPriorityServices priorityServices;
  priorityServices.lockedByOwnGroup = &LockedByOwnGroup;
  SetTargetPriorityServices(priorityServices);
  // Also a new record: an entry somebody else installed earlier would not survive. The four
  // functions work together, from a name to an appearance, and from there to its id, its display
  // name or a spawned character.
  TCharacterServices services;
  services.findAppearanceByName = &FindAppearanceOfResource;
  services.spawnWithAppearance = &SpawnCharacter;
  services.appearanceId = &AppearanceId;
  services.appearanceDisplayName = &AppearanceDisplayName;
  SetCharacterServices(services);
  SetManaSoakSpender([](TKZEntity* owner, float mana) {
    if (owner && owner->IsKindOf(TCharacterE::kClassId)) {
      auto* character = static_cast<TCharacterE*>(owner);
      // Works from the mana at the time of the call: with 50 left and 12 to spend, SetMana gets
      // 38. The difference is not limited here, so spending 60 from 50 passes -10 on to SetMana.
      character->SetMana(character->GetMana() - mana);
    }
  });
  InstallCharacterItemLookup();
  InstallMinionServices();
  RegisterCharacterClassRows();
  // Reads the stored registrar at this moment; when none was set, it is null and the default
  // action classes are registered.
  RegisterCharacterNeighbourClasses(g_actionClassRegistrar);
}

