// The load state "Load": takes the game from a menu or a running map to a
// running map. One step number, advanced by Update polling and by the core's
// messages: the loading screen, its song, the map load, the language texts
// and the packs the map needs, the activation, the simulation start and the
// wait for every player.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/Menus/Core/WindowClasses.h"
#include "game/App/States/GameStates.h"

class TKZLanguageLoadThread;
class TEStringList;
class TGame;
class TGameplayRS;
class TMapSettings;
class TSystemResourcePack;

class TLoadGS : public TGameState {
 public:
  // The shortest time the first text stays, and the time per word.
  static constexpr int64_t kMinScreenTime = 10000000;
  static constexpr int64_t kTimePerWord = 200000;

  TLoadGS();
  ~TLoadGS() override;

  void SetOwner(TKZStateMachine* machine) override;
  void Enter(uint32_t previousId) override;
  void OnUpdate(int64_t elapsed) override;
  void Exit(uint32_t nextId) override;
  // Type 11 is refused until the map stage; every other message waits in the
  // state's own queue and is replayed, in order, after the state change.
  bool HandleMessage(int32_t message, const void* data, int32_t length) override;
  void OnCoreMessage(TKZCoreMessage* message) override;
  bool CanLeaveGame() override;
  void RequestLeave() override;

  // A restart from the current save: the request, its pack and path.
  void SetLoadRequest(const TLoadRequest& request);

  TLoadRequest& GetRequest() { return request_; }
  int32_t GetStep() const { return step_; }
  const std::vector<int32_t>& GetStepLog() const { return stepLog_; }
  void SetStartRequested() { startRequested_ = 1; }
  bool IsStartRequested() const { return startRequested_ != 0; }
  bool IsCancelRequested() const { return cancelRequested_ != 0; }
  int64_t GetMinimumScreenTime() const { return minScreenTime_; }
  TLoadingWindow& GetLoadingWindow() { return *window_; }
  TKZLanguageLoadThread* GetLanguageLoader() const { return language_; }
  // The hint that replaces the first text once its time is up, or empty.
  const TEString& GetTipText() const { return tipText_; }
  // The song the loading screen chose (below "Resources\Songs\"), or empty.
  const TEString& GetSongName() const { return songName_; }
  // The packs LoadResourcePacks asked for.
  const std::vector<TEString>& GetRequestedPacks() const { return requestedPacks_; }

  // The messages waiting for the next state (type, bytes).
  struct QueuedMessage {
    int32_t type;
    std::vector<uint8_t> data;
  };
  // Hands the waiting messages over (in order) and forgets them.
  std::vector<QueuedMessage> TakeQueuedMessages();
  bool HasQueuedMessages() const { return !queued_.empty(); }

  // The time the first text of a loading screen stays: its words (one plus
  // the spaces not following a space) x 0.2 s, at least 10 s.
  static int64_t ScreenTimeOfText(const char* text);
  // The armour pack of a level (null for none) and the mount pack of a kind.
  static const char* ArmourPack(int32_t level);
  static const char* MountPack(int32_t kind);
  // The map settings whose loading screens show while the record's location
  // loads: by its kind, the map of the kept start type (1), the campaign's
  // map of type 2 (3), the location's domain's map of type 4, 17 or 18 (4, 5,
  // 6), else the map at its domain and map index; the tower's map of type 2
  // without a record. Null when there is none.
  static const TMapSettings* FindLoadingMap(const TGameplayRS& settings, const TGame* record);

 private:
  void SetStep(int32_t step);
  // The game resource manager's system pack, or null.
  TSystemResourcePack* GetSystemPack() const;
  void ShowLoadingScreen();
  void LoadSong();
  void StartMapLoad();
  void LoadResourcePacks();
  void ActivateLoadedMap();
  void AnnounceReady();
  // Every player is ready (or the state is left): the "Please wait..." box
  // of a network match goes.
  void CloseWaitBox();
  void ReleaseSong();
  void StopLanguageLoader();
  void WakeLanguageLoaderToStop();
  bool DisplayFadeDone() const;

  TLoadRequest request_;
  int32_t step_ = 0;
  int64_t minScreenTime_ = 0;
  TEString tipText_;
  TEString songName_;
  TKZLanguageLoadThread* language_ = nullptr;  // counted
  TEStringList* packSelection_ = nullptr;      // owned
  TWindowPtr<TLoadingWindow> window_;
  uint8_t cancelRequested_ = 0;
  uint8_t startRequested_ = 0;
  uint8_t songHeld_ = 0;
  uint8_t mapStage_ = 0;
  uint8_t songLoading_ = 0;
  uint8_t mountPack_ = 0;
  bool languageStarted_ = false;
  std::vector<int32_t> stepLog_;
  std::vector<QueuedMessage> queued_;
  std::vector<TEString> requestedPacks_;
};
