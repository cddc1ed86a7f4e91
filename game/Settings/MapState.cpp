/*
 * Gives a map state a song, saved and editable with it, that starts when the state is enabled.
 */
#include "game/Settings/MapState.h"

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "game/Settings/SettingsRecords.h"
#include "kz/Sound/KZSoundRecords.h"
#include "kz/World/KZWorld.h"

void TMapState::SerializeFields(TEStorageStream* stream) {
  TKZMapState::SerializeFields(stream);
  stream->SerializeString(music, 50);
  stream->SerializeByteDefault(defaultState, 0, 51);
}

void TMapState::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TKZMapState::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Music", "", kPropertyTypeSongFile, &music);
}

void TMapState::Enable() {
  TKZMapState::Enable();
  // The base state is already enabled here, so a missing song or world skips just the music.
  if (music.IsEmpty() || !world) return;
  TSEStreamPlayInfo stream;
  TEString path(kSongFolder);
  // The music field holds a name relative to the song folder.
  path.AppendCString(music.CStr());
  stream.SetName(path.CStr());
  stream.head.volume = 1.0f;
  world->PostPlayStream(stream);
}
