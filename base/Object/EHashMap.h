// Keyed object maps: a multimap of counted references under a key that a
// virtual operation derives from each object, and the resource manager's two
// lookup tables (resources by name and by id).
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"

class TEObjectList;

// Keys are pointer-sized: the base map keys an object by its address. Keys
// computed from texts (CRC-32, djb2) are 32-bit values widened.
using TEHashKey = uintptr_t;

// Chained hash table of {key, object pointer}. Entries with equal keys stay in
// insertion order, so "the first entry with a key" is the earliest inserted
// one still present. A counted table holds one reference per entry.
class TEHashTable {
 public:
  struct Node {
    TEHashKey key;
    TEObject* value;
    Node* next;
  };
  static constexpr int32_t kInitialBuckets = 9;

  explicit TEHashTable(bool counted) : counted_(counted) {}
  ~TEHashTable() { Clear(); }
  TEHashTable(const TEHashTable&) = delete;
  TEHashTable& operator=(const TEHashTable&) = delete;

  // Adds an entry after every entry of the same key; false when no memory.
  bool Insert(TEHashKey key, TEObject* value);
  // The first entry with the key, or null; Next continues with the key.
  Node* First(TEHashKey key) const;
  static Node* Next(Node* node);
  // Removes the first entry with the key (and, unless `anyValue`, the
  // given value); releases it in a counted table. False when none.
  bool Erase(TEHashKey key, const TEObject* value, bool anyValue);
  // Removes every entry; references are released after the table is empty,
  // so a destructor that runs meanwhile sees an empty table.
  void Clear();
  int32_t GetCount() const { return count_; }
  // Every entry in the table's order (bucket by bucket).
  template <class Fn>
  void Visit(Fn&& fn) const {
    for (int32_t b = 0; b < bucketCount_; ++b)
      for (Node* node = buckets_[b]; node; node = node->next) fn(node);
  }

 private:
  int32_t BucketOf(TEHashKey key) const;
  bool Rehash(int32_t bucketCount);

  Node** buckets_ = nullptr;
  int32_t bucketCount_ = 0;
  int32_t count_ = 0;
  bool counted_;
};

// Counted references to objects under the key GetKey gives for each. The
// base keys an object by its address; derived maps choose their own key.
class TEObjectHashMap : public TEObject {
  TE_CLASS_INFO(TEObjectHashMap, TEObject, 0x40002F)

 public:
  TEObjectHashMap() = default;
  TEObjectHashMap(const TEObjectHashMap&) = delete;
  TEObjectHashMap& operator=(const TEObjectHashMap&) = delete;
  // Releases every held reference.
  ~TEObjectHashMap() override = default;

  // The key of the object `reference` holds: its address in the base.
  virtual TEHashKey GetKey(const TERef& reference);

  // Adds {GetKey(reference), a counted reference to the object}.
  void Insert(const TERef& reference);
  // When an entry with the key exists, sets `reference` to the object of the
  // first one and returns true; otherwise returns false and leaves
  // `reference` as it was.
  bool Find(TEHashKey key, TERef& reference) const;
  // Releases every held reference.
  void Clear() { table_.Clear(); }
  int32_t GetCount() const { return table_.GetCount(); }

 private:
  TEHashTable table_{true};
};

// How a name map reads the texts of the objects it holds, for maps of objects
// other than resources. A null function or a null result counts as "".
struct TEResourceNameAccess {
  const char* (*name)(const TEObject* resource);
  const char* (*secondName)(const TEObject* resource);
};

using TEResourceVisitFn = void (*)(TEObject* resource, void* context);

// Multimap of counted resource references under the djb2 hash of each
// resource's name as spelled. Lookups compare names without regard to case,
// but only within the bucket of the exact spelling. Without a name access the
// map reads a TEResource's own name and second name; other objects count as
// named "".
class TEResourceNameHashMap : public TEObject {
  TE_CLASS_INFO(TEResourceNameHashMap, TEObject, 0x400031)

 public:
  TEResourceNameHashMap() = default;
  explicit TEResourceNameHashMap(const TEResourceNameAccess* access) : access_(access) {}
  TEResourceNameHashMap(const TEResourceNameHashMap&) = delete;
  TEResourceNameHashMap& operator=(const TEResourceNameHashMap&) = delete;
  ~TEResourceNameHashMap() override = default;

  void SetNameAccess(const TEResourceNameAccess* access) { access_ = access; }

  // Adds {key of the resource's current name, counted reference}.
  void Insert(TEObject* resource);
  // Erases the entry of this very resource under the key of its current
  // name; S_OK, or E_FAIL when there is none.
  HRESULT Remove(TEObject* resource);
  // The first resource under the key of `name` whose name equals it without
  // regard to case; null when none or for a null name.
  TEObject* Find(const char* name) const;
  // The first resource, in the map's order, whose second name equals `text`
  // without regard to case; null when none.
  TEObject* FindBySecondName(const char* text) const;
  // The same, among the resources of the kind only.
  TEObject* FindBySecondName(const char* text, uint32_t classId) const;
  // Calls fn for every resource in the map's order. Each resource is held
  // for the walk, so fn may change the map.
  void ForEach(TEResourceVisitFn fn, void* context) const;
  // Appends every resource of the kind to `list`; returns how many.
  int32_t CollectKindOf(TEObjectList& list, uint32_t classId) const;
  void Clear() { table_.Clear(); }
  int32_t GetCount() const { return table_.GetCount(); }

 private:
  const char* NameOf(const TEObject* resource) const;
  const char* SecondNameOf(const TEObject* resource) const;

  const TEResourceNameAccess* access_ = nullptr;
  TEHashTable table_{true};
};

// Resources by their 32-bit id; the pointers are not counted.
class TEResourceIDHashMap : public TEObject {
  TE_CLASS_INFO(TEResourceIDHashMap, TEObject, 0x400035)

 public:
  TEResourceIDHashMap() = default;
  TEResourceIDHashMap(const TEResourceIDHashMap&) = delete;
  TEResourceIDHashMap& operator=(const TEResourceIDHashMap&) = delete;
  ~TEResourceIDHashMap() override = default;

  // The resource under the id, or null.
  TEObject* Find(int32_t id) const;
  // Files the resource under the id, replacing the one filed there before.
  void Insert(int32_t id, TEObject* resource);
  // Removes the id's entry; false when there is none.
  bool Erase(int32_t id);
  // Removes every entry that holds the resource, whatever its id; false when
  // there is none.
  bool EraseResource(const TEObject* resource);
  void Clear() { table_.Clear(); }
  int32_t GetCount() const { return table_.GetCount(); }

 private:
  TEHashTable table_{false};
};
