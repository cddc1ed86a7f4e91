// Expansions: the folders under "EXPANSION\" in the game folder, each
// described by its "packdata.ini". Start-up lists them; once the system
// resources are loaded they are processed: multiplayer map packs add their
// maps to the multiplayer map list, every pack adds its localised names to the
// runtime dictionary and is handed to the content-pack manager.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "base/Text/EString.h"
#include "base/Text/ETextFile.h"

struct ExpansionRecord {
  TEString folderName;  // upper-cased
  TEString folderPath;  // upper-cased game folder + "EXPANSION\" + folderName + "\"
  int32_t nameChecksum = 0;  // CRC-32 of folderName
  TEKeyValueFile descriptor;  // "packdata.ini"
};

using ExpansionList = std::vector<std::unique_ptr<ExpansionRecord>>;

// The process-wide list.
ExpansionList& GetExpansionList();

// Empties the list, then adds a record for every folder under the game
// folder's "EXPANSION\" (from the live core's base path) whose name holds no
// ".svn" and which has a readable "packdata.ini". -1 when the folder is
// missing or empty, else 0.
int32_t ScanExpansions(ExpansionList& list);
// For each record: a "Multiplayer" pack's maps (ReadMapPack), then every
// pack's names (ReadMapPackStrings) and its registration with the
// content-pack manager.
void ProcessExpansions(ExpansionList& list);
// The first record with the checksum, or null.
ExpansionRecord* FindExpansion(ExpansionList& list, int32_t nameChecksum);
void ClearExpansions(ExpansionList& list);

// ---------------------------------------------------------------------------
// Map-pack descriptors.

// A descriptor's decimal number: leading white space, an optional sign and
// digits up to the first other character. A missing key, a value without
// digits or one outside the 32-bit range reads 0.
int32_t ReadDescriptorNumber(const TEKeyValueFile& descriptor, const char* key);
// The pack's universal id (noted for pack 1); for a non-zero id each "Map%d"
// joins the multiplayer map list in group id. Returns the id.
int32_t ReadMapPack(const TEKeyValueFile& descriptor, int32_t expansionChecksum);
// Adds each "StringID%d" the runtime dictionary lacks, with its name in the
// dictionary's language.
void ReadMapPackStrings(const TEKeyValueFile& descriptor);
// For id 1: the flag that map pack 1 is present and the supplying expansion's
// display name.
void NoteMapPack(int32_t universalId, int32_t expansionChecksum);
bool IsMapPack1Present();
const TEString& GetMapPack1Name();
// Forgets the map pack noted (tests and shut-down).
void ClearMapPackNotes();
