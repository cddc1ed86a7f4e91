/*
 * Finds the expansion folders, loads their descriptors and passes their contents on to the
 * multiplayer map list, the runtime dictionary and the content-pack manager. ScanExpansions fills
 * the list that ProcessExpansions walks, so it has to run first, and the multiplayer map list must
 * exist by then or the packs' maps are passed over. A record is known by the checksum of its
 * folder name. NoteMapPack looks that checksum up in the process-wide list, whichever list is
 * being processed. What is noted about map pack 1 lives in two file-level variables until
 * ClearMapPackNotes.
 */
#include "game/Settings/Multiplayer/Expansions.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/Math/EHash.h"
#include "base/Storage/EFileName.h"
#include "base/System/EDebug.h"
#include "base/Text/EDictionary.h"
#include "base/Text/ELocalizedString.h"
#include "base/Text/EStrings.h"
#include "game/Settings/Multiplayer/MapList.h"
#include "kz/Core/KZContentPack.h"
#include "kz/Core/KZCore.h"
#include "platform/Text.h"

namespace {

constexpr const char* kExpansionFolder = "EXPANSION\\";
constexpr const char* kDescriptorFile = "packdata.ini";
constexpr const char* kSkippedMarker = ".svn";

bool g_mapPack1Present = false;
TEString g_mapPack1Name;

// The caller appends the expansion folder directly, so the base path has to end with a separator.
// Without a live core the result is empty, and the scan then works on a relative path.
TEString GameFolderUpper() {
  TEString folder;
  if (TKZCore* core = GetCore()) folder.AssignUpper(core->GetBasePath().CStr());
  return folder;
}

// The descriptor's value of the key formed from the prefix and k.
bool NumberedValue(const TEKeyValueFile& descriptor, const char* prefix, int32_t k, TEString& out) {
  // The prefix "Map" with k = 3 asks for the key "Map3".
  const TEString key = ConcatInt(TEString(prefix), k);
  return Succeeded(descriptor.GetValue(key.CStr(), out));
}

}  // namespace

ExpansionList& GetExpansionList() {
  static ExpansionList list;
  return list;
}

void ClearExpansions(ExpansionList& list) { list.clear(); }

ExpansionRecord* FindExpansion(ExpansionList& list, int32_t nameChecksum) {
  // The records are held by pointer, so the address returned stays valid while the list grows,
  // until the list is cleared.
  for (auto& record : list)
    if (record->nameChecksum == nameChecksum) return record.get();
  return nullptr;
}

int32_t ScanExpansions(ExpansionList& list) {
  // The old records go before anything is looked up, so a scan that returns -1 leaves an empty
  // list, and pointers to earlier records end here.
  ClearExpansions(list);
  TEString folder = GameFolderUpper();
  folder.AppendCString(kExpansionFolder);
  TEStringList names;
  if (Failed(ListSubfolders(names, folder.CStr())) || names.GetCount() == 0) return -1;
  for (int32_t i = 0; i < names.GetCount(); ++i) {
    const TEString* name = names.GetItem(i);
    // The marker is compared with the name as listed. After the upper-casing below, ".svn" would
    // read ".SVN" and no longer match.
    if (!name || std::strstr(name->CStr(), kSkippedMarker)) continue;
    auto record = std::make_unique<ExpansionRecord>();
    record->folderName.AssignUpper(name->CStr());
    // The checksum is taken after upper-casing, so the letter case of the folder on disk does not
    // change an expansion's identity.
    record->nameChecksum = static_cast<int32_t>(Crc32OfString(0xFFFFFFFFu, record->folderName.CStr()));
    record->folderPath = folder;
    record->folderPath.AppendCString(record->folderName.CStr());
    record->folderPath.AppendCString("\\");
    TEString descriptor = record->folderPath;
    descriptor.AppendCString(kDescriptorFile);
    // The record is still owned by this pass of the loop, so skipping it here also frees it. The
    // scan returns 0 even if every folder ends this way.
    if (Failed(record->descriptor.Load(descriptor.CStr()))) continue;
    list.push_back(std::move(record));
  }
  return 0;
}

// Each record stands on its own: a failed registration is logged and the loop goes on, while the
// maps and texts added just before it stay in place.
void ProcessExpansions(ExpansionList& list) {
  for (auto& record : list) {
    TEString type;
    if (Succeeded(record->descriptor.GetValue("Type", type)) && type == "Multiplayer")
      ReadMapPack(record->descriptor, record->nameChecksum);
    ReadMapPackStrings(record->descriptor);
    const TELocalizedString displayName = TELocalizedString::FromUtf8(record->folderName.CStr());
    if (Failed(RegisterContentPack(GetContentPackManager(), record->nameChecksum, record->folderPath.CStr(),
                                   displayName, record->descriptor)))
      DebugPrintf("Could not register the expansion \"%s\".", kDebugError, record->folderName.CStr());
  }
}

// ---------------------------------------------------------------------------

int32_t ReadDescriptorNumber(const TEKeyValueFile& descriptor, const char* key) {
  TEString value;
  if (Failed(descriptor.GetValue(key, value)) || value.IsEmpty()) return 0;
  const char* text = value.CStr();
  char* end = nullptr;
  // strtoll sets errno on overflow but does not clear it on success, so an older ERANGE would turn
  // a good number into 0.
  errno = 0;
  const long long number = std::strtoll(text, &end, 10);
  // An end still at the start means that no digits were found. "12abc" gives 12, while
  // "3000000000" fits a long long but not 32 bits and gives 0.
  if (end == text || errno == ERANGE || number < INT32_MIN || number > INT32_MAX) return 0;
  return static_cast<int32_t>(number);
}

int32_t ReadMapPack(const TEKeyValueFile& descriptor, int32_t expansionChecksum) {
  const int32_t id = ReadDescriptorNumber(descriptor, "UniversalMapPackID");
  NoteMapPack(id, expansionChecksum);
  if (id == 0) return id;
  // No more maps than the descriptor has keys.
  const int32_t count = std::min(ReadDescriptorNumber(descriptor, "NumMaps"), descriptor.GetCount());
  MultiplayerMapList* list = GetMultiplayerMapList();
  // The keys count from 1. With NumMaps at 1000 and six keys in the descriptor, the loop makes at
  // most six passes. Without a map list it makes none, yet the id is still returned.
  for (int32_t k = 1; list && k <= count; ++k) {
    TEString mapFile;
    NumberedValue(descriptor, "Map", k, mapFile);
    AddMapEntry(expansionChecksum, list, mapFile.CStr() ? mapFile.CStr() : "", id);
  }
  return id;
}

void ReadMapPackStrings(const TEKeyValueFile& descriptor) {
  const int32_t count = std::min(ReadDescriptorNumber(descriptor, "NumStrings"), descriptor.GetCount());
  if (count <= 0) return;
  TEDictionaryManager* manager = TEDictionaryManager::GetInstance();
  TEDictionary* runtime = manager ? manager->GetRuntimeDictionary() : nullptr;
  // Without a dictionary manager the English names are chosen. A language outside the five below
  // leaves the prefix null, and then no name is added.
  const TEString language = manager ? manager->GetLanguage() : TEString("ENGLISH");
  const char* namePrefix = language == "ENGLISH"   ? "NameEnglish"
                           : language == "GERMAN"  ? "NameGerman"
                           : language == "FRENCH"  ? "NameFrench"
                           : language == "ITALIAN" ? "NameItalian"
                           : language == "SPANISH" ? "NameSpanish"
                                                   : nullptr;
  for (int32_t k = 1; k <= count; ++k) {
    TEString key;
    if (!NumberedValue(descriptor, "StringID", k, key)) continue;
    // A text already present wins, so when two packs use the same key the one processed first
    // supplies it.
    if (runtime && runtime->FindItem(key.CStr())) continue;
    TEString name;
    if (!namePrefix || !NumberedValue(descriptor, namePrefix, k, name)) continue;
    // The names in a descriptor are read in the ANSI code page, unlike folder names, which are
    // UTF-8.
    const TELocalizedString text = TELocalizedString::FromMultiByte(name, plat::kCodePageAnsi);
    AddRuntimeText(runtime, key.CStr(), text.GetWideText() ? text.GetWideText() : u"");
  }
}

void NoteMapPack(int32_t universalId, int32_t expansionChecksum) {
  if (universalId != 1) return;
  g_mapPack1Present = true;
  // Clearing the name first means that each early return below leaves the pack present with an
  // empty name, not with the name of an earlier pack.
  g_mapPack1Name.Assign("");
  const ExpansionRecord* record = FindExpansion(GetExpansionList(), expansionChecksum);
  if (!record) return;
  // The folder name is UTF-8; the menus show multibyte text.
  const TELocalizedString wide = TELocalizedString::FromUtf8(record->folderName.CStr());
  const int32_t length = wide.Length();
  if (length <= 0) return;
  // Two bytes for each wide unit, plus one for the terminator: a name of 5 units gets 11 bytes, of
  // which 10 are offered to the conversion.
  std::vector<char> bytes(static_cast<size_t>(length) * 2 + 1);
  const int32_t written = plat::WideCharToMultiByte(plat::kCodePageAnsi, 0, wide.GetWideText(), length,
                                                    bytes.data(), static_cast<int32_t>(bytes.size()) - 1);
  // The conversion gets an explicit length and so writes no terminator. A failed conversion gives
  // an empty name.
  bytes[written > 0 ? written : 0] = 0;
  g_mapPack1Name.Assign(bytes.data());
}

bool IsMapPack1Present() { return g_mapPack1Present; }
const TEString& GetMapPack1Name() { return g_mapPack1Name; }

void ClearMapPackNotes() {
  g_mapPack1Present = false;
  g_mapPack1Name.Assign("");
}
