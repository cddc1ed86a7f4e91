// What the campaign-state tests share: every archived class of the tower and
// the game registered, and a world that records what the campaign asks of it
// (image commands, achievements, sounds, scripts, spawns) one line each.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "base/Object/EObject.h"
#include "game/Settings/Campaign/CampaignData.h"
#include "game/Settings/Records/CampaignRecords.h"
#include "game/Settings/Campaign/CampaignWorld.h"
#include "game/Settings/Campaign/Game.h"
#include "game/Settings/System/GameplaySettings.h"
#include "game/Settings/Records/SettingsRecords.h"
#include "game/Settings/Records/Statistics.h"
#include "game/Settings/Campaign/Tower.h"
#include "kz/World/KZResourceScript.h"

namespace campaigntest {

// Settings classes are added to those that RegisterCampaignStateClasses covers. A test that needs
// a further class registered has to do so itself.
inline void RegisterCampaignClasses() {
  RegisterCampaignStateClasses();
  RegisterObjectClass<TQuestSettings>();
  RegisterObjectClass<TTaskSettings>();
  RegisterObjectClass<TCorruptionTitle>();
  RegisterObjectClass<TMapSettings>();
  RegisterObjectClass<TGateSettings>();
  RegisterObjectClass<TBuyableSettings>();
}

// The script list's text as a one-line script, so a run can be recorded by it.
inline void SetScript(TKZScriptData& script, const char* text) {
  // The text goes into the name because RecordingWorld::RunScript logs the name; the one-byte
  // chunk is never executed there.
  script.name = text;
  const uint8_t chunk = 1;
  script.SetChunk(&chunk, 1);
}

// Lookups are answered from the public members, which a test fills in beforehand, and most
// requests with an effect leave a line in the log. The gameplay, mapQuests and loadingWindow
// pointers are not owned and must outlive their use here.
class RecordingWorld : public ICampaignWorld {
 public:
  TGameplayRS* GetGameplaySettings() override { return gameplay; }
  void GetMinionNameCounts(TMinionNameCounts* out) override { *out = names; }
  const TLoadingWindowSettings* GetLoadingWindowSettings() override { return loadingWindow; }
  TQuestSettingsList* GetMapQuests() override { return mapQuests; }
  // Copies the three numbers only; the name and index in the caller's structure keep their values.
  bool GetCurrentLocation(TLocationData* out) override {
    out->kind = location.kind;
    out->domain = location.domain;
    out->map = location.map;
    return true;
  }
  bool IsMultiplayer() override { return multiplayer; }
  float GetSessionTimer() override { return sessionTimer; }

  void SendPlayerImageCommand(int32_t command, const void* data, int32_t size) override {
    std::string line = "image " + std::to_string(command);
    const auto* words = static_cast<const int32_t*>(data);
    // The payload is read as 32-bit words, and a rest of fewer than four bytes is ignored. Command
    // 5 with the words 3 and 7 is logged as "image 5 3 7".
    for (int32_t i = 0; data && i + 4 <= size; i += 4) {
      // The third word of a quest notification is the settings: log its id.
      if (command != 8245 && i == 8) {
        const TESettings* settings = nullptr;
        // The pointer starts at byte 8 and must be there in full. Its id is logged because an
        // address would differ from run to run, and the loop ends since the next word may be the
        // pointer's other half. A new command with three plain words has to be excepted like 8245.
        std::memcpy(&settings, static_cast<const uint8_t*>(data) + 8, sizeof(settings));
        line += " #" + std::to_string(settings ? settings->id : -1);
        break;
      }
      line += " " + std::to_string(words[i / 4]);
    }
    log.push_back(line);
  }
  void RaiseAchievement(int32_t number, bool asSceneMessage) override {
    log.push_back(std::string(asSceneMessage ? "scene 4107 " : "entity 4107 ") + std::to_string(number));
  }
  void PlaySound(TQuestSound sound) override { log.push_back("sound " + std::to_string(static_cast<int32_t>(sound))); }
  void RunScript(const TKZScriptData& script, const TQuestScriptArgs* args) override {
    std::string line = "script " + std::string(script.name.CStr() ? script.name.CStr() : "");
    if (args) {
      line += std::string(" (") + args->source + " q" + std::to_string(args->quest ? args->quest->id : -1) + " t" +
              std::to_string(args->task ? args->task->id : -1) + ")";
    }
    log.push_back(line);
    // The callback runs after the line is logged, so whatever it triggers appears below its
    // script.
    if (onScript) onScript(script);
  }
  void QueuePlayerViewRefresh() override { log.push_back("refresh"); }
  void PostNetworkThreadCommand(int32_t command, const void*, int32_t) override {
    log.push_back("network " + std::to_string(command));
  }

  // Fails for an object without an entry and leaves the record untouched, whereas the name and
  // level accessors below create a default entry.
  int32_t FillMinionData(TEObject* minion, TMinionData* record) override {
    auto it = minions.find(minion);
    if (it == minions.end()) return -1;
    record->minionType = it->second.minionType;
    record->level = it->second.level;
    record->strength = it->second.strength;
    record->nameIndex = it->second.nameIndex;
    record->resourceId = it->second.resourceId;
    return 0;
  }
  int32_t SpawnMinion(const TMinionData& record, bool withEquipment, TERef& out) override {
    // Logged before the failure is reported, so a test can also see the attempts that failed.
    log.push_back("spawn " + std::to_string(record.minionType) + " s" + std::to_string(record.strength) +
                  (withEquipment ? " equipped" : ""));
    if (failSpawns) return -1;
    out.Adopt(new TEObject);
    // Type, strength and level are carried over; the name index is not.
    Minion(out.Get(), record.minionType, record.strength).level = record.level;
    return 0;
  }
  int32_t CreateMinionRecord(int32_t minionType, int32_t nameIndex, TERef& out) override {
    out.Adopt(new TMinionData);
    auto* record = out.As<TMinionData>();
    record->minionType = minionType;
    record->nameIndex = nameIndex;
    record->strength = 100;
    return 0;
  }
  int32_t SpawnCharacterByName(const char* resource, const char* appearance, TERef& out) override {
    log.push_back(std::string("spawn ") + resource + " / " + appearance);
    out.Adopt(new TEObject);
    // The type follows from the start of the resource name: "Red" gives 2, "Green" 4, "Blue" 8 and
    // anything else 1. failSpawns has no effect on this method.
    int32_t type = 1;
    if (std::string(resource).rfind("Red", 0) == 0) type = 2;
    if (std::string(resource).rfind("Green", 0) == 0) type = 4;
    if (std::string(resource).rfind("Blue", 0) == 0) type = 8;
    Minion(out.Get(), type, 100);
    return 0;
  }
  void SetMinionNameIndex(TEObject* minion, int32_t nameIndex) override { minions[minion].nameIndex = nameIndex; }
  // The level is stored in eight bits, so tests should stay within 0 to 255.
  void SetMinionLevel(TEObject* minion, int32_t level) override { minions[minion].level = static_cast<uint8_t>(level); }
  int32_t GetMinionLevel(TEObject* minion) override { return minions[minion].level; }
  void UpdateAvatarLife() override { log.push_back("avatar life"); }
  int32_t GetDeathCauseId(int32_t deathKind, TEObject*) override { return deathKind == 4 ? 40 : -1; }
  int32_t GetFirstPlayerUpgradeLevel(int32_t) override { return firstPlayerUpgrade; }
  void GetRevivePrice(int32_t* base, int32_t* perLevel) override {
    *base = reviveBase;
    *perLevel = revivePerLevel;
  }
  int32_t GetSpellUpgradeCost(int32_t, int32_t level) override { return level * 10; }
  void CountMatchEndOnAvatars() override { log.push_back("avatars count match end"); }

  bool FindItemResource(int32_t id, TItemResourceInfo* out) override {
    auto it = itemResources.find(id);
    if (it == itemResources.end()) return false;
    *out = it->second;
    return true;
  }
  // The first exact match in ascending id order wins. Otherwise the item that needs no minions is
  // taken, and of several such items the one with the highest id, as each overwrites the one
  // before.
  int32_t FindForgeableItem(int32_t itemKind, const int32_t need[4]) override {
    int32_t fallback = -1;
    for (auto& [id, info] : itemResources) {
      if (!info.forgeable || info.itemKind != itemKind) continue;
      bool same = true, none = true;
      for (int32_t c = 0; c < 4; ++c) {
        same = same && info.minions[c] == need[c];
        none = none && info.minions[c] == 0;
      }
      if (same) return id;
      if (none) fallback = id;
    }
    return fallback;
  }
  int32_t SpawnItem(int32_t resourceId, const int32_t values[4], TERef& out) override {
    // An unknown resource fails without a log line. For a known one, only the first of the four
    // values is logged.
    if (!itemResources.count(resourceId)) return -1;
    log.push_back("item " + std::to_string(resourceId) + " " + std::to_string(values[0]));
    out.Adopt(new TEObject);
    return 0;
  }
  bool EquipAvatarItem(int32_t slot, TEObject*, int32_t replacedValues[4], int32_t* replacedId) override {
    log.push_back("equip slot " + std::to_string(slot));
    auto it = avatarSlots.find(slot);
    const bool had = it != avatarSlots.end();
    if (had) {
      for (int32_t i = 0; i < 4; ++i) replacedValues[i] = 0;
      *replacedId = it->second;
    }
    // The value -2 marks the slot as filled by this call. With 7 in the slot beforehand, the first
    // call reports 7 as replaced and a second one reports -2.
    avatarSlots[slot] = -2;
    return had;
  }

  // These defaults are what an object gets when it is first reached through the name or level
  // accessors.
  struct MinionState {
    int32_t minionType = 1;
    uint8_t level = 1;
    int32_t strength = 100;
    int32_t nameIndex = -1;
    int32_t resourceId = 6;
  };
  // Sets type and strength and leaves the other values of a known minion alone. The reference
  // stays valid when more minions are added, because a std::map does not move its entries.
  MinionState& Minion(TEObject* minion, int32_t type, int32_t strength) {
    MinionState& state = minions[minion];
    state.minionType = type;
    state.strength = strength;
    return state;
  }

  // Lines since the last call.
  std::vector<std::string> Take() {
    std::vector<std::string> out;
    // The swap hands over the lines and leaves the log empty for the next step of the test.
    out.swap(log);
    return out;
  }

  TGameplayRS* gameplay = nullptr;
  TQuestSettingsList* mapQuests = nullptr;
  // Ten names a colour with two unique ones: brown wraps to 2, and the blue names start at table
  // index 30.
  TMinionNameCounts names{{10, 10, 10, 10}, 2};
  const TLoadingWindowSettings* loadingWindow = nullptr;
  TLocationData location;
  bool multiplayer = false;
  float sessionTimer = 0.0f;
  // Affects SpawnMinion alone.
  bool failSpawns = false;
  int32_t firstPlayerUpgrade = -1;  // -1: the world has no first player
  int32_t reviveBase = 1;
  int32_t revivePerLevel = 1;
  // Keyed by address, and no method here removes an entry, so an entry can outlast its object.
  std::map<TEObject*, MinionState> minions;
  std::map<int32_t, TItemResourceInfo> itemResources;
  std::map<int32_t, int32_t> avatarSlots;
  std::vector<std::string> log;
  // A plain function pointer, so a lambda that captures variables cannot be assigned.
  void (*onScript)(const TKZScriptData&) = nullptr;
};

}  // namespace campaigntest
