// Resource packs: one file bundling the content of an area of the game — the
// archived pack object with its three built-in libraries, library file names,
// own resources, language files (named, carried inside, and its own), the
// packs it needs and its version record.
//
// File layout (little-endian): a 176-byte header {tag "RPK\0", class id of the
// archived pack, pack number, archive length, the first 30 characters of the
// pack name zero-padded, zeros}, the pack as a tagged object archive, then the
// 16-byte pack data trailer. The pack object is re-created from the header's
// class id, so subclasses of TKZResourcePack travel in the same format.
//
// Readers trust nothing: a header shorter than 176 bytes, a class id that is
// not registered or not a pack class, and a malformed archive are refused.
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"
#include "base/Object/EObjectList.h"
#include "base/Object/EVersion.h"
#include "base/Resource/EResource.h"
#include "base/Resource/EResourceManager.h"
#include "base/Text/EString.h"
#include "base/Text/EStrings.h"
#include "kz/Core/KZPackLibrary.h"

class TEStream;
class TKZResourceManager;

constexpr int32_t kPackHeaderSize = 176;
constexpr int32_t kPackHeaderNameOffset = 16;
constexpr int32_t kPackHeaderNameSize = 30;
// Every pack issues resource ids pack number x 4,194,304 + counter.
constexpr int32_t kPackResourceIdShift = 22;
// The counter of a pack read from a file starts at least here.
constexpr int32_t kMinNextResourceNumber = 20480;
// Numbers of the three built-in libraries; 255 is "no library".
constexpr uint8_t kBuiltInLibraryNumbers[3] = {15, 14, 13};
constexpr uint8_t kNoLibraryNumber = 255;

// The fields of a pack file header that readers use.
struct TKZPackFileHeader {
  uint8_t tag[4] = {};
  uint32_t classId = 0;
  int32_t packNumber = -1;
  int32_t archiveLength = 0;
  char name[kPackHeaderNameSize + 1] = {};  // always terminated
};

// Fills the 176 header bytes: tag, class id, pack number, archive length and
// the first 30 characters of the name (no terminator when it has 30 or more).
void EncodePackHeader(uint8_t* out, uint32_t classId, int32_t packNumber, int32_t archiveLength,
                      const char* name);
// Reads a header from `size` bytes; false when fewer than 176. The tag and the
// length are reported, not tested.
bool DecodePackHeader(const void* data, int32_t size, TKZPackFileHeader* out);

// True for the pack file extensions ".rpk", ".spk", ".vpk", ".psp", ".pvp"
// and ".prp" (any case).
bool IsPackFileName(const char* path);

// Name number of a library: library number + pack number x 128 (wrapping in
// 32 bits for absurd pack numbers read from a file).
int32_t PackLibraryNameNumber(int32_t libraryNumber, int32_t packNumber);
// Resource id issued by a pack: pack number << 22 plus the counter (32-bit
// wrap-around, never undefined).
int32_t PackResourceId(int32_t packNumber, int32_t counter);
// The pack number named by a resource id's top ten bits.
int32_t PackNumberOfResourceId(int32_t resourceId);

// Keeps a library name whose file exists under the game folder; otherwise
// looks for its file name (ignoring case) in the folder trees "RESOURCES\"
// and then "EXPANSION\" of the game folder and makes the name that tree
// followed by the found path. 0, or -1 (name unchanged) when neither has it.
int32_t ResolvePackLibraryPath(const char* gameFolder, TEString& name);

class TKZResourcePack : public TEObject {
  TE_CLASS_INFO(TKZResourcePack, TEObject, 0x400001A)

 public:
  // The core message posted when language files of a pack failed to load.
  static constexpr int32_t kLanguageErrorMessage = 36;

  // Creates the three built-in libraries (numbers 15, 14, 13).
  TKZResourcePack();
  // Forgets being the pack of its built-in libraries; language files still
  // mounted unload their dictionaries.
  ~TKZResourcePack() override;

  // Archive fields: 16 embedded language files, 17 version data, 18 language
  // file names, 19 next resource number, 20 pack number (the built-in
  // libraries are named after it), 21 library file names, 22 pack name,
  // 23-25 built-in libraries, 26 own resources, 28 own language file, 29
  // dependencies. After a read the language file names are tidied and the
  // next resource number is raised to at least 20480.
  void SerializeFields(TEStorageStream* stream) override;
  // SerializeFields; when reading, names the built-in libraries once more.
  void Serialize(TEStorageStream* stream) override;
  // Forwards the message to the built-in libraries.
  void Notify(TENotifyMessage* message) override;
  void CopyFrom(TERef& source) override;

  // Pack operations.
  // Mounts the own language file from memory (else loads the language file
  // beside the pack file), then every embedded language file (else its file
  // under "Language\Resources\" of the game folder), then the dictionaries
  // of the language file names from that folder. The game folder is the root
  // folder of the manager the pack is loaded into. Unmount unloads what Mount
  // loaded from disk, the own dictionary and the own language file.
  virtual HRESULT Mount();
  virtual HRESULT Unmount();
  const TEStringList& GetMountedDictionaryNames() const { return mountedDictionaryNames_; }
  const TEString& GetOwnDictionaryName() const { return ownDictionaryName_; }
  // Mounts (posting core message 36 when language files failed), then
  // registers every resource of the library files, the own resources and the
  // built-in libraries with the manager, inside one batch. Returns 0.
  virtual HRESULT Load(TKZResourceManager* manager);
  // Unregisters the pack's resources, last first. Returns 0.
  virtual HRESULT Unload(TKZResourceManager* manager);
  // 0, or -1 when lock bit 0 is already in the requested state.
  virtual int32_t Lock();
  virtual int32_t Unlock();
  // Takes the language files named in field 18 that exist under the game
  // folder's "Language\Resources\" into embedded language files, then reads
  // the own language file from beside the pack file; whether it was read.
  // The flag is for packs that carry platform variants (the system pack).
  virtual bool LocateFiles(int32_t flag = 0);

  // Marks the pack's resources part of the running game (once; a second call
  // does nothing) and raises the need count of every registered render
  // resource. A registered resource no longer attached to an owner is dropped
  // from the registered list and removed from every built-in and loaded
  // library.
  void ActivateResources();
  // Clears the mark and lowers the need counts again (nothing when it is
  // clear).
  void DeactivateResources();
  // Pack number 0 (what a new pack starts with); names the built-in libraries.
  void ResetPackNumber();
  // Sets the pack number and names the built-in libraries after it. Only for
  // a pack whose resources are not registered (the names change).
  void AssignPackNumber(int32_t number);
  // Files the library among the built-in libraries unless it or a library of
  // the same number is there; a number below 127 becomes its number; the
  // library's pack becomes this pack. E_FAIL when not filed.
  HRESULT AddBuiltInLibrary(TKZResourcePackLibrary* library, int32_t number);
  // The built-in library of that number (15, 14 or 13 for the three of every
  // pack), or null.
  TKZResourcePackLibrary* GetBuiltInLibrary(int32_t number) const;
  TKZResourcePackLibraryList& GetBuiltInLibraries() { return builtInLibraries_; }
  // Marks every resource of every built-in library id-locked.
  void LockResourceIds();
  // Issues the next resource id of this pack.
  int32_t NextResourceId();
  // Reads an archived resource list from the stream and appends its resources
  // to the own resources; returns the read result.
  HRESULT AppendResources(TEStream* stream);
  // Whether the resource is among the own resources, in a built-in library or
  // in a library file that Load opened (nothing is loaded to find out).
  bool ContainsResource(TEResource* resource) const;
  // Appends root folder + file name of every dependency whose file name stays
  // below the root folder; names that could leave it are skipped with a
  // level-4 message. The count appended.
  int32_t CollectDependencyPaths(const char* rootFolder, TEStrings& out) const;

  // The game folder (the core's base path, which its dictionary manager
  // keeps), ending in "\"; "" (the current folder) before the core has one.
  static TEString GameFolder();

  int32_t GetPackHandle() const { return packHandle_; }
  void SetPackHandle(int32_t handle) { packHandle_ = handle; }
  int32_t GetPackNumber() const { return packNumber_; }
  void SetPackNumber(int32_t number) { packNumber_ = number; }
  int32_t GetNextResourceNumber() const { return nextResourceNumber_; }
  void SetNextResourceNumber(int32_t number) { nextResourceNumber_ = number; }
  int32_t GetFileSize() const { return fileSize_; }
  void SetFileSize(int32_t size) { fileSize_ = size; }
  uint32_t GetLockBits() const { return lockBits_; }
  bool AreResourcesActive() const { return resourcesActive_ != 0; }
  const TEString& GetPackName() const { return packName_; }
  void SetPackName(const char* name) { packName_ = name; }
  const TEString& GetFilePath() const { return filePath_; }
  void SetFilePath(const char* path) { filePath_ = path; }
  TKZResourceManager* GetResourceManager() const { return resourceManager_; }
  TEVersionData& GetVersionData() { return versionData_; }
  TEStringList& GetLibraryFileNames() { return libraryFileNames_; }
  TEStringList& GetLanguageFileNames() { return languageFileNames_; }
  TEResourceList& GetOwnResources() { return ownResources_; }
  TEResourceList& GetRegisteredResources() { return registeredResources_; }
  TELibraryList& GetLoadedLibraries() { return loadedLibraries_; }
  TKZResourcePackLanguageFileList& GetLanguageFiles() { return languageFiles_; }
  TKZResourcePackLanguageFile& GetOwnLanguageFile() { return ownLanguageFile_; }
  TKZResourcePackDependencyList& GetDependencies() { return dependencies_; }
  const TKZResourcePackDependencyList& GetDependencies() const { return dependencies_; }

 private:
  void TidyLanguageFileNames();
  void RegisterPackResource(TEResource* resource);
  void NameBuiltInLibraries();

  int32_t packHandle_ = -1;
  TEVersionData versionData_;
  int32_t fileSize_ = 0;
  uint8_t resourcesActive_ = 0;
  uint32_t lockBits_ = 0;
  int32_t packNumber_ = -1;
  TKZResourceManager* resourceManager_ = nullptr;  // not held
  TEResourceList registeredResources_;
  TEString packName_;
  TEString filePath_;
  int32_t nextResourceNumber_ = 0;
  TEResourceList ownResources_;
  TELibraryList loadedLibraries_;
  TEStringList libraryFileNames_;
  TEStringList languageFileNames_;
  TEStringList mountedDictionaryNames_;  // dictionaries Mount loaded from disk
  TKZResourcePackLibraryList builtInLibraries_;
  TKZResourcePackLanguageFileList languageFiles_;
  TKZResourcePackLanguageFile ownLanguageFile_;
  TEString ownDictionaryName_;
  TKZResourcePackDependencyList dependencies_;
};

class TKZResourcePackList : public TEObjectList {
  TE_CLASS_INFO(TKZResourcePackList, TEObjectList, 0x400005B)

 public:
  // Lock / Unlock on every pack, first to last.
  virtual void LockAll();
  virtual void UnlockAll();
};

// Reads a pack file from the stream at its position: the header, then the
// pack object of the header's class. `out` receives the pack. E_FAIL for a
// short header, one without "RPK", an archive size beyond the data, a class
// id that is not a registered pack class, or an archive that does not read.
HRESULT ReadPackHeader(TEStream* stream, const char* path, TERef& out);
// Opens and reads the pack file at the path. When a compressed form of it
// is there (the path followed by a compressor's extension, see
// FindCompressedFile) that is read instead: a ".rzx" container as
// ReadPackContainer reads it, the other forms inflated whole. E_FAIL, `out`
// empty, when the file is missing or any of it does not read.
HRESULT ReadPackFile(const char* path, TERef& out);
// Reads a ".rzx" container held in memory as the resource-pack manager
// streams it: part 0 inflates to the pack file (header and pack object),
// every later part to an archived resource list appended to that pack's own
// resources. E_FAIL, `out` empty, when the header does not match the size or
// any part fails to inflate or read.
HRESULT ReadPackContainer(const uint8_t* data, int32_t size, const char* path, TERef& out);

class TECompressor;
class TEHeap;
class TEMemoryStream;
// Inflates one zlib stream of n bytes to the end of the stream. The bytes
// produced, or -1 when the stream is damaged, incomplete, followed by other
// bytes or inflates past the stream's capacity limit.
int32_t InflateStream(const uint8_t* data, int32_t n, TEMemoryStream* out);
// One part of a ".rzx" container: a pack data trailer at its end is checked
// and dropped, the rest inflated as one zlib stream to the end of `out`. The
// bytes produced, or -1 when the part is damaged.
int32_t InflatePackPart(const uint8_t* data, int32_t n, TEMemoryStream* out);
// A single-stream compressed pack file: a trailer is checked and dropped,
// the rest inflated by its size prefix into a new block from heap (*out;
// free it with ThreadHeapFree). The size, or -1 (*out null) when the data is
// damaged or the compressor is not a single-stream one.
int32_t InflatePackFile(TEHeap* heap, TECompressor* compressor, const uint8_t* data, int32_t n,
                        uint8_t** out);
// Locks the ids of the built-in libraries' resources, then writes the pack's
// 176-byte header and archive (no trailer) to `out`, after what it holds.
HRESULT WritePackImage(TKZResourcePack* pack, TEMemoryStream* out);
// Locks the ids of the built-in libraries' resources, then replaces the file
// at the pack's file path whole (base/Storage/EFileReplace.h) by header,
// archive and trailer. 0, or E_FAIL with any previous file as it was.
HRESULT SavePackFile(TKZResourcePack* pack);
// The same after the pack's file path becomes `path`.
HRESULT SavePackFile(const char* path, TKZResourcePack* pack);

// Registers the pack classes with their libraries, language files and
// dependencies (a class registered before keeps its entry).
void RegisterResourcePackClasses();
