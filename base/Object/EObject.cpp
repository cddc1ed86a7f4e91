#include "base/Object/EObject.h"

#include <cstring>
#include <unordered_map>
#include <vector>

#include "base/Object/EClassAudit.h"
#include "base/Text/EString.h"

void InitNotifyMessage(TENotifyMessage* message) { *message = TENotifyMessage{}; }

bool TEClassNameMatches(const char* name, const char* className) {
  if (!name) return false;
  // The kind tests by name compare names only where the name keys agree,
  // so the names mostly are equal byte for byte: a whole-string comparison
  // answers those at once.
  if (std::strcmp(name, className) == 0) return true;
  // Otherwise compare in place, folding only ASCII letters (as the C
  // locale's case-blind comparison does).
  for (;; ++name, ++className) {
    auto a = static_cast<unsigned char>(*name);
    auto b = static_cast<unsigned char>(*className);
    if (a != b) {
      if (static_cast<unsigned>(a - 'A') < 26u) a = static_cast<unsigned char>(a + 32);
      if (static_cast<unsigned>(b - 'A') < 26u) b = static_cast<unsigned char>(b + 32);
      if (a != b) return false;
    }
    if (a == 0) return true;
  }
}

void TEObject::SerializeFields(TEStorageStream*) {}
void TEObject::Serialize(TEStorageStream* stream) { SerializeFields(stream); }
void TEObject::AccessProperty(TEPropertyRequest*, TEPropertyValue*) {}
void TEObject::Notify(TENotifyMessage*) {}
void TEObject::CopyFrom(TERef&) {}

// ---------------------------------------------------------------------------
// Class registry. Written only during module start-up on the main thread, read
// from any thread afterwards; it lives from first use to process exit, so it is
// safe to use from static initialisers.
namespace {

struct RegistryEntry {
  uint32_t baseClassId;
  TECreatorFn creator;
};

std::unordered_map<uint32_t, RegistryEntry>& Registry() {
  static auto* registry = new std::unordered_map<uint32_t, RegistryEntry>();
  return *registry;
}

const RegistryEntry* Find(uint32_t classId) {
  auto& registry = Registry();
  auto it = registry.find(classId);
  return it == registry.end() ? nullptr : &it->second;
}

// Follows base ids from classId until the ancestor is met (true) or a lookup
// fails (false). The walk is bounded so that a cycle of bad registrations ends.
bool WalksTo(uint32_t classId, uint32_t ancestorId) {
  size_t steps = Registry().size() + 1;
  while (classId != ancestorId) {
    const RegistryEntry* entry = Find(classId);
    if (!entry || steps-- == 0) return false;
    classId = entry->baseClassId;
  }
  return true;
}

}  // namespace

namespace {

bool g_auditRegistrations = false;

std::vector<uint32_t>& Refused() {
  static auto* refused = new std::vector<uint32_t>();
  return *refused;
}

}  // namespace

HRESULT RegisterObjectClass(uint32_t classId, uint32_t baseClassId, TECreatorFn creator) {
  if (Registry().emplace(classId, RegistryEntry{baseClassId, creator}).second) return S_OK;
  if (g_auditRegistrations) Refused().push_back(classId);
  return E_FAIL;
}

void SetClassRegistrationAudit(bool on) {
  g_auditRegistrations = on;
  if (on) Refused().clear();
}

int32_t RefusedClassRegistrationCount() { return static_cast<int32_t>(Refused().size()); }

uint32_t RefusedClassRegistrationAt(int32_t index) {
  return index >= 0 && index < RefusedClassRegistrationCount() ? Refused()[static_cast<size_t>(index)] : 0;
}

HRESULT GetBaseClassId(uint32_t classId, uint32_t* baseClassId) {
  const RegistryEntry* entry = Find(classId);
  if (!entry) return E_FAIL;
  *baseClassId = entry->baseClassId;
  return S_OK;
}

HRESULT CreateObjectByClassId(uint32_t classId, TERef& out) {
  const RegistryEntry* entry = Find(classId);
  if (!entry || !entry->creator) return E_FAIL;
  // Created aside, so that a failed allocation leaves `out` as it was.
  TERef created;
  entry->creator(created);
  if (!created) return E_FAIL;
  out = static_cast<TERef&&>(created);
  return S_OK;
}

bool IsClassDerivedFrom(uint32_t classId, uint32_t ancestorId) { return WalksTo(classId, ancestorId); }

HRESULT GetClassNameById(uint32_t classId, TEString& name) {
  TERef instance;
  HRESULT result = CreateObjectByClassId(classId, instance);
  if (Succeeded(result) && instance) name.Assign(instance->GetClassName());
  return result;
}

TEClassCreatorList::~TEClassCreatorList() {
  items = static_cast<TEClassCreator*>(ThreadHeapRealloc(items, 0));
  capacity = 0;
  count = 0;
}

void TEClassCreatorList::Add(uint32_t classId, TECreatorFn creator) {
  if (count == capacity) {
    int32_t grown = TEGrowCapacity(capacity);
    auto* bigger = static_cast<TEClassCreator*>(ThreadHeapRealloc(items, sizeof(TEClassCreator) * grown));
    if (!bigger) return;
    items = bigger;
    capacity = grown;
  }
  items[count++] = TEClassCreator{classId, creator};
}

void ListClassesDerivedFrom(TEClassCreatorList* out, uint32_t ancestorId) {
  for (const auto& [classId, entry] : Registry())
    if (WalksTo(classId, ancestorId)) out->Add(classId, entry.creator);
}
