// The life, group and travel commands of the level scripts with whatever a
// map's scripts hand them: each 20-byte step is a command byte, an alias
// byte, two spare bytes and two doubles, written into a script line (NaN and
// the infinities as expressions) and run through the world's script
// manager. Life must stay within 0 and its maximum, contact radii within
// -1..50 and way-point indices within -1..3, and everything clean under the
// sanitizers.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>

#include "game/Characters/Core/Character.h"
#include "game/Entity/Core/LocalEntity.h"
#include "game/Objects/Markers/WaypointMarkers.h"
#include "game/Objects/States/StateObject.h"
#include "game/Script/GameScriptCommands.h"
#include "game/Settings/Maps/Sides.h"
#include "game/Settings/System/ResourceManager.h"
#include "game/World/World.h"
#include "kz/Entity/KZEntityAlias.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Script/KZScript.h"
#include "kz/Script/KZScriptControl.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/World/KZMap.h"
#include "kz/Script/KZProgressionEvent.h"

namespace {

const char* const kLifeCommands[] = {
    "SetTrackerValue(%A, %1, %I)", "GetTrackerValue(%A, %I)",     "DamageEntity(%A, %1, %B, %A, %I)",
    "GetDamage(%A, %I)",           "GetBaseDamage(%A, %I)",       "SetContactRadius(%A, %1)",
    "GetGroupCharacter(%A, %1)",   "SetOpenWayPointIndex(%A, %1)", "SetWayPointLink(%A, %1, %A)",
    "SetState(%A, %1, %B)",        "GetState(%A)",                "SetLayerState(%A, %1)",
    "SetVorthaneHealthTimer(%1)",  "PlayCharacterMultiMedia(%A, %I, %1)", "SetSideRelationship(%A, %A, %1)",
    "Destroy(%A)",                 "SetDepthOfFieldFocus(%1, %2)", "GetDistanceBetween(%A, %A)"};
// The first seven must match the aliases the entry point registers; "nobody" is there for a lookup
// that finds no entity.
const char* const kAliases[] = {"HERO", "GUARD", "BAND", "POST", "GATE", "RED", "BLUE", "", "#1", "nobody"};

std::string Number(double value) {
  // printf would write a bare nan or inf, which Lua reads as the name of a global; the divisions
  // yield the real values.
  if (std::isnan(value)) return "(0/0)";
  if (std::isinf(value)) return value > 0 ? "(1/0)" : "(-1/0)";
  char text[40];
  // Seventeen significant digits carry a double through text and back unchanged.
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// The command's text with its holes filled from the step.
std::string ScriptLine(uint8_t command, uint8_t alias, double first, double second) {
  std::string out;
  const char* pattern = kLifeCommands[command % (sizeof kLifeCommands / sizeof kLifeCommands[0])];
  int32_t aliasesUsed = 0;
  for (const char* p = pattern; *p; ++p) {
    if (*p != '%' || !p[1]) {
      out += *p;
      continue;
    }
    switch (*++p) {
      case 'A':
        out += "'";
        // Each further alias hole moves three entries on, so a command with two of them gets two
        // different names: alias byte 5 gives RED, then entry 8.
        out += kAliases[(alias + 3 * aliasesUsed++) % (sizeof kAliases / sizeof kAliases[0])];
        out += "'";
        break;
      case '1': out += Number(first); break;
      case '2': out += Number(second); break;
      // The remainder keeps the number within -39..39, sign included; NaN or an infinity turns
      // into NaN here and is written as (0/0).
      case 'I': out += Number(std::trunc(std::fmod(second, 40.0))); break;
      default: out += (alias & 1) ? "true" : "false"; break;
    }
  }
  return out;
}

struct LifeScriptWorld {
  LifeScriptWorld() {
    RegisterEntityModuleClasses();
    RegisterScriptControlClasses();
    RegisterMapClasses();
    RegisterScriptClasses();
    RegisterProgressionClasses();
    RegisterLocalEntityClasses();
    InstallGameScriptCommands();
    if (map.Create(16, 16) != 0) abort();
    TKZWorldAttachRecord record;
    record.map = &map;
    record.resources = &resources;
    if (world.AttachMap(record) != 0) abort();
    map.SetMapWorld(&world);
    manager = world.GetScriptManager();
    manager->Open();
  }
  template <class T>
  T* Make(const char* alias, int32_t id) {
    // There is no bound check on count, so a new entity beyond the eighth needs a larger held
    // array.
    held[count].Adopt(new T);
    T* e = held[count++].template As<T>();
    e->id = id;
    // Registration receives only the entity and the table, so the alias has to be in place first.
    SetAliasText(e->alias, alias);
    if (!RegisterEntityAlias(e, &world.GetEntityManager().GetAliasTable())) abort();
    return e;
  }
  TResourceManager resources;
  TWorld world;
  TKZMap map;
  TKZScriptManager* manager = nullptr;
  // Declared after the world and the map, so these references are dropped before either is
  // destroyed.
  TERef held[8];
  int32_t count = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 12)) return 0;
  LifeScriptWorld w;
  auto* hero = w.Make<TCharacterE>("HERO", 1);
  auto* guard = w.Make<TCharacterE>("GUARD", 2);
  auto* band = w.Make<TGroupE>("BAND", 3);
  auto* post = w.Make<TWaypointMarkerOE>("POST", 4);
  w.Make<TStateOE>("GATE", 5);
  w.Make<TSideE>("RED", 6);
  w.Make<TSideE>("BLUE", 7);
  for (TCharacterE* c : {hero, guard}) {
    c->lifeTracker.maximumLife = 100.0f;
    c->lifeTracker.life = 100.0f;
  }
  band->AddMember(guard);
  constexpr size_t kStep = 20;
  // One world serves the whole input, so a step meets whatever earlier steps left behind. A tail
  // shorter than 20 bytes is ignored: 41 bytes make two steps.
  for (size_t at = 0; at + kStep <= size; at += kStep) {
    double first = 0.0, second = 0.0;
    std::memcpy(&first, data + at + 4, 8);
    std::memcpy(&second, data + at + 12, 8);
    const std::string line = ScriptLine(data[at], data[at + 1], first, second);
    // The result is ignored because a script may fail; only the state it leaves is judged.
    w.manager->ExecuteScriptText(nullptr, line.c_str(), nullptr, nullptr);
    for (TCharacterE* c : {hero, guard}) {
      const float life = c->lifeTracker.life;
      // NaN needs its own test, as both comparisons are false for it.
      if (std::isnan(life) || life < 0.0f || life > c->lifeTracker.maximumLife) abort();
      // Exactly -1 or 0..50 passes; -0.5 aborts, and so does NaN, because the accepted range is
      // negated.
      if (!(c->contactRadius == -1.0f || (c->contactRadius >= 0.0f && c->contactRadius <= 50.0f))) abort();
    }
    if (post->openIndex < -1 || post->openIndex > 3) abort();
  }
  band->RemoveMember(guard);
  // Scripts may have linked the waypoint to other entities; the links are cleared while their
  // targets still exist.
  for (auto& link : post->nextWaypoints) link.SetTarget(nullptr);
  for (int32_t i = 0; i < w.count; ++i)
    UnregisterEntityAlias(w.held[i].As<TKZEntity>(), &w.world.GetEntityManager().GetAliasTable());
  w.manager->Close();
  w.map.SetMapWorld(nullptr);
  return 0;
}
