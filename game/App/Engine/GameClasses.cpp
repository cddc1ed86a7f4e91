// The game's own class registrations: 200 classes, each with its class id,
// its base class and its creator, registered in this order. Classes whose
// behaviour belongs to other parts of the game start here as shells that
// carry their class information only (so that archived objects keep the
// game's class ids and names); each moves to its own folder when it gains
// behaviour, and its row then names that class.
#include "effects/MultimediaBeam.h"
#include "effects/MultimediaFX.h"
#include "effects/MultimediaFeedback.h"
#include "game/App/Engine/GameClasses.h"

#include "base/Object/EHashMap.h"
#include "base/Object/EList.h"
#include "base/Object/ESettings.h"
#include "game/Commands/ClientCommands.h"
#include "game/Script/GameScriptCommands.h"
#include "game/App/Engine/CoreClasses.h"
#include "game/Camera/CameraManager.h"
#include "game/Camera/CameraResources.h"
#include "game/Camera/EditorCamera.h"
#include "game/Settings/Campaign/CampaignData.h"
#include "game/Settings/Maps/MapResources.h"
#include "game/Settings/Records/TutorialItems.h"
#include "game/Settings/System/CombatSettings.h"
#include "game/Settings/Records/CampaignRecords.h"
#include "game/Settings/Records/SettingsRecords.h"
#include "game/Characters/Catalogue/CharacterRecords.h"
#include "game/CutScene/Dialogue.h"
#include "game/Items/ItemSets.h"
#include "game/Machines/CommitFilter.h"
#include "game/Objects/Objects.h"
#include "game/Settings/Campaign/Game.h"
#include "game/Settings/System/GameplaySettings.h"
#include "game/Settings/Records/QACheats.h"
#include "game/Settings/Maps/Sides.h"
#include "game/Settings/Records/TargetPriorities.h"
#include "game/Settings/Records/Statistics.h"
#include "game/Characters/Core/Character.h"
#include "game/Entity/Core/AttachTracker.h"
#include "game/Entity/Core/LifeTracker.h"
#include "game/Entity/Core/LocalEntity.h"
#include "game/Entity/Scene/Minimap.h"
#include "game/Menus/Play/MinimapFog.h"
#include "game/Entity/Core/MinimapMarker.h"
#include "game/Menus/Play/MinimapDisplays.h"
#include "game/Grid/MoveFinder.h"
#include "game/Player/Player.h"
#include "game/Player/Spells/PlayerSpells.h"
#include "game/Settings/Maps/Map.h"
#include "game/World/World.h"
#include "kz/Core/KZResourceLink.h"
#include "kz/Core/KZSaveGameManager.h"
#include "kz/Entity/KZEntity.h"
#include "kz/Entity/KZEntityComponent.h"
#include "kz/Entity/KZEntityResource.h"
#include "kz/Entity/KZImage.h"
#include "kz/Entity/KZLocalEntity.h"
#include "kz/Entity/KZView.h"
#include "kz/Script/KZScriptControl.h"
#include "sound/Multimedia.h"
#include "kz/World/KZAnnouncement.h"
#include "kz/World/KZMapState.h"
#include "kz/World/KZResource.h"
#include "kz/World/KZResourceScript.h"

namespace {

// A class with its class information only.
#define VT_SHELL(Class, Base, classId) \
  class Class : public Base {          \
    TE_CLASS_INFO(Class, Base, classId) \
  };

// A settings list: the class of the records it creates and their name prefix.
#define VT_SETTINGS_LIST(Class, classId, itemClassId, prefix)                  \
  class Class : public TESettingsList {                                       \
    TE_CLASS_INFO(Class, TESettingsList, classId)                             \
                                                                              \
   public:                                                                    \
    const char* GetNamePrefix() const override { return prefix; }             \
    uint32_t GetItemClassId() const override { return itemClassId; }          \
  };

// A shell adds nothing to its base but its class information: a TDropResource behaves as a
// TKZResource and differs by its id, 0x46002e. The shells stand in the unnamed namespace, so other
// files cannot name these types and have to tell their objects by class id or handle them through
// the base. When a class gains a header of its own, its shell line here has to go: name lookup for
// VT_ROW starts inside this namespace and finds the shell first, so the row would go on creating
// shells without a build error.
VT_SHELL(TDropResource, TKZResource, 0x46002e)
VT_SHELL(TWheelAxleSC, TKZScriptControl, 0x46462a)
VT_SHELL(TMinionGateSC, TKZScriptControl, 0x46462b)
using CustomORBase = TCustomOR;
// CustomORBase is a plain alias, so the shell derives from TCustomOR itself and its row carries
// TCustomOR's class id as the base id. The alias has to come before this line, because the macro
// uses the name as the C++ base. TCustomOR has no row in kGameClassRows; the object-class table
// registers it, as its row 12.
VT_SHELL(TTransportableMagnetMarkerOR, CustomORBase, 0x46466a)
using CustomOEBase = TCustomOE;
// The same pattern with TCustomOE, which is row 11 of the object-class table. The three marker
// shells ending in OR, OE and SC have three different bases, so none can be cast to another; what
// ties them together here is only their neighbouring rows, with the ids 0x46466a, 0x46466b and
// 0x46466e.
VT_SHELL(TTransportableMagnetMarkerOE, CustomOEBase, 0x46466b)
VT_SHELL(TTransportableMagnetMarkerSC, TKZScriptControl, 0x46466e)
VT_SHELL(TCutSceneEventMRI, TMapResourceItem, 0x460654)
VT_SHELL(TMultimediaListR, TEObjectList, 0x460771)

#define VT_ROW(Class) {Class::kClassId, Class::kBaseClassId, &TECreateObject<Class>}

const TGameClassRow kGameClassRows[] = {
    VT_ROW(TResourcePack),
    VT_ROW(TResourceManager),
    VT_ROW(TSystemResourcePack),
    VT_ROW(TMap),
    VT_ROW(TLayer),
    VT_ROW(TMapHeader),
    VT_ROW(TSideE),
    VT_ROW(TGroupE),
    VT_ROW(TGroupELink),
    VT_ROW(TPlayerE),
    VT_ROW(TBlockWalkPlane),
    VT_ROW(TOldCamera),
    VT_ROW(TEditorCamera),
    VT_ROW(TSimulationData),
    VT_ROW(TClientSimulationData),
    VT_ROW(TDropResource),
    VT_ROW(TLifeTrackerR),
    VT_ROW(TLifeTrackerSC),
    VT_ROW(TLifeTrackerE),
    VT_ROW(TAreaMarkerSC),
    VT_ROW(TDockingAreaMarkerSC),
    VT_ROW(TWheelAxleSC),
    VT_ROW(TMinionGateSC),
    VT_ROW(TEntityFilter),
    VT_ROW(TGameStatistics),
    VT_ROW(TMinionData),
    VT_ROW(TMinionDataList),
    VT_ROW(TItemData),
    VT_ROW(TItemDataList),
    VT_ROW(TBonusData),
    VT_ROW(TBonusDataList),
    VT_ROW(TAbstractQuestData),
    VT_ROW(TTaskData),
    VT_ROW(TQuestData),
    VT_ROW(TTaskDataList),
    VT_ROW(TQuestDataList),
    VT_ROW(TBuyableData),
    VT_ROW(TBuyableDataList),
    VT_ROW(TForgePlan),
    VT_ROW(TForgePlanList),
    VT_ROW(TGame),
    VT_ROW(TTower),
    VT_ROW(TMapState),
    VT_ROW(TTargetPrioritySetOverrideResponses),
    VT_ROW(TTargetPrioritySet),
    VT_ROW(TTargetPrioritySetList),
    VT_ROW(TSourceInfo),
    VT_ROW(TSourceInfoList),
    VT_ROW(TDungeonEnemySettings),
    VT_ROW(TDungeonEnemySettingsList),
    VT_ROW(TDungeonEnemyData),
    VT_ROW(TDungeonEnemyDataList),
    VT_ROW(TAnnouncementE),
    VT_ROW(TAnnouncementSetE),
    VT_ROW(TCharacterSetList),
    VT_ROW(TCharacterSetItem),
    VT_ROW(TCharacterSet),
    VT_ROW(TItemSetItem),
    VT_ROW(TObjectSetItem),
    VT_ROW(TItemObjectSet),
    VT_ROW(TMetaVariableList),
    VT_ROW(TMetaBool),
    VT_ROW(TMetaInt),
    VT_ROW(TAbstractQuestSettings),
    VT_ROW(TTaskSettings),
    VT_ROW(TTaskSettingsList),
    VT_ROW(TQuestSettings),
    VT_ROW(TQuestSettingsList),
    VT_ROW(TBuyableSettings),
    VT_ROW(TBuyableSettingsList),
    VT_ROW(TGateSettings),
    VT_ROW(TGateSettingsList),
    VT_ROW(TGateLink),
    VT_ROW(TMapSettings),
    VT_ROW(TMapSettingsList),
    VT_ROW(TMapLink),
    VT_ROW(TDomainSettings),
    VT_ROW(TDomainSettingsList),
    VT_ROW(TDomainLink),
    VT_ROW(TConversationELink),
    VT_ROW(TConversationManager),
    VT_ROW(TConversationList),
    VT_ROW(TAnnouncementList),
    VT_ROW(TDialogueNode),
    VT_ROW(TTalkActionLink),
    VT_ROW(TAnnouncementNode),
    VT_ROW(TConversationNode),
    VT_ROW(TDialogueNodeActionSC),
    VT_ROW(TConversationE),
    VT_ROW(TAnnouncementO),
    VT_ROW(TAttachPoint),
    VT_ROW(TAttachPointList),
    VT_ROW(TCharacterSetLink),
    VT_ROW(TCameraSettingList),
    VT_ROW(TCameraSetting),
    VT_ROW(TSideRelationItem),
    VT_ROW(TMultimediaItemR),
    VT_ROW(TMultimediaR),
    VT_ROW(TMultimediaSFXSetItem),
    VT_ROW(TMultimediaFaceExpressionItem),
    VT_ROW(TMultimediaFXItem),
    VT_ROW(TMultimediaParticlePhysicsExplosionItem),
    VT_ROW(TMultimediaFXItemScaled),
    VT_ROW(TMultimediaShakeItem),
    VT_ROW(TMultimediaEnvironmentItem),
    VT_ROW(TMultimediaBeamItem),
    VT_ROW(TMultimediaTrailItem),
    VT_ROW(TMultimediaRumbleItem),
    VT_ROW(TMultimediaDeformationItem),
    VT_ROW(TCMultimediaR),
    VT_ROW(TMultimediaItemResourceList),
    VT_ROW(TMultimediaSFXFootstepItem),
    VT_ROW(TTriggerSC),
    VT_ROW(TATRAttachPointProp),
    VT_ROW(TATRAttachPointPropList),
    VT_ROW(TATRAttachVolumeAllowFilter),
    VT_ROW(TAttachTrackerR),
    VT_ROW(TAttachTrackerParentE),
    VT_ROW(TAttachTrackerChildE),
    VT_ROW(TAttachTrackerParentESC),
    VT_ROW(TATVCapsuleVolumeR),
    VT_ROW(TATVolumeDefinitionR),
    VT_ROW(TATVHookUpR),
    VT_ROW(TAttachTrackerVolumeR),
    VT_ROW(TAttachTrackerVolumeListR),
    VT_ROW(TAttachTrackerVolumesInfoR),
    VT_ROW(TTransportableMagnetMarkerOR),
    VT_ROW(TTransportableMagnetMarkerOE),
    VT_ROW(TTransportableMagnetMarkerSC),
    VT_ROW(TMapStatus),
    VT_ROW(TMapStatusList),
    VT_ROW(TCorruptionTitle),
    VT_ROW(TCorruptionTitleList),
    VT_ROW(TLoadingScreenSettings),
    VT_ROW(TLoadingScreenSettingsList),
    VT_ROW(TLoadingSoundSettings),
    VT_ROW(TLoadingSoundSettingsList),
    VT_ROW(TLoadingHintSettings),
    VT_ROW(TLoadingHintSettingsList),
    VT_ROW(TEnabledSkill),
    VT_ROW(TEnabledSkillList),
    VT_ROW(TCameraMapResource),
    VT_ROW(TCameraSequenceMR),
    VT_ROW(TCameraItemMR),
    VT_ROW(TCameraMRList),
    VT_ROW(TSimpleCameraMoveMR),
    VT_ROW(TSimpleCameraMoveI),
    VT_ROW(TTutorialItemR),
    VT_ROW(TCameraRailMR),
    VT_ROW(TCameraRailItemMR),
    VT_ROW(TCameraProfileResource),
    VT_ROW(TCameraSequenceMRSC),
    VT_ROW(TMapResourceList),
    VT_ROW(TMapResourceItem),
    VT_ROW(TCutSceneMR),
    VT_ROW(TCutSceneEventMRI),
    VT_ROW(TCutsceneMRLink),
    VT_ROW(TKillRecord),
    VT_ROW(TKillRecordMap),
    VT_ROW(TKillTracker),
    VT_ROW(TCutScenePreviewTCD),
    VT_ROW(TCharacterResourcePreview),
    VT_ROW(TScriptCheatData),
    VT_ROW(TStartSimulationTCD),
    VT_ROW(TGameTransitionInfo),
    VT_ROW(TFlammableObjectSC),
    VT_ROW(TQACheatData),
    VT_ROW(TPlayerSC),
    VT_ROW(TLocationData),
    VT_ROW(TTransportableCommitAcceptFilter),
    VT_ROW(TExpansionSystemPack),
    VT_ROW(TCMoveFinder),
    VT_ROW(TMinimapManagerE),
    VT_ROW(TMinimapManagerI),
    VT_ROW(TMinimapManagerV),
    VT_ROW(TMinimapList),
    VT_ROW(TMinimapRList),
    VT_ROW(TMinimapSelectionI),
    VT_ROW(TMinimapR),
    VT_ROW(TMinimap),
    VT_ROW(TMinimapData),
    VT_ROW(TMinimapDataList),
    VT_ROW(TMinimapMarkerR),
    VT_ROW(TMinimapMarkerER),
    VT_ROW(TMinimapMarkerI),
    VT_ROW(TMinimapMarkerV),
    VT_ROW(TMinimapMarkerSelectionI),
    VT_ROW(TMinimapMarkerLink),
    VT_ROW(TMinimapMarkerListR),
    VT_ROW(TMultimediaListR),
    VT_ROW(TCombatStatsModifier),
    VT_ROW(TLifeTrackerRSC),
    VT_ROW(TResourceCheatScriptList),
    VT_ROW(TInteractionType),
    VT_ROW(TInteractionTypeList),
    VT_ROW(TInteractionTypeLink),
    VT_ROW(TInteractionTypeSetItem),
    VT_ROW(TInteractionTypeSetItemList),
    VT_ROW(TInteractionTypeSet),
    VT_ROW(TInteractionTypeSetList),
};
#undef VT_ROW

// The array takes its length from its initialisers, so this compares the rows really written with
// the count that the header gives to callers. With rows of 16 bytes, 3200 / 16 = 200. Adding or
// dropping a row without changing kGameClassRowCount stops the build here; otherwise a caller that
// walks the pointer by that count would read past the end or miss the last rows. The check sees
// the number of rows only: a class listed twice or a changed order passes it.
static_assert(sizeof(kGameClassRows) / sizeof(kGameClassRows[0]) == kGameClassRowCount);

}  // namespace

// The table is local to this file, and this pointer is how other files reach it. It carries no
// length, so walk it with kGameClassRowCount: index 0 is TResourcePack and index 199 is
// TInteractionTypeSetList. The rows are constant, live as long as the program and are not the
// caller's to free.
const TGameClassRow* GetGameClassRows() { return kGameClassRows; }

// Registers the table first and the further classes after it. Since the first registration of an
// id stands, this order decides who wins: a class registered before this call keeps its own
// creator against the row here, and a row here keeps its creator against the calls below the loop.
// The loop looks at no result, so a row that loses its place does so silently. Callers get more
// than the 200 rows: the calls after the loop run too, and a second call would run them again.
void RegisterGameClassTable() {
  // An id registered before keeps its first registration; the next row follows.
  for (const TGameClassRow& row : kGameClassRows) RegisterObjectClass(row.classId, row.baseClassId, row.creator);
  // The settings, packs, typed lists and spell settings beyond the table.
  RegisterResourceManagerClasses();
  // What this call and its neighbours register is not part of kGameClassRows, so it shows up
  // neither in GetGameClassRows nor in kGameClassRowCount. Code that needs the complete set of
  // classes has to ask the registry instead of walking the rows.
  RegisterGameMapClasses();
  // The table has camera rows of its own, such as TCameraRailMR and TCameraProfileResource. They
  // are in the registry by now, so for an id that both would register, the table's entry is the
  // one that stays.
  RegisterCameraClasses();
  // This call and the next take nothing from the loop above and hand nothing back. Code that only
  // wants to read the rows can use GetGameClassRows, which triggers neither.
  InstallWorldServices();
  // The registration after this call passes a null creator, so TMetaVariable can be looked up as a
  // base class but not created by its id; TMetaBool and TMetaInt have creators in the table.
  InstallGameScriptCommands();
  // The abstract base of the meta variables creates nothing, but the registry
  // must know it: a variable list keeps only what derives from TESettings.
  RegisterObjectClass(TMetaVariable::kClassId, TMetaVariable::kBaseClassId, nullptr);
}

#undef VT_SHELL
#undef VT_SETTINGS_LIST
