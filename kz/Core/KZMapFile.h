// Map files (".vmp") and save-game files (".vsg", ".vsi").
//
// A map file is a 36-byte little-endian header (tag "VMP"), the map's header
// object archived with its class id, the map's own archive and the pack data
// trailer. A save game is {int32 1 big-endian, "VSG"+NUL, the root object's
// class id big-endian, the root object's own archive}; the save index is
// {int32 1 big-endian, "VSI"+NUL, the index list's own archive}.
//
// Readers bound every length by the bytes present and refuse a wrong tag,
// version, class or a damaged archive with -1. Writers of whole files write a
// side file and rename it over the target only when everything was written, so
// a failed save never loses the previous one.
#pragma once
#include <cstdint>

#include "base/System/ETypes.h"

class TEMemoryStream;
class TEObject;
class TERef;
class TEStream;
class TKZMap;

constexpr int32_t kMapFileHeaderSize = 36;
constexpr int32_t kSaveGameHeaderSize = 12;
constexpr int32_t kSaveIndexHeaderSize = 8;
constexpr int32_t kSaveFileVersion = 1;

// Writes the map's header block and archive behind the 36-byte header at the
// stream's position. 0, or -1 for a null map or stream or a short write.
int32_t WriteMapImage(TKZMap* map, TEStream* stream);
// Reads a map image at the stream's position into `out` (a new object of the
// recorded class, which must be a TKZMap kind). 0, or -1 (out empty) for a
// short header, a wrong tag or header size, a header block that passes the end,
// an unknown class or a damaged archive.
int32_t ReadMapImage(TEStream* stream, TERef& out);
// Reads only the header object of a map image (for map lists). 0 or -1.
int32_t ReadMapHeader(TEStream* stream, TERef& out);

// Replaces `path` by the map image followed by the pack data trailer, through
// a side file (base/Storage/EFileReplace.h). 0, or -1 with any previous file
// left untouched.
int32_t SaveMapFile(TKZMap* map, const char* path);
// Reads the whole file and ReadMapImage from it. A file that cannot be opened
// or read or holds 36 bytes or fewer sets *fileProblem (when given). 0 or -1.
int32_t LoadMapFile(const char* path, TERef& out, bool* fileProblem);

// The save-game image in memory (appended at the stream's end). 0 or -1.
int32_t BuildSaveGameImage(TEObject* root, TEMemoryStream* out);
// Re-creates the root object of a save-game image from its recorded class
// id, which must name TKZGame or a registered class deriving from it, and
// reads its archive (either byte order). 0, or -1 / the class registry's
// failure, `out` left empty.
int32_t ParseSaveGameImage(const void* data, int32_t size, TERef& out);
// The save-index image of the list's own fields. 0 or -1.
int32_t BuildSaveIndexImage(TEObject* list, TEMemoryStream* out);
// Fills the existing list from a save-index image. 0 or -1.
int32_t ParseSaveIndexImage(const void* data, int32_t size, TEObject* list);

// BuildSaveGameImage, then replaces `path` by it through a side file. 0, or -1
// with the previous file untouched.
int32_t WriteSaveGameFile(TEObject* root, const char* path);

// Registers TKZMapHeader with the class registry.
void RegisterMapFileClasses();
