// TCore: the game's engine core. Exactly one exists; the display creates it
// during initialisation and drives it every frame. It chooses the game's
// classes for what the engine core creates, runs the game's commands
// 65537-65540 on the simulation thread, owns the scene debris world that core
// messages 20-27 feed, and offers the player-data lock, quest selection
// and map-header reading to the rest of the game.
#pragma once
#include <cstdint>

#include "kz/Core/KZCore.h"
#include "game/Physics/SceneDebrisWorld.h"

class TEObjectList;
class TMapHeader;

// Game commands posted through PostCommand.
enum TGameCommand : int32_t {
  kGameCommandBeginTitleWindow = 65537,
  kGameCommandEndTitleWindow = 65538,
  kGameCommandStartCutScenePreview = 65539,  // data: TCutScenePreviewTCD
  kGameCommandStopCutScenePreview = 65540,
};

class TCore : public TKZCore {
  TE_CLASS_INFO(TCore, TKZCore, 0x460001)

 public:
  TCore();
  ~TCore() override;

  // Each creation fills the reference with a new object of the game's class,
  // releasing what it held; on exhausted memory the reference is left as it
  // was and the result is E_OUTOFMEMORY. Otherwise 0.
  HRESULT CreateScriptManager(TERef& out) override;
  HRESULT CreateMap(TERef& out) override;
  HRESULT CreateScene(TERef& out) override;
  HRESULT CreateWorld(TERef& out) override;
  HRESULT CreateClient(TERef& out) override;
  // The process's one resource manager, of class TResourceManager: created by
  // class id on the first call, the same object afterwards. 0 whatever that
  // reports (`out` stays empty when the process-wide manager is of another
  // class).
  HRESULT CreateResourceManager(TERef& out) override;
  int32_t CloseWorld() override;
  // 65537 and 65538 need a current map (-1 without); the four game commands
  // run with the world heap current and leave the thread with no heap.
  int32_t ExecuteCommand(int32_t number, TEObject* data, bool& exit) override;

  // The engine core's Initialize; then the scene debris world reads its
  // materials from the engine core's resource manager.
  int32_t Initialize(const TKZCoreSettings& settings) override;
  // The engine core's step; then the debris pool ticks and, while the scene
  // debris world exists, it steps by the frame's (unscaled) duration.
  void Update(const TKZFrameRecord& frame) override;
  void RestoreDeviceObjects(void* device) override;
  void ReleaseDeviceObjects() override;
  // Messages 20-27 go to the scene debris world; others to the engine core.
  void HandleViewMessage(int32_t type, const void* payload, int32_t length) override;
  void DiscardViewMessage(int32_t type, const void* payload, int32_t length) override;

  // Locks the player's record for reading and hands out its simulation data:
  // 0, or -1 (out untouched) without a world, while the player table is not
  // ready or when no record has the id. `held` (may be null) takes the
  // player's record whose lock was taken, counted; ReleasePlayerData
  // releases that one's lock and reference, UnlockPlayerData the one of the
  // id. The references change under the core's lock, as the table does.
  int32_t LockPlayerData(int32_t playerId, TEObject** out, TEObject** held = nullptr);
  void UnlockPlayerData(int32_t playerId);
  void ReleasePlayerData(TEObject* held);
  // Sets the quest the first player follows and copies the quest markers the
  // world gathered meanwhile into `markers`. Without a world the list is left
  // as it was. Takes the core's world lock, then the tower's.
  void SelectQuest(int32_t questId, TEObjectList* markers);
  // Copies the map file's header object into `header` when it is a map header:
  // 0; -1 only when the file cannot be opened. A file without a header
  // object, or whose first object is of another class, leaves it unchanged.
  static int32_t ReadMapHeader(const char* fileName, TMapHeader* header);

  SceneDebrisWorld& GetSceneDebrisWorld() { return debrisWorld_; }
  // Duration handed to the last Update (microseconds); -1 before the first.
  int64_t GetLastFrameDuration() const { return lastFrameDuration_; }
  int32_t GetUpdateCount() const { return updateCount_; }

  // The game core, or null before construction and after destruction.
  static TCore* GetGameCore();

 private:
  SceneDebrisWorld debrisWorld_;
  int64_t lastFrameDuration_ = -1;
  int32_t updateCount_ = 0;
};

// Hands the engine core the start-up and shut-down of the effects module,
// which the core's start-up asks for; before the first StartupEngineCore.
void InstallEngineModuleHooks();

// Counted: the first call starts the engine-core module (counted on its own)
// and registers the game's classes and class groups, the motion-trail shader
// names and the explosion volume's sampling grid; later calls only count and
// return 0. A negative result of the grid, else the engine core's result.
int32_t RegisterGameClasses();
// The call that brings the count to 0 releases the campaign data cache, shuts
// the engine-core module down once and, when that succeeded, the
// facial-animation kit.
int32_t ShutdownGameClasses();
int32_t GetGameClassesCount();
