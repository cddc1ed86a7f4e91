// Sides and what the world reads of the game settings: a side's faction and
// its relations towards other factions, the entity filters game code hands
// to area queries, and the settings blocks the world applies (end-game
// songs, the gate spawn range, the bounds a map is given at attach).
#pragma once
#include <cstdint>
#include <vector>

#include "base/Text/EString.h"
#include "game/Entity/EntityFilter.h"
#include "kz/Entity/KZEntity.h"

// Relations of one side towards other factions.
class TSideRelationList {
 public:
  // Relation codes.
  static constexpr uint8_t kNeutral = 0;
  static constexpr uint8_t kFriendly = 1;
  static constexpr uint8_t kHostile = 2;

  // The relation kept for the faction; hostile when it is not listed.
  uint8_t GetRelation(int32_t faction) const;
  void SetRelation(int32_t faction, uint8_t relation);

 private:
  struct Entry {
    int32_t faction;
    uint8_t relation;
  };
  std::vector<Entry> entries_;
};

class TSideE : public TKZEntity {
  TE_CLASS_INFO(TSideE, TKZEntity, 0x460015)

 public:
  TSideE() = default;

  // Told after a relation changed (old and new relation).
  virtual void OnRelationChanged(int32_t faction, uint8_t oldRelation, uint8_t newRelation);

  int32_t faction = 0;
  TSideRelationList relations;
  int32_t relationChanges = 0;  // how many changes it was told of
};

// The game settings as far as the world applies them.
struct TGameSettings {
  // The bounds a map is given at attach (lower, upper).
  float lowerBound = -1.0f;
  float upperBound = -1.0f;
  // "Gate spawn safe range" of the multiplayer settings.
  float gateSpawnSafeRange = 20.0f;
  // "Victory Song" and "Defeat Song" of the end-game settings.
  TEString victorySong;
  TEString defeatSong;
  // The physics materials the world defines (their count).
  int32_t physicsMaterialCount = 0;
};
// The process's game settings (defaults until the game core fills them).
TGameSettings& GetGameSettings();

void RegisterSideClasses();
