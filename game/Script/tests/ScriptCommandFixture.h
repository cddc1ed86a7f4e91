// The shared fixture of the script command tests: a world with its map and
// an open script manager holding the game's commands, entities made and
// registered under their aliases, and scripts run through the manager the
// way a level script runs.
#pragma once
#include <gtest/gtest.h>
#include <lua5.1/lua.h>

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "game/Entity/Core/LocalEntity.h"
#include "game/Script/GameScriptCommands.h"
#include "game/Settings/System/ResourceManager.h"
#include "game/World/World.h"
#include "kz/Entity/KZEntityAlias.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/World/KZMap.h"
#include "kz/World/KZResourceManager.h"
#include "kz/World/tests/WorldTestDoubles.h"

namespace script_command_fixture {

// What the commands post to entities' images, recorded while RecordPost is
// the world clock's post hook.
struct Posted {
  int32_t entity;
  int32_t command;
  std::vector<uint8_t> data;
};
inline std::vector<Posted> g_posted;

inline int32_t RecordPost(TKZEntity* entity, int32_t command, const void* data, int32_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  g_posted.push_back({entity->id, command, std::vector<uint8_t>(bytes, bytes + size)});
  return 0;
}

class ScriptCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    worldtest::RegisterWorldTestClasses();
    RegisterLocalEntityClasses();
    InstallGameScriptCommands();
    ASSERT_EQ(0, map.Create(16, 16));
    TKZWorldAttachRecord record;
    record.map = &map;
    record.resources = &resources;
    ASSERT_EQ(0, world.AttachMap(record));
    map.SetMapWorld(&world);
    manager = world.GetScriptManager();
    manager->Open();
  }
  void TearDown() override {
    for (TKZEntity* e : aliased) UnregisterEntityAlias(e, &world.GetEntityManager().GetAliasTable());
    aliased.clear();
    manager->Close();
    map.SetMapWorld(nullptr);
  }

  // Registers the entity under the alias; the fixture unregisters it.
  void Alias(TKZEntity* entity, const char* alias) {
    SetAliasText(entity->alias, alias);
    ASSERT_TRUE(RegisterEntityAlias(entity, &world.GetEntityManager().GetAliasTable()));
    aliased.push_back(entity);
  }
  void Unalias(TKZEntity* entity) {
    UnregisterEntityAlias(entity, &world.GetEntityManager().GetAliasTable());
    std::erase(aliased, entity);
    SetAliasText(entity->alias, "");
  }
  // A new entity held by the fixture, its id its place in the list, placed
  // at (x, 0, z) when it is a local entity and aliased when `alias` is set.
  template <class T>
  T* Make(const char* alias, float x = 0.0f, float z = 0.0f) {
    held.emplace_back();
    held.back().Adopt(new T);
    T* e = held.back().template As<T>();
    e->id = static_cast<int32_t>(held.size());
    if constexpr (std::is_base_of_v<TKZLocalEntity, T>) e->worldTransform.position = {x, 0.0f, z};
    if (alias) Alias(e, alias);
    return e;
  }

  void Run(const std::string& text) {
    EXPECT_EQ(0, manager->ExecuteScriptText(nullptr, text.c_str(), nullptr, nullptr)) << text;
  }
  bool Returns(const std::string& text) {
    uint8_t flag = 0;
    EXPECT_EQ(0, manager->ExecuteScriptText(nullptr, text.c_str(), &flag, nullptr)) << text;
    return flag != 0;
  }
  // The expression's value as a number (0 when it is none) or as a text.
  double Number(const std::string& expression) {
    Run("result = " + expression);
    lua_State* state = manager->GetState();
    lua_getglobal(state, "result");
    const double value = lua_tonumber(state, -1);
    lua_pop(state, 1);
    return value;
  }
  std::string Text(const std::string& expression) {
    Run("result = " + expression);
    lua_State* state = manager->GetState();
    lua_getglobal(state, "result");
    std::string value = lua_isstring(state, -1) ? lua_tostring(state, -1) : "<not text>";
    lua_pop(state, 1);
    return value;
  }

  TResourceManager resources;  // the world's name table and the game's lists; outlives the world
  TWorld world;
  TKZMap map;
  TKZScriptManager* manager = nullptr;
  std::vector<TERef> held;
  std::vector<TKZEntity*> aliased;
};

}  // namespace script_command_fixture
