// The simulation thread, the numbered core commands it executes, the objects
// that carry their arguments, and the data of one simulation tick.
//
// Any thread posts a command through the core's command ring with its
// argument object archived together with its class id; the simulation thread
// re-creates the object, executes the command under the core lock and reports
// back through core messages and completion events (kz/KZCore.h).
#pragma once
#include <atomic>
#include <cstdint>

#include "base/Math/EMath.h"
#include "base/Object/EObject.h"
#include "base/Object/EObjectList.h"
#include "base/System/EThread.h"
#include "base/Text/EString.h"
#include "base/Text/EStrings.h"
#include "kz/Core/KZPropertyList.h"
#include "kz/Core/KZResourcePackItem.h"

class TKZCore;

// ---------------------------------------------------------------------------
// Core command numbers.

enum TKZCoreCommand : int32_t {
  kCoreCommandNewMap = 1,
  kCoreCommandLoadMap = 2,
  kCoreCommandCloseWorld = 3,
  kCoreCommandRequestStop = 4,
  kCoreCommandEndThread = 5,
  kCoreCommandActivateMap = 6,
  kCoreCommandDeactivateMap = 7,
  kCoreCommandLoadCoreResources = 8,
  kCoreCommandSaveMap = 9,
  kCoreCommandRegisterMap = 10,
  kCoreCommandProcessTick = 11,
  kCoreCommandStartSimulation = 12,
  kCoreCommandNone = 13,
  kCoreCommandRegisterResourcePack = 14,
  kCoreCommandUnloadResourcePack = 15,
  kCoreCommandDecompressResourcePack = 16,
  kCoreCommandPlayersReady = 17,
  kCoreCommandDecompressResourcePackPart = 18,
};

// ---------------------------------------------------------------------------
// Thread-command data: the argument objects of the core commands. Archive ids
// in the comments.

class TKZThreadCommandData : public TEObject {
  TE_CLASS_INFO(TKZThreadCommandData, TEObject, 0x4000300)
};

class TKZFileTCD : public TKZThreadCommandData {
  TE_CLASS_INFO(TKZFileTCD, TKZThreadCommandData, 0x4000306)

 public:
  // file name 20
  void SerializeFields(TEStorageStream* stream) override;

  TEString fileName;
};

// Command 2.
class TKZLoadMapTCD : public TKZFileTCD {
  TE_CLASS_INFO(TKZLoadMapTCD, TKZFileTCD, 0x4000301)

 public:
  // + map properties 30 (embedded). The progression events (31) join when
  // the progression-event classes exist.
  void SerializeFields(TEStorageStream* stream) override;

  TKZPropertyList mapProperties;
};

// Command 1.
class TKZNewMapTCD : public TKZThreadCommandData {
  TE_CLASS_INFO(TKZNewMapTCD, TKZThreadCommandData, 0x4000302)

 public:
  // map size 20: the two int32 as one 8-byte block, layout "ii";
  // resource-pack selection 21 (embedded), which the base core does not read.
  void SerializeFields(TEStorageStream* stream) override;

  int32_t size[2] = {0, 0};  // width, depth
  TKZResourcePackSelection packs;
};

// Command 9.
class TKZSaveMapTCD : public TKZFileTCD {
  TE_CLASS_INFO(TKZSaveMapTCD, TKZFileTCD, 0x4000303)
};

// Registered; no core command takes it.
class TKZLoadGameTCD : public TKZFileTCD {
  TE_CLASS_INFO(TKZLoadGameTCD, TKZFileTCD, 0x4000304)
};

// SaveGame.
class TKZSaveGameTCD : public TKZFileTCD {
  TE_CLASS_INFO(TKZSaveGameTCD, TKZFileTCD, 0x4000305)

 public:
  // + root object 30 (with its class id)
  void SerializeFields(TEStorageStream* stream) override;

  TERef rootObject;
};

// Command 10.
class TKZRegisterMapTCD : public TKZThreadCommandData {
  TE_CLASS_INFO(TKZRegisterMapTCD, TKZThreadCommandData, 0x4000308)

 public:
  // map properties 21 (embedded), names 22
  void SerializeFields(TEStorageStream* stream) override;

  TKZPropertyList mapProperties;
  TEStringList names;
};

// Language loading.
class TKZLoadLanguageTCD : public TKZThreadCommandData {
  TE_CLASS_INFO(TKZLoadLanguageTCD, TKZThreadCommandData, 0x4000309)

 public:
  // language name 20, byte 21
  void SerializeFields(TEStorageStream* stream) override;

  TEString languageName;
  uint8_t flag = 0;
};

// Command 6.
class TKZActivateMapTCD : public TKZThreadCommandData {
  TE_CLASS_INFO(TKZActivateMapTCD, TKZThreadCommandData, 0x400030A)

 public:
  // 20, 21, 22, 23
  void SerializeFields(TEStorageStream* stream) override;

  float values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

// Command 12.
class TKZStartSimulationTCD : public TKZThreadCommandData {
  TE_CLASS_INFO(TKZStartSimulationTCD, TKZThreadCommandData, 0x400030B)

 public:
  // byte 30
  void SerializeFields(TEStorageStream* stream) override;

  uint8_t startByte = 0;
};

// Pack loading.
class TKZLoadResourcePackTCD : public TKZFileTCD {
  TE_CLASS_INFO(TKZLoadResourcePackTCD, TKZFileTCD, 0x400030C)

 public:
  // + pack handle 40 (default -1)
  void SerializeFields(TEStorageStream* stream) override;

  int32_t packHandle = -1;
};

// Command 14.
class TKZRegisterResourcePackTCD : public TKZFileTCD {
  TE_CLASS_INFO(TKZRegisterResourcePackTCD, TKZFileTCD, 0x400030E)

 public:
  // + pack handle 40 (default -1)
  void SerializeFields(TEStorageStream* stream) override;

  int32_t packHandle = -1;
};

// Command 15.
class TKZUnloadResourcePackTCD : public TKZThreadCommandData {
  TE_CLASS_INFO(TKZUnloadResourcePackTCD, TKZThreadCommandData, 0x400030F)

 public:
  // pack handle 40 (default -1)
  void SerializeFields(TEStorageStream* stream) override;

  int32_t packHandle = -1;
};

// Command 16.
class TKZDecompressResourcePackTCD : public TKZThreadCommandData {
  TE_CLASS_INFO(TKZDecompressResourcePackTCD, TKZThreadCommandData, 0x4000310)

 public:
  // pack handle 40 (default -1)
  void SerializeFields(TEStorageStream* stream) override;

  int32_t packHandle = -1;
};

// Command 11.
class TKZProcessSimulationTCD : public TKZThreadCommandData {
  TE_CLASS_INFO(TKZProcessSimulationTCD, TKZThreadCommandData, 0x400031D)
};

// Command 18: one part of a pack streamed in parts, held by the file thread.
class TKZDecompressResourcePackPartTCD : public TKZThreadCommandData {
  TE_CLASS_INFO(TKZDecompressResourcePackPartTCD, TKZThreadCommandData, 0x400031E)

 public:
  // address 40 (8 bytes), byte count 41, compressor 42, file name 43, first
  // part 44, last part 45, file command id 46
  void SerializeFields(TEStorageStream* stream) override;

  uint64_t address = 0;  // of the part's bytes in this process
  int32_t byteCount = 0;
  TEString compressor;  // the compressor's extension
  TEString fileName;
  uint8_t firstPart = 0;
  uint8_t lastPart = 0;
  int32_t fileCommandId = -1;
};

// Registers every thread-command-data class (a class registered before keeps
// its registration).
void RegisterThreadCommandDataClasses();

// ---------------------------------------------------------------------------
// Simulation data: everything one tick consumes.

// A client's command. Subclasses carry and archive their own fields.
class TKZClientCommand : public TEObject {
  TE_CLASS_INFO(TKZClientCommand, TEObject, 0x4000093)

 public:
  virtual bool HasChangedFrom(TKZClientCommand*) { return true; }

  int32_t typeId = 0;
  uint8_t flags = 0;
};

class TKZClientCommandList : public TEObjectList {
  TE_CLASS_INFO(TKZClientCommandList, TEObjectList, 0x4000092)
};

class TKZServerCommand : public TEObject {
  TE_CLASS_INFO(TKZServerCommand, TEObject, 0x40000A6)
};

class TKZServerCommandList : public TEObjectList {
  TE_CLASS_INFO(TKZServerCommandList, TEObjectList, 0x40000A5)
};

// One client's input for one tick.
class TKZClientSimulationData : public TEObject {
  TE_CLASS_INFO(TKZClientSimulationData, TEObject, 0x4000055)

 public:
  TKZClientSimulationData();
  // client id 20, focus 21, commands 22 (embedded)
  void SerializeFields(TEStorageStream* stream) override;
  // Focus back to +infinity, no commands.
  virtual void Reset();

  int32_t clientId = -1;
  TEVector3 focus;
  TKZClientCommandList commands;
};

class TKZClientSimulationDataList : public TEObjectList {
  TE_CLASS_INFO(TKZClientSimulationDataList, TEObjectList, 0x400009D)
};

class TKZSimulationData : public TEObject {
  TE_CLASS_INFO(TKZSimulationData, TEObject, 0x4000015)

 public:
  // Saved in this order: focus 22, tick duration 23, client data 24
  // (embedded), server commands 25 (embedded), tick stamp 26, random seed 27,
  // tick number 28, client id 29, run world step 30.
  void SerializeFields(TEStorageStream* stream) override;

  // Releases every client's data.
  virtual void ClearClientData();
  // Lets every client's data drop its commands and releases the server
  // commands.
  virtual void ResetCommands();

  int64_t tickDuration = 25000;  // microseconds
  int64_t tickStamp = 0;         // written by the core when the tick starts
  int32_t randomSeed = 0;        // above 0: seeds the simulation thread's generator
  int32_t tickNumber = 0;
  TKZServerCommandList serverCommands;
  TKZClientSimulationDataList clientData;
  uint8_t runWorldStep = 0;  // 0: the tick only passes through the bookkeeping
  TEVector3 focus = {0.0f, 0.0f, 0.0f};
  int32_t clientId = -1;
};

// Registers the simulation data, client data, client and server command
// classes and their lists.
void RegisterSimulationDataClasses();

// ---------------------------------------------------------------------------
// The simulation thread.

class TKZThread : public TEThread {
  TE_CLASS_INFO(TKZThread, TEThread, 0x4000016)

 public:
  static constexpr int32_t kStateNew = 0;
  static constexpr int32_t kStateRunning = 1;
  static constexpr int32_t kStateFinished = 3;

  TKZThread();
  ~TKZThread() override;

  void SetOwner(TKZCore* core) { owner_ = core; }
  TKZCore* GetOwner() const { return owner_; }
  int32_t GetState() const { return state_.load(std::memory_order_acquire); }

  // Names the thread "Simulation thread", runs the owner's pending commands
  // until the stop flag is set or a command asks to end, then sets the
  // owner's thread-exit event.
  int32_t Run() override;
  // Also wakes the loop, which waits for commands.
  void SetStopFlag() override;

 private:
  TKZCore* owner_ = nullptr;
  std::atomic<int32_t> state_{kStateNew};
};

// Id of the simulation thread while it runs (0 before); and of the thread
// that ran the first tick.
uint32_t GetSimulationThreadId();
uint32_t GetTickThreadId();
