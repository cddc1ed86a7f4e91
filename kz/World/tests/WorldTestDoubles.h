// Doubles for the world's, the map's and the player control's tests: a script
// manager that records every run, a world that creates it and logs its entity
// hooks, entities that log their life and raise resource scripts, and a
// fixture that builds a map in a world the way the core does.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kz/Core/KZSimulation.h"
#include "kz/Entity/KZEntity.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Grid/KZGoalGraph.h"
#include "kz/Script/KZProgressionEvent.h"
#include "kz/Script/KZScript.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/World/KZMap.h"
#include "kz/World/KZWorld.h"
#include "kz/World/KZWorldClock.h"

namespace worldtest {

// Everything the doubles did, in order.
inline std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}

// Scene messages the world posted to its dispatcher (through the clock hooks'
// postEntityCommand, which RecordPost fills).
struct Posted {
  int32_t type;
  std::vector<uint8_t> bytes;
};
inline std::vector<Posted>& PostLog() {
  static std::vector<Posted> log;
  return log;
}
inline int32_t RecordPost(TKZEntity*, int32_t type, const void* data, int32_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  PostLog().push_back(Posted{type, std::vector<uint8_t>(bytes, bytes + size)});
  return 0;
}

// Runs nothing: logs "run:<origin name>:<script name>" for every script it
// accepts and answers `answer`.
class RecordingScriptManager : public TKZWorldScriptManager {
  TE_CLASS_INFO(RecordingScriptManager, TKZWorldScriptManager, 0x7F3001)

 public:
  int32_t ExecuteScript(TKZEntity* entity, TKZScriptData* script, uint8_t* result, TKZEntity* other,
                        const TKZScriptOrigin* origin) override {
    const int32_t run = TKZWorldScriptManager::ExecuteScript(entity, script, result, other, origin);
    if (run < 0) return run;
    Log().push_back(std::string("run:") + (origin && origin->name ? origin->name : "") + ":" + script->name.CStr());
    if (result) *result = answer;
    if (onRun) onRun(script->name.CStr());
    return 0;
  }
  uint8_t answer = 1;
  // Called after each run with the script's name (a script's side effects).
  std::function<void(const std::string&)> onRun;
};

class TestWorld : public TKZWorld {
  TE_CLASS_INFO(TestWorld, TKZWorld, 0x7F3002)

 public:
  HRESULT CreateScriptManager(TERef& out) override {
    TECreateObject<RecordingScriptManager>(out);
    return S_OK;
  }
  void OnEntitiesActivating() override { Log().push_back("before-start"); }
  void OnEntitiesActivated() override { Log().push_back("after-start"); }
  RecordingScriptManager* Scripts() const { return static_cast<RecordingScriptManager*>(GetScriptManager()); }
};

// An entity that logs its start and entry and raises its two activation
// scripts (simulation start, creation) when it becomes active.
class LoggingEntity : public TKZEntity {
  TE_CLASS_INFO(LoggingEntity, TKZEntity, 0x7F3003)

 public:
  LoggingEntity() {
    startScript.name = "start";
    createScript.name = "create";
  }
  void SetScripts(const char* name) {
    label = name;
    startScript.name = (std::string("start-") + name).c_str();
    createScript.name = (std::string("create-") + name).c_str();
    startScript.SetChunk("return true", 11);
    createScript.SetChunk("return true", 11);
  }
  void StartSimulation(TKZWorld* world) override {
    Log().push_back("start:" + label);
    TKZEntity::StartSimulation(world);
  }
  void Activate(TKZWorld* world) override {
    TKZEntity::Activate(world);
    Log().push_back("active:" + label);
    DispatchEntityScript(world, kDispatchSimulationStart, this, &startScript);
    DispatchEntityScript(world, kDispatchCreation, this, &createScript);
  }
  uint32_t GetPresenceFlags() override { return presence; }
  void HandleEntityEvent(int32_t eventNumber, const void* payload, int32_t payloadSize) override {
    events.push_back(eventNumber);
    lastPayload = payloadSize > 0 ? std::string(static_cast<const char*>(payload), payloadSize) : std::string();
  }
  bool HandleClientCommand(TEObject* command, TEObject*) override {
    offers.push_back(command);
    if (!accept) return false;
    if (takeFlag) static_cast<TKZClientCommand*>(command)->flags |= 0x8;
    return true;
  }

  static TERef Make(const char* name) {
    auto* entity = new LoggingEntity;
    entity->SetScripts(name);
    TERef ref(entity);
    entity->Release();
    return ref;
  }

  std::string label;
  TKZScriptData startScript;
  TKZScriptData createScript;
  uint32_t presence = 0;
  std::vector<int32_t> events;
  std::string lastPayload;
  std::vector<TEObject*> offers;
  bool accept = false;
  bool takeFlag = false;
};

inline LoggingEntity* AsLogging(const TERef& ref) { return static_cast<LoggingEntity*>(ref.Get()); }

// The script runs of the log.
inline std::vector<std::string> Runs() {
  std::vector<std::string> runs;
  for (const std::string& line : Log())
    if (line.rfind("run:", 0) == 0) runs.push_back(line);
  return runs;
}

// Registers what the world creates by class id and what maps hold.
inline void RegisterWorldTestClasses() {
  RegisterEntityModuleClasses();
  RegisterScriptControlClasses();
  RegisterMapClasses();
  RegisterScriptClasses();
  RegisterProgressionClasses();
  RegisterGoalGraphClasses();
  RegisterObjectClass<TKZMap>();
  RegisterObjectClass<LoggingEntity>();
}

// A world and a new map (512 by 512 unless a test asks for less, level at 0 m)
// attached to it as the core attaches them.
class WorldFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterWorldTestClasses();
    Log().clear();
    map.Create(mapEdge, mapEdge);
    // The tests' ground lies level at 0 m.
    map.GetTerrainData().Fill(0, 0);
  }
  void TearDown() override { Log().clear(); }

  // Attaches the map (passive or not, with the view exchange and resource
  // manager given) and sets the map's world.
  void Attach(bool passive = false, TKZSimulationViewManager* views = nullptr,
              TKZResourceManager* resources = nullptr) {
    TKZWorldAttachRecord record;
    record.passive = passive ? 1 : 0;
    record.map = &map;
    record.views = views;
    record.resources = resources;
    ASSERT_EQ(0, world.AttachMap(record));
    map.SetMapWorld(&world);
  }
  // Attach, register and activate.
  void Start(bool passive = false, TKZSimulationViewManager* views = nullptr,
             TKZResourceManager* resources = nullptr) {
    Attach(passive, views, resources);
    ASSERT_EQ(0, map.Register(nullptr, nullptr, 1));
    ASSERT_EQ(0, map.Activate());
  }
  // Puts the entity into the base layer.
  void AddToBase(const TERef& entity) {
    map.GetLayerManager().GetLayers().FindById(0)->entities.Add(entity.Get());
  }

  // Attaching builds the terrain links of the whole map: a sweep of many
  // short cases sets a smaller edge before SetUp.
  int32_t mapEdge = 512;
  TestWorld world;
  TKZMap map;
};

}  // namespace worldtest
