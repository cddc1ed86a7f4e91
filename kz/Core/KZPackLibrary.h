// The parts a resource pack is made of: its libraries of archived resources
// (with the categories they carry), language spreadsheets carried inside the
// pack, and records of the packs a pack needs.
//
// Lists read from an archive create only objects of their own item class:
// an archive naming another registered class gets nothing.
#pragma once
#include <cstdint>

#include "base/Resource/ELibrary.h"
#include "render/Resources/RELibrary.h"
#include "base/Object/EObject.h"
#include "base/Object/EObjectList.h"
#include "base/Resource/EResourceManager.h"
#include "base/Text/EString.h"

class TEStrings;
class TKZResourcePack;

// ---------------------------------------------------------------------------
// Categories of a pack library.

class TKZCategory : public TEObject {
  TE_CLASS_INFO(TKZCategory, TEObject, 0x4000057)

 public:
  TKZCategory() = default;

  // 10 name, 11 index (default -1).
  void SerializeFields(TEStorageStream* stream) override;

  TEString name;
  int32_t index = -1;  // -1: not given one yet
};

class TKZCategoryList : public TEObjectList {
  TE_CLASS_INFO(TKZCategoryList, TEObjectList, 0x4000058)

 public:
  // Reading replaces the list and keeps only categories, then gives indices
  // to those without one.
  void Serialize(TEStorageStream* stream) override;
  void SerializeItems(TEStorageStream* stream) override;

  TKZCategory* GetCategory(int32_t index) const;
  // The smallest index from 0 up that no category holds (0 for an empty
  // list).
  int32_t FindFreeCategoryIndex() const;
  // Every category with index -1, in list order, takes
  // FindFreeCategoryIndex.
  void AssignCategoryIndices();
};

// ---------------------------------------------------------------------------
// Pack libraries.

class TKZResourcePackLibrary : public TRELibrary {
  TE_CLASS_INFO(TKZResourcePackLibrary, TRELibrary, 0x4000060)

 public:
  // Tries after the first when a new id collides in the manager's id table.
  static constexpr int32_t kMaxIdRetries = 500;

  TKZResourcePackLibrary() = default;
  ~TKZResourcePackLibrary() override;

  // 20 name, 21 resources (this library as their owner), 30 categories; when
  // reading, then AssignMissingIds.
  void SerializeFields(TEStorageStream* stream) override;
  // Renews an id that the manager already holds, or that is not locked and
  // was not issued by this library's pack (each with a level-3 warning), or
  // that is -1; then adds as TELibrary does.
  HRESULT AddResource(TEResource* resource, const char* name) override;

  // id := pack number x 4,194,304 + the pack's next resource number (which
  // goes up), tried again up to 500 times while the attached manager holds it;
  // the id-locked flag is cleared. Without a pack the id stays as it is.
  void AssignResourceId(TEResource* resource);
  // AssignResourceId for every resource whose id is -1, in list order.
  void AssignMissingIds();
  // Sets every resource's id-locked flag (the ids survive the next read).
  void LockResourceIds();

  uint8_t GetLibraryNumber() const { return libraryNumber_; }
  void SetLibraryNumber(uint8_t number) { libraryNumber_ = number; }
  TKZResourcePack* GetPack() const { return pack_; }
  void SetPack(TKZResourcePack* pack) { pack_ = pack; }
  TKZCategoryList& GetCategories() { return categories_; }

 private:
  uint8_t libraryNumber_ = 255;
  TKZResourcePack* pack_ = nullptr;  // not held; the pack clears it when it goes
  TKZCategoryList categories_;
};

class TKZResourcePackLibraryList : public TELibraryList {
  TE_CLASS_INFO(TKZResourcePackLibraryList, TELibraryList, 0x4000062)

 public:
  void SerializeItems(TEStorageStream* stream) override;
  TKZResourcePackLibrary* GetPackLibrary(int32_t index) const;
};

// ---------------------------------------------------------------------------
// Language files carried inside a pack.

class TKZResourcePackLanguageFile : public TEObject {
  TE_CLASS_INFO(TKZResourcePackLanguageFile, TEObject, 0x40000C0)

 public:
  TKZResourcePackLanguageFile() = default;
  // Unmounts and frees the block.
  ~TKZResourcePackLanguageFile() override;

  // 10 file name, 11 size, 12 the block (only when the size is not 0). A size
  // that the archive does not hold bytes for fails the read; the block is
  // read empty then.
  void SerializeFields(TEStorageStream* stream) override;

  // Unmounts, frees the old block and allocates one of the size (none for 0).
  // False when the memory cannot be had (the object is then empty).
  bool Allocate(int32_t size);
  // Frees the block, marks it released, size 0.
  void FreeData();
  // Reads the whole file (plus a terminating zero) as the block; false, and
  // nothing changed, when it cannot be opened or read.
  bool LoadFile(const char* path);
  // Gives the block to the dictionary manager unless a file of the same
  // relative name (or its ".8ld" form) exists below the current folder;
  // whether a dictionary was loaded.
  bool Mount(bool automaticTextIds);
  // Unloads the dictionary it mounted, if any.
  void Unmount();

  const TEString& GetDictionaryName() const { return dictionaryName_; }
  const TEString& GetFileName() const { return fileName_; }
  void SetFileName(const char* name) { fileName_ = name; }
  const uint8_t* GetData() const { return data_; }
  int32_t GetSize() const { return size_; }
  bool IsReleased() const { return released_ != 0; }

 private:
  TEString dictionaryName_;
  TEString fileName_;
  uint8_t* data_ = nullptr;  // thread heap
  int32_t size_ = 0;
  uint8_t released_ = 0;
};

class TKZResourcePackLanguageFileList : public TEObjectList {
  TE_CLASS_INFO(TKZResourcePackLanguageFileList, TEObjectList, 0x40000C1)

 public:
  void SerializeItems(TEStorageStream* stream) override;
  TKZResourcePackLanguageFile* GetFile(int32_t index) const;
  // Index of the file with that name (ignoring case), or -1.
  int32_t IndexOfFileName(const char* name) const;
};

// ---------------------------------------------------------------------------
// Packs a pack needs (the records of pack files found on disk are in
// kz/KZResourcePackItem.h).

// One pack that a pack needs.
class TKZResourcePackDependency : public TEObject {
  TE_CLASS_INFO(TKZResourcePackDependency, TEObject, 0x4000311)

 public:
  TKZResourcePackDependency() = default;

  // 20 file name, 21 text, 22 number, 23 optional flag (default 0).
  void SerializeFields(TEStorageStream* stream) override;

  int32_t number = 0;
  TEString text;
  TEString fileName;  // of the pack needed
  uint8_t optional = 0;  // set: not enforced
};

class TKZResourcePackDependencyList : public TEObjectList {
  TE_CLASS_INFO(TKZResourcePackDependencyList, TEObjectList, 0x4000312)

 public:
  void SerializeItems(TEStorageStream* stream) override;
  TKZResourcePackDependency* GetDependency(int32_t index) const;
};

// The path of a needed pack: root folder + the file name. False (out empty)
// for a name that could leave the root folder: a drive or other ":", a
// leading "\", a ".." component.
bool MakeDependencyPath(const char* rootFolder, const char* fileName, TEString& out);

// Registers the pack library, category, language-file and dependency classes.
void RegisterPackLibraryClasses();
