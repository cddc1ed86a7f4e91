// Libraries: named collections of resources kept in one ".clb" file.
//
// A loaded library holds the directory (every resource with its fields) in
// memory and leaves each resource's data block in the file until the resource
// is first used; the data file is opened while resources load their data.
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"
#include "base/Resource/EResource.h"
#include "base/Text/EString.h"

class TEFileStream;
class TEMemoryStream;
class TEResourceLink;
class TEResourceManager;
class TEStream;

class TELibrary : public TEObject {
  TE_CLASS_INFO(TELibrary, TEObject, 0x405945)

 public:
  // Flag bits.
  static constexpr uint32_t kFlagActive = 1;
  static constexpr uint32_t kFlagAttached = 4;   // attached to a manager
  static constexpr uint32_t kFlagInUse = 8;      // its resources hold a use
  static constexpr uint32_t kFlagModified = 32;  // a resource was added or removed

  TELibrary();
  TELibrary(const TELibrary&) = delete;
  TELibrary& operator=(const TELibrary&) = delete;
  // Dismantle.
  ~TELibrary() override;
  // What the destructor does, for an owner that ends a library it holds
  // before its own members go: detaches from the manager, closes the data
  // file, clears itself from its resources and from the links that name it,
  // and lets go of the resources. The library is left empty and valid.
  void Dismantle();

  // Name (20), then the resource list embedded with this library as context (21).
  void SerializeFields(TEStorageStream* stream) override;
  // Reading while attached detaches first and attaches again afterwards, so
  // the manager sees the resources that were read; null entries are dropped.
  void Serialize(TEStorageStream* stream) override;
  // Forwards the message to every resource.
  void Notify(TENotifyMessage* message) override;

  // Renames every resource "[name]rest" through the manager (a refused rename
  // keeps that resource's name; without a manager the resources are renamed
  // directly), then the library itself (empty for a null or empty name).
  virtual void SetName(TEResourceManager* manager, const char* name);
  // E_FAIL when active / not active; else switches; 0.
  virtual HRESULT Activate();
  virtual HRESULT Deactivate();
  // E_FAIL when attached. Otherwise registers every resource with the manager
  // under its own name and id inside one batch (AddUse / ReleaseUse of the
  // manager) and keeps the accepted ones in the registered list; 0.
  virtual HRESULT AttachToManager(TEResourceManager* manager);
  // The manager this library's resources resolve their links with while
  // another owner registers them (a resource pack registers its libraries'
  // resources one by one, sharing names with other packs): linked as an
  // attached library is, so that either end going forgets the other, but the
  // library registers and unregisters nothing and stays unattached. E_FAIL
  // for no manager or a library that has one already.
  HRESULT LinkManagerForResolving(TEResourceManager* manager);
  // Forgets the manager LinkManagerForResolving gave; E_FAIL when the
  // library is attached or has none.
  HRESULT UnlinkManagerForResolving();
  // E_FAIL when the resource is not in the registered list; else takes it out
  // and returns the manager's UnregisterResource.
  virtual HRESULT UnregisterFromManager(TEResource* resource);
  // E_FAIL when not attached; else unregisters the registered resources from
  // the last to the first and forgets the manager; 0.
  virtual HRESULT DetachFromManager();
  // Reads this library's archive from the stream, replacing name and
  // resources: 0, or E_FAIL when the archive is damaged (nothing changes when
  // its root cannot be read; otherwise what could be read is kept).
  virtual HRESULT ReadDirectory(TEStream* stream);
  // Writes this library's archive to the stream: 0, or E_FAIL when it could
  // not be built or written.
  virtual HRESULT WriteDirectory(TEStream* stream);
  // Reads the directory of a library file; the data stays in the file until
  // resources are used. 0, the open failure (only the path then changes), or
  // E_FAIL for a file whose header or directory is damaged or short, which
  // changes nothing.
  virtual HRESULT Load(const char* path);
  // Writes the library file: header, directory, data area, trailer. Every
  // resource's data is pulled into memory first, so the file may be the one
  // the library was loaded from. 0, or the failure of pulling the data (the
  // file is then not touched), of opening or writing the file or of
  // appending the trailer.
  virtual HRESULT Save(const char* path);
  // ".clb".
  virtual const char* GetFileExtension();
  // "Library (*.clb)|*.clb".
  virtual const char* GetFileFilter();
  // The path's extension (from its last ".") equals GetFileExtension without
  // regard to case; false without one.
  virtual bool IsMyFileType(const char* path);
  // Use count + 1; the first use gives every resource a use (and clears its
  // first spare word). The new count.
  virtual int32_t AddUse();
  // Use count - 1; the last use takes every resource's use back. The new
  // count; without a use nothing changes.
  virtual int32_t ReleaseUse();
  // Unregisters every resource (when attached) and empties the list.
  virtual void RemoveAllResources();
  // Adds the resource as "[library name]" + name: E_FAIL for a null resource
  // or one that already has a library. When attached the manager registers it
  // under that name (a refused registration leaves it in the library,
  // unregistered); when in use it gets a use. 0.
  virtual HRESULT AddResource(TEResource* resource, const char* name);
  // E_FAIL when the resource is not in the list; else gives back its use
  // (when in use), unregisters it (when attached) and removes it; 0.
  virtual HRESULT RemoveResource(TEResource* resource);

  // Pulls every resource's data out of the file into memory and marks the
  // data as no longer in the file. E_FAIL, nothing changed, when a block
  // cannot be read.
  HRESULT LoadAllData();

  // The data file positioned at the data of a resource (data start + offset),
  // opened on the first outstanding request; null when it cannot be opened or
  // the offset lies outside the file. Every non-null result is given back
  // with CloseDataFile.
  TEStream* OpenDataFile(int32_t offset);
  // Gives the data file back; the last return closes it.
  void CloseDataFile();
  // The stream that receives data chunks while the library is being saved;
  // null otherwise.
  TEMemoryStream* GetDataWriter() const { return dataWriter_; }
  // The library was read from a file and its resources' data still lives there.
  bool HasDataInFile() const { return dataInFile_ != 0; }

  uint32_t GetFlags() const { return flags_; }
  bool IsAttached() const { return (flags_ & kFlagAttached) != 0; }
  TEResourceManager* GetManager() const { return manager_; }
  TEResourceList& GetRegistered() { return registered_; }
  const TEString& GetName() const { return name_; }
  const TEString& GetPath() const { return path_; }
  TEResourceList& GetResources() { return resources_; }
  const TEResourceList& GetResources() const { return resources_; }
  int32_t GetDataStart() const { return dataStart_; }
  int32_t GetOpenCount() const { return openCount_; }

 protected:
  friend class TEResourceLink;

  uint32_t flags_ = 0;
  TEString name_;
  TEString path_;
  TEResourceManager* manager_ = nullptr;
  int32_t useCount_ = 0;
  TEResourceList resources_;
  TEResourceList registered_;
  TEFileStream* dataFile_ = nullptr;
  TEMemoryStream* dataWriter_ = nullptr;  // only while Save builds the data area
  int32_t dataStart_ = 0;
  int32_t openCount_ = 0;
  uint8_t dataInFile_ = 0;
  // Size of the file when it was loaded; data offsets are bounded by it.
  int32_t fileSize_ = 0;
  // The first link whose library this is (the others follow through the links).
  TEResourceLink* links_ = nullptr;

 private:
  friend class TEResourceManager;

  // Joins / leaves the manager's chain of attached libraries, through which
  // a manager that goes first detaches every library attached to it.
  void LinkToManager(TEResourceManager* manager);
  void UnlinkFromManager();

  TELibrary* prevAttached_ = nullptr;
  TELibrary* nextAttached_ = nullptr;
};

// The 24-byte header of a library file.
constexpr int32_t kLibraryHeaderSize = 24;

// Whether a file name read from a library or a pack may name a file below the
// game folder: not null or empty, no drive letter (no ":" at all), no leading
// "\" or "/", and no component that climbs ("..", or dots and spaces only
// with two dots or more, which the file layer would read as "..").
bool IsSafeContentFileName(const char* name);
