// The game's class registrations: the order RegisterGameClasses keeps, and
// every row of the game's own table created through the class registry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "base/Memory/EHeap.h"
#include "base/Object/ESettings.h"
#include "base/System/EBaseLibrary.h"
#include "game/Components/ForcedSlide.h"
#include "game/Commands/ClientCommands.h"
#include "game/App/Engine/Core.h"
#include "game/App/Engine/GameClasses.h"
#include "game/App/Client/MotionTrails.h"
#include "game/Characters/Resources/Deformations.h"
#include "game/Characters/Animation/LookAtTargets.h"
#include "game/Player/Player.h"
#include "kz/Network/KZNetworkThread.h"
#include "game/Settings/Maps/ExplosionVolumes.h"
#include "game/Settings/Campaign/CampaignData.h"
#include "platform/CallLog.h"
#include "render/Device/REShaderProgram.h"
#include "game/Characters/Core/CharacterActionControl.h"
#include "game/Characters/Core/CharacterItems.h"
#include "game/Characters/Resources/CharacterBehaviors.h"
#include "game/Characters/Resources/FootprintCollider.h"
#include "kz/Entity/KZEntityList.h"
#include "sound/Multimedia.h"

namespace {

// One expected registration. The base is the direct one, not just some ancestor, and the name is
// compared letter for letter with what GetClassName answers.
struct Row {
  uint32_t classId;
  uint32_t baseClassId;
  const char* name;
};

// The game's own classes in registration order, with their bases.
const Row kRows[] = {
    {0x460006, 0x400001a, "TResourcePack"},
    {0x460005, 0x4000018, "TResourceManager"},
    {0x460007, 0x460006, "TSystemResourcePack"},
    {0x460003, 0x400001b, "TMap"},
    {0x460009, 0x400001c, "TLayer"},
    {0x460011, 0x400006a, "TMapHeader"},
    {0x460015, 0x4000003, "TSideE"},
    {0x460013, 0x4000003, "TGroupE"},
    {0x46007c, 0x40000a7, "TGroupELink"},
    {0x46001f, 0x460013, "TPlayerE"},
    {0x461036, 0x400009, "TBlockWalkPlane"},
    {0x46000e, 0x460093, "TOldCamera"},
    {0x46001c, 0x46000e, "TEditorCamera"},
    {0x460027, 0x4000015, "TSimulationData"},
    {0x460026, 0x4000055, "TClientSimulationData"},
    {0x46002e, 0x400005f, "TDropResource"},
    {0x463030, 0x400009, "TLifeTrackerR"},
    {0x463031, 0x4000098, "TLifeTrackerSC"},
    {0x463032, 0x400009, "TLifeTrackerE"},
    {0x464630, 0x4000098, "TAreaMarkerSC"},
    {0x46469a, 0x4000098, "TDockingAreaMarkerSC"},
    {0x46462a, 0x4000098, "TWheelAxleSC"},
    {0x46462b, 0x4000098, "TMinionGateSC"},
    {0x463039, 0x400009, "TEntityFilter"},
    {0x460047, 0x400009, "TGameStatistics"},
    {0x46003f, 0x400009, "TMinionData"},
    {0x460040, 0x40000a, "TMinionDataList"},
    {0x460043, 0x400009, "TItemData"},
    {0x460044, 0x40000a, "TItemDataList"},
    {0x460045, 0x400009, "TBonusData"},
    {0x460046, 0x40000a, "TBonusDataList"},
    {0x460140, 0x400009, "TAbstractQuestData"},
    {0x460142, 0x460140, "TTaskData"},
    {0x460041, 0x460140, "TQuestData"},
    {0x460141, 0x40000a, "TTaskDataList"},
    {0x460042, 0x40000a, "TQuestDataList"},
    {0x4600c3, 0x400009, "TBuyableData"},
    {0x4600c4, 0x40000a, "TBuyableDataList"},
    {0x4600d2, 0x400009, "TForgePlan"},
    {0x4600d3, 0x40000a, "TForgePlanList"},
    {0x460037, 0x4000014, "TGame"},
    {0x46004c, 0x400009, "TTower"},
    {0x460054, 0x4000065, "TMapState"},
    {0x46011f, 0x400009, "TTargetPrioritySetOverrideResponses"},
    {0x46003b, 0x400033, "TTargetPrioritySet"},
    {0x46003c, 0x400034, "TTargetPrioritySetList"},
    {0x46016a, 0x400033, "TSourceInfo"},
    {0x46016b, 0x400034, "TSourceInfoList"},
    {0x4600a7, 0x400033, "TDungeonEnemySettings"},
    {0x4600a8, 0x400034, "TDungeonEnemySettingsList"},
    {0x4600d8, 0x400009, "TDungeonEnemyData"},
    {0x460130, 0x40000a, "TDungeonEnemyDataList"},
    {0x460133, 0x4000104, "TAnnouncementE"},
    {0x460134, 0x4000102, "TAnnouncementSetE"},
    {0x460063, 0x40000a, "TCharacterSetList"},
    {0x460062, 0x400009, "TCharacterSetItem"},
    {0x460064, 0x4000003, "TCharacterSet"},
    {0x4600a0, 0x400009, "TItemSetItem"},
    {0x4600a9, 0x400009, "TObjectSetItem"},
    {0x46009f, 0x4000003, "TItemObjectSet"},
    {0x46005b, 0x400034, "TMetaVariableList"},
    {0x460059, 0x460058, "TMetaBool"},
    {0x46005a, 0x460058, "TMetaInt"},
    {0x46013d, 0x400033, "TAbstractQuestSettings"},
    {0x46013e, 0x46013d, "TTaskSettings"},
    {0x46013f, 0x400034, "TTaskSettingsList"},
    {0x46005c, 0x46013d, "TQuestSettings"},
    {0x46005d, 0x400034, "TQuestSettingsList"},
    {0x4600bf, 0x400033, "TBuyableSettings"},
    {0x4600c0, 0x400034, "TBuyableSettingsList"},
    {0x46011a, 0x400033, "TGateSettings"},
    {0x46011b, 0x400034, "TGateSettingsList"},
    {0x46015f, 0x400009, "TGateLink"},
    {0x46005e, 0x400033, "TMapSettings"},
    {0x46005f, 0x400034, "TMapSettingsList"},
    {0x4600bb, 0x400009, "TMapLink"},
    {0x460060, 0x400033, "TDomainSettings"},
    {0x4600b9, 0x400034, "TDomainSettingsList"},
    {0x4600ba, 0x400009, "TDomainLink"},
    {0x461116, 0x40000a7, "TConversationELink"},
    {0x461111, 0x400009, "TConversationManager"},
    {0x461109, 0x40000a, "TConversationList"},
    {0x461110, 0x40000a, "TAnnouncementList"},
    {0x461100, 0x400009, "TDialogueNode"},
    {0x461115, 0x400009, "TTalkActionLink"},
    {0x461101, 0x461100, "TAnnouncementNode"},
    {0x461102, 0x461100, "TConversationNode"},
    {0x461104, 0x4000098, "TDialogueNodeActionSC"},
    {0x461112, 0x4000003, "TConversationE"},
    {0x461108, 0x400009, "TAnnouncementO"},
    {0x46105a, 0x400009, "TAttachPoint"},
    {0x46105b, 0x40000a, "TAttachPointList"},
    {0x460061, 0x40000a7, "TCharacterSetLink"},
    {0x460074, 0x40000a, "TCameraSettingList"},
    {0x460073, 0x4000003, "TCameraSetting"},
    {0x460077, 0x400009, "TSideRelationItem"},
    {0x460754, 0x400009, "TMultimediaItemR"},
    {0x460750, 0x460755, "TMultimediaR"},
    {0x460758, 0x460754, "TMultimediaSFXSetItem"},
    {0x46075b, 0x460754, "TMultimediaFaceExpressionItem"},
    {0x460756, 0x460754, "TMultimediaFXItem"},
    {0x46083b, 0x460754, "TMultimediaParticlePhysicsExplosionItem"},
    {0x46076e, 0x460756, "TMultimediaFXItemScaled"},
    {0x46075e, 0x460754, "TMultimediaShakeItem"},
    {0x460773, 0x460754, "TMultimediaEnvironmentItem"},
    {0x460774, 0x460754, "TMultimediaBeamItem"},
    {0x460779, 0x460754, "TMultimediaTrailItem"},
    {0x46077a, 0x460754, "TMultimediaRumbleItem"},
    {0x46077b, 0x460754, "TMultimediaDeformationItem"},
    {0x460763, 0x460750, "TCMultimediaR"},
    {0x460755, 0x40000a, "TMultimediaItemResourceList"},
    {0x460772, 0x460758, "TMultimediaSFXFootstepItem"},
    {0x463054, 0x4000098, "TTriggerSC"},
    {0x463055, 0x400009, "TATRAttachPointProp"},
    {0x463056, 0x40000a, "TATRAttachPointPropList"},
    {0x46310e, 0x400009, "TATRAttachVolumeAllowFilter"},
    {0x463051, 0x400009, "TAttachTrackerR"},
    {0x463052, 0x400009, "TAttachTrackerParentE"},
    {0x463053, 0x400009, "TAttachTrackerChildE"},
    {0x463057, 0x4000098, "TAttachTrackerParentESC"},
    {0x463107, 0x400009, "TATVCapsuleVolumeR"},
    {0x463108, 0x400009, "TATVolumeDefinitionR"},
    {0x463109, 0x400009, "TATVHookUpR"},
    {0x46310a, 0x400009, "TAttachTrackerVolumeR"},
    {0x46310b, 0x40000a, "TAttachTrackerVolumeListR"},
    {0x46310c, 0x400009, "TAttachTrackerVolumesInfoR"},
    {0x46466a, 0x46461d, "TTransportableMagnetMarkerOR"},
    {0x46466b, 0x46461c, "TTransportableMagnetMarkerOE"},
    {0x46466e, 0x4000098, "TTransportableMagnetMarkerSC"},
    {0x460083, 0x400009, "TMapStatus"},
    {0x460084, 0x40000a, "TMapStatusList"},
    {0x460085, 0x400033, "TCorruptionTitle"},
    {0x460086, 0x400034, "TCorruptionTitleList"},
    {0x46012a, 0x400033, "TLoadingScreenSettings"},
    {0x46012b, 0x400034, "TLoadingScreenSettingsList"},
    {0x460136, 0x400033, "TLoadingSoundSettings"},
    {0x460137, 0x400034, "TLoadingSoundSettingsList"},
    {0x46012c, 0x400033, "TLoadingHintSettings"},
    {0x46012d, 0x400034, "TLoadingHintSettingsList"},
    {0x460087, 0x400009, "TEnabledSkill"},
    {0x460088, 0x40000a, "TEnabledSkillList"},
    {0x46073a, 0x4000003, "TCameraMapResource"},
    {0x460731, 0x46073a, "TCameraSequenceMR"},
    {0x460730, 0x400009, "TCameraItemMR"},
    {0x460733, 0x40000a, "TCameraMRList"},
    {0x460735, 0x460730, "TSimpleCameraMoveMR"},
    {0x460737, 0x460736, "TSimpleCameraMoveI"},
    {0x46008d, 0x400005f, "TTutorialItemR"},
    {0x46073b, 0x46073a, "TCameraRailMR"},
    {0x46073c, 0x460730, "TCameraRailItemMR"},
    {0x460121, 0x400005f, "TCameraProfileResource"},
    {0x46073e, 0x4000098, "TCameraSequenceMRSC"},
    {0x460651, 0x40000a, "TMapResourceList"},
    {0x460652, 0x400009, "TMapResourceItem"},
    {0x460653, 0x460650, "TCutSceneMR"},
    {0x460654, 0x460652, "TCutSceneEventMRI"},
    {0x46065a, 0x40000a7, "TCutsceneMRLink"},
    {0x46900a, 0x400009, "TKillRecord"},
    {0x46900b, 0x40002f, "TKillRecordMap"},
    {0x469009, 0x40000a, "TKillTracker"},
    {0x46066b, 0x4000300, "TCutScenePreviewTCD"},
    {0x4640df, 0x400009, "TCharacterResourcePreview"},
    {0x4600c7, 0x400009, "TScriptCheatData"},
    {0x460672, 0x400030b, "TStartSimulationTCD"},
    {0x460673, 0x400009, "TGameTransitionInfo"},
    {0x46602b, 0x4000098, "TFlammableObjectSC"},
    {0x4600d1, 0x400009, "TQACheatData"},
    {0x460676, 0x4000098, "TPlayerSC"},
    {0x460075, 0x400009, "TLocationData"},
    {0x4600d9, 0x400009, "TTransportableCommitAcceptFilter"},
    {0x4600de, 0x460006, "TExpansionSystemPack"},
    {0x464037, 0x4000039, "TCMoveFinder"},
    {0x46bbf0, 0x4000003, "TMinimapManagerE"},
    {0x46bbf1, 0x4000046, "TMinimapManagerI"},
    {0x46bbf2, 0x4000043, "TMinimapManagerV"},
    {0x46bc04, 0x40000a, "TMinimapList"},
    {0x46bc06, 0x40000a, "TMinimapRList"},
    {0x46bc07, 0x400004b, "TMinimapSelectionI"},
    {0x46bc05, 0x400009, "TMinimapR"},
    {0x46bc03, 0x400009, "TMinimap"},
    {0x46bc08, 0x400009, "TMinimapData"},
    {0x46bc09, 0x40000a, "TMinimapDataList"},
    {0x46bc13, 0x400000b, "TMinimapMarkerR"},
    {0x46bc14, 0x400009, "TMinimapMarkerER"},
    {0x46bc11, 0x4000046, "TMinimapMarkerI"},
    {0x46bc12, 0x4000043, "TMinimapMarkerV"},
    {0x46bc15, 0x400004b, "TMinimapMarkerSelectionI"},
    {0x46bc16, 0x400008c, "TMinimapMarkerLink"},
    {0x46bc17, 0x400005d, "TMinimapMarkerListR"},
    {0x460771, 0x40000a, "TMultimediaListR"},
    {0x46bc2b, 0x400009, "TCombatStatsModifier"},
    {0x460119, 0x40000fb, "TLifeTrackerRSC"},
    {0x4600cf, 0x40000a, "TResourceCheatScriptList"},
    {0x460147, 0x400033, "TInteractionType"},
    {0x460148, 0x400034, "TInteractionTypeList"},
    {0x460149, 0x400036, "TInteractionTypeLink"},
    {0x46014a, 0x400033, "TInteractionTypeSetItem"},
    {0x46014b, 0x400034, "TInteractionTypeSetItemList"},
    {0x46014c, 0x400033, "TInteractionTypeSet"},
    {0x46014d, 0x400034, "TInteractionTypeSetList"},
};

// Bases of rows that are not registered by this table, down to a registered
// engine class.
const uint32_t kStandInChains[][6] = {
    {0x46000e, 0x460093, 0x4000059, 0x410001},              // old camera over the cameras
    {0x46466a, 0x46461d, 0x461043, 0x463035, 0x4000074, 0x400000b},  // custom object resource
    {0x46466b, 0x46461c, 0x461040, 0x463033, 0x4000072, 0x4000003},  // custom object entity
    {0x460059, 0x460058, 0x400033},                          // meta variables over settings
    {0x460653, 0x460650, 0x4000003},                         // cut-scene map resource
    {0x460133, 0x4000104, 0x4000003},                        // announcements
    {0x46bc07, 0x400004b},                                   // image selections
    {TForcedSlideDWPCE::kClassId, TKZDynamicWalkPlaneCE::kClassId},  // the forced slide (components group)
};

// Counts its destruction.
int g_heldDestroyed = 0;
// Stands in a reference before a creator runs, so that the counter shows whether the creator
// released what was there. The counter is global and has to be set to 0 before each use.
struct Held : TEObject {
  ~Held() override { ++g_heldDestroyed; }
};

// Takes each character as unsigned char because std::toupper is undefined for negative values,
// which a plain char can hold.
std::string Upper(const char* name) {
  std::string text(name);
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

// A stack heap with no room left.
struct UsedUpStackHeap : TEStackHeap {
  // The first request takes all but 256 bytes in one go. The loop then takes single bytes until
  // Alloc returns null, so that not even the smallest object finds room. The heap is used up as
  // soon as it is constructed.
  UsedUpStackHeap() : TEStackHeap(nullptr) {
    Alloc(kBufferSize - 256);
    while (Alloc(1)) {
    }
  }
};

// Gives each test the game classes registered exactly once, whatever count an earlier test left
// behind. Tests may register again or shut down in between, since TearDown runs the count back to
// 0.
class GameClasses : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(StartupBaseLibrary(), S_OK);
    while (GetGameClassesCount() > 0) ShutdownGameClasses();
    // Cleared after the shut-down loop and before the registration: shutting down writes to the
    // same log, and the order test must see the entries of this start-up alone.
    plat::CallLogClear();
    // The first registration may answer any value that is not negative. A repeated one answers
    // exactly 0, as the order test checks.
    ASSERT_GE(RegisterGameClasses(), 0);
  }
  // A single shut-down would not do here, as the order test leaves the count at 2. The game
  // classes go before the base library, the reverse of SetUp.
  void TearDown() override {
    while (GetGameClassesCount() > 0) ShutdownGameClasses();
    ShutdownBaseLibrary();
  }
};

// Walks the call log with a cursor at the entry last matched and expects each name in the very
// next entry. With the first name at entry 0, the 23 names must fill entries 0 to 22.
TEST_F(GameClasses, RegistrationRunsItsGroupsInOrderOnceAndCountsLaterCalls) {
  // The action and skill classes are registered inside RegisterCharacterClasses.
  const char* order[] = {"RegisterGameClassTable",       "RegisterFaceAnimationClasses",  "RegisterBlockClasses",
                         "RegisterOcclusionFadeClasses", "RegisterLocalEntityClasses",    "RegisterCharacterClasses",
                         "RegisterConditionClasses",     "RegisterPlayerSpellClasses",    "RegisterSlowEffectClass",
                         "RegisterItemClasses",          "RegisterProjectileClasses",     "RegisterGoalGraphClasses",
                         "RegisterPhysicsObjectClasses", "RegisterComponentClasses",      "RegisterClientCommandClasses",
                         "RegisterBehaviorClasses",      "RegisterMinionBehaviorClasses", "RegisterMotionTrailShaders",
                         "RegisterCutSceneTrackItemClasses", "RegisterMovePathClasses",   "RegisterFormationClasses",
                         "RegisterPlayerClasses",        "RegisterGameClasses"};
  // One after the other, nothing logged between them.
  int at = plat::CallLogFind(order[0]) - 1;
  // CallLogFind gives -1 for a name it does not find, which would make the cursor -2. An entry at
  // 0 gives -1, the lowest value allowed.
  ASSERT_GE(at, -1);
  for (const char* step : order) {
    // The search starts behind the last match, so an earlier entry of the same name cannot satisfy
    // this step.
    const int found = plat::CallLogFind(step, at + 1);
    EXPECT_EQ(found, at + 1) << step;
    // A missing step gives -1, and max then keeps the cursor where it was. The next step is still
    // looked for in the right place, so one missing group does not make all the later ones fail. A
    // step found too late moves the cursor on to it.
    at = std::max(at, found);
  }
  // Registering a name again is expected to give the number it already has, so this compares what
  // start-up stored with the number for "MotionTrail".
  EXPECT_EQ(GetMotionTrailVertexShader(), RegisterVertexShaderName("MotionTrail"));
  EXPECT_EQ(GetMotionTrailPixelShader(), RegisterPixelShaderName("MotionTrail"));
  // The two comparisons above would also hold if both sides were the same negative number.
  EXPECT_GE(GetMotionTrailVertexShader(), 0);
  EXPECT_EQ(TExplosionVolume::GetSamplingGridSize(), 10 * 10 * 10);

  // The log's size is taken after the shader names were registered again, so that entries those
  // calls may write are not blamed on the second RegisterGameClasses.
  const size_t logged = plat::CallLogEntries().size();
  EXPECT_EQ(RegisterGameClasses(), 0);
  EXPECT_EQ(plat::CallLogEntries().size(), logged);
  // SetUp's call and the one above. The second call raises the count without running any group,
  // and it takes as many shut-downs to undo.
  EXPECT_EQ(GetGameClassesCount(), 2);
}

// Start-up installs the player's camera as what a "Camera Follow" look-at
// points along when it has no other target.
TEST_F(GameClasses, StartUpPointsAPlayersLookAtAlongItsCamera) {
  // Empties the look-at services first, so that the camera direction seen below can only come from
  // the start-up that follows.
  SetLookAtServices({});
  while (GetGameClassesCount() > 0) ShutdownGameClasses();
  // The count has to be back at 0 for this call to do the work. With the classes still registered
  // it would only count, and the services would stay empty.
  ASSERT_GE(RegisterGameClasses(), 0);

  // Declared before the deformation, so these references are destroyed after it and the
  // configuration and character it was given outlive it.
  TERef playerHeld, otherGroupHeld, characterHeld, configurationHeld;
  playerHeld.Adopt(new TPlayerE);
  otherGroupHeld.Adopt(new TGroupE);
  characterHeld.Adopt(new TCharacterE);
  configurationHeld.Adopt(new TLookAtConfiguration);
  auto* player = playerHeld.As<TPlayerE>();
  auto* character = characterHeld.As<TCharacterE>();
  auto* configuration = configurationHeld.As<TLookAtConfiguration>();
  configuration->cameraFollow = 1;
  TLookAtDeformation look;
  look.SetConfiguration(configuration);
  look.ActivateWith(character, nullptr);

  // In a network game the pointed bones would differ between stations (a
  // camera is known only to its own): no camera direction there.
  struct Case {
    // The field player chooses which group the character belongs to, a TPlayerE or a plain
    // TGroupE. The camera values are written to the player either way, so the "not a player" case
    // differs from the first in the group alone.
    const char* what;
    bool player, valid;
    TEVector3 forward;
    bool networked, splitScreen;
    bool points;
  } cases[] = {
      {"a player's reported camera", true, true, {0.6f, -0.5f, 0.8f}, false, false, true},
      {"not reported yet", true, false, {0.6f, -0.5f, 0.8f}, false, false, false},
      {"straight down", true, true, {0.0f, -1.0f, 0.0f}, false, false, false},
      {"not a player", false, true, {0.6f, -0.5f, 0.8f}, false, false, false},
      {"networked", true, true, {0.6f, -0.5f, 0.8f}, true, false, false},
      {"split-screen match", true, true, {0.6f, -0.5f, 0.8f}, false, true, false},
  };
  // Compared with the first case, each later one changes a single condition, so a failure names
  // the condition that was not respected.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // These flags are global and outlive the loop. They are set again for each case and put back
    // after the last one.
    SetNetworkGameFlags(c.networked, c.splitScreen);
    player->control.camera.valid = c.valid;
    player->control.camera.forward = c.forward;
    character->group = c.player ? playerHeld.Get() : otherGroupHeld.Get();
    // Leaves a direction that no case expects. Point must replace it where the camera is followed
    // and drop it where it is not, so a Point that did nothing would fail every case.
    look.SetTargetDirection({1.0f, 2.0f, 3.0f});
    look.Point();
    if (c.points) {
      EXPECT_EQ(look.targetMode, TDeformation::kTargetDirection);
      EXPECT_EQ(look.targetPoint.x, c.forward.x);
      // The height is dropped: (0.6, -0.5, 0.8) becomes (0.6, 0, 0.8). That vector already has
      // length 1, as 0.36 + 0.64 = 1, so x and z can be compared exactly. Looking straight down
      // leaves (0, 0, 0), which is no direction, hence that case does not point.
      EXPECT_EQ(look.targetPoint.y, 0.0f);
      EXPECT_EQ(look.targetPoint.z, c.forward.z);
    } else {
      EXPECT_EQ(look.targetMode, TDeformation::kTargetNone);
    }
  }
  // Back to the conditions of the first case, with a player's group, a valid camera and no
  // network, so that the setting alone can be what stops the pointing. The camera's forward is
  // still the last case's.
  SetNetworkGameFlags(false, false);
  configuration->cameraFollow = 0;
  character->group = playerHeld.Get();
  player->control.camera.valid = true;
  look.Point();
  EXPECT_EQ(look.targetMode, TDeformation::kTargetNone) << "Camera Follow off";
  // Ends the deformation while its character and configuration still exist, and then takes the
  // character out of the player's group before the references let go of both.
  look.Deactivate();
  character->group = nullptr;
}

// Compares three sources for each class: the game's table, the registry and the created object
// itself. kRows is read with the table's index, so a class added to the table needs its row here
// at the same position.
TEST_F(GameClasses, EveryRowIsCreatedByItsIdWithItsWholeChain) {
  const TGameClassRow* table = GetGameClassRows();
  for (int32_t i = 0; i < kGameClassRowCount; ++i) {
    const Row& row = kRows[i];
    SCOPED_TRACE(row.name);
    EXPECT_EQ(table[i].classId, row.classId);
    EXPECT_EQ(table[i].baseClassId, row.baseClassId);
    uint32_t base = 0;
    // Fatal, because the created object and the chain walk below rest on the registry knowing this
    // id.
    ASSERT_EQ(GetBaseClassId(row.classId, &base), S_OK);
    EXPECT_EQ(base, row.baseClassId);

    TERef created;
    ASSERT_EQ(CreateObjectByClassId(row.classId, created), S_OK);
    EXPECT_EQ(created->GetClassId(), row.classId);
    EXPECT_EQ(created->GetBaseClassId(), row.baseClassId);
    EXPECT_STREQ(created->GetClassName(), row.name);
    // The reference passed in is the one owner. A creator that kept or leaked a reference of its
    // own would show 2.
    EXPECT_EQ(created->GetRefCount(), 1);
    // Down the chain as far as the registry knows it, then the root.
    for (uint32_t id = row.classId; GetBaseClassId(id, &base) == S_OK; id = base) EXPECT_TRUE(created->IsKindOf(base)) << std::hex << base;
    EXPECT_TRUE(created->IsKindOf(row.baseClassId));
    // Asked separately because the walk above ends at the first id the registry does not know,
    // which can come before the root.
    EXPECT_TRUE(created->IsKindOf(TEObject::kClassId));
    // An id outside the chain has to be refused, or an IsKindOf that always said yes would pass
    // the checks above.
    EXPECT_FALSE(created->IsKindOf(0x46ffff));
    // The name is given in upper case here and the root's in lower case below, so the comparison
    // by name has to ignore case. A null name is answered with false.
    EXPECT_TRUE(created->IsKindOfName(Upper(row.name).c_str()));
    EXPECT_TRUE(created->IsKindOfName("teobject"));
    EXPECT_FALSE(created->IsKindOfName(nullptr));
  }
  // Follows chains through classes that this table does not register. A walk through the registry
  // may stop at such a gap, so the ids are written out and put to the object itself.
  for (const auto& chain : kStandInChains) {
    TERef created;
    ASSERT_EQ(CreateObjectByClassId(chain[0], created), S_OK);
    for (uint32_t id : chain) {
      // The rows are six ids wide and the shorter chains are filled up with zeros, which are not
      // class ids.
      if (id == 0) continue;
      EXPECT_TRUE(created->IsKindOf(id)) << std::hex << chain[0] << " " << id;
    }
  }
}

// Covers both outcomes of a creator. On success the old object is released once and the new one
// has a single reference. On failure the reference still holds what it held before.
TEST_F(GameClasses, CreatorsReplaceTheHeldObjectAndLeaveItOnExhaustedMemory) {
  const TGameClassRow* table = GetGameClassRows();
  for (int32_t i = 0; i < kGameClassRowCount; ++i) {
    g_heldDestroyed = 0;
    TERef reference;
    reference.Adopt(new Held);
    // Calls the table's creator directly, without the registry's lookup by id, so the replacing
    // seen here is the creator's own work.
    table[i].creator(reference);
    EXPECT_EQ(g_heldDestroyed, 1) << kRows[i].name;
    ASSERT_TRUE(reference);
    EXPECT_EQ(reference->GetClassId(), kRows[i].classId);
    EXPECT_EQ(reference->GetRefCount(), 1);
  }

  TERef held;
  held.Adopt(new Held);
  // Kept for comparison only. One held object goes through all the failing creations, so a single
  // creator that released or replaced it would show from its row onwards.
  TEObject* before = held.Get();
  {
    // The heap is built before the guard that puts it in use, and the block ends with the guard
    // destroyed first. The held object was made outside the block and does not depend on this
    // heap.
    UsedUpStackHeap heap;
    TEHeapScopeGuard scope(&heap);
    for (const Row& row : kRows) {
      EXPECT_EQ(CreateObjectByClassId(row.classId, held), E_FAIL) << row.name;
      EXPECT_EQ(held.Get(), before);
    }
  }
  // Checked after the loop, so a reference added or dropped by any of the failed creations would
  // show here.
  EXPECT_EQ(held->GetRefCount(), 1);
}

// The name of a new item is the list's prefix with a number behind it, starting at 1. Prefixes may
// contain spaces, as in "Interaction Type Set1".
TEST_F(GameClasses, SettingsListsNameTheirItemsByPrefixAndNextId) {
  struct Case {
    uint32_t listId, itemId;
    const char* first;
  };
  // The third list makes plain TESettings items, while the others make a class of their own, so
  // the item class is given for each list.
  const Case cases[] = {{0x460137, 0x460136, "LoadingSound1"},
                        {0x46014d, 0x46014c, "Interaction Type Set1"},
                        {0x46005b, TESettings::kClassId, "Variable1"},
                        {0x4600b9, 0x460060, "Domain1"}};
  for (const Case& c : cases) {
    TERef list;
    ASSERT_EQ(CreateObjectByClassId(c.listId, list), S_OK);
    auto* settings = list.As<TESettingsList>();
    ASSERT_NE(settings, nullptr);
    TERef item;
    settings->CreateItem(item);
    auto* record = item.As<TESettings>();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->GetClassId(), c.itemId);
    EXPECT_STREQ(record->GetName(), c.first);
    // Puts the second item into the reference that held the first. The number still has to go on
    // to 2.
    settings->CreateItem(item);
    // Builds the expected name by cutting off the last character: "Domain1" gives "Domain" and
    // then "Domain2". This works because each first name ends in a single digit.
    EXPECT_EQ(std::string(item.As<TESettings>()->GetName()), std::string(c.first, strlen(c.first) - 1) + "2");
  }
}

// Checks some classes by creating them and others only through the registry. The troop classes are
// compared with their direct base, which is stricter than IsClassDerivedFrom.
TEST_F(GameClasses, FormationClassesAreRegisteredWithTheirBases) {
  TERef wedge;
  ASSERT_EQ(CreateObjectByClassId(0x460135, wedge), S_OK);
  EXPECT_STREQ(wedge->GetClassName(), "TInverseWedgeFormation");
  EXPECT_TRUE(IsClassDerivedFrom(0x460135, 0x460066));
  EXPECT_TRUE(wedge->IsKindOfName("TGroupFormation"));
  EXPECT_TRUE(IsClassDerivedFrom(0x46010F, 0x460066)) << "flex circle";
  // The sweep circle's id is the loading-sound settings': those stay the
  // registry's.
  EXPECT_FALSE(IsClassDerivedFrom(0x460136, 0x460066));
  // The troop formation's resource, layouts, entity and controller, with
  // their bases.
  const uint32_t troop[][2] = {{0x46BC23, 0x461043}, {0x46BC24, 0x400009}, {0x46BC25, 0x46BC24},
                               {0x46BC26, 0x46BC25}, {0x46BC2C, 0x46BC24}, {0x46BC35, 0x46BC2C},
                               {0x46BC2E, 0x46BC24}, {0x46BC37, 0x46BC2E}, {0x46BC20, 0x461040},
                               {0x46BC21, 0x461041}, {0x46BC22, 0x461042}, {0x46BC32, 0x400009}};
  // Each pair is a class and its direct base. 0x46BC26 leads to 0x46BC25, then 0x46BC24, then
  // 0x400009. If a class in the middle were skipped, the derivation from the last would still
  // hold, but this comparison would fail.
  for (const auto& row : troop) {
    uint32_t base = 0;
    ASSERT_EQ(GetBaseClassId(row[0], &base), S_OK) << std::hex << row[0];
    EXPECT_EQ(base, row[1]) << std::hex << row[0];
  }
  TERef box;
  // The loop above looks up ids only. This shows that one of those classes can be made as well and
  // answers its own name.
  ASSERT_EQ(CreateObjectByClassId(0x46BC25, box), S_OK);
  EXPECT_STREQ(box->GetClassName(), "TBoxFormationDefiner");
}

// Start-up registers the minion behaviours and their resources under their
// bases, so a pack's minion behaviour resource is read as its class; the
// follow behaviour too, which the roster asks for by its class.
TEST_F(GameClasses, MinionBehaviorClassesAreRegisteredWithTheirBases) {
  TERef green;
  ASSERT_EQ(CreateObjectByClassId(0x46a02e, green), S_OK);
  EXPECT_STREQ(green->GetClassName(), "TGreenAttackMBR");
  uint32_t base = 0;
  // The direct base is compared by id here, while the colour variants below only have to derive
  // from the class named, with or without classes in between.
  ASSERT_EQ(GetBaseClassId(0x46a02e, &base), S_OK);
  EXPECT_EQ(base, 0x46a021u);
  EXPECT_TRUE(IsClassDerivedFrom(0x46a01e, 0x46a02b)) << "the red attack under the blue";
  EXPECT_TRUE(IsClassDerivedFrom(0x46a035, 0x46a014)) << "the blue flag under the brown";
  EXPECT_TRUE(IsClassDerivedFrom(0x46a037, 0x46a018)) << "the blue guard under the brown";
  TERef send;
  ASSERT_EQ(CreateObjectByClassId(0x469028, send), S_OK);
  EXPECT_STREQ(send->GetClassName(), "TSendMBR");
  // The variable still holds the base read for the earlier class. The assertion ends the test if
  // the lookup fails, so the old value is not compared. This class is looked up and not created.
  ASSERT_EQ(GetBaseClassId(0x464904, &base), S_OK) << "the follow behaviour";
  EXPECT_EQ(base, 0x46402cu);
}

// The behaviour table's minion classes are the minion module's: each
// resource makes its behaviour (a shell resource makes none), and the
// tasks' forced behaviours are created by their ids.
TEST_F(GameClasses, MinionClassesOfTheBehaviourTableAreTheMinionModules) {
  // Goes from a resource id to the resource, has it make its behaviour and compares the class of
  // what came out. A resource left registered without its behaviour would be created but fail at
  // the empty reference.
  const struct {
    uint32_t resource;
    uint32_t behavior;
  } pairs[] = {{0x4640de, 0x4640dd}, {0x4640fd, 0x4640fc}, {0x4640fb, 0x4640fa}, {0x464149, 0x464148}};
  for (const auto& pair : pairs) {
    TERef made;
    ASSERT_EQ(CreateObjectByClassId(pair.resource, made), S_OK) << std::hex << pair.resource;
    // Has to hold before the object is used as a TCBehaviorResource in the call to CreateBehavior.
    ASSERT_TRUE(made->IsKindOf(TCBehaviorResource::kClassId));
    TERef behavior;
    made.As<TCBehaviorResource>()->CreateBehavior(behavior);
    // Fatal, since the next line reads the class id through this reference.
    ASSERT_TRUE(behavior.Get()) << std::hex << pair.resource;
    EXPECT_EQ(behavior->GetClassId(), pair.behavior);
  }
  // These ids have no resource in this test. Being created from the registry is all that is asked
  // of them.
  for (uint32_t forced : {0x46bc48u, 0x46bc4bu, 0x46bc4cu}) {
    TERef made;
    EXPECT_EQ(CreateObjectByClassId(forced, made), S_OK) << std::hex << forced;
  }
}

TEST_F(GameClasses, ClientCommandClassesAreRegisteredWithTheirBases) {
  EXPECT_TRUE(AreClientCommandClassesRegistered());
  EXPECT_TRUE(IsClassDerivedFrom(TFrustumFOVUpdateCommand::kClassId, TFrustumUpdateCommand::kClassId));
  EXPECT_TRUE(IsClassDerivedFrom(TMoveCommand::kClassId, TKZClientCommand::kClassId));
  uint32_t base = 0;
  // The direct base is compared by id, and the names below then cover the chain up to the root on
  // a created object.
  ASSERT_EQ(GetBaseClassId(TStartGameCommand::kClassId, &base), S_OK);
  EXPECT_EQ(base, 0x460807u);
  TERef start;
  ASSERT_EQ(CreateObjectByClassId(TStartGameCommand::kClassId, start), S_OK);
  for (const char* name : {"TStartGameCommand", "TServerCommand", "TKZServerCommand", "TEObject"})
    EXPECT_TRUE(start->IsKindOfName(name)) << name;
  // The cast is not checked at run time. It relies on the object having been created by
  // TStartGameCommand's own id.
  const auto* game = static_cast<TStartGameCommand*>(start.Get());
  // The values a new command has before anyone fills it in: both header entries 0 and the value 1.
  EXPECT_EQ(game->header[0], 0);
  EXPECT_EQ(game->header[1], 0);
  EXPECT_EQ(game->value, 1);
}

// The made object answers the class's id, base and name (the name in any
// case) and is a kind of its base and of TEObject.
void ExpectMadeIdentity(const TERef& made, uint32_t id, uint32_t base, const char* name) {
  ASSERT_TRUE(made);
  EXPECT_EQ(made->GetClassId(), id);
  EXPECT_EQ(made->GetBaseClassId(), base);
  EXPECT_STREQ(made->GetClassName(), name);
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  EXPECT_TRUE(made->IsKindOfName(lower.c_str()));
  EXPECT_TRUE(made->IsKindOfName("TEObject"));
  EXPECT_TRUE(made->IsKindOf(base));
  // For classes whose base is 0x400009 this asks the same as the line above. For the others it
  // shows that the chain goes on beyond the direct base.
  EXPECT_TRUE(made->IsKindOf(0x400009));
}

// The skill-side effect and condition classes the program registers: each
// is made by its id, answers its own id, base and name (the name in any
// case) and is a kind of every ancestor up to TEObject.
TEST_F(GameClasses, EffectAndConditionClassesAnswerTheirClassInformation) {
  // Hides the Row at the top of the namespace inside this test. The columns are in the same order,
  // but the fields are called id and base here.
  struct Row {
    uint32_t id;
    uint32_t base;
    const char* name;
  };
  const Row rows[] = {
      {0x46b03d, 0x46b030, "TCLurerEffect"},     {0x46b03e, 0x46b000, "TCLuredEffect"},
      {0x46b03f, 0x46b030, "TCCorrupterEffect"}, {0x46b040, 0x46b000, "TCCorruptedEffect"},
      {0x46b041, 0x46b000, "TCEnchantedEffect"}, {0x46b006, 0x46b000, "TCDrunkEffect"},
      {0x46b035, 0x46b000, "TCFedEffect"},       {0x46b008, 0x46b000, "TCConsumedEffect"},
      {0x46b00c, 0x46b000, "TCAbsorbingBrownEffect"}, {0x46b07c, 0x46b000, "TCHaloStartingEffect"},
      {0x46b07b, 0x46b000, "TCHaloChargingEffect"}, {0x46b034, 0x46b000, "TCEnemyBurnedDelayEffect"},
      {0x46b047, 0x46b000, "TCTempHomeEffect"},  {0x46b081, 0x46b000, "TCAttachbleImmunityEffect"},
      {0x46b010, 0x46b000, "TCSelfDestructEffect"}, {0x46430e, 0x400009, "TCConditionSet"},
      {0x46430f, 0x40000a, "TCConditionList"},   {0x464328, 0x46431f, "TCHealthC"},
      {0x46432a, 0x46431f, "TCStatusC"},         {0x46c017, 0x46431f, "TCSubduedC"},
      // Neighbours registered with their factories.
      {0x464010, 0x400009, "TCAppearance"},      {0x464028, 0x464019, "TMinionR"},
      {0x460035, 0x400009, "TSwing"},            {0x4000053, 0x40000d, "TKZEntityIDList"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    uint32_t base = 0;
    ASSERT_EQ(GetBaseClassId(row.id, &base), S_OK);
    EXPECT_EQ(base, row.base);
    TERef made;
    ASSERT_EQ(CreateObjectByClassId(row.id, made), S_OK);
    ExpectMadeIdentity(made, row.id, row.base, row.name);
    // Asks the registry, while the helper asked the object. The two keep the relation separately,
    // so both have to know the base.
    EXPECT_TRUE(IsClassDerivedFrom(row.id, row.base));
  }
}

// The neighbours whose class information the skill classes fix answer it
// as made, registered or not.
template <class T>
void ExpectIdentity(uint32_t id, uint32_t base, const char* name) {
  // The checks sit in a helper shared by all the classes, so without the name in the trace a
  // failure would not tell which class it belongs to.
  SCOPED_TRACE(name);
  TERef made;
  // Makes the object from its type, with no lookup by id, so the class need not be registered for
  // this to work.
  TECreateObject<T>(made);
  ExpectMadeIdentity(made, id, base, name);
  // Tests the reference first, because the helper above may have returned early on an empty one.
  // The result is then false and this line adds no second failure.
  EXPECT_FALSE(made && made->IsKindOf(0x46431f)) << "no neighbour is a condition";
}

// A plain TEST without the fixture, so this test does not call RegisterGameClasses itself. The
// class information has to come from the classes, not from the registry.
TEST(NeighbourClasses, AnswerTheirClassInformation) {
  ExpectIdentity<TKZEntityList>(0x400000d, 0x40000a, "TKZEntityList");
  ExpectIdentity<TKZLocalEntityList>(0x4000073, 0x400000d, "TKZLocalEntityList");
  ExpectIdentity<TCItems>(0x464006, 0x4000009, "TCItems");
  ExpectIdentity<TCActionControl>(0x46400d, 0x467002, "TCActionControl");
  ExpectIdentity<TCFootprintR>(0x46407a, 0x400009, "TCFootprintR");
  ExpectIdentity<TCFootprint>(0x46407b, 0x460080, "TCFootprint");
  ExpectIdentity<TCColliderR>(0x46407c, 0x400009, "TCColliderR");
  ExpectIdentity<TCDynamicColliderR>(0x4640b3, 0x400009, "TCDynamicColliderR");
  ExpectIdentity<TCDynamicColliderListR>(0x4640b4, 0x40000a, "TCDynamicColliderListR");
  ExpectIdentity<TCCRRetrieveAimTarget>(0x4640f4, 0x400009, "TCCRRetrieveAimTarget");
  ExpectIdentity<TCBehaviorModeLink>(0x46432c, 0x400042, "TCBehaviorModeLink");
  ExpectIdentity<TLookAtPerceptor>(0x464331, 0x46c020, "TLookAtPerceptor");
  // Registered by the sound module's start-up.
  ExpectIdentity<TMultimediaI>(0x46075a, 0x400009, "TMultimediaI");
  ExpectIdentity<TMediaOEList>(0x46076b, 0x40000a, "TMediaOEList");
}

}  // namespace
