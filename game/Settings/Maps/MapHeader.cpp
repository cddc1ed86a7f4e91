/*
 * Stores the game's header fields, copies one header into another and reads a header straight from
 * a map file. ReadMapHeaderFile hands over its values through Assign, so a new field needs a line
 * in both SerializeFields and Assign to reach the caller.
 */
#include "game/Settings/Maps/MapHeader.h"

#include "base/Storage/EStream.h"
#include "base/Storage/EStorageStream.h"
#include "kz/Core/KZMapFile.h"

void TMapHeader::SerializeFields(TEStorageStream* stream) {
  TKZMapHeader::SerializeFields(stream);
  stream->SerializeString(displayName, 30);
  stream->SerializeIntDefault(timeLimit, -1, 31);
  stream->SerializeByteDefault(minPlayers, 1, 32);
  stream->SerializeByteDefault(maxPlayers, 1, 33);
  stream->SerializeIntDefault(gameMode, 0, 36);
  stream->SerializeIntDefault(scoreLimit, 0, 37);
  stream->SerializeIntDefault(value38, -1, 38);
  stream->SerializeIntDefault(value39, -1, 39);
  stream->SerializeString(secondText, 40);
}

void TMapHeader::Assign(const TKZMapHeader& other) {
  if (&other == this) return;
  width = other.width;
  depth = other.depth;
  version = other.version;
  // A plain engine header supplies only width, depth and version; the game's fields here keep
  // their previous values.
  if (!other.IsKindOf(TMapHeader::kClassId)) return;
  const auto& game = static_cast<const TMapHeader&>(other);
  displayName = game.displayName;
  timeLimit = game.timeLimit;
  minPlayers = game.minPlayers;
  maxPlayers = game.maxPlayers;
  gameMode = game.gameMode;
  scoreLimit = game.scoreLimit;
  value38 = game.value38;
  value39 = game.value39;
  secondText = game.secondText;
}

int32_t ReadMapHeaderFile(const char* path, TMapHeader* header) {
  TEFileStream file;
  // A null or empty path is refused before the open is tried, with the same -1 as a failed open.
  if (!path || !*path || Failed(file.Open(TEFileStream::kModeRead, path, true))) return -1;
  TERef read;
  // Only a map header is copied; a file without one, or whose first object is
  // of another class, leaves the caller's header as it was.
  if (::ReadMapHeader(&file, read) == 0 && header)
    if (auto* found = read.As<TKZMapHeader>()) header->Assign(*found);
  return 0;
}
