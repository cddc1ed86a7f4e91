// Resources: named, numbered pieces of content kept in library files and found
// by name through the resource manager. TEResource is the abstract root of
// every resource class, TEDataResource the concrete base that carries an opaque
// data block, TEResourceList the list in which libraries and the manager keep
// resources.
//
// A resource read from a library file leaves its data block in the file; the
// first use (AddUse from 0) reads it, the last use (ReleaseUse to 0) marks it
// discarded but keeps the memory for the next load.
//
// Resource links cache plain pointers to resources. Every link that caches a
// resource is chained into that resource, and destroying the resource clears
// those caches, so a link never holds a pointer to a destroyed resource.
//
// Resources carry no lock: registration, use counting and loading happen on
// the thread that owns the resource manager.
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"
#include "base/Object/EObjectList.h"
#include "base/Text/EString.h"

class TELibrary;
class TEResourceLink;
class TEStorageStream;

// One counter of a memory report: {first, second, sum}; -1 in first or second
// means the value is absent.
struct ResourceMemoryCounter {
  int32_t first = -1;
  int32_t second = -1;
  int32_t sum = 0;

  bool HasValues() const { return first != -1 && second != -1; }
  // Adds b into this counter (see EResource.cpp for the rules).
  void Add(const ResourceMemoryCounter& b);
};

// Memory report of a resource: a total and five counters whose meaning the
// derived resource classes define.
struct ResourceMemoryInfo {
  static constexpr int32_t kCounterCount = 5;

  int32_t total = 0;
  ResourceMemoryCounter counters[kCounterCount];

  // Total 0, every counter {-1, -1, 0}.
  void Clear();
  // Adds every counter of b into the one of this record, and b's total.
  void Add(const ResourceMemoryInfo& b);
};

class TEResource : public TEObject {
  TE_CLASS_INFO(TEResource, TEObject, 0x923434)

 public:
  // Flag bits.
  static constexpr uint8_t kFlagAttached = 1;       // attached to an owner
  static constexpr uint8_t kFlagLinksResolved = 2;  // links resolved
  static constexpr uint8_t kFlagDataLoaded = 4;     // data loaded

  TEResource(const TEResource&) = delete;
  TEResource& operator=(const TEResource&) = delete;
  // Clears the cache of every link that still caches this resource.
  ~TEResource() override;

  // Fields 20 name, 21 second name, 22 id (default -1), 23 extra byte.
  void SerializeFields(TEStorageStream* stream) override;
  // The fields, then the data offset (19) and the data block: into the data
  // area of a library being saved, else inline in chunk 1. Reading a resource
  // whose data stays in its library's file reads no data.
  void Serialize(TEStorageStream* stream) override;

  virtual void SetName(const char* name);
  // E_FAIL when attached; else attaches to the owner; 0.
  virtual HRESULT AttachOwner(TEObject* owner);
  // E_FAIL when not attached; else detaches; 0.
  virtual HRESULT DetachOwner(TEObject* owner);
  // E_FAIL when the links are resolved; else marks them resolved; 0. Classes
  // that hold links attach them here and call the base.
  virtual HRESULT ResolveLinks();
  // E_FAIL when the links are not resolved; else clears the mark; 0.
  virtual HRESULT ReleaseLinks();
  // The resource has a library that was read from a file and still has its
  // data there, and a data offset other than -1.
  virtual bool CanLoad();
  // Reads the data block from the library file once. The loaded flag is set
  // before reading, so a failed load is not retried until DiscardData; a
  // failed load leaves the data empty and returns E_FAIL.
  virtual HRESULT LoadData();
  // Clears the loaded flag; the memory is kept for the next load.
  virtual void DiscardData();
  // Classes that hold links rewrite their "[]" references to name the library.
  virtual void ExpandLinkReferences();
  // The data block as property 30 (size) and 31 (bytes).
  virtual void SerializeData(TEStorageStream* stream) = 0;
  // Use count + 1; the first use loads the data when CanLoad. The new count.
  virtual int32_t AddUse();
  // Use count - 1; the last use discards the data when CanLoad. The new
  // count. Without a use nothing changes.
  virtual int32_t ReleaseUse();
  // A short type code of the class ("TX" for textures); "" here.
  virtual const char* GetTypeTag();
  virtual int32_t GetDataSize() = 0;
  // Clears the record, then adds {-1, -1, instance size} into counters 2, 4
  // and 5 (indices 1, 3 and 4); returns the record.
  virtual ResourceMemoryInfo* GetMemoryInfo(ResourceMemoryInfo* record);
  virtual int32_t GetMemoryUsage();

  const TEString& GetName() const { return name_; }
  const TEString& GetSecondName() const { return secondName_; }
  void SetSecondName(const char* text) { secondName_ = text; }
  int32_t GetId() const { return id_; }
  void SetId(int32_t id) { id_ = id; }
  uint8_t GetExtraByte() const { return extraByte_; }
  void SetExtraByte(uint8_t value) { extraByte_ = value; }
  TEObject* GetOwner() const { return owner_; }
  uint8_t GetFlags() const { return flags_; }
  bool IsAttached() const { return (flags_ & kFlagAttached) != 0; }
  bool IsDataLoaded() const { return (flags_ & kFlagDataLoaded) != 0; }
  TELibrary* GetLibrary() const { return library_; }
  void SetLibrary(TELibrary* library) { library_ = library; }
  int32_t GetDataOffset() const { return dataOffset_; }
  void SetDataOffset(int32_t offset) { dataOffset_ = offset; }
  int32_t GetUseCount() const { return useCount_; }
  int32_t GetSpareWord(int32_t index) const { return index == 0 || index == 1 ? spare_[index] : 0; }
  void SetSpareWord(int32_t index, int32_t value) {
    if (index == 0 || index == 1) spare_[index] = value;
  }
  // The last LoadData of this class failed (data empty). Cleared by the next
  // successful load.
  bool HasLoadFailed() const { return loadFailed_; }
  // The first link whose cached target is this resource (the others follow
  // through the links).
  TEResourceLink* GetFirstCachingLink() const { return cachingLinks_; }

 protected:
  TEResource() = default;

 private:
  friend class TEResourceLink;

  TEString name_;
  TEString secondName_;
  int32_t id_ = -1;
  uint8_t extraByte_ = 0;
  TEObject* owner_ = nullptr;
  uint8_t flags_ = 0;
  TELibrary* library_ = nullptr;
  int32_t dataOffset_ = -1;
  int32_t useCount_ = 0;
  int32_t spare_[2] = {0, 0};
  bool loadFailed_ = false;
  TEResourceLink* cachingLinks_ = nullptr;
};

class TEDataResource : public TEResource {
  TE_CLASS_INFO(TEDataResource, TEResource, 0x400032)

 public:
  TEDataResource() = default;
  // Frees the data block.
  ~TEDataResource() override;

  void SerializeData(TEStorageStream* stream) override;
  int32_t GetDataSize() override { return dataSize_; }

  const uint8_t* GetData() const { return data_; }
  uint8_t* GetData() { return data_; }
  // Resizes the block (reallocated only when the size differs; 0 frees it).
  // False, nothing changed, for a negative size or when memory runs out.
  bool SetDataSize(int32_t size);
  // Copies size bytes in as the block. False as SetDataSize.
  bool SetData(const void* bytes, int32_t size);
  // Reads the whole file into the block (shared reading). The open failure,
  // nothing changed, when it cannot be opened; E_FAIL, the block empty, when
  // it cannot be read whole. The data offset and the loaded flag stay.
  HRESULT LoadDataFromFile(const char* path);

 private:
  uint8_t* data_ = nullptr;
  int32_t dataSize_ = 0;
};

// List of resources. Reading keeps only resource objects.
class TEResourceList : public TEObjectList {
  TE_CLASS_INFO(TEResourceList, TEObjectList, 0x904954)

 public:
  TEResourceList() = default;

  // The items as one object list with the stream's current context, so that
  // resources read inside a library see the library.
  void SerializeItems(TEStorageStream* stream) override;

  // Whether the list takes the resource; typed lists answer by their class.
  virtual bool Accepts(TEResource* resource);
  // Whether the list takes resources of the class; typed lists answer by the
  // class registry's derivation test.
  virtual bool AcceptsClass(uint32_t classId);
  // Sum of GetMemoryUsage over the items.
  virtual int64_t GetTotalMemory();

  // The item as a resource; null when absent or not a resource.
  TEResource* GetResource(int32_t index) const;
  // Lookups walk from the last item to the first (the last match wins) and
  // compare without regard to case. A null text matches nothing, and neither
  // does an item whose text has no buffer. -1 when nothing matches.
  int32_t IndexOfName(const char* text) const;
  int32_t IndexOfSecondName(const char* text) const;
  int32_t IndexOfSecondNameOfClass(const char* text, uint32_t classId) const;
  int32_t CountName(const char* text) const;
};

// The resource when the object is one, else null (compiled-in kind test).
inline TEResource* AsResource(TEObject* object) {
  return object && object->IsKindOf(TEResource::kClassId) ? static_cast<TEResource*>(object) : nullptr;
}
