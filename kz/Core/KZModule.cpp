#include "kz/Core/KZModule.h"
#include "kz/World/KZScene.h"

#include "base/System/EBaseLibrary.h"
#include "base/System/EDebug.h"
#include "base/Object/EObject.h"
#include "kz/Core/KZContentPack.h"
#include "kz/Core/KZClient.h"
#include "kz/Core/KZCore.h"
#include "kz/Entity/KZCamera.h"
#include "kz/Entity/KZEntity.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Grid/KZMotionCurve.h"
#include "kz/Grid/KZFlatBottomPlacer.h"
#include "kz/Grid/KZWalkPlaneComponent.h"
#include "kz/Core/KZMapFile.h"
#include "kz/Core/KZPackLibrary.h"
#include "kz/Core/KZPropertyList.h"
#include "kz/World/KZResourceManager.h"
#include "kz/Core/KZResourcePack.h"
#include "kz/Core/KZResourcePackItem.h"
#include "kz/Core/KZResourcePackLoader.h"
#include "kz/Core/KZResourcePackManager.h"
#include "kz/Core/KZSaveGameManager.h"
#include "kz/Script/KZScriptControl.h"
#include "kz/Core/KZSimulation.h"
#include "kz/Core/KZTimer.h"
#include "kz/Core/KZTimerManager.h"
#include "kz/Grid/KZGoalGraph.h"
#include "kz/Grid/KZBlockField.h"
#include "kz/Grid/KZMoveLists.h"
#include "kz/Grid/KZMoveSearch.h"
#include "kz/Grid/KZMoveSystem.h"
#include "kz/Terrain/KZTerrainSet.h"
#include "kz/Grid/KZNodeFilter.h"
#include "kz/Grid/KZDynamicField.h"
#include "kz/Grid/KZWalkPlane.h"
#include "kz/Grid/KZWalkPlaneManager.h"
#include "kz/Grid/KZWalkPlaneResource.h"
#include "kz/Script/KZProgressionEvent.h"
#include "kz/Script/KZProgressionResource.h"
#include "kz/Script/KZScript.h"
#include "kz/World/KZAnnouncement.h"
#include "kz/World/KZHookUp.h"
#include "kz/World/KZLayerState.h"
#include "kz/World/KZMap.h"
#include "kz/World/KZResource.h"
#include "kz/World/KZStatistics.h"
#include "render/Module/RenderModule.h"

namespace {

int32_t g_moduleCount = 0;
TKZEngineModuleHooks g_hooks;

int32_t RunStep(int32_t (*step)()) { return step ? step() : 0; }

template <class T>
void Register() {
  RegisterObjectClass<T>();  // an id registered before keeps its first creator
  if (g_hooks.classRegistered) g_hooks.classRegistered(T::kClassId);
}

void RegisterThreadCommandData() {
  Register<TKZThreadCommandData>();
  Register<TKZFileTCD>();
  Register<TKZNewMapTCD>();
  Register<TKZLoadMapTCD>();
  Register<TKZSaveMapTCD>();
  Register<TKZLoadGameTCD>();
  Register<TKZSaveGameTCD>();
  Register<TKZRegisterMapTCD>();
  Register<TKZActivateMapTCD>();
  Register<TKZLoadLanguageTCD>();
  Register<TKZStartSimulationTCD>();
  Register<TKZLoadResourcePackTCD>();
  Register<TKZDecompressResourcePackTCD>();
  Register<TKZDecompressResourcePackPartTCD>();
  Register<TKZRegisterResourcePackTCD>();
  Register<TKZUnloadResourcePackTCD>();
  Register<TKZProcessSimulationTCD>();
}

void RegisterScriptControlFamily() {
  Register<TKZScriptTrigger>();
  Register<TKZScriptTriggerList>();
  Register<TKZScriptTriggerLink>();
  Register<TKZScriptTriggerLinkList>();
  Register<TKZScriptControl>();
  Register<TKZScriptControlList>();
}

// The core classes that exist so far, in the order of the core's class table.
void RegisterCoreTable() {
  Register<TKZResourcePack>();
  Register<TKZResourcePackItem>();
  Register<TKZResourcePackDependency>();
  Register<TKZResourcePackDependencyList>();
  Register<TKZResourcePackLanguageFile>();
  Register<TKZResourcePackLanguageFileList>();
  Register<TKZResourcePackLoader>();
  Register<TKZResourcePackRPL>();
  Register<TKZResourcePackListRPL>();
  Register<TKZResourcePackLoadResults>();
  Register<TKZMapLoadResults>();
  Register<TKZCategory>();
  Register<TKZClientSimulationData>();
  Register<TKZSimulationData>();
  Register<TKZClientCommand>();
  Register<TKZClientCommandList>();
  Register<TKZServerCommand>();
  Register<TKZServerCommandList>();
  Register<TKZPropertyList>();
  Register<TKZRegistry>();
  Register<TKZTimerManager>();
  Register<TKZTimerList>();
  // The script-control family belongs to level scripting further down the
  // table; it comes first here because TKZTimerSC derives from it.
  RegisterScriptControlFamily();
  Register<TKZTimerSC>();
  Register<TKZTimer>();
  Register<TKZSaveGameIndex>();
  Register<TKZResourceManager>();
  Register<TKZLayer>();
  Register<TKZMapHeader>();
  Register<TKZMapState>();
  Register<TKZMapStatesManager>();
  Register<TKZMapStateList>();
  Register<TKZMapStateSC>();
  Register<TKZPreviewState>();
  Register<TKZPreviewStateList>();
  Register<TKZAnnouncementSetE>();
  Register<TKZAnnouncementSetListE>();
  Register<TKZAnnouncementE>();
  Register<TKZAnnouncementListE>();
  Register<TKZAnimationLink>();
  Register<TKZAnnouncementSC>();
  Register<TKZAnnouncementSetSC>();
  Register<TKZAnnouncementLinkE>();
  Register<TKZAnnouncementSetLinkE>();
  Register<TKZAnnouncementSetLinkListE>();
  Register<TKZBoneSelection>();
  Register<TKZHookUpR>();
  Register<TKZStatisticCollector>();
  Register<TKZLayerStateManager>();
  Register<TKZScript>();
  Register<TKZScriptData>();
  Register<TKZScriptList>();
  Register<TKZCamera>();
  // Whatever else the core object registers for its own commands and data.
  RegisterCoreClasses();
  RegisterMapFileClasses();
  RegisterResourcePackClasses();
  RegisterResourcePackLoadingClasses();
}

}  // namespace

void SetEngineModuleHooks(const TKZEngineModuleHooks* hooks) {
  g_hooks = hooks ? *hooks : TKZEngineModuleHooks{};
}

int32_t GetEngineCoreStartupCount() { return g_moduleCount; }

int32_t StartupEngineCore() {
  if (g_moduleCount != 0) {
    ++g_moduleCount;
    return 0;
  }
  // The goal-graph search's channels, all off until configured otherwise.
  AddDebugChannel("GoalGraph", false, kDebugNoFastSlot);
  AddDebugChannel("GoalGraphSearch", false, 11);
  AddDebugChannel("GoalGraphSearchOutgoing", false, 12);

  StartupBaseLibrary();
  int32_t result = InitRenderEngineModule();
  const bool renderStarted = result >= 0;
  if (result >= 0) result = RunStep(g_hooks.startupEffects);
  if (result >= 0) result = RunStep(g_hooks.startupSound);
  if (result < 0) {
    // The counts of what did start stay balanced.
    if (renderStarted) ShutdownRenderEngineModule();
    ShutdownBaseLibrary();
    return result;
  }

  RegisterThreadCommandData();
  Register<TKZEntity>();
  RegisterEntityModuleClasses();  // the entity model's table and its entity classes
  RegisterCoreTable();
  // The engine's resource base is never created, but its place in the
  // hierarchy is known: a list read as resources keeps the engine's resource
  // kinds (entity resources in a pack's library) instead of dropping them.
  RegisterObjectClass<TEDataResource>();
  RegisterObjectClass(TKZResource::kClassId, TEDataResource::kClassId, nullptr);
  RegisterWalkPlaneComponentClasses();
  RegisterMotionCurveClasses();
  // The scene's classes: environment sets, fades and reverb settings, the
  // scene dispatchers, the engine renderer and the picker.
  RegisterSceneClasses();
  // The terrain set, its terrain types, soil covers and thunder.
  RegisterTerrainModule();
  Register<TKZProgressionResourceData>();
  Register<TKZProgressionEventResourceList>();
  Register<TKZProgressionEventResource>();
  Register<TKZProgressionGroupResource>();
  Register<TKZProgressionEventManager>();
  Register<TKZProgressionEventList>();
  Register<TKZProgressionEvent>();
  Register<TKZCounterEventPER>();
  Register<TKZBooleanEventPER>();
  Register<TKZDependencyEventPER>();
  Register<TKZQuestPER>();
  Register<TKZAchievementPER>();
  Register<TKZCounterEventPE>();
  Register<TKZBooleanEventPE>();
  Register<TKZDependencyEventPE>();
  Register<TKZQuestPE>();
  Register<TKZAchievementPE>();
  Register<TKZGoalMetaGraph>();
  Register<TKZGoalGraphManager>();
  // The goal meta graph's objects (the list class itself is not registered).
  Register<TKZGoalMetaObject>();
  Register<TKZGoalMetaObjectFactory>();
  Register<TKZGoalBaseMetaNode>();
  Register<TKZSphereGoalMetaNode>();
  Register<TKZBoxGoalMetaNode>();
  Register<TKZGoalMetaEdge>();
  // The move system's cell grid.
  Register<TKZMoveField>();
  Register<TKZMoveFieldList>();
  Register<TKZMoveRegion>();
  Register<TKZMoveSystem>();
  // Block fields in their octree.
  Register<TKZFOctree>();
  Register<TKZFOctreeNodeList>();
  Register<TKZFOctreeNodeBuffer>();
  Register<TKZBlockFieldContainer>();
  // The node manager's entity-field pool and changed-field list.
  Register<TKZEntityFieldBuffer>();
  Register<TKZEntityFieldList>();
  Register<TKZFieldList>();
  Register<TKZGenericNodeFilter>();
  Register<TKZNodeList>();
  Register<TKZMoveSystemPath>();
  Register<TKZMoveNodeList>();
  Register<TKZMoveTargetList>();
  Register<TKZMoveSystemTargetList>();
  Register<TKZMovePath>();
  Register<TKZWalkPlaneNodeFilter>();
  // The grid path search.
  Register<TKZMoveProcessNodeManager>();
  Register<TKZMoveProcessNodeBuffer>();
  Register<TKZMoveProcessNodeList>();
  Register<TKZMoveNodeDataList>();
  Register<TKZMoveFinder>();
  // Walk-plane resources, the run-time planes, their dynamic fields and
  // manager.
  Register<TKZDynamicWalkPlane>();
  Register<TKZDynamicWalkPlaneField>();
  Register<TKZDynamicWalkPlaneFieldList>();
  Register<TKZDynamicWalkPlaneResource>();
  Register<TKZDynamicFieldContainer>();
  Register<TKZDynamicFieldList>();
  Register<TKZDynamicWalkPlaneManager>();
  // The client's event commands, which also take their network command indexes.
  RegisterClientClasses();
  if (g_hooks.classRegistered) {
    g_hooks.classRegistered(TKZClientEntityEventCommand::kClassId);
    g_hooks.classRegistered(TKZGameEndsCommand::kClassId);
  }

  CreateContentPackManager();
  // The flat-bottom placer's triangle table, built once. The achievement
  // manager follows here once its subsystem exists.
  RegisterFlatBottomPlacerClasses();
  ++g_moduleCount;
  return result;
}

int32_t ShutdownEngineCore() {
  if (g_moduleCount <= 0) return 0;  // never started: nothing to undo
  if (--g_moduleCount != 0) return 0;

  DestroyContentPackManager();

  int32_t result = RunStep(g_hooks.shutdownSound);
  if (result < 0) return result;
  ShutdownBaseLibrary();
  result = RunStep(g_hooks.shutdownEffects);
  if (result < 0) return result;
  result = ShutdownRenderEngineModule();
  if (result < 0) return result;
  if (g_hooks.shutDownNetworkThread) g_hooks.shutDownNetworkThread();
  return result;
}
