// The root object, counted references and the class registry.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "base/Memory/EHeap.h"
#include "base/System/ETypes.h"

class TERef;
class TEString;
class TEStorageStream;
struct TEPropertyRequest;
struct TEPropertyValue;

// Record passed to an object's Notify operation; lists forward it to their items.
struct TENotifyMessage {
  class TEObject* sender = nullptr;
  int32_t code = -1;
  intptr_t words[9] = {};
};
void InitNotifyMessage(TENotifyMessage* message);

// Case-insensitive class-name match used by every IsKindOfName; null never matches.
bool TEClassNameMatches(const char* name, const char* className);

// A key of a class name that every name matching it case-insensitively
// shares: the length and up to sixteen characters (the first and last eight,
// four or one), each with bit 5 set, which folds the letters and merges only
// a few pairs of other characters. The kind tests by name compare each
// class's key, computed when compiling, to the asked name's, computed once,
// and compare the names themselves only where the keys agree.
namespace te_class_name {
static_assert(std::endian::native == std::endian::little, "the key's words are read in little-endian order");

constexpr uint64_t Word(const char* text, size_t bytes) {
  uint64_t word = 0;
  if (std::is_constant_evaluated()) {
    for (size_t i = 0; i < bytes; ++i) word |= static_cast<uint64_t>(static_cast<unsigned char>(text[i])) << (8 * i);
  } else if (bytes == 8) {
    std::memcpy(&word, text, 8);
  } else {
    uint32_t half = 0;
    std::memcpy(&half, text, 4);
    word = half;
  }
  return word;
}

constexpr uint64_t Key(const char* text, size_t length) {
  constexpr uint64_t kFold = 0x2020202020202020ull;
  uint64_t first;
  uint64_t last;
  if (length >= 8) {
    first = Word(text, 8);
    last = Word(text + length - 8, 8);
  } else if (length >= 4) {
    first = Word(text, 4);
    last = Word(text + length - 4, 4);
  } else if (length > 0) {
    first = static_cast<unsigned char>(text[0]) | static_cast<uint64_t>(static_cast<unsigned char>(text[length / 2])) << 8;
    last = static_cast<unsigned char>(text[length - 1]);
  } else {
    return 0;
  }
  return ((first | kFold) * 0x9E3779B97F4A7C15ull) ^ (last | kFold) ^ length;
}

constexpr size_t Length(const char* text) {
  if (std::is_constant_evaluated()) {
    size_t length = 0;
    while (text[length]) ++length;
    return length;
  }
  return std::strlen(text);
}
}  // namespace te_class_name

constexpr uint64_t TEClassNameKey(const char* name) { return te_class_name::Key(name, te_class_name::Length(name)); }

// Root of almost every class: an intrusive, non-atomic reference count that
// starts at 1 and the twelve operations every class answers. Objects live on
// the thread heap; releasing the last reference deletes the object.
class TEObject {
 public:
  static constexpr uint32_t kClassId = 0x400009;
  static constexpr uint32_t kBaseClassId = 0;
  static constexpr const char* kClassName = "TEObject";
  static constexpr uint64_t kClassNameKey = TEClassNameKey(kClassName);

  // The name test of the class and its ancestors, given the asked name's key.
  static bool MatchesKindName(uint64_t key, const char* name) {
    return key == kClassNameKey && TEClassNameMatches(name, kClassName);
  }

  TEObject() = default;
  // Copying an object never copies its count: the copy starts at 1.
  TEObject(const TEObject&) : refCount_(1) {}
  TEObject& operator=(const TEObject&) { return *this; }

  virtual void SerializeFields(TEStorageStream* stream);
  virtual void Serialize(TEStorageStream* stream);
  virtual void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value);
  virtual ~TEObject() = default;
  virtual uint32_t GetClassId() const { return kClassId; }
  virtual uint32_t GetBaseClassId() const { return kBaseClassId; }
  virtual void Notify(TENotifyMessage* message);
  virtual void CopyFrom(TERef& source);
  virtual bool IsKindOfName(const char* name) const { return name && MatchesKindName(TEClassNameKey(name), name); }
  virtual bool IsKindOf(uint32_t classId) const { return classId == kClassId; }
  virtual const char* GetClassName() const { return kClassName; }
  virtual uint32_t GetInstanceSize() const { return sizeof(TEObject); }

  // Objects are allocated from the calling thread's heap and freed to the heap
  // that gave them. A heap without room gives null: `new` then yields null and
  // runs no constructor.
  static void* operator new(size_t size) noexcept { return ThreadHeapAlloc(size); }
  static void operator delete(void* block) { ThreadHeapFree(block); }
  static void* operator new(size_t, void* place) noexcept { return place; }
  static void operator delete(void*, void*) noexcept {}

  void AddRef() { ++refCount_; }
  void Release() {
    if (refCount_-- == 1) delete this;
  }
  int32_t GetRefCount() const { return refCount_; }

 private:
  int32_t refCount_ = 1;
};

// Class answers of a class derived from TEObject, generated from compiled-in
// constants: its id, its direct base's id, its name and size, and the kind
// tests that walk the ancestors without the registry. The name test walks
// the ancestors' static name tests, so a class that answers further names by
// overriding IsKindOfName answers them only for itself.
#define TE_CLASS_INFO_WITH_BASE_ID(Class, Base, classId, baseClassId)                  \
 public:                                                                              \
  static constexpr uint32_t kClassId = (classId);                                     \
  static constexpr uint32_t kBaseClassId = (baseClassId);                             \
  static constexpr const char* kClassName = #Class;                                   \
  uint32_t GetClassId() const override { return kClassId; }                           \
  uint32_t GetBaseClassId() const override { return kBaseClassId; }                   \
  static constexpr uint64_t kClassNameKey = TEClassNameKey(#Class);                  \
  static bool MatchesKindName(uint64_t key, const char* name) {                       \
    return (key == kClassNameKey && TEClassNameMatches(name, kClassName)) ||          \
           Base::MatchesKindName(key, name);                                          \
  }                                                                                   \
  bool IsKindOfName(const char* name) const override {                                \
    return name && MatchesKindName(TEClassNameKey(name), name);                       \
  }                                                                                   \
  bool IsKindOf(uint32_t id) const override { return id == kClassId || Base::IsKindOf(id); } \
  const char* GetClassName() const override { return kClassName; }                    \
  uint32_t GetInstanceSize() const override { return static_cast<uint32_t>(sizeof(Class)); }

#define TE_CLASS_INFO(Class, Base, classId) TE_CLASS_INFO_WITH_BASE_ID(Class, Base, classId, Base::kClassId)

// Counted pointer to a TEObject. Assigning takes the new reference before it
// drops the old one, so `ref = ref->child` is safe even when `ref` held the
// child's only owner.
class TERef {
 public:
  TERef() = default;
  TERef(TEObject* object) : object_(object) {  // NOLINT: implicit by design
    if (object_) object_->AddRef();
  }
  TERef(const TERef& other) : TERef(other.object_) {}
  TERef(TERef&& other) noexcept : object_(other.object_) { other.object_ = nullptr; }
  ~TERef() {
    if (object_) object_->Release();
  }
  TERef& operator=(TEObject* object) {
    if (object != object_) {
      if (object) object->AddRef();
      TEObject* old = object_;
      object_ = object;
      if (old) old->Release();
    }
    return *this;
  }
  TERef& operator=(const TERef& other) { return *this = other.object_; }
  TERef& operator=(TERef&& other) noexcept {
    if (this != &other) {
      TEObject* old = object_;
      object_ = other.object_;
      other.object_ = nullptr;
      if (old) old->Release();
    }
    return *this;
  }

  void ReleaseRef() {
    TEObject* old = object_;
    object_ = nullptr;
    if (old) old->Release();
  }
  // Stores an object whose reference the caller hands over (no AddRef).
  void Adopt(TEObject* object) {
    TEObject* old = object_;
    object_ = object;
    if (old) old->Release();
  }

  TEObject* Get() const { return object_; }
  TEObject* operator->() const { return object_; }
  TEObject& operator*() const { return *object_; }
  explicit operator bool() const { return object_ != nullptr; }
  bool operator==(const TEObject* object) const { return object_ == object; }

  // The object as T when it is of that kind, else null.
  template <class T>
  T* As() const {
    return object_ && object_->IsKindOf(T::kClassId) ? static_cast<T*>(object_) : nullptr;
  }

 private:
  TEObject* object_ = nullptr;
};

// ---------------------------------------------------------------------------
// Class registry: class id -> {base class id, creator}.

// The object as T when it is of that kind, else null.
template <class T, class U>
T* KindCast(U* object) {
  return object && object->IsKindOf(T::kClassId) ? static_cast<T*>(object) : nullptr;
}

// Creates a new object of its class into `out`, which ends with the only
// reference. When the object cannot be allocated `out` is left untouched.
using TECreatorFn = void (*)(TERef& out);

template <class T>
void TECreateObject(TERef& out) {
  T* object = new T;
  if (!object) return;
  out = object;
  object->Release();
}

HRESULT RegisterObjectClass(uint32_t classId, uint32_t baseClassId, TECreatorFn creator);
template <class T>
HRESULT RegisterObjectClass() {
  return RegisterObjectClass(T::kClassId, T::kBaseClassId, &TECreateObject<T>);
}
HRESULT GetBaseClassId(uint32_t classId, uint32_t* baseClassId);
HRESULT CreateObjectByClassId(uint32_t classId, TERef& out);
bool IsClassDerivedFrom(uint32_t classId, uint32_t ancestorId);
HRESULT GetClassNameById(uint32_t classId, TEString& name);

// Growable array of {class id, creator}.
struct TEClassCreator {
  uint32_t classId;
  TECreatorFn creator;
};
struct TEClassCreatorList {
  int32_t capacity = 0;
  int32_t count = 0;
  TEClassCreator* items = nullptr;

  TEClassCreatorList() = default;
  ~TEClassCreatorList();
  TEClassCreatorList(const TEClassCreatorList&) = delete;
  TEClassCreatorList& operator=(const TEClassCreatorList&) = delete;
  void Add(uint32_t classId, TECreatorFn creator);
};
void ListClassesDerivedFrom(TEClassCreatorList* out, uint32_t ancestorId);

// Growth rule of the base library's arrays: +4 up to 8, +16 up to 64, then +25%.
inline int32_t TEGrowCapacity(int32_t capacity) {
  if (capacity <= 8) return capacity + 4;
  if (capacity <= 64) return capacity + 16;
  return capacity + capacity / 4;
}
