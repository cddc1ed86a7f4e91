// The game's map state: the engine's state with the music it plays and a
// flag.
#pragma once
#include "base/Text/EString.h"
#include "kz/World/KZMapState.h"

class TMapState : public TKZMapState {
  TE_CLASS_INFO(TMapState, TKZMapState, 0x460054)

 public:
  // The engine state's fields, then 50 music, 51 the flag.
  void SerializeFields(TEStorageStream* stream) override;
  // The engine state's properties, then "Music".
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  TEString music;
  bool flag = false;
};
