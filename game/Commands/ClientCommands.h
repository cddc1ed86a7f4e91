// The game's client commands: what the player's input sends to the simulation
// (class id, type id by which the player control dispatches it, flag byte,
// and the fields archived into a tick's command stream or, in a network match,
// packed into the command message), and the game's server and thread command
// data. Executing the commands belongs to the player control.
//
// Flag byte: 1 networked (the command joins the tick's command stream; clear:
// it stays local), 2 state command (sent only when it differs from the last of
// its kind, see HasChangedFrom), 4 queued (every instance is sent), 8 held
// input state (the engine's player control does not pass it on as an entity
// event). Every command starts from 5.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"
#include "base/Text/EString.h"
#include "game/Settings/Campaign/CampaignData.h"
#include "kz/Core/KZSimulation.h"
#include "render/Device/REFrustumRecord.h"

constexpr uint8_t kClientCommandFlagsDefault = 5;

// What a frustum update fills in a camera frame.
struct TCameraFrame {
  TEVector3 position = {0, 0, 0};
  TEVector3 direction = {0, 0, 0};
  TEVector3 right = {0, 0, 0};
  TEVector3 up = {0, 0, 0};
  float fieldOfView = 0;
};

class TClientCommand : public TKZClientCommand {
  TE_CLASS_INFO(TClientCommand, TKZClientCommand, 0x460800)

 public:
  TClientCommand() { flags = kClientCommandFlagsDefault; }
  // Whether the player control runs the command while the avatar is dead.
  virtual bool RunsWhileDead() const { return false; }

 protected:
  TClientCommand(int32_t type, uint8_t flagBits) {
    typeId = type;
    flags = flagBits;
  }
};

// A command with no fields of its own.
#define VT_PLAIN_COMMAND(Class, classId, type)            \
  class Class : public TClientCommand {                   \
    TE_CLASS_INFO(Class, TClientCommand, classId)         \
                                                          \
   public:                                                \
    Class() : TClientCommand(type, kClientCommandFlagsDefault) {} \
  };

VT_PLAIN_COMMAND(TSpawnFlagCommand, 0x460810, 13)
VT_PLAIN_COMMAND(TSkillCancelCommand, 0x460814, 18)
VT_PLAIN_COMMAND(TBeginSendMinionsCommand, 0x46081d, 27)
VT_PLAIN_COMMAND(TEndSendMinionsCommand, 0x46081e, 28)
VT_PLAIN_COMMAND(TBeginCallBackMinionsCommand, 0x46081f, 29)
VT_PLAIN_COMMAND(TEndCallBackMinionsCommand, 0x460820, 30)
VT_PLAIN_COMMAND(TMachineUseCommand, 0x460830, 40)
VT_PLAIN_COMMAND(TMachineActionCommand, 0x46082f, 41)
VT_PLAIN_COMMAND(TMachineCancelCommand, 0x460832, 42)
VT_PLAIN_COMMAND(TMachineEndUseCommand, 0x460834, 45)
VT_PLAIN_COMMAND(THaloSpellCommand, 0x46bccf, 49)
VT_PLAIN_COMMAND(TMapSelectedCommand, 0x46083a, 52)
VT_PLAIN_COMMAND(TMachineToggleCameraCommand, 0x46083c, 53)
VT_PLAIN_COMMAND(TResetSweepCommand, 0x460811, 56)
VT_PLAIN_COMMAND(TSpinAttackCommand, 0x46be1c, 137)
#undef VT_PLAIN_COMMAND

// Commands with fields. Each constructor sets the type id, the flag byte and
// the creation values; SerializeFields archives the fields in order.
#define VT_COMMAND_CLASS(Class, Base, classId) \
  class Class : public Base {                  \
    TE_CLASS_INFO(Class, Base, classId)        \
                                               \
   public:                                     \
    Class();                                   \
    void SerializeFields(TEStorageStream* stream) override;

VT_COMMAND_CLASS(TMoveCommand, TClientCommand, 0x460801)
  bool HasChangedFrom(TKZClientCommand* previous) override;
  TEVector2 direction = {0, 0};  // 21, unit vector 2
  float strength = 1.0f;         // 22, unit fraction
};

VT_COMMAND_CLASS(TActionCommand, TClientCommand, 0x460802)
  float valueA = 0;    // 20
  float valueB = 0;    // 21
  int32_t action = -1;  // 23, enumeration
  uint8_t option = 0;  // 24
};

VT_COMMAND_CLASS(TSkillCommand, TClientCommand, 0x460803)
  int32_t skill = -1;  // 20
  uint8_t option = 0;  // 21
  int32_t extra = -1;  // not archived
};

VT_COMMAND_CLASS(TItemRackCommand, TClientCommand, 0x460809)
  int32_t operation = 0;  // 20, enumeration
  TItemData item;         // 21, embedded
};

VT_COMMAND_CLASS(TForgeItemCommand, TClientCommand, 0x46080a)
  int32_t operation = 0;      // 20, enumeration
  int32_t values[4] = {};     // 22-25
  uint8_t flag = 0;           // 26
};

VT_COMMAND_CLASS(TCheatCommand, TClientCommand, 0x46080b)
  bool RunsWhileDead() const override { return true; }
  int32_t cheat = 0;  // 20, enumeration
};

// The camera's whole view frustum: forward (101, unit vector 3), position
// (102), right (103, unit vector 3), up (104, unit vector 3), aspect (105),
// far distance (106), field of view (107), near distance (108). Written from
// the record when it is valid (zeros otherwise); the record is rebuilt from
// what was read.
VT_COMMAND_CLASS(TFrustumCommand, TClientCommand, 0x46080e)
  bool RunsWhileDead() const override { return true; }
  TREFrustumRecord frustum;
};

VT_COMMAND_CLASS(TSetupMapCommand, TClientCommand, 0x46080f)
  bool RunsWhileDead() const override { return true; }
  uint8_t byteA = 0;       // 20
  uint8_t byteB = 0;       // 21
  TLocationData location;  // 22, embedded
  uint8_t byteC = 0;       // 23
};

VT_COMMAND_CLASS(TLockTargetCommand, TClientCommand, 0x460812)
  int32_t mode = 3;  // 20, enumeration
};

VT_COMMAND_CLASS(TSweepCommand, TClientCommand, 0x46080c)
  bool HasChangedFrom(TKZClientCommand* previous) override;
  float x = 0;        // 29
  float y = 0;        // 30
  uint8_t phase = 0;  // 31
};

VT_COMMAND_CLASS(TConsoleCommand, TClientCommand, 0x460813)
  bool RunsWhileDead() const override { return true; }
  TEString commandLine;  // 20
};

VT_COMMAND_CLASS(TTeleportToGateCommand, TClientCommand, 0x460815)
  int32_t gate = 0;  // 20
};

VT_COMMAND_CLASS(TMinionSelectCommand, TClientCommand, 0x460816)
  int32_t values[3] = {2, 0xFFFF, 0};  // 20-22, enumerations
};

// The camera's position and direction, sent as the camera moves.
VT_COMMAND_CLASS(TFrustumUpdateCommand, TClientCommand, 0x460818)
  bool RunsWhileDead() const override { return true; }
  // Unchanged while the direction moved by a squared distance below 1.0 and
  // the position by one below 0.00005.
  bool HasChangedFrom(TKZClientCommand* previous) override;
  // Position and direction; right = normalise(-dz, 0, dx), up =
  // normalise(right x direction).
  virtual void FillCameraFrame(TCameraFrame* frame) const;
  TEVector3 direction = {0, 0, 0};  // 20, unit vector 3
  TEVector3 position = {0, 0, 0};   // 21, vector 3 in 0..512
};

VT_COMMAND_CLASS(TCameraSequenceCompleteCommand, TClientCommand, 0x460819)
  bool RunsWhileDead() const override { return true; }
  int32_t sequence = 0;  // 20, read default -1
};

VT_COMMAND_CLASS(TEndSfxStreamCommand, TClientCommand, 0x46081a)
  bool RunsWhileDead() const override { return true; }
  int32_t stream = 0;  // 20
};

VT_COMMAND_CLASS(TSelectDungeonEnemyTypeCommand, TClientCommand, 0x460821)
  int32_t enemy = -1;  // 22
  int32_t kind = 0;    // 23, enumeration, read default 0
};

VT_COMMAND_CLASS(TCutSceneCommand, TClientCommand, 0x46081c)
  bool RunsWhileDead() const override { return true; }
  int32_t values[2] = {0, 14};  // 20, 21, enumerations
};

VT_COMMAND_CLASS(TInputDeviceTypeCommand, TClientCommand, 0x460822)
  int32_t deviceType = 0;  // 20, enumeration
};

VT_COMMAND_CLASS(TEnableTriggerStrafeCommand, TClientCommand, 0x460823)
  uint8_t enabled = 1;  // 20
};

VT_COMMAND_CLASS(TBuyableCommand, TClientCommand, 0x460824)
  int32_t operation = 0;  // 20, enumeration
  int32_t item = -1;      // 21, read default -1
};

// Local only: speech ends on the station that played it.
VT_COMMAND_CLASS(TEndSpeechCommand, TClientCommand, 0x460825)
  bool RunsWhileDead() const override { return true; }
  int32_t speech = -1;  // 20
};

VT_COMMAND_CLASS(TUpgradeItemCommand, TClientCommand, 0x460826)
  int32_t values[4] = {};  // 20-23
  int32_t item = -1;       // 24
};

VT_COMMAND_CLASS(TQACheatCommand, TClientCommand, 0x460828)
  bool RunsWhileDead() const override { return true; }
  TQACheatData cheatData;  // 20, embedded
};

VT_COMMAND_CLASS(TForgeWinCommand, TClientCommand, 0x460829)
  int32_t result = 0;  // 20, enumeration
};

VT_COMMAND_CLASS(TDebugInfoCommand, TClientCommand, 0x46082b)
  bool RunsWhileDead() const override { return true; }
  int32_t values[2] = {};  // 20, 21, enumerations
};

VT_COMMAND_CLASS(TMachineMoveCommand, TClientCommand, 0x460831)
  bool HasChangedFrom(TKZClientCommand* previous) override;
  float strength = 1.0f;         // 22, unit fraction
  TEVector2 direction = {0, 0};  // 23, vector 2
};

VT_COMMAND_CLASS(TMachineRotationCommand, TClientCommand, 0x460833)
  bool HasChangedFrom(TKZClientCommand* previous) override;
  TEVector2 direction = {0, 0};  // 21, unit vector 2
  float strength = 1.0f;         // 22, unit fraction
};

VT_COMMAND_CLASS(TMapTransitionCommand, TClientCommand, 0x460835)
  // Copies the record: the location's kind, domain, map, name and index,
  // and its final word.
  void SetTransition(const TGameTransitionInfo& from);
  TGameTransitionInfo transition;  // 20, embedded
};

VT_COMMAND_CLASS(TGraveyardCommand, TClientCommand, 0x460836)
  int32_t entry = -1;  // 20, read default -1
};

VT_COMMAND_CLASS(TAudienceCommand, TClientCommand, 0x460837)
  int32_t operation = 0;  // 20, enumeration
  int32_t entry = -1;     // 21, read default -1
};

VT_COMMAND_CLASS(TChangeViewRadiusCommand, TClientCommand, 0x460838)
  float radius = 0;  // 21, set by the sender
};

VT_COMMAND_CLASS(TSpellUpgradeCommand, TClientCommand, 0x460839)
  int32_t spell = 0;  // 20, enumeration, read default 0
};

VT_COMMAND_CLASS(TSelectQuestCommand, TClientCommand, 0x46083d)
  int32_t quest = -1;  // 20, read default -1
};

// A tower window's event for the tower object it serves (its entity id):
// the event type and three data words, carried out by the object's
// HandleTowerEvent in the simulation tick.
VT_COMMAND_CLASS(TTowerEventCommand, TClientCommand, 0x460842)
  int32_t entity = -1;              // 20, read default -1
  int32_t event = -1;               // 21, read default -1
  int32_t data[3] = {0, 0, 0};      // 22-24
};

VT_COMMAND_CLASS(TSelectMistressCommand, TClientCommand, 0x46083e)
  int32_t choice = 0;  // 20, enumeration
};

// The frustum update with the field of view, archived as fov / pi.
VT_COMMAND_CLASS(TFrustumFOVUpdateCommand, TFrustumUpdateCommand, 0x460841)
  // Unchanged when the field of view is equal and the frustum update is.
  bool HasChangedFrom(TKZClientCommand* previous) override;
  void FillCameraFrame(TCameraFrame* frame) const override;
  float fieldOfView = 0;  // 40, unit fraction of pi
};

VT_COMMAND_CLASS(TAimCommand, TClientCommand, 0x46083f)
  bool HasChangedFrom(TKZClientCommand* previous) override;
  float strength = 0;       // 22, unit fraction
  TEVector2 aim = {0, 0};   // 23, vector 2
  float value = 0;          // 24
};

VT_COMMAND_CLASS(TAimSelectCommand, TClientCommand, 0x460840)
  bool HasChangedFrom(TKZClientCommand* previous) override;
  int32_t targetKind = 0;  // 22, enumeration
};
#undef VT_COMMAND_CLASS

// The counted-pointer factory of a command class: a new command from the
// calling thread's heap with count 1, its class's flags, type id and
// creation values, stored into `out` (which lets go of what it held).
// Null, `out` untouched, when the heap has no room.
template <class T>
T* NewClientCommand(TERef& out) {
  T* command = new T;
  if (!command) return nullptr;
  out.Adopt(command);
  return command;
}

// ---------------------------------------------------------------------------
// Server commands and thread command data.

// The game's server-command base (not registered): two header words.
class TServerCommand : public TKZServerCommand {
  TE_CLASS_INFO(TServerCommand, TKZServerCommand, 0x460807)

 public:
  int32_t header[2] = {0, 0};
};

class TStartGameCommand : public TServerCommand {
  TE_CLASS_INFO(TStartGameCommand, TServerCommand, 0x460808)

 public:
  int32_t value = 1;
};

// Core command 12's data: the start byte (30) and the start data copied from
// the game record (42, archived with its class).
class TStartSimulationTCD : public TKZStartSimulationTCD {
  TE_CLASS_INFO(TStartSimulationTCD, TKZStartSimulationTCD, 0x460672)

 public:
  void SerializeFields(TEStorageStream* stream) override;

  TERef startData;
};

// Game command 65539's data: the cut-scene entity's alias (30), the item to
// start at (31, -1 from the beginning) and a value passed on (32).
class TCutScenePreviewTCD : public TKZThreadCommandData {
  TE_CLASS_INFO(TCutScenePreviewTCD, TKZThreadCommandData, 0x46066b)

 public:
  void SerializeFields(TEStorageStream* stream) override;

  TEString alias;
  int32_t startIndex = -1;
  int32_t value = -1;
};

// Registers the 55 command classes (in the order the game has always used)
// and appends the game's 58 entries to the network command class table, once.
void RegisterClientCommandClasses();
bool AreClientCommandClassesRegistered();
