// A player's seat at the game: bound to the engine core, it owns the client's
// scene, render profiles, active input control and save-game manager, is
// updated and rendered once a frame by the core, hears the core's messages and
// asks the core to load maps. The game derives its own client and overrides
// the hooks.
//
// The scene's client operations, input controls, render-profile lists, the
// save-game manager and the network layer's local players belong to layers
// built elsewhere; the client reaches them through the small interfaces below,
// which those layers implement (an object is taken as one when it derives from
// the interface).
#pragma once
#include <atomic>
#include <cstdint>

#include "base/Math/EMath.h"
#include "base/Object/EObject.h"
#include "base/Text/EString.h"
#include "render/Materials/RERenderProfile.h"
#include "kz/Core/KZSimulation.h"

class TKZCore;
class TKZCoreMessage;
class TKZPropertyList;
class TKZResourceManager;
class TEStringList;
class TKZClient;

// The three words a client is attached with.
struct TKZClientSettings {
  int32_t words[3] = {0, 0, 0};
  void* fadeRecord = nullptr;  // the application's screen fade, handed to the scene
};

// What the core hands each client once a frame.
struct TKZClientFrameRecord {
  int64_t simulatedTime = 0;   // microseconds since the core started
  int64_t frameDuration = 0;   // this frame's scaled duration, microseconds
  int32_t words[2] = {0, 0};
};

class IKZClientRenderTarget;

// What RenderView and RenderExtra take.
struct TKZClientRenderRecord {
  IKZClientRenderTarget* target = nullptr;
  int32_t words[3] = {0, 0, 0};
  int64_t currentTime = 0;  // microseconds
  int64_t value = 0;
};

// The render target a client draws into.
class IKZClientRenderTarget {
 public:
  virtual ~IKZClientRenderTarget() = default;
  // profile: the client's current render profile, or null for the target's
  // own default.
  virtual void UseRenderProfile(TEObject* profile) = 0;
  virtual HRESULT RenderScene(TEObject* scene) = 0;
  virtual void FinishClientFrame() = 0;
};

// The scene's operations a client calls (the world-and-scene layer).
class IKZClientScene {
 public:
  virtual ~IKZClientScene() = default;
  virtual void ActivateScene(int32_t word) = 0;
  virtual void DeactivateScene() = 0;
  virtual void UpdateScene(const TKZClientFrameRecord& record) = 0;
  virtual HRESULT RenderExtra(const TKZClientRenderRecord& record) = 0;
  virtual HRESULT RestoreSceneDeviceObjects(void* device) = 0;
  virtual HRESULT ReleaseSceneDeviceObjects() = 0;
  // True while input-control changes must wait.
  virtual bool IsControlChangeBusy() = 0;
  // The object the scene holds while bound to a map: started at activation
  // in a networked game, stopped at deactivation. False without one.
  virtual bool HasMapMember() = 0;
  virtual void StartMapMember() = 0;
  virtual void StopMapMember() = 0;
};

// An input control (the input layer).
class IKZInputControl {
 public:
  static constexpr int32_t kFlagEnabled = 0x1;
  virtual ~IKZInputControl() = default;
  virtual void AttachToClient(TKZClient* client) = 0;
  virtual void DeactivateControl() = 0;
  virtual void UpdateControl(const TKZClientFrameRecord& record) = 0;
  virtual uint8_t GetControlState() = 0;
  virtual void ActivateControl(uint8_t state) = 0;
  virtual int32_t GetControlFlags() = 0;
};

// A render-profile list (the materials layer).
class IKZRenderProfileList {
 public:
  virtual ~IKZRenderProfileList() = default;
  virtual void ResolveProfiles(TKZResourceManager* manager) = 0;
  virtual void RestoreProfileDeviceObjects(void* device) = 0;
  virtual void ReleaseProfileDeviceObjects() = 0;
  // Releases and empties the list.
  virtual void ReleaseProfiles() = 0;
  // -1 when no profile has the name.
  virtual int32_t IndexOfProfile(const char* name) = 0;
  // Null for an index out of range.
  virtual TEObject* GetProfile(int32_t index) = 0;
};

// The client's own copy of the world's render profiles.
class TKZClientRenderProfiles : public TRERenderProfileList, public IKZRenderProfileList {
 public:
  // Links resolved against the core's resource manager, textures acquired.
  void ResolveProfiles(TKZResourceManager* manager) override;
  void RestoreProfileDeviceObjects(void* device) override;
  void ReleaseProfileDeviceObjects() override;
  // Links and textures released, then the list emptied.
  void ReleaseProfiles() override;
  int32_t IndexOfProfile(const char* name) override { return FindProfile(name); }
  TEObject* GetProfile(int32_t index) override { return TRERenderProfileList::GetProfile(index); }
};

// The client's save-game manager.
class IKZClientSaveGames {
 public:
  virtual ~IKZClientSaveGames() = default;
  virtual void InitializeFor(TKZClient* client) = 0;
  virtual void HandleCoreMessage(TKZCoreMessage* message) = 0;
  virtual void UpdateSaveGames() = 0;
};

// The network layer's two local-player slots. Called with the network heap
// installed by the caller where it matters.
class IKZLocalPlayers {
 public:
  virtual ~IKZLocalPlayers() = default;
  // Binds (finding or creating) a usable local player for the client; the
  // player's index goes to `index` (-1 when it has none). Returns its handle,
  // or null.
  virtual void* BindPlayer(TKZClient* client, void* clientHandle, int32_t& index) = 0;
  // Lets the usable player bound to the client (else the one with the
  // index) leave; the player forgets the client at once.
  virtual void LeavePlayer(TKZClient* client, int32_t index) = 0;
  virtual HRESULT SubmitClientCommand(void* handle, TKZClientCommand* command) = 0;
  // Name of the first usable player; false when there is none.
  virtual bool SetFirstPlayerName(const char* text, int32_t length) = 0;
  virtual bool GetFirstPlayerName(TEString& out) = 0;
};
// The network layer installs its slots here (null: no local players).
void SetLocalPlayers(IKZLocalPlayers* players);
IKZLocalPlayers* GetLocalPlayers();

class TKZClient : public TEObject {
  TE_CLASS_INFO(TKZClient, TEObject, 0x4000004)

 public:
  static constexpr int32_t kFlagActive = 0x1;
  static constexpr int32_t kFlagInPlay = 0x2;
  static constexpr int64_t kPeriodicInterval = 250000;  // microseconds

  // Starts with an empty list of render profiles.
  TKZClient();
  // Leaves the core's handler list, unbinds the local player, releases the rest.
  ~TKZClient() override;

  // Keeps the core's resource manager and the settings, moves the message
  // handler to the core, then CreateScene and the save-game manager. Returns 0.
  virtual HRESULT Attach(TKZCore* core, const TKZClientSettings& settings);
  virtual HRESULT CreateScene();
  virtual void HandleCoreMessage(TKZCoreMessage* message);
  virtual void OnMapActivated() {}
  virtual void OnMapDeactivated() {}
  virtual void OnMapLoaded(TEObject* /*results*/) {}
  virtual void OnWorldClosed() {}
  virtual void OnSimulationStarted() {}
  // A TKZSaveGameManager; the game's client makes its own kind.
  virtual HRESULT CreateSaveGameManager(TERef& out);
  virtual bool AnswersTrue() { return true; }
  virtual void UpdateDisplay() {}
  virtual HRESULT RenderExtra(const TKZClientRenderRecord& record);
  virtual void Periodic(const TKZClientRenderRecord& /*record*/) {}
  virtual void SetActiveControl(TEObject* control);
  virtual void BindLocalPlayer(int32_t index);
  virtual void UnbindLocalPlayer();
  // Sets the active flag.
  virtual void Activate(const int32_t* record = nullptr);
  virtual void Deactivate();
  // Once a frame on the main thread while the client is active.
  virtual void Update(const TKZClientFrameRecord& record);
  virtual HRESULT RenderView(const TKZClientRenderRecord& record);
  // Closes the world and requests the map, with the map properties and the
  // game's progression events (either may be null) to carry into the new
  // world.
  virtual HRESULT LoadMap(const char* mapName, TKZPropertyList* userData, TKZProgressionEventList* progressionEvents);
  virtual HRESULT RestoreDeviceObjects(void* device);
  virtual HRESULT ReleaseDeviceObjects();
  virtual void ClearRecordWords(int32_t* record);
  virtual void SelectRenderProfile(int32_t index, int32_t flag);
  // Where the client hears from: the origin here.
  virtual TEVector3 GetListenerPosition() { return {0.0f, 0.0f, 0.0f}; }
  // The point the player looks at (what occlusion fading keeps clear); false
  // when the client has none.
  virtual bool GetFocusPoint(TEVector3* /*out*/) const { return false; }

  // Copies the render profiles of the world's map into the client's list and
  // makes "DEFAULT" the current one; nothing without a world.
  void TakeWorldRenderProfiles();
  // The submit flag: commands reach the command collector (the bound local
  // player) only while it is set. It is the active flag.
  bool IsSubmitting() const { return IsActive(); }
  // Submits the command to the bound local player while the submit flag is
  // set; else drops it (E_FAIL, logged at level 4). E_FAIL without a bound
  // player.
  HRESULT QueueClientCommand(TKZClientCommand* command);
  // An entity event for the entity with the block of `size` bytes (none for
  // 0), submitted as QueueClientCommand does. A block outside 0..4096 bytes
  // is refused (E_FAIL, logged) and nothing is submitted.
  HRESULT SubmitEntityEvent(int32_t entityId, int32_t eventCode, const void* data = nullptr, int32_t size = 0);
  void ApplyRequestedControl() { SetActiveControl(requestedControl_.Get()); }

  TKZCore* GetCore() const { return core_; }
  int32_t GetFlags() const { return flags_; }
  void SetInPlay(bool inPlay) { flags_ = inPlay ? (flags_ | kFlagInPlay) : (flags_ & ~kFlagInPlay); }
  bool IsActive() const { return (flags_ & kFlagActive) != 0; }
  const TKZClientSettings& GetSettings() const { return settings_; }
  TEObject* GetScene() const { return scene_.Get(); }
  void SetScene(TEObject* scene) { scene_ = scene; }
  TEObject* GetActiveControl() const { return activeControl_.Get(); }
  TEObject* GetRequestedControl() const { return requestedControl_.Get(); }
  TEObject* GetRenderProfiles() const { return renderProfiles_.Get(); }
  void SetRenderProfiles(TEObject* list) { renderProfiles_ = list; }
  int32_t GetCurrentRenderProfile() const { return currentRenderProfile_; }
  int32_t GetLocalPlayerIndex() const { return localPlayerIndex_.load(std::memory_order_acquire); }
  // The network layer gives the bound player's client id here (any thread).
  void SetLocalPlayerIndex(int32_t index) { localPlayerIndex_.store(index, std::memory_order_release); }
  void* GetLocalPlayerHandle() const { return localPlayerHandle_; }
  int64_t GetLastFrameTime() const { return lastFrameTime_; }
  int64_t GetNextPeriodicTime() const { return nextPeriodicTime_; }
  TKZResourceManager* GetResourceManager() const { return resourceManager_; }
  TEObject* GetSaveGameManager() const { return saveGameManager_.Get(); }
  int32_t GetFurtherWord() const { return furtherWord_; }

  // The scene places its sound listener only while this is set.
  uint8_t listenerEnabled = 1;

 protected:
  // Makes the control active (the old one deactivated, the new one activated
  // with the old one's state and attached) without changing the requested
  // one, which ApplyRequestedControl brings back.
  void ReplaceActiveControl(TEObject* control);

  int32_t flags_ = 0;

 private:
  static void MessageThunk(TKZCoreMessage* message, void* context);
  IKZClientScene* SceneOps() const;
  IKZRenderProfileList* ProfileOps() const;

  void* localPlayerHandle_ = nullptr;
  TERef activeControl_;
  TERef requestedControl_;
  TERef renderProfiles_;
  int32_t currentRenderProfile_ = -1;
  std::atomic<int32_t> localPlayerIndex_{-1};
  int64_t lastFrameTime_ = 0;
  int64_t nextPeriodicTime_ = 0;
  TKZCore* core_ = nullptr;
  TERef scene_;
  TKZClientSettings settings_;
  TKZResourceManager* resourceManager_ = nullptr;
  TERef saveGameManager_;
  int32_t furtherWord_ = -1;
};

// A client's entity-event command: an entity id, an event number and an
// optional payload.
class TKZClientEntityEventCommand : public TKZClientCommand {
  TE_CLASS_INFO(TKZClientEntityEventCommand, TKZClientCommand, 0x400A009)

 public:
  // Payload sizes a reader accepts. Larger ones, or ones beyond the data
  // left, read as none and mark the stream failed; negative ones read as none.
  static constexpr int32_t kMaxPayload = 4096;

  TKZClientEntityEventCommand();
  ~TKZClientEntityEventCommand() override;
  // The factory: `out` lets go of what it held and holds a new command (from
  // the calling thread's heap) with entity -1, event -1 and no block as its
  // only reference. Null, `out` untouched, when the heap has no room.
  static TKZClientEntityEventCommand* Create(TERef& out);
  // entity id 10, event number 11, payload size 12, payload 13 (when the
  // size is above 0).
  void SerializeFields(TEStorageStream* stream) override;
  // Copies the bytes (thread heap); false, nothing kept, for a size outside
  // 0..kMaxPayload (logged as a warning: no sender may hand its peers an
  // unbounded command).
  bool SetPayload(const void* data, int32_t size);
  const uint8_t* GetPayload() const { return payload_; }
  int32_t GetPayloadSize() const { return payloadSize_; }

  int32_t entityId = -1;
  int32_t eventNumber = -1;

 private:
  void FreePayload();

  int32_t payloadSize_ = 0;
  uint8_t* payload_ = nullptr;
};

class TKZGameEndsCommand : public TKZClientCommand {
  TE_CLASS_INFO(TKZGameEndsCommand, TKZClientCommand, 0x400A080)

 public:
  TKZGameEndsCommand();
};

// Registers both commands under TKZClientCommand and gives them, in order,
// the next indexes of the network command class table
// (kz/Network/KZNetCommandClassTable.h).
void RegisterClientClasses();


// --- Game-wide requests (any thread) -----------------------------------------
bool IsNetworked();
bool IsNetworkedOrSetUp();
void SetGamePaused(bool paused);
void SetGameSpeed(float speed);
void SetAbortGameMessage(const char* text);
// How long the two waits on the network thread poll at most by default.
constexpr int32_t kNetworkSetupTimeoutMs = 10000;
constexpr int32_t kNetworkShutdownTimeoutMs = 5000;
// Stores true under "WaitingOnSetup", posts network command 222 and polls
// every 15 ms until the network layer has cleared it. timeoutMs < 0 waits
// without limit; false, logged, when the time ran out.
bool WaitForNetworkSetup(int32_t timeoutMs = kNetworkSetupTimeoutMs);
// Stores true under "WaitingOnThreadShutdown", sets the network thread's stop
// flag and polls every 10 ms until the thread has cleared the flag at its end
// (at most timeoutMs, then logged and on), waits until the thread has ended
// and forgets the core. Nothing to wait for when the thread does not run.
void ShutDownNetworkThread(int32_t timeoutMs = kNetworkShutdownTimeoutMs);
// The first local player's name; both run with the network heap installed.
void SetLocalPlayerName(const char* text);
TEString GetLocalPlayerName();
