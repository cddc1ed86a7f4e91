// The game's map state: the engine's state with the music it starts when it
// is enabled and the flag that marks the map's default state.
#pragma once
#include <cstdint>

#include "base/Text/EString.h"
#include "kz/World/KZMapState.h"

class TMapState : public TKZMapState {
  TE_CLASS_INFO(TMapState, TKZMapState, 0x460054)

 public:
  static constexpr const char* kSongFolder = "Resources\\Songs\\";

  // The engine state's fields, then 50 music, 51 the default-state flag.
  void SerializeFields(TEStorageStream* stream) override;
  // The engine state's properties, then "Music".
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // The engine state's Enable; then, with music and a world, the song
  // "Resources\Songs\<music>" is posted to the sound side at volume 1.0. A
  // music name that is not one file name (a folder part, a drive, a climb)
  // is refused and logged.
  void Enable() override;
  bool IsDefaultState() override { return defaultState != 0; }
  virtual void SetDefaultState(uint8_t flag) { defaultState = flag; }

  TEString music;
  uint8_t defaultState = 0;
};
