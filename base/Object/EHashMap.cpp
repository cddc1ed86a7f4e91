/*
 * Keeps object pointers in chained buckets and puts three maps on top of that one table: by a
 * virtual key, by name hash and by id. Each map turns its argument into a key, and the table then
 * walks a single bucket's chain; searches by second name, kind or resource go through the whole
 * table. The first two maps use counted tables, where an entry owns a reference, while the id map
 * only borrows its pointers. Keys are computed at insertion and stay fixed, even if the object's
 * name changes later.
 */
#include "base/Object/EHashMap.h"

#include <strings.h>

#include <cstring>

#include "base/Object/EObjectList.h"
#include "base/Resource/EResource.h"
#include "base/Text/EString.h"

// ---------------------------------------------------------------------------
// TEHashTable

int32_t TEHashTable::BucketOf(TEHashKey key) const {
  // Fold the high half in: addresses differ mostly in their middle bits.
  const uint64_t k = static_cast<uint64_t>(key);
  // For 9 buckets, key 0x100000002 folds to 0x100000003 and lands in bucket 7. Keys below 2^32 are
  // unchanged by the fold. The count must not be zero here, so callers check buckets_ or run
  // Rehash first.
  return static_cast<int32_t>((k ^ (k >> 32)) % static_cast<uint64_t>(bucketCount_));
}

// Both arrays are allocated before any member changes, so a failure leaves the table usable as it
// was. Nodes are relinked, not copied, so count_ and the references stay the same.
bool TEHashTable::Rehash(int32_t bucketCount) {
  const size_t bytes = sizeof(Node*) * static_cast<size_t>(bucketCount);
  auto** buckets = static_cast<Node**>(ThreadHeapAlloc(bytes));
  auto** tails = static_cast<Node**>(ThreadHeapAlloc(bytes));
  if (!buckets || !tails) {
    ThreadHeapFree(buckets);
    ThreadHeapFree(tails);
    return false;
  }
  std::memset(buckets, 0, bytes);
  std::memset(tails, 0, bytes);
  Node** old = buckets_;
  const int32_t oldCount = bucketCount_;
  // Installed before the move because BucketOf divides by bucketCount_.
  buckets_ = buckets;
  bucketCount_ = bucketCount;
  // Moving old chains front to back and appending at the new chains' tails
  // keeps entries of one key in insertion order.
  for (int32_t b = 0; b < oldCount; ++b) {
    for (Node* node = old[b]; node;) {
      Node* next = node->next;
      // The node becomes the last of its new chain; a stale link would still lead into the old
      // one.
      node->next = nullptr;
      const int32_t i = BucketOf(node->key);
      if (tails[i])
        tails[i]->next = node;
      else
        buckets_[i] = node;
      tails[i] = node;
      node = next;
    }
  }
  ThreadHeapFree(tails);
  ThreadHeapFree(old);
  return true;
}

bool TEHashTable::Insert(TEHashKey key, TEObject* value) {
  if (!buckets_) {
    if (!Rehash(kInitialBuckets)) return false;
  } else if (count_ >= bucketCount_ && bucketCount_ < (1 << 29)) {
    // Sizes go 9, 19, 39: the tenth insertion finds count_ at 9 and grows first. The limit of 2^29
    // keeps the doubling within int32_t.
    Rehash(bucketCount_ * 2 + 1);  // on failure the longer chains still work
  }
  auto* node = static_cast<Node*>(ThreadHeapAlloc(sizeof(Node)));
  if (!node) return false;
  node->key = key;
  node->value = value;
  node->next = nullptr;
  // Taken only once the node exists, so a failed insertion leaves no extra reference.
  if (counted_ && value) value->AddRef();
  // The bucket is picked after any Rehash, since that replaces the array this pointer points into.
  Node** link = &buckets_[BucketOf(key)];
  while (*link) link = &(*link)->next;
  *link = node;
  ++count_;
  return true;
}

TEHashTable::Node* TEHashTable::First(TEHashKey key) const {
  if (!buckets_) return nullptr;
  for (Node* node = buckets_[BucketOf(key)]; node; node = node->next)
    if (node->key == key) return node;
  return nullptr;
}

// Equal keys share a bucket, so the rest of this chain is enough; other keys may lie in between
// and are skipped. The node must still be in the table.
TEHashTable::Node* TEHashTable::Next(Node* node) {
  const TEHashKey key = node->key;
  for (node = node->next; node; node = node->next)
    if (node->key == key) return node;
  return nullptr;
}

bool TEHashTable::Erase(TEHashKey key, const TEObject* value, bool anyValue) {
  if (!buckets_) return false;
  // Walking the links rather than the nodes lets the head and later entries be unlinked the same
  // way.
  for (Node** link = &buckets_[BucketOf(key)]; *link; link = &(*link)->next) {
    Node* node = *link;
    if (node->key != key || (!anyValue && node->value != value)) continue;
    *link = node->next;
    --count_;
    TEObject* object = node->value;
    ThreadHeapFree(node);
    // Released last: the object's destructor may use this table.
    if (counted_ && object) object->Release();
    return true;
  }
  return false;
}

void TEHashTable::Clear() {
  // With the chains detached, an Insert made by a destructor during the releases starts a new
  // array and leaves this walk undisturbed.
  Node** buckets = buckets_;
  const int32_t bucketCount = bucketCount_;
  buckets_ = nullptr;
  bucketCount_ = 0;
  count_ = 0;
  for (int32_t b = 0; b < bucketCount; ++b) {
    Node* node = buckets[b];
    while (node) {
      Node* next = node->next;
      TEObject* object = node->value;
      ThreadHeapFree(node);
      if (counted_ && object) object->Release();
      node = next;
    }
  }
  ThreadHeapFree(buckets);
}

// ---------------------------------------------------------------------------
// TEObjectHashMap

TEHashKey TEObjectHashMap::GetKey(const TERef& reference) {
  return reinterpret_cast<TEHashKey>(reference.Get());
}

void TEObjectHashMap::Insert(const TERef& reference) { table_.Insert(GetKey(reference), reference.Get()); }

bool TEObjectHashMap::Find(TEHashKey key, TERef& reference) const {
  const TEHashTable::Node* node = table_.First(key);
  if (!node) return false;
  reference = node->value;  // no change when it already holds the object
  return true;
}

// ---------------------------------------------------------------------------
// TEResourceNameHashMap

namespace {

// A null text equals an empty one; strcasecmp itself needs real strings.
bool SameTextNoCase(const char* a, const char* b) { return strcasecmp(a ? a : "", b ? b : "") == 0; }

const TEResource* ResourceOf(const TEObject* object) {
  return object && object->IsKindOf(TEResource::kClassId) ? static_cast<const TEResource*>(object) : nullptr;
}

}  // namespace

// Once an access is set it decides alone: a missing function gives "", with no fallback to the
// TEResource name.
const char* TEResourceNameHashMap::NameOf(const TEObject* resource) const {
  const char* name = nullptr;
  if (access_)
    name = access_->name && resource ? access_->name(resource) : nullptr;
  else if (const TEResource* r = ResourceOf(resource))
    name = r->GetName().CStr();
  return name ? name : "";
}

const char* TEResourceNameHashMap::SecondNameOf(const TEObject* resource) const {
  const char* name = nullptr;
  if (access_)
    name = access_->secondName && resource ? access_->secondName(resource) : nullptr;
  else if (const TEResource* r = ResourceOf(resource))
    name = r->GetSecondName().CStr();
  return name ? name : "";
}

void TEResourceNameHashMap::Insert(TEObject* resource) {
  table_.Insert(HashStringDjb2(NameOf(resource)), resource);
}

// The key is hashed again from the present name, so a resource must be removed before it is
// renamed and inserted afterwards; otherwise its old entry is normally not found.
HRESULT TEResourceNameHashMap::Remove(TEObject* resource) {
  return table_.Erase(HashStringDjb2(NameOf(resource)), resource, false) ? S_OK : E_FAIL;
}

TEObject* TEResourceNameHashMap::Find(const char* name) const {
  if (!name) return nullptr;
  // Different names can share a hash, so the text is compared as well.
  for (TEHashTable::Node* node = table_.First(HashStringDjb2(name)); node; node = TEHashTable::Next(node))
    if (node->value && SameTextNoCase(NameOf(node->value), name)) return node->value;
  return nullptr;
}

TEObject* TEResourceNameHashMap::FindBySecondName(const char* text) const {
  TEObject* found = nullptr;
  // Visit cannot stop early, so the test of found preserves the first match. Bucket order can
  // change when the table grows, and with it which of several equal names comes first.
  table_.Visit([&](TEHashTable::Node* node) {
    if (!found && node->value && SameTextNoCase(SecondNameOf(node->value), text)) found = node->value;
  });
  return found;
}

TEObject* TEResourceNameHashMap::FindBySecondName(const char* text, uint32_t classId) const {
  TEObject* found = nullptr;
  table_.Visit([&](TEHashTable::Node* node) {
    if (!found && node->value && node->value->IsKindOf(classId) && SameTextNoCase(SecondNameOf(node->value), text))
      found = node->value;
  });
  return found;
}

void TEResourceNameHashMap::ForEach(TEResourceVisitFn fn, void* context) const {
  if (!fn) return;
  // Snapshot with references held: fn may insert, remove or release.
  const int32_t n = table_.GetCount();
  if (n == 0) return;
  auto* held = static_cast<TEObject**>(ThreadHeapAlloc(sizeof(TEObject*) * static_cast<size_t>(n)));
  if (!held) return;
  int32_t count = 0;
  table_.Visit([&](TEHashTable::Node* node) {
    // Null entries are skipped, so count may end below n.
    if (node->value && count < n) {
      node->value->AddRef();
      held[count++] = node->value;
    }
  });
  // Resources that fn removes are still visited, and those it inserts are not.
  for (int32_t i = 0; i < count; ++i) fn(held[i], context);
  for (int32_t i = 0; i < count; ++i) held[i]->Release();
  ThreadHeapFree(held);
}

int32_t TEResourceNameHashMap::CollectKindOf(TEObjectList& list, uint32_t classId) const {
  int32_t added = 0;
  table_.Visit([&](TEHashTable::Node* node) {
    if (node->value && node->value->IsKindOf(classId) && list.Add(node->value) >= 0) ++added;
  });
  return added;
}

// ---------------------------------------------------------------------------
// TEResourceIDHashMap

namespace {

// Going through uint32_t avoids sign extension: id -1 becomes 0xFFFFFFFF.
TEHashKey IdKey(int32_t id) { return static_cast<TEHashKey>(static_cast<uint32_t>(id)); }

}  // namespace

TEObject* TEResourceIDHashMap::Find(int32_t id) const {
  const TEHashTable::Node* node = table_.First(IdKey(id));
  return node ? node->value : nullptr;
}

void TEResourceIDHashMap::Insert(int32_t id, TEObject* resource) {
  // Overwriting in place keeps one entry per id, which Find and Erase rely on. No reference needs
  // adjusting because this table is uncounted.
  if (TEHashTable::Node* node = table_.First(IdKey(id))) {
    node->value = resource;
    return;
  }
  table_.Insert(IdKey(id), resource);
}

bool TEResourceIDHashMap::Erase(int32_t id) { return table_.Erase(IdKey(id), nullptr, true); }

bool TEResourceIDHashMap::EraseResource(const TEObject* resource) {
  bool erased = false;
  // Visit reads a node's next link after the callback, so erasing inside it would use freed
  // memory. Each pass therefore finds one key and erases afterwards: a resource under ids 3 and 7
  // takes two erasing passes and a third that finds nothing.
  for (;;) {
    TEHashKey key = 0;
    bool found = false;
    table_.Visit([&](TEHashTable::Node* node) {
      if (!found && node->value == resource) {
        key = node->key;
        found = true;
      }
    });
    if (!found) return erased;
    table_.Erase(key, resource, false);
    erased = true;
  }
}
