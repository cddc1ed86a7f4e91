/*
 * Keeps option values in one defaults store plus one store per user, and persists them as numbered
 * profile files in a folder below the user's documents. Scanning that folder turns each readable
 * file into a record of path, name and stamp; an index into the record array is how callers name a
 * profile. Selecting a profile raises the highest stamp, loads the file into user 0 and saves it
 * back, so the greatest stamp marks the profile used last. SetProfilesFolder has to come before a
 * scan or a creation, since both build their paths from the folder it sets.
 */
#include "kz/Core/KZOptionStore.h"

#include <cstring>

#include "base/Memory/EHeap.h"
#include "base/Storage/EFileReplace.h"
#include "base/Object/EObject.h"
#include "base/Storage/EFileName.h"
#include "base/Storage/EStream.h"
#include "base/System/EDebug.h"
#include "base/Text/EStrings.h"
#include "kz/Core/KZPropertyStore.h"
#include "platform/File.h"
#include "platform/Path.h"

namespace {

constexpr const char* kSaveFolderName = "\\My Games\\Vorthane II\\";
constexpr const char* kProfilesFolderName = "Profiles";
constexpr const char* kProfilePattern = "UserData*.dat";
constexpr const char* kProfilePrefix = "UserData";

// Folds only the letters A to Z; any other byte is compared exactly as it stands.
char KZOptionStoreLowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool KZOptionStoreEqualNoCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (KZOptionStoreLowerAscii(*a) != KZOptionStoreLowerAscii(*b)) return false;
  // The loop ends when either string ends, so this is true only if both ended together: "ab"
  // against "abc" compares the terminator with 'c' and fails.
  return *a == *b;
}

// The number of a profile file name "UserData%d.dat": optional blanks and sign,
// then digits. False when no number can be read or it does not fit 32 bits.
// The prefix is matched without regard to case, as the file system matches
// names: "userdata3.dat" and "UserData3.dat" are the same file.
bool ParseFileNumber(const char* name, int32_t* number) {
  const size_t prefixLength = std::strlen(kProfilePrefix);
  // A name shorter than the prefix fails on its terminator, so the loop does not read past its
  // end.
  for (size_t k = 0; k < prefixLength; ++k)
    if (KZOptionStoreLowerAscii(name[k]) != KZOptionStoreLowerAscii(kProfilePrefix[k])) return false;
  const char* p = name + prefixLength;
  while (*p == ' ' || *p == '\t') ++p;
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  // At least one digit is required. Text after the digits is not examined, so "UserData7b.dat"
  // yields 7.
  if (*p < '0' || *p > '9') return false;
  int64_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    // Stopping here keeps the 64-bit accumulator from overflowing on a long run of digits. The
    // bound is one above INT32_MAX because 2147483648 is still valid behind a minus sign; the
    // range check after the sign is applied refuses it when positive.
    if (value > 0x80000000LL) return false;
  }
  if (negative) value = -value;
  if (value > INT32_MAX || value < INT32_MIN) return false;
  *number = static_cast<int32_t>(value);
  return true;
}

// A short read counts as failure, so a truncated file is refused instead of being parsed from a
// partly filled buffer.
bool ReadExactly(TEStream* stream, void* buffer, int32_t count) {
  return stream->Read(buffer, count) == count;
}

// Assembles the bytes lowest first, whatever the byte order of the machine: 2C 01 00 00 gives
// 0x12C, or 300. The output is untouched on failure.
bool ReadWord(TEStream* stream, uint32_t* value) {
  uint8_t bytes[4];
  if (!ReadExactly(stream, bytes, 4)) return false;
  *value = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
  return true;
}

bool WriteWord(TEStream* stream, uint32_t value) {
  const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  return stream->Write(bytes, 4) == 4;
}

}  // namespace

// The result ends in a backslash, which SetProfilesFolder relies on when it appends the folder
// name directly. On failure the output is emptied, so no earlier path survives in it.
HRESULT GetUserSaveFolder(TEString& out) {
  std::string documents;
  if (!plat::GetDocumentsFolder(&documents)) {
    out.Clear();
    return E_FAIL;
  }
  out = documents.c_str();
  out.AppendCString(kSaveFolderName);
  return S_OK;
}

// ---------------------------------------------------------------------------
// Base store

TKZBaseOptionsStore::TKZBaseOptionsStore() {
  defaults_ = new TKZPropertyStore(nullptr);
  for (TKZPropertyStore*& user : users_) user = new TKZPropertyStore(nullptr);
}

TKZBaseOptionsStore::~TKZBaseOptionsStore() {
  for (TKZPropertyStore* user : users_) delete user;
  delete defaults_;
}

HRESULT TKZBaseOptionsStore::LoadProfile(int32_t) { return S_OK; }
HRESULT TKZBaseOptionsStore::SaveProfile(int32_t) { return S_OK; }

void TKZBaseOptionsStore::Refresh() {
  ready_ = 1;
  for (int32_t user = 0; user < kUserCount; ++user) {
    userReady_[user] = 1;
    users_[user]->SetResetFlag(false);
  }
}

void TKZBaseOptionsStore::Update() {}

// Declares the key in the defaults and in each user store alike, so that ApplyDefault finds it on
// both sides.
void TKZBaseOptionsStore::DeclareOption(uint32_t key, int32_t type) {
  defaults_->Declare(key, type);
  for (TKZPropertyStore* user : users_) user->Declare(key, type);
}

void TKZBaseOptionsStore::ApplyDefault(uint32_t key) {
  // The user store is passed first here, while the CopyAll calls elsewhere pass the defaults
  // first; mixing up the two orders would overwrite the defaults.
  for (TKZPropertyStore* user : users_) TKZPropertyStore::CopyEntry(*user, *defaults_, key);
}

void TKZBaseOptionsStore::DeclareVexilLogin() {
  const uint32_t key = TKZPropertyStore::KeyOf("VexilLogin");
  DeclareOption(key, TKZPropertyStore::kTypeData);
  // The default is an empty data value. It has to be set before ApplyDefault, which copies
  // whatever the defaults hold at that moment.
  defaults_->SetData(nullptr, 0, key);
  ApplyDefault(key);
}

HRESULT TKZBaseOptionsStore::ReadUserStore(int32_t user, TEStream* stream) {
  if (!IsUserIndex(user) || !stream) return E_FAIL;
  const HRESULT result = users_[user]->ReadFromStream(stream);
  // A failed read may have filled part of the store, so the defaults replace all of it. The
  // failure is still returned, and LoadProfile uses it to keep the profile marked as not loaded.
  if (Failed(result)) TKZPropertyStore::CopyAll(*defaults_, *users_[user]);
  return result;
}

TKZPropertyStore* TKZBaseOptionsStore::GetUserStore(int32_t user) {
  return IsUserIndex(user) ? users_[user] : nullptr;
}

bool TKZBaseOptionsStore::IsUserReady(int32_t user) const {
  return IsUserIndex(user) && userReady_[user] != 0;
}

// ---------------------------------------------------------------------------
// Profile files

HRESULT TKZOptionsStorePC::ReadProfileHeader(TEStream* stream, TEString* name, int32_t* stamp) {
  if (!stream) return E_FAIL;
  uint32_t magic = 0;
  uint32_t length = 0;
  if (!ReadWord(stream, &magic) || magic != kProfileMagic) return E_FAIL;
  // The length is compared unsigned, so a word such as 0xFFFFFFFF is refused as too large rather
  // than passing as -1. This bound also protects the fixed buffer below.
  if (!ReadWord(stream, &length) || length < 1 || length > static_cast<uint32_t>(kMaxNameLength))
    return E_FAIL;
  char characters[kMaxNameLength];
  if (!ReadExactly(stream, characters, static_cast<int32_t>(length))) return E_FAIL;
  // A zero byte would cut the name short (to nothing at the start): no writer
  // puts one there.
  if (std::memchr(characters, 0, length)) return E_FAIL;
  uint32_t word = 0;
  // A stamp with the top bit set would be negative, and stamps are compared as signed values, so
  // such a header is refused.
  if (!ReadWord(stream, &word) || static_cast<int32_t>(word) < 0) return E_FAIL;
  if (name) name->AssignN(characters, static_cast<int32_t>(length));
  if (stamp) *stamp = static_cast<int32_t>(word);
  return S_OK;
}

HRESULT TKZOptionsStorePC::WriteProfileHeader(TEStream* stream, const char* name, int32_t stamp) {
  if (!stream || !name) return E_FAIL;
  const size_t length = std::strlen(name);
  if (length < 1 || length > static_cast<size_t>(kMaxNameLength)) return E_FAIL;
  const bool written = WriteWord(stream, kProfileMagic) && WriteWord(stream, static_cast<uint32_t>(length)) &&
                       stream->Write(name, static_cast<int32_t>(length)) == static_cast<int32_t>(length) &&
                       WriteWord(stream, static_cast<uint32_t>(stamp));
  return written ? S_OK : E_FAIL;
}

// Refuses control bytes, path separators, colons and two dots in a row; a single dot and bytes
// from 0x80 up pass. An empty name passes too, so the length is checked by the callers' own paths.
bool TKZOptionsStorePC::IsSafeProfileName(const char* name) {
  if (!name) return false;
  for (const char* c = name; *c; ++c) {
    const unsigned char byte = static_cast<unsigned char>(*c);
    if (byte < 0x20 || byte == 0x7F || *c == '\\' || *c == '/' || *c == ':') return false;
    // Reading one character ahead stays inside the string, because c[1] is at worst the
    // terminator.
    if (c[0] == '.' && c[1] == '.') return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Records

TKZOptionsStorePC::~TKZOptionsStorePC() {
  // Records and the folder text are created under the same null heap scope, so they are released
  // under it too. The folder is cleared explicitly because member destructors run only after this
  // guard has ended.
  TEHeapScopeGuard heapOff(nullptr);
  RemoveAllRecords();
  ThreadHeapFree(records_);
  folder_.Clear();
}

// Ensures space for one more pointer without changing the count. The array and capacity are
// replaced only after the reallocation succeeded, so a failure leaves the existing list usable.
bool TKZOptionsStorePC::ReserveRecord() {
  if (count_ < capacity_) return true;
  const int32_t grown = TEGrowCapacity(capacity_);
  void* block = ThreadHeapRealloc(records_, sizeof(TKZProfileRecord*) * static_cast<size_t>(grown));
  if (!block) return false;
  records_ = static_cast<TKZProfileRecord**>(block);
  capacity_ = grown;
  return true;
}

bool TKZOptionsStorePC::AddRecord(const char* path, const char* name, int32_t stamp) {
  if (!ReserveRecord()) return false;
  TKZProfileRecord* record = new TKZProfileRecord;
  record->path = path;
  record->name = name;
  record->stamp = stamp;
  records_[count_++] = record;
  return true;
}

// Leaves the array's capacity and the current and most recent indexes alone; a caller that goes on
// using the store must revalidate those indexes, as CopyProfileList does.
void TKZOptionsStorePC::RemoveAllRecords() {
  for (int32_t k = 0; k < count_; ++k) delete records_[k];
  count_ = 0;
}

bool TKZOptionsStorePC::HoldsPath(const char* path) const {
  for (int32_t k = 0; k < count_; ++k)
    if (KZOptionStoreEqualNoCase(records_[k]->path.CStr(), path)) return true;
  return false;
}

const TKZProfileRecord* TKZOptionsStorePC::GetProfile(int32_t index) const {
  return IsProfileIndex(index) ? records_[index] : nullptr;
}

// ---------------------------------------------------------------------------
// Folder and scan

void TKZOptionsStorePC::SetProfilesFolder(const char* saveFolder) {
  TEHeapScopeGuard heapOff(nullptr);
  folder_ = saveFolder;
  folder_.AppendCString(kProfilesFolderName);
}

void TKZOptionsStorePC::EnsureFolder() const {
  if (folder_.IsEmpty() || DirectoryExists(folder_.CStr())) return;
  MakeDirectoryPath(folder_.Concat("\\").CStr());
}

// The order matters: the most recent profile can only be chosen after the scan has added its
// records.
void TKZOptionsStorePC::Refresh() {
  TKZBaseOptionsStore::Refresh();
  ScanProfiles();
  FindMostRecentProfile();
}

// Only adds records, at the end, so indexes handed out earlier keep their meaning across a rescan.
// A file that cannot be opened, or whose header or name is refused, is passed over without
// stopping the scan.
void TKZOptionsStorePC::ScanProfiles() {
  TEHeapScopeGuard heapOff(nullptr);
  EnsureFolder();
  const TEString folder = folder_.Concat("\\");
  TEStringList files;
  FindFilesToList(files, folder.CStr(), "", kProfilePattern, false);
  for (int32_t k = 0; k < files.GetCount(); ++k) {
    const TEString path = folder.ConcatString(*files.GetItem(k));
    // Without this check each rescan would list known files again. The path decides, not the
    // profile name, so two files with the same name both get a record.
    if (HoldsPath(path.CStr())) continue;
    TEFileStream in;
    if (Failed(in.Open(TEFileStream::kModeRead, path.CStr(), false))) continue;
    TEString name;
    int32_t stamp = 0;
    if (Failed(ReadProfileHeader(&in, &name, &stamp))) continue;
    if (!IsSafeProfileName(name.CStr())) {
      DebugPrintf("Profile %s skipped: its name would leave the save folder", kDebugWarning, path.CStr());
      continue;
    }
    AddRecord(path.CStr(), name.CStr(), stamp);
  }
}

// Recomputes both values from the records. The strict comparison starting at 0 means a profile
// with stamp 0, created but never selected, is not chosen, and a tie goes to the earlier record:
// stamps 0, 5, 5 give index 1 and highest stamp 5.
void TKZOptionsStorePC::FindMostRecentProfile() {
  mostRecent_ = -1;
  highestStamp_ = 0;
  for (int32_t k = 0; k < count_; ++k) {
    if (records_[k]->stamp > highestStamp_) {
      highestStamp_ = records_[k]->stamp;
      mostRecent_ = k;
    }
  }
}

// ---------------------------------------------------------------------------
// Loading, saving, selecting

HRESULT TKZOptionsStorePC::LoadProfile(int32_t user) {
  // Cleared first so that any early return leaves SaveProfile blocked; otherwise options that did
  // not come from this file could be written over it.
  currentLoaded_ = false;
  if (!IsProfileIndex(current_) || !IsUserIndex(user)) return E_FAIL;
  TEHeapScopeGuard heapOff(nullptr);
  TEFileStream in;
  if (Failed(in.Open(TEFileStream::kModeRead, records_[current_]->path.CStr(), false))) return -1;
  // Name and stamp are already in the record; the header is read again to check it and to move the
  // stream to the options.
  if (Failed(ReadProfileHeader(&in, nullptr, nullptr))) return E_FAIL;
  const HRESULT result = ReadUserStore(user, &in);
  currentLoaded_ = Succeeded(result);
  return result;
}

// The argument is ignored: user 0's options are what gets written. The complete content is built
// in memory before the file is replaced, so a failure while serializing does not touch the file.
HRESULT TKZOptionsStorePC::SaveProfile(int32_t) {
  if (!IsProfileIndex(current_) || !currentLoaded_) return E_FAIL;
  TEHeapScopeGuard heapOff(nullptr);
  TKZProfileRecord* record = records_[current_];
  TEMemoryStream content;
  if (Failed(WriteProfileHeader(&content, record->name.CStr(), highestStamp_)) ||
      Failed(users_[0]->WriteToStream(&content)))
    return E_FAIL;
  if (Failed(ReplaceFileContents(record->path.CStr(), content.GetBuffer(), content.GetSize()))) return E_FAIL;
  // Updated only after the file was replaced, so the record's stamp matches the one on disk.
  record->stamp = highestStamp_;
  return S_OK;
}

// With stamps 3 and 7, selecting the first profile raises the highest stamp to 8, and the save
// writes 8 into its file, so a later scan finds it as the most recent. If loading or saving fails,
// user 0 returns to the defaults and no profile is current.
HRESULT TKZOptionsStorePC::SelectProfile(int32_t index) {
  if (!IsProfileIndex(index)) return E_FAIL;
  // A stamp past the largest positive value would read back as negative and
  // lose the profile; the highest stamp stays there instead.
  if (highestStamp_ < INT32_MAX) ++highestStamp_;
  current_ = index;
  mostRecent_ = index;
  HRESULT result = LoadProfile(0);
  if (Succeeded(result)) result = SaveProfile(0);
  if (Succeeded(result)) return S_OK;
  TKZPropertyStore::CopyAll(*defaults_, *users_[0]);
  current_ = -1;
  currentLoaded_ = false;
  return result;
}

// Looks at the files on disk rather than the records, so files the scan refused still keep their
// numbers. Gaps are not reused: files 1 and 3 give 4, and an empty folder gives 1.
bool TKZOptionsStorePC::NextFileNumber(int32_t* number) const {
  TEStringList files;
  FindFilesToList(files, folder_.Concat("\\").CStr(), "", kProfilePattern, false);
  int32_t largest = 0;
  for (int32_t k = 0; k < files.GetCount(); ++k) {
    int32_t value = 0;
    if (ParseFileNumber(files.GetItem(k)->CStr(), &value) && value > largest) largest = value;
  }
  // Adding one to INT32_MAX would overflow, so creation fails instead.
  if (largest == INT32_MAX) return false;
  *number = largest + 1;
  return true;
}

// The file is named by number, not by profile name, and starts with the default options. A name
// already in use is not refused here; ProfileNameExists answers that question. The new profile is
// neither selected nor loaded.
HRESULT TKZOptionsStorePC::CreateProfile(const char* name, int32_t* newIndex) {
  if (newIndex) *newIndex = -1;
  if (!name) return E_FAIL;
  const size_t length = std::strlen(name);
  if (length < 1 || length > static_cast<size_t>(kMaxNameLength) || !IsSafeProfileName(name)) return E_FAIL;

  TEHeapScopeGuard heapOff(nullptr);
  EnsureFolder();
  int32_t number = 0;
  if (!NextFileNumber(&number)) return E_FAIL;
  TEString fileName;
  fileName.Format("UserData%d.dat", number);
  const TEString path = folder_.Concat("\\").ConcatString(fileName);

  // Room for the record first, so that a written file always gets its record.
  if (!ReserveRecord()) return E_FAIL;
  TEMemoryStream content;
  // Stamp 0 keeps the new profile from counting as most recent until it is selected.
  if (Failed(WriteProfileHeader(&content, name, 0)) || Failed(defaults_->WriteToStream(&content)))
    return E_FAIL;
  if (Failed(ReplaceFileContents(path.CStr(), content.GetBuffer(), content.GetSize(), false))) return E_FAIL;
  AddRecord(path.CStr(), name, 0);
  if (newIndex) *newIndex = count_ - 1;
  return S_OK;
}

HRESULT TKZOptionsStorePC::DeleteProfile(int32_t index, bool deleteFile) {
  if (!IsProfileIndex(index)) return E_FAIL;
  // The file goes first, so if it cannot be deleted the record stays in the list. A file or path
  // that is already gone counts as deleted.
  if (deleteFile && !plat::DeleteFile(records_[index]->path.CStr())) {
    const uint32_t error = plat::GetLastFileError();
    if (error != plat::kErrorFileNotFound && error != plat::kErrorPathNotFound) return E_FAIL;
  }
  {
    TEHeapScopeGuard heapOff(nullptr);
    delete records_[index];
  }
  // Closes the gap: with 5 records and index 1, the 5 - 1 - 1 = 3 pointers behind it move down.
  // For the last record the size is 0.
  std::memmove(records_ + index, records_ + index + 1,
               sizeof(TKZProfileRecord*) * static_cast<size_t>(count_ - index - 1));
  --count_;
  // Later records have shifted down by one, so the current index is dropped even when another
  // profile was deleted. A profile must be selected again before SaveProfile works.
  current_ = -1;
  currentLoaded_ = false;
  FindMostRecentProfile();
  return S_OK;
}

// ---------------------------------------------------------------------------
// Lists

void TKZOptionsStorePC::ListProfileNames(TEStrings& list) const {
  list.SetCount(0);
  for (int32_t k = 0; k < count_; ++k) list.Add(records_[k]->name.CStr(), 0);
}

// Compares names with regard to case, unlike paths: "Anna" and "anna" are different profiles.
bool TKZOptionsStorePC::ProfileNameExists(const char* name) const {
  if (!name) return false;
  for (int32_t k = 0; k < count_; ++k)
    if (std::strcmp(records_[k]->name.CStr(), name) == 0) return true;
  return false;
}

TEString TKZOptionsStorePC::GetCurrentProfileName() const {
  return IsProfileIndex(current_) ? records_[current_]->name : TEString();
}

void TKZOptionsStorePC::CopyProfileList(const TKZOptionsStorePC& source) {
  // Copying onto itself would delete the records before they could be read.
  if (&source == this) return;
  TEHeapScopeGuard heapOff(nullptr);
  // The paths are kept as separate strings because the records holding them are deleted next.
  const TEString currentPath = IsProfileIndex(current_) ? records_[current_]->path : TEString();
  const TEString mostRecentPath = IsProfileIndex(mostRecent_) ? records_[mostRecent_]->path : TEString();
  RemoveAllRecords();
  for (int32_t k = 0; k < source.count_; ++k) {
    const TKZProfileRecord* record = source.records_[k];
    if (!AddRecord(record->path.CStr(), record->name.CStr(), record->stamp)) break;
  }
  // An index that now names another profile's file would make a later save
  // write this store's options into that file.
  const auto samePath = [this](int32_t index, const TEString& path) {
    return IsProfileIndex(index) && !path.IsEmpty() && KZOptionStoreEqualNoCase(records_[index]->path.CStr(), path.CStr());
  };
  // The index survives only if the same file still sits at the same position. A file that moved to
  // another index is not searched for; the selection is dropped instead.
  if (!samePath(current_, currentPath)) {
    current_ = -1;
    currentLoaded_ = false;
  }
  if (!samePath(mostRecent_, mostRecentPath)) mostRecent_ = -1;
}
