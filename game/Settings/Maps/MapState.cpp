/*
 * Saves a map state's music name and default flag beside the engine's fields, offers the music as
 * an editor property, and on enabling turns that name into a stream request posted to the world.
 */
#include "game/Settings/Maps/MapState.h"

#include <cstring>

#include "base/Object/EProperty.h"
#include "base/Resource/ELibrary.h"
#include "base/Storage/EStorageStream.h"
#include "base/System/EDebug.h"
#include "game/Settings/Records/SettingsRecords.h"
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
  if (music.IsEmpty() || !world) return;
  // The name comes from the map file: one file name inside the songs folder.
  const char* file = music.CStr();
  // Either kind of slash refuses the name, so "a\b" starts no song. The state itself stays
  // enabled, because the engine's Enable has already run by now.
  if (!IsSafeContentFileName(file) || std::strpbrk(file, "\\/")) {
    DebugPrintf("Map state \"%s\": music \"%s\" refused: not one file name in the songs folder.", kDebugError,
                name.CStr(), file);
    return;
  }
  TSEStreamPlayInfo stream;
  TEString path(kSongFolder);
  path.AppendCString(music.CStr());
  stream.SetName(path.CStr());
  stream.volume = 1.0f;
  stream.songFlag = 1;
  stream.channel = TSEStreamPlayInfo::kMusic;
  world->PostPlayStream(stream);
}
