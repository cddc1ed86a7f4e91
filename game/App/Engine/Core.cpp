/*
 * Ties the game to the engine core: TCore steers creation, commands, frames and device changes,
 * and the free functions at the end start and stop the game's classes by a count. The frame and
 * device overrides run the engine core's part first and then the scene debris world's. Player
 * records are found under the core lock and stay read-locked after it is released, until the
 * caller gives them back by record or by player id. A global pointer to the core serves the
 * callbacks that are handed no core.
 */
#include "game/App/Engine/Core.h"

#include "base/Object/EObjectList.h"
#include "base/Resource/EResourceManager.h"
#include "base/Storage/EObjectCopy.h"
#include "base/Storage/EStream.h"
#include "effects/FXModule.h"
#include "game/App/Display/AmbientEffects.h"
#include "game/Actions/Core/ActionRegistry.h"
#include "game/App/Engine/ClassGroups.h"
#include "game/Commands/ClientCommands.h"
#include "game/Grid/GoalNodes.h"
#include "game/App/Client/Client.h"
#include "game/App/Client/WindowClassTable.h"
#include "game/Menus/Core/WindowClasses.h"
#include "game/Player/Player.h"
#include "game/Player/PlayerImage.h"
#include "kz/World/KZScene.h"
#include "game/App/Client/MotionTrails.h"
#include "game/App/Engine/CoreClasses.h"
#include "game/App/Engine/GameClasses.h"
#include "game/App/Engine/GameServices.h"
#include "game/Settings/Campaign/CampaignData.h"
#include "game/Settings/Maps/ExplosionVolumes.h"
#include "game/Settings/Campaign/PlayerTower.h"
#include "kz/Core/KZMapFile.h"
#include "game/Menus/Play/MinimapDisplays.h"
#include "kz/Core/KZModule.h"
#include "kz/Grid/KZGoalGraph.h"
#include "kz/World/KZResourceManager.h"
#include "platform/CallLog.h"
#include "render/Device/REShaderProgram.h"

namespace {

TCore* g_gameCore = nullptr;
int32_t g_gameClassesCount = 0;
// Both shader ids stay -1 until RegisterGameClasses has registered the names.
int32_t g_motionTrailVertexShader = -1;
int32_t g_motionTrailPixelShader = -1;

constexpr int32_t kSamplingGridEdge = 10;

template <class T>
HRESULT CreateInto(TERef& out) {
  T* object = new T;
  if (!object) return E_OUTOFMEMORY;
  out.Adopt(object);
  return 0;
}

}  // namespace

namespace {

// The game core of the image's scene, or null.
TCore* CoreOfImage(TPlayerI* image) {
  TKZScene* scene = image && image->manager ? image->manager->GetScene() : nullptr;
  TKZCore* core = scene ? scene->GetCore() : nullptr;
  return core && core->IsKindOf(TCore::kClassId) ? static_cast<TCore*>(core) : nullptr;
}

int32_t LockImagePlayerData(TPlayerI* image, TEObject** out, TEObject** held) {
  TCore* core = CoreOfImage(image);
  // 0 holds the record's lock, also without simulation data (the image
  // then lets go at once).
  return core && core->LockPlayerData(image->playerId, out, held) == 0 ? 0 : -1;
}

// The record the image locked, whatever the player table holds now.
void UnlockImagePlayerData(TPlayerI*, TEObject* held) {
  // Goes through the global core rather than the image's scene, so the release does not depend on
  // the image still having one.
  if (g_gameCore) g_gameCore->ReleasePlayerData(held);
}

bool IsDebrisMessage(int32_t type) {
  return type >= SceneDebrisWorld::kFirstMessage && type <= SceneDebrisWorld::kLastMessage;
}

void DiscardQueuedViewMessage(void*, int32_t type, const void* payload, int32_t length) {
  // The debris world numbers its messages from zero, so the first number is subtracted: of
  // messages 20 to 27, 22 arrives as 2. Any other type is dropped without action.
  if (IsDebrisMessage(type)) SceneDebrisWorld::DiscardMessage(type - SceneDebrisWorld::kFirstMessage, payload, length);
}

}  // namespace

TCore::TCore() {
  g_gameCore = this;
  TPlayerI::InstallDataLock(&LockImagePlayerData, &UnlockImagePlayerData);
}

TCore::~TCore() {
  // A core constructed later takes over the pointer, so an older one must clear it only while it
  // still points to itself.
  if (g_gameCore == this) g_gameCore = nullptr;
  // The engine core's commands may still run on the simulation thread.
  Shutdown();
  // What no frame took any more: message 20 owns its buffer.
  GetRings().ProcessViewMessages(&DiscardQueuedViewMessage, nullptr);
  debrisWorld_.Shutdown();
}

HRESULT TCore::CreateScriptManager(TERef& out) { return CreateInto<TCoreScriptManager>(out); }
HRESULT TCore::CreateMap(TERef& out) { return CreateInto<TMap>(out); }
HRESULT TCore::CreateScene(TERef& out) {
  const HRESULT result = CreateInto<TScene>(out);
  // The scene is given the address of a member of this core, so the pointer is valid only as long
  // as the core lives.
  if (Succeeded(result)) out.As<TScene>()->SetDebrisWorld(&debrisWorld_);
  return result;
}
HRESULT TCore::CreateWorld(TERef& out) { return CreateInto<TWorld>(out); }
HRESULT TCore::CreateClient(TERef& out) { return CreateInto<TClient>(out); }

HRESULT TCore::CreateResourceManager(TERef& out) {
  ::GetResourceManager(TResourceManager::kClassId, out);
  return 0;
}

int32_t TCore::CloseWorld() { return TKZCore::CloseWorld() < 0 ? -1 : 0; }

int32_t TCore::ExecuteCommand(int32_t number, TEObject* data, bool& exit) {
  // The four numbers are contiguous, so two comparisons select them. A command added outside 65537
  // to 65540 goes to the engine core unless this range is widened with it.
  if (number < kGameCommandBeginTitleWindow || number > kGameCommandStopCutScenePreview)
    return TKZCore::ExecuteCommand(number, data, exit);
  TMap* map = nullptr;
  if (TKZMap* current = GetMap(); current && current->IsKindOf(TMap::kClassId)) map = static_cast<TMap*>(current);
  // Asks for any current map, not for a TMap: with a map of another class the command passes this
  // test, runs no script and still returns 0. Returning here is harmless to the thread's heap,
  // which has not been changed yet.
  if ((number == kGameCommandBeginTitleWindow || number == kGameCommandEndTitleWindow) && !GetMap()) return -1;
  // Every path from here must reach the reset below the switch, so the cases leave with break and
  // not with return.
  SetThreadHeap(&GetWorldHeap());
  TKZWorld* engineWorld = GetWorld();
  TWorld* world = engineWorld && engineWorld->IsKindOf(TWorld::kClassId) ? static_cast<TWorld*>(engineWorld) : nullptr;
  switch (number) {
    case kGameCommandBeginTitleWindow:
      if (map) map->RunBeginTitleWindowScript();
      break;
    case kGameCommandEndTitleWindow:
      if (map) map->RunEndTitleWindowScript();
      break;
    case kGameCommandStartCutScenePreview:
      // Missing data or data of another class makes the command do nothing; the result is still 0.
      if (world && data && data->IsKindOf(TCutScenePreviewTCD::kClassId)) {
        const auto* preview = static_cast<TCutScenePreviewTCD*>(data);
        world->StartCutScenePreview(preview->alias.CStr(), preview->startIndex, preview->value);
      }
      break;
    case kGameCommandStopCutScenePreview:
      if (world) world->StopCutScenePreview();
      break;
  }
  SetThreadHeap(nullptr);
  return 0;
}

int32_t TCore::Initialize(const TKZCoreSettings& settings) {
  plat::CallLogAdd("TCore::Initialize");
  const int32_t result = TKZCore::Initialize(settings);
  debrisWorld_.SetResourceManager(GetResourceManager());
  return result;
}

void TCore::Update(const TKZFrameRecord& frame) {
  // Duration and count are set before the engine core's step, so code running inside it already
  // sees this frame's values: the count is 1 during the first update.
  lastFrameDuration_ = frame.duration;
  ++updateCount_;
  TKZCore::Update(frame);
  debrisWorld_.Update(frame.duration);
}

void TCore::RestoreDeviceObjects(void* device) {
  TKZCore::RestoreDeviceObjects(device);
  debrisWorld_.RestorePool();
}

void TCore::ReleaseDeviceObjects() {
  TKZCore::ReleaseDeviceObjects();
  debrisWorld_.FreePool();
}

void TCore::HandleViewMessage(int32_t type, const void* payload, int32_t length) {
  if (IsDebrisMessage(type))
    debrisWorld_.HandleMessage(type - SceneDebrisWorld::kFirstMessage, payload, length);
  else
    TKZCore::HandleViewMessage(type, payload, length);
}

void TCore::DiscardViewMessage(int32_t type, const void* payload, int32_t length) {
  DiscardQueuedViewMessage(nullptr, type, payload, length);
}

int32_t TCore::LockPlayerData(int32_t playerId, TEObject** out, TEObject** held) {
  TECriticalSectionGuard guard(GetCoreLock());
  TKZWorld* engineWorld = GetWorld();
  if (!engineWorld || !engineWorld->IsKindOf(TWorld::kClassId)) return -1;
  auto* world = static_cast<TWorld*>(engineWorld);
  if (!(world->GetFlags() & TWorld::kFlagPlayersReady)) return -1;
  TPlayerTableEntry* entry = world->FindEntryByOwnerId(playerId);
  if (!entry) return -1;
  // Taken while the core lock is still held, so the record cannot leave the table between lookup
  // and lock. The core lock ends with this function; the read lock stays with the caller.
  entry->lock.BeginRead();
  if (out) *out = entry->simulationData.Get();
  if (held) {
    // The reference keeps the record, and the lock inside it, alive even if the table drops it
    // before ReleasePlayerData.
    entry->AddRef();
    *held = entry;
  }
  return 0;
}

void TCore::ReleasePlayerData(TEObject* held) {
  if (!held) return;
  TECriticalSectionGuard guard(GetCoreLock());
  // The lock goes first because Release may destroy the record that contains it.
  static_cast<TPlayerTableEntry*>(held)->lock.EndRead();
  held->Release();
}

// Looks the record up again, so it suits a caller that knows the table still holds the same record
// for the id. It drops no reference and therefore pairs with a LockPlayerData call that passed no
// `held`; otherwise ReleasePlayerData is the counterpart.
void TCore::UnlockPlayerData(int32_t playerId) {
  TECriticalSectionGuard guard(GetCoreLock());
  TKZWorld* engineWorld = GetWorld();
  if (!engineWorld || !engineWorld->IsKindOf(TWorld::kClassId)) return;
  if (TPlayerTableEntry* entry = static_cast<TWorld*>(engineWorld)->FindEntryByOwnerId(playerId)) entry->lock.EndRead();
}

void TCore::SelectQuest(int32_t questId, TEObjectList* markers) {
  if (!HasWorld() || !markers) return;
  TECriticalSectionGuard guard(GetCoreLock());
  TKZWorld* engineWorld = GetWorld();
  // Asked again under the lock, since the world seen by the check above may have gone by now.
  if (!engineWorld || !engineWorld->IsKindOf(TWorld::kClassId)) return;
  auto* world = static_cast<TWorld*>(engineWorld);
  markers->SetCount(0);
  markers->SetCapacity(0);
  TEObjectList gathered;
  SetThreadHeap(&GetWorldHeap());
  world->collectingQuestMarkers = true;
  // Emptied first so that markers of an earlier selection do not reach the caller; without a
  // player tower the caller gets an empty list.
  world->questMarkers.SetCount(0);
  if (TPlayerTower* tower = world->GetFirstPlayerTower()) tower->SetActiveQuest(questId);
  SetThreadHeap(nullptr);
  gathered.AddList(world->questMarkers);
  CopyObject(markers, &gathered);
  gathered.SetCount(0);
}

int32_t TCore::ReadMapHeader(const char* fileName, TMapHeader* header) {
  return ReadMapHeaderFile(fileName, header);
}

TCore* TCore::GetGameCore() { return g_gameCore; }

// ---------------------------------------------------------------------------

namespace {

void RegisterGroup(const char* name, void (*registrar)()) {
  // Logged before the call, so the last name in a log shows which group was being registered. The
  // name is only a label and can differ from the function, as with RegisterLocalEntityGroup.
  plat::CallLogAdd(name);
  registrar();
}

}  // namespace

void InstallEngineModuleHooks() {
  TKZEngineModuleHooks hooks;
  hooks.startupEffects = &StartupEffectsModule;
  hooks.shutdownEffects = &ShutdownEffectsModule;
  SetEngineModuleHooks(&hooks);
}

int32_t RegisterGameClasses() {
  if (g_gameClassesCount != 0) {
    ++g_gameClassesCount;
    return 0;
  }
  // Set before the work, so a call made from inside a registrar only counts. It stays at 1 even
  // when a negative result is returned, so ShutdownGameClasses still has a call to match.
  g_gameClassesCount = 1;
  if (GetEngineCoreStartupCount() == 0) InstallEngineModuleHooks();
  const int32_t result = StartupEngineCore();
  RegisterAmbientEffectsClasses();
  RegisterGroup("RegisterGameClassTable", &RegisterGameClassTable);
  RegisterGroup("RegisterFaceAnimationClasses", &RegisterFaceAnimationClasses);
  RegisterGroup("RegisterBlockClasses", &RegisterBlockClasses);
  RegisterGroup("RegisterOcclusionFadeClasses", &RegisterOcclusionFadeClasses);
  RegisterGroup("RegisterLocalEntityClasses", &RegisterLocalEntityGroup);
  InstallActionClasses();
  RegisterGroup("RegisterCharacterClasses", &RegisterCharacterGroup);
  RegisterGroup("RegisterItemClasses", &RegisterItemClasses);
  RegisterGroup("RegisterProjectileClasses", &RegisterProjectileClasses);
  RegisterGroup("RegisterGoalGraphClasses", &RegisterGameGoalGraphClasses);
  RegisterGroup("RegisterPhysicsObjectClasses", &RegisterPhysicsObjectClasses);
  RegisterGroup("RegisterComponentClasses", &RegisterGameComponentClasses);
  RegisterGroup("RegisterClientCommandClasses", &RegisterClientCommandClasses);
  int32_t applicationWindows = 0;
  const TWindowClassEntry* windows = GetApplicationWindowClasses(&applicationWindows);
  RegisterWindowClasses(windows, applicationWindows);
  InstallClientWindowServices();
  InstallClientFeedbackServices();
  InstallSaveSlotHost();
  InstallMinimapMarkerImages();
  RegisterGroup("RegisterBehaviorClasses", &RegisterBehaviorClasses);
  RegisterGroup("RegisterMinionBehaviorClasses", &RegisterMinionBehaviorClasses);
  plat::CallLogAdd("RegisterMotionTrailShaders");
  g_motionTrailVertexShader = RegisterVertexShaderName("MotionTrail");
  g_motionTrailPixelShader = RegisterPixelShaderName("MotionTrail");
  RegisterGroup("RegisterCutSceneTrackItemClasses", &RegisterCutSceneTrackItemClasses);
  RegisterGroup("RegisterMovePathClasses", &RegisterMovePathClasses);
  RegisterGroup("RegisterFormationClasses", &RegisterFormationClasses);
  RegisterGroup("RegisterPlayerClasses", &RegisterPlayerClasses);
  plat::CallLogAdd("RegisterGameClasses");
  const int32_t grid = TExplosionVolume::ResetSamplingGrid(kSamplingGridEdge);
  return grid < 0 ? grid : result;
}

int32_t ShutdownGameClasses() {
  if (g_gameClassesCount <= 0) return 0;
  // With two registrations the first shutdown takes the count from 2 to 1 and returns 0, and the
  // second does the work. Surplus calls stop at the check above and never push the count below 0.
  if (--g_gameClassesCount != 0) return 0;
  ReleaseCampaignCache();
  TExplosionVolume::FreeSamplingGrid();
  int32_t result = ShutdownEngineCore();
  // A failed engine shutdown leaves the kit standing and reports the error. The count is already 0
  // by then, so calling again does not repeat the attempt.
  if (result >= 0) ShutdownFaceAnimationKit();
  return result;
}

int32_t GetGameClassesCount() { return g_gameClassesCount; }
int32_t GetMotionTrailVertexShader() { return g_motionTrailVertexShader; }
int32_t GetMotionTrailPixelShader() { return g_motionTrailPixelShader; }
