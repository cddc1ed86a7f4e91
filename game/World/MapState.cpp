/*
 * Adds the game's music name and a flag to the streamed map state and offers the music as a
 * property; the engine's base class goes first both times.
 */
#include "game/World/MapState.h"

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "game/Settings/SettingsRecords.h"

void TMapState::SerializeFields(TEStorageStream* stream) {
  TKZMapState::SerializeFields(stream);
  stream->SerializeString(music, 50);
  stream->SerializeBool(flag, 51);
}

void TMapState::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TKZMapState::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Music", "", kPropertyTypeSongFile, &music);
}
