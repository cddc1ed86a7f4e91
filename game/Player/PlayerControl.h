// The player's control: it executes the client commands of its player on
// the simulation thread. Continuous commands (move, sweep, aim) are kept as
// the input state, one per command id; every other command is executed by
// its id. What it keeps for the target priorities and the control direction
// frame: the focus target and whether the player has locked on it, the
// camera state the player's view reports and the control settings.
//
// Commands arrive from every station of a match alike, so whatever one
// station would refuse every station refuses: a frustum with values that
// make no view, cut-scene codes, lock actions and minion selections outside
// their lists are refused (or, for a cut-scene code, read as none) here.
//
// Simulation thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "base/Math/EMath.h"
#include "kz/Entity/KZEntity.h"
#include "kz/World/KZPlayerControl.h"
#include "render/Device/REFrustumRecord.h"

class TControlRS;
class TKZWorld;
class TPlayerE;

// A command the control executed, with the values its operation reads
// (checked and normalised): kept for the player's own operations.
struct TExecutedCommand {
  int32_t typeId = 0;
  int32_t values[3] = {0, 0, 0};
  TERef command;
};

class TPlayerControl : public TKZPlayerControl {
  TE_CLASS_INFO(TPlayerControl, TKZPlayerControl, 0x46006c)

 public:
  // Cut-scene input code meaning "none".
  static constexpr int32_t kCutSceneEventNone = 14;

  TPlayerControl() = default;

  // Keeps every continuous command as input state (one per id; the kept one
  // is replaced by a copy of the new one only when the new one has changed
  // from it), then the engine's walk, which passes every other command to
  // ExecuteCommand. The executed list starts empty each call.
  void ExecuteCommands(TKZClientCommandList* commands) override;
  bool HandleEntityEventCommand(TKZClientCommand* command) override { return ExecuteCommand(command); }
  // One command: entity events go to the engine; while the avatar is dead a
  // command that does not run while dead is swallowed; the frustum (11) is
  // stored, the frustum updates (22, 57) rebuild it (ignored while none is
  // stored); the cut-scene input (26) also goes to the world's cut-scene
  // handling; a console text (17) runs as a script (RunConsoleText); a view
  // radius (50) sets the player's view radius (TPlayerE::SetViewRadius); every
  // other command is checked and recorded. True when handled.
  virtual bool ExecuteCommand(TKZClientCommand* command);
  // Whether the player's avatar exists and is dead.
  virtual bool IsAvatarDead() const;

  // The kept input state of a command id, or null.
  TKZClientCommand* GetInputState(int32_t typeId) const;
  int32_t GetInputStateCount() const { return static_cast<int32_t>(inputState_.size()); }
  bool HasFrustum() const { return frustum_.valid; }
  const TREFrustumRecord& GetFrustum() const { return frustum_; }
  // The commands executed by the last ExecuteCommands, in order.
  const std::vector<TExecutedCommand>& GetExecuted() const { return executed_; }

  // Whether the control holds a lock on the entity.
  bool HasLockOn(const TKZEntity* entity) const { return focusLocked && entity && focusTarget.Get() == entity; }

  TPlayerE* player = nullptr;  // the owner; not counted
  TERef focusTarget;        // the lock object, or none
  uint8_t focusLocked = 0;  // the lock flag
  // The camera the player looks through: its forward and up axes, valid once
  // the view has reported them.
  struct CameraState {
    bool valid = false;
    TEVector3 forward = {0.0f, 0.0f, 1.0f};
    TEVector3 up = {0.0f, 1.0f, 0.0f};
  } camera;
  const TControlRS* controlSettings = nullptr;  // the system pack's; not counted

 private:
  void StoreFrustum(const TREFrustumRecord& record);
  // Runs the text with the world's script manager (origin "Console") when it
  // is not empty and console scripts are allowed; refused (logged) while they
  // are not, or while a network match is set up or played: a console command
  // runs on its own station only, so there it would change one station's
  // simulation alone.
  void RunConsoleText(const TEString& text);
  void Record(TKZClientCommand* command, int32_t a = 0, int32_t b = 0, int32_t c = 0);

  std::vector<TERef> inputState_;
  std::vector<TExecutedCommand> executed_;
  TREFrustumRecord frustum_;
};

// Where the player controls hand the cut-scene input (source, code) of
// their world: the game world installs its cut-scene manager's; null drops
// the input.
using CutSceneInputSink = void (*)(TKZWorld* world, int32_t source, int32_t code);
void SetCutSceneInputSink(CutSceneInputSink sink);

// Whether console text may run as scripts: the program allows it when the
// setting "QACheats" is on. Off at start. Any thread.
void SetConsoleScriptsAllowed(bool allowed);
bool AreConsoleScriptsAllowed();

// Whether a frustum's eight values make a view: all finite, the field of
// view inside (0, pi), aspect and near above 0, far above near.
bool IsUsableFrustum(const TREFrustumRecord& record);
