// The game's map header: the archived object right behind a map file's
// 36-byte file header, which the multiplayer map list reads without loading
// the map, and which the game's map fills when it is saved.
#pragma once
#include <cstdint>

#include "base/Text/EString.h"
#include "kz/World/KZMap.h"

// The engine's header (20 width, 21 depth, 22 version) and the match values
// of a multiplayer map. Stored defaults differ from the values a new header
// starts with: a header read from an archive that lacks a field holds the
// stored default, a fresh one its initial value.
class TMapHeader : public TKZMapHeader {
  TE_CLASS_INFO(TMapHeader, TKZMapHeader, 0x460011)

 public:
  // The engine header's fields, then 30 display name, 31 time limit (-1),
  // 32 and 33 minimum and maximum players (bytes, 1), 36 game mode (0),
  // 37 score limit (0), 38 and 39 (-1), 40 second text.
  void SerializeFields(TEStorageStream* stream) override;
  // Every field of the engine's header and of the game's; the count stays.
  void Assign(const TKZMapHeader& other);

  TEString displayName;   // text key of the map's name
  int32_t timeLimit = 0;  // minutes
  uint8_t minPlayers = 0;
  uint8_t maxPlayers = 0;
  int32_t gameMode = 0;  // 1 and 4 survival, 2 plunder, 3 death match
  int32_t scoreLimit = 0;
  int32_t value38 = -1;
  int32_t value39 = -1;
  TEString secondText;
};

// Opens the map file, skips its 36-byte file header, re-creates the archived
// header object and copies its values into `header` (when the object is a map
// header). -1 when the file cannot be opened; 0 otherwise, also when the file
// holds no readable header (the header then stays as it was).
int32_t ReadMapHeaderFile(const char* path, TMapHeader* header);
