// The player's image as the input controls read it: the render-side copy of
// the player's control snapshot (control mode, machine use, aiming, the
// pointed entity, the controlled character's place and facing) and of its
// minion counts, and the stepping of the controls' minion selection.
//
// Main thread only.
#pragma once
#include <cmath>
#include <cstdint>
#include <vector>

#include "base/Math/EMath.h"
#include "game/Entity/Core/LocalEntity.h"
#include "game/Player/PlayerDrawings.h"
#include "kz/Entity/KZImage.h"

class TLocationData;
class TPlayerSpellSettingsLibrary;

// The player's QA cheat flags on the main thread (64 bits as two words);
// changed is set when the latest copy differed.
class TCheatManagerI : public TEObject {
  TE_CLASS_INFO(TCheatManagerI, TEObject, 0x4600cd)

 public:
  uint32_t flags[2] = {0, 0};
  TEObject* owner = nullptr;  // the player image, not counted
  uint8_t changed = 0;
};


// What a player image tells its listeners with an interface event (1-20):
// rumble values, an entity, a number and a location, as the event
// uses them, and the message's own data (null, 0 without any).
struct TPlayerImageEvent {
  float values[3] = {0.0f, 0.0f, 0.0f};
  int32_t entity = -1;
  int32_t value = 0;
  const TLocationData* location = nullptr;
  const void* data = nullptr;
  int32_t length = 0;
};

// What the HUD reads of the player: the counters, the acting character's
// health and mana, the machine steered, the boss on display and the
// possessed body. Copied whole from the view.
struct TPlayerHudValues {
  static constexpr int32_t kMachineShip = 0;
  static constexpr int32_t kMachineSiegeTower = 3;
  int32_t gold = 0;
  int32_t fairyGems = 0;
  int32_t heartsOfDarkness = 0;
  float health = 0.0f;
  float maxHealth = 0.0f;
  float mana = 0.0f;
  float maxMana = 0.0f;
  uint8_t machineControl = 0;
  int32_t machineKind = -1;  // 0 ship, 3 siege tower; others have no gauges
  float machineHealth = 0.0f;
  float machineMaxHealth = 0.0f;
  float shipMana = 0.0f;
  float shipMaxMana = 0.0f;
  uint8_t shipGaugeHighlight = 0;
  int32_t bossIndex = -1;  // 0-7 selects a boss gauge
  float bossFraction = 0.0f;
  float possessedHealth = 0.0f;
  int32_t possessedIndex = -1;
  int32_t ownIndex = 0;
  int32_t matchScore = 0;
  int32_t lifeForce[4] = {};   // stored per colour: brown, red, green, blue
  int32_t averageStrength = 0;  // of the player's minions, in percent
  // The possessed body is another than the player's own.
  bool IsPossessing() const { return possessedIndex >= 0 && possessedIndex != ownIndex; }
};

class TPlayerI : public TKZImage {
  TE_CLASS_INFO(TPlayerI, TKZImage, 0x46002a)

 public:
  static constexpr int32_t kKindAll = 0xFFFF;
  // The radius the local player's focus is published with.
  static constexpr float kLocalFocusRadius = 10.0f;

  // A minion selection of the controls: kind 1, 2, 4, 8 or 0xFFFF and
  // variant 0 all, 1 mounted, 2 unmounted.
  struct Selection {
    int32_t kind = kKindAll;
    int32_t variant = 0;
  };

  // The index 0-3 of kind 1, 2, 4 or 8; -1 for any other value.
  static int32_t KindIndex(int32_t kind);

  // Living minions of the kind and variant; for 0xFFFF the overall number;
  // 0 for any other kind or a variant outside 0-2.
  int32_t GetMinionCountByIndex(int32_t kind, int32_t variant) const;
  // The same of the busy living minions.
  int32_t GetBusyMinionCountByIndex(int32_t kind, int32_t variant) const;
  // The player's record's count of the kind; for 0xFFFF the sum of the
  // four; 0 for any other number.
  int32_t GetMinionCount(int32_t kind) const;

  // The base's; the image takes the next player-image number of the scene
  // (when it keeps one), lets go of any record it held and asks for a frame
  // update every frame.
  void EnterScene(TKZScene* scene) override;
  // Per rendered frame: the local player's image tells the scene where the
  // controlled character stands; a pending positional sound for the local
  // player plays (unless the scene keeps quiet) and is cleared; the debug
  // drawings age by the elapsed time; the spell stage sound follows the
  // charge state; the status entries are stamped on their entities' images.
  void UpdateFrame(const TKZImageFrameRecord& frame) override;
  // The stage sound of charge states 3-5 ("Stage 1/2/3 SFX" of the spell
  // library): a change of state stops the sound the old state started and
  // plays the new state's; with a positive "Stage n SFX Delay" it plays
  // again each time that delay has passed. At "Stage SFX Volume(0-1)".
  void UpdateStageSound(int64_t elapsed);
  const TPlayerSpellSettingsLibrary* spellLibrary = nullptr;  // the system pack's, read only
  int32_t lastChargeState = 0;
  int32_t stageSound = 0;        // the play id the current state started, 0 none
  int64_t stageSoundCountdown = 0;  // microseconds until the repeat
  TPlayerPositionalSound pendingSound;
  TCheatManagerI cheats;
  // Each status entry naming an entity (id not -1) whose image the scene
  // holds: that image shows the status and takes the entry's record (the
  // priority stays here). The images are found by their entity ids in the
  // image's own manager: the main thread never walks the simulation's
  // entities.
  void StampTaskIcons();
  // The debug drawings as line segments, each handed to `segment`: lines
  // and capsules (their axes) as they are, quads and boxes by their edges,
  // markers as three crossed 0.5 m strokes, spheres and circles as rings of
  // 16 strokes (a sphere's three, about each axis; a circle's about its
  // axis).
  using SegmentSink = void (*)(void* user, const TEVector3& from, const TEVector3& to, uint32_t colour);
  void DrawExtras(SegmentSink segment, void* user) const;
  std::vector<TPlayerStatusList::Entry> statusEntries;  // copied whole from the view
  // Whether the scene's client plays this image's player.
  bool IsLocalPlayer() const;
  int32_t imageNumber = -1;  // the scene's count of player images when it entered
  // Whether the kind may be selected (kinds 1, 2, 4, 8); false otherwise.
  bool IsKindAvailable(int32_t kind) const;
  // Moves the selection to the next (forward) or previous kind and variant
  // that has living minions, walking the kinds 1, 4, 2, 8 and the variants
  // 0, 1, 2; with smart selection the variants 1 and 2 of a kind count only
  // when it has both mounted and unmounted minions. False, the selection
  // unchanged, when no entry has minions.
  bool StepMinionSelection(Selection* selection, bool forward, bool smart) const;

  // --- Listeners ------------------------------------------------------------
  using Listener = void (*)(void* user, int32_t event, const TPlayerImageEvent& data);
  // Appends the pair (a pair already listed is not added again).
  void AddListener(Listener callback, void* user);
  // Removes the pair; nothing when it is not listed.
  void RemoveListener(Listener callback, void* user);
  // Calls every listener with the event, in the order they were added; a
  // listener may remove itself meanwhile.
  void NotifyListeners(int32_t event, const TPlayerImageEvent& data);
  int32_t GetListenerCount() const { return static_cast<int32_t>(listeners_.size()); }

  // --- The player's simulation record --------------------------------------------
  // How a player's record is locked for reading; the game core installs its
  // own (through the image's scene). The lock hands out the record and the
  // object whose lock it took (in `held`, a reference the lock counted);
  // the unlock releases that object's lock and the reference, whatever
  // became of the player table meanwhile. Null: nothing can be locked.
  using DataLock = int32_t (*)(TPlayerI* image, TEObject** out, TEObject** held);
  using DataUnlock = void (*)(TPlayerI* image, TEObject* held);
  static void InstallDataLock(DataLock lock, DataUnlock unlock);
  // 0 with the record in `out` and the player's record held for reading
  // until UnlockPlayerData; -1 (out null) when it cannot be locked.
  int32_t LockPlayerData(TEObject** out);
  // Releases the lock the latest LockPlayerData took and clears the
  // pointer; nothing when it is already null.
  void UnlockPlayerData(TEObject** record);
  int32_t GetHeldLockCount() const { return static_cast<int32_t>(heldLocks_.size()); }

  // --- View messages -------------------------------------------------------------
  // The player's view messages (0x2002-0x207E): the interface events go to
  // the listeners at once (event number and the message's data), 0x2037
  // writes its text (read within the data) to the log; the camera, sound,
  // HUD and input-control messages are kept in arrival order until the
  // image's client (the local player's) takes them. Numbers the table does
  // not list do nothing; numbers outside the range go to the base. A kept
  // message whose data does not fit its record is dropped.
  // The data holds the largest kept message: a speech line (152 bytes).
  struct CameraCommand {
    int32_t command = 0;
    int32_t length = 0;
    uint8_t data[152] = {};
  };
  static constexpr size_t kKeptCameraCommands = 64;
  static constexpr int32_t kFirstViewMessage = 0x2002;
  static constexpr int32_t kLastViewMessage = 0x207E;
  // The messages the client acts on.
  static bool IsCameraCommand(int32_t command);
  // The interface event (1-20) of a message, 0 for none.
  static int32_t EventOfMessage(int32_t command);
  void HandleCommand(int32_t command, const void* data, int32_t length) override;
  // The kept commands moved into `out`, which is emptied first.
  void TakeCameraCommands(std::vector<CameraCommand>* out);

  // --- The control snapshot -----------------------------------------------
  int32_t playerId = -1;         // the player's number (the clients' local player index)
  int32_t controlledId = -1;     // the character the player controls, -1 none
  int32_t controlMode = 0;       // 0 normal, 1 machine control, 2 aiming
  int32_t machineUseState = 0;   // 0 and 3: the machine is not in use
  uint8_t kindAvailable[4] = {1, 0, 0, 0};  // kinds 1, 2, 4, 8
  int32_t livingCounts[4][3] = {};          // per kind: all, mounted, unmounted
  int32_t livingTotal = 0;
  int32_t avatarId = -1;         // -1: the player has no avatar
  uint8_t busy = 0;              // blocks the aiming feedback
  uint8_t aiming = 0;
  uint8_t aimingSecond = 0;
  TEVector3 aimPoint = {0.0f, 0.0f, 0.0f};
  int32_t pointedId = -1;        // the pointed entity, -1 none
  float highlightValue = 0.0f;
  uint32_t pointedKindClassId = 0;  // the class of the pointed object's kind
  int32_t focusedTaskClassId = -1;  // the task on the pointed target, -1 none
  TEVector3 targetPosition = {INFINITY, INFINITY, INFINITY};
  uint8_t haloAvailable = 0;
  TEVector3 characterPosition = {0.0f, 0.0f, 0.0f};
  TEVector2 characterFacing = {0.0f, 0.0f};

  // --- The rest of the snapshot ------------------------------------------
  int32_t busyCounts[4][3] = {};  // busy living minions, per kind: all, mounted, unmounted
  int32_t busyTotal = 0;
  int32_t allMinionCount = 0;     // every minion of the player, dead ones too
  int32_t recordCounts[4] = {};   // the player's record's per-kind counts
  float worldTime = 0.0f;         // seconds
  int32_t chargeState = 0;        // the spell manager's
  TPlayerDebugDrawings drawings;
  TPlayerHudValues hud;
  // The HUD's counter messages (gold 0x2032, fairy gems 0x2077, hearts of
  // darkness 0x2078), kept for the client, which tells its HUD; the values
  // themselves come with the view.
  static constexpr int32_t kGoldChanged = 0x2032;
  static constexpr int32_t kFairyGemsChanged = 0x2077;
  static constexpr int32_t kHeartsChanged = 0x2078;

 private:
  struct ListenerEntry {
    Listener callback;
    void* user;
  };
  std::vector<ListenerEntry> listeners_;
  std::vector<CameraCommand> cameraCommands_;
  std::vector<TEObject*> heldLocks_;  // what LockPlayerData took (counted by the lock), latest last
};
