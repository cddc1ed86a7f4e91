/*
 * Keeps localised texts under lowered keys and answers lookups from an ordered list of
 * dictionaries, in which an earlier one wins. The manager lists its own dictionary of overrides
 * first; loads go through LoadInto, which fills a new dictionary and offers it to AddDictionary.
 * The source recorded with a load lets Reload read it again in the current language. One lock
 * guards the list, the language and the error records, and methods call one another while holding
 * it, so it must admit its owning thread again.
 */
#include "base/Text/EDictionary.h"

#include <cstring>
#include <new>
#include <utility>

#include "base/System/EDebug.h"
#include "base/Storage/EFileName.h"
#include "base/Text/ELanguageFile.h"

namespace {

// Touches A to Z only, whatever the locale; other bytes, such as those of a UTF-8 sequence, pass
// through unchanged.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameTextNoCase(const char* a, const char* b) {
  for (; *a && LowerAscii(*a) == LowerAscii(*b); ++a, ++b) {
  }
  // The loop stops at the end of a or at the first difference, so this holds only when both texts
  // ended together: "ab" against "abc" compares 0 with 'c' and fails.
  return LowerAscii(*a) == LowerAscii(*b);
}

// A key with its ASCII letters lowered, kept on the stack when short.
class LoweredKey {
 public:
  explicit LoweredKey(const char* key) {
    if (!key) key = "";
    const size_t n = std::strlen(key);
    // Up to 255 characters plus the zero fit inline; a key of 256 takes a block of 257 bytes,
    // which the destructor frees.
    text_ = n < sizeof inline_ ? inline_ : static_cast<char*>(ThreadHeapAlloc(n + 1));
    if (!text_) {
      // Without memory the key turns into the empty text. hash_ keeps 5381, the djb2 hash of an
      // empty string, so text and hash still agree.
      text_ = inline_;
      inline_[0] = 0;
      return;
    }
    for (size_t i = 0; i < n; ++i) text_[i] = LowerAscii(key[i]);
    text_[n] = 0;
    hash_ = HashStringDjb2(text_);
  }
  ~LoweredKey() {
    if (text_ != inline_) ThreadHeapFree(text_);
  }
  // text_ may point into the object's own inline_, so a member-wise copy would refer to another
  // object's buffer or free one block twice.
  LoweredKey(const LoweredKey&) = delete;
  LoweredKey& operator=(const LoweredKey&) = delete;

  const char* Text() const { return text_; }
  uint32_t Hash() const { return hash_; }

 private:
  char inline_[256];
  char* text_ = nullptr;
  uint32_t hash_ = 5381;
};

}  // namespace

void LowerAsciiInto(TEString& out, const char* text) {
  out = text;
  if (char* p = out.GetCharacters())
    for (; *p; ++p) *p = LowerAscii(*p);
}

// ---------------------------------------------------------------------------
// TEDictionary.

void TEDictionary::AddItem(TEDictionaryItem* item) {
  if (item) items_.Insert(HashStringDjb2(item->key.CStr()), item);
}

// Expects a key already lowered and the hash of that same text, which lets the manager lower a key
// once and try it on many dictionaries. The text is compared as well, since different keys can
// share a hash.
TEDictionaryItem* TEDictionary::FindLoweredItem(const char* loweredKey, uint32_t hash) const {
  for (TEHashTable::Node* node = items_.First(hash); node; node = TEHashTable::Next(node)) {
    auto* item = static_cast<TEDictionaryItem*>(node->value);
    if (item && std::strcmp(item->key.CStr(), loweredKey) == 0) return item;
  }
  return nullptr;
}

TEDictionaryItem* TEDictionary::FindItem(const char* key) const {
  const LoweredKey lowered(key);
  return FindLoweredItem(lowered.Text(), lowered.Hash());
}

// Takes out at most one item per call and returns false when the key is absent, so a caller that
// wants all duplicates gone calls it until it fails.
bool TEDictionary::RemoveItem(const char* key) {
  const LoweredKey lowered(key);
  TEDictionaryItem* item = FindLoweredItem(lowered.Text(), lowered.Hash());
  return item && items_.Erase(lowered.Hash(), item, false);
}

// ---------------------------------------------------------------------------
// Error records.

const char* DictionaryErrorKindName(int32_t kind) {
  switch (kind) {
    case kDictionaryErrorFileAccess:
      return "FILEACCESS";
    case kDictionaryErrorParse:
      return "PARSEERROR";
    default:
      return "UNKNOWN";
  }
}

// Grows the array when it is full. If that allocation fails, the new record is dropped and the
// earlier ones stay as they were.
void TEDictionaryErrorList::Add(const char* message, int32_t kind) {
  if (count_ == capacity_) {
    const int32_t capacity = TEGrowCapacity(capacity_);
    auto* items = static_cast<TEDictionaryError*>(ThreadHeapAlloc(sizeof(TEDictionaryError) * capacity));
    if (!items) return;
    for (int32_t i = 0; i < count_; ++i) {
      // Records own a string, so each is move-constructed into the new block and its old shell
      // destroyed before the raw memory is freed.
      new (&items[i]) TEDictionaryError(std::move(items_[i]));
      items_[i].~TEDictionaryError();
    }
    ThreadHeapFree(items_);
    items_ = items;
    capacity_ = capacity;
  }
  auto* record = new (&items_[count_]) TEDictionaryError;
  record->message = message;
  record->kind = kind;
  ++count_;
}

void TEDictionaryErrorList::Clear() {
  for (int32_t i = 0; i < count_; ++i) items_[i].~TEDictionaryError();
  ThreadHeapFree(items_);
  items_ = nullptr;
  count_ = 0;
  capacity_ = 0;
}

void TEDictionaryErrorList::CopyFrom(const TEDictionaryErrorList& other) {
  // Copying a list onto itself would otherwise clear the records before they are read.
  if (&other == this) return;
  Clear();
  for (int32_t i = 0; i < other.count_; ++i) Add(other.items_[i].message.CStr(), other.items_[i].kind);
}

// ---------------------------------------------------------------------------
// The process-wide instance.

namespace {

// Built on the first call, so it is usable even while other static objects are still being
// initialised.
TECriticalSection& InstanceLock() {
  static TECriticalSection lock;
  return lock;
}

// Holds the instance's reference until process exit.
struct InstanceSlot {
  std::atomic<TEDictionaryManager*> manager{nullptr};
  ~InstanceSlot() {
    if (TEDictionaryManager* m = manager.exchange(nullptr)) m->Release();
  }
};
InstanceSlot g_instance;

TEDictionaryManager* CreatePlainManager() { return new TEDictionaryManager; }

}  // namespace

TEDictionaryManager* TEDictionaryManager::GetInstance() { return GetInstanceCreatedBy(&CreatePlainManager); }

// Only the call that finds no instance uses its factory; later calls get the existing manager
// whatever they pass. A factory that returns null leaves the slot empty, and the next call tries
// again.
TEDictionaryManager* TEDictionaryManager::GetInstanceCreatedBy(Factory create) {
  // The usual path takes no lock. This acquire load pairs with the release store below, so a
  // thread that sees the pointer also sees the finished object.
  if (TEDictionaryManager* m = g_instance.manager.load(std::memory_order_acquire)) return m;
  TECriticalSectionGuard guard(InstanceLock());
  // Looked at again under the lock, because another thread may have created the manager while this
  // one waited.
  TEDictionaryManager* m = g_instance.manager.load(std::memory_order_acquire);
  if (!m) {
    TEHeapScopeGuard heap(nullptr);  // the general heap
    m = create ? create() : CreatePlainManager();
    g_instance.manager.store(m, std::memory_order_release);
  }
  return m;
}

// ---------------------------------------------------------------------------
// TEDictionaryManager.

TEDictionaryManager::TEDictionaryManager() {
  TECriticalSectionGuard guard(lock_);
  TEHeapScopeGuard heap(heap_);
  ownDictionary_ = new TEDictionary;
  if (!ownDictionary_) return;  // no memory: the manager works without one
  // Native makes Lookup read the item's native text; resident keeps the overrides through
  // DropNonResidentDictionaries.
  ownDictionary_->SetNative(true);
  ownDictionary_->SetResident(true);
  ownDictionary_->SetOwner(this);
  // Added before any load, so it stands at index 0 and its texts win over those of loaded
  // dictionaries.
  dictionaries_.Add(ownDictionary_);
}

TEDictionaryManager::~TEDictionaryManager() {
  TEHeapScopeGuard heap(heap_);
  dictionaries_.SetCount(0);
  if (ownDictionary_) ownDictionary_->Release();
  ownDictionary_ = nullptr;
  errors_.Clear();
}

TEString TEDictionaryManager::GetLanguage() {
  // Read under the lock: a concurrent SetLanguage may replace the buffer.
  TECriticalSectionGuard guard(lock_);
  return language_.IsEmpty() ? TEString("ENGLISH") : language_;
}

// Stores the name only. Dictionaries already loaded keep their texts until Reload reads them
// again.
void TEDictionaryManager::SetLanguage(const TEString& language) {
  TECriticalSectionGuard guard(lock_);
  TEHeapScopeGuard heap(heap_);
  language_ = language;
}

// Changes no text; it moves the same counter that loads and Reload move.
void TEDictionaryManager::RefreshTexts() {
  TECriticalSectionGuard guard(lock_);
  generation_.fetch_add(1, std::memory_order_acq_rel);
}

// The first dictionary with a usable text wins. An item holding "Yes" as native and "Ja" as
// translation gives "Ja" from an ordinary dictionary and "Yes" from a native one. An item with
// neither text does not end the search, and out is left untouched when false is returned.
bool TEDictionaryManager::Lookup(const char* key, TELocalizedString& out) {
  TECriticalSectionGuard guard(lock_);
  const LoweredKey lowered(key);
  for (int32_t i = 0; i < dictionaries_.GetCount(); ++i) {
    const TEDictionary* dictionary = dictionaries_.GetDictionary(i);
    if (!dictionary || dictionary->GetItemCount() == 0) continue;
    const TEDictionaryItem* item = dictionary->FindLoweredItem(lowered.Text(), lowered.Hash());
    if (!item) continue;
    if (!dictionary->IsNative() && item->HasTranslation()) {
      out.SetWideText(item->translation.GetWideText());
      return true;
    }
    if (item->HasNative()) {
      out.SetWideText(item->native.GetWideText());
      return true;
    }
  }
  return false;
}

// Stops at the first item with the key even if its texts are empty, where Lookup would go on. The
// result is a copy, so it can be used after the lock is released; an unknown key gives a fresh
// item.
TEDictionaryItem TEDictionaryManager::FindItem(const char* key) {
  TECriticalSectionGuard guard(lock_);
  TEDictionaryItem result;
  const LoweredKey lowered(key);
  for (int32_t i = 0; i < dictionaries_.GetCount(); ++i) {
    const TEDictionary* dictionary = dictionaries_.GetDictionary(i);
    if (!dictionary) continue;
    const TEDictionaryItem* item = dictionary->FindLoweredItem(lowered.Text(), lowered.Hash());
    if (!item) continue;
    result.key = item->key;
    result.native.Assign(item->native);
    result.translation.Assign(item->translation);
    result.hasSpeech = item->hasSpeech;
    break;
  }
  return result;
}

// Writes one line for the native text, even an empty one, and a second only if there is a
// translation. Each goes to the debug output and into the returned string, in the form: key, tab,
// Native: "text".
TEString TEDictionaryManager::DumpEntries() {
  TECriticalSectionGuard guard(lock_);
  TEString all;
  auto emit = [&all](const TEString& key, const char* word, TELocalizedString& text) {
    TEString line = key;
    line.AppendCString("\t");
    line.AppendCString(word);
    line.AppendCString(": \"");
    line.Append(text.GetText());
    line.AppendCString("\".\r\n");
    DebugWrite(kDebugInfo, line.CStr());
    all.Append(line);
  };
  for (int32_t i = 0; i < dictionaries_.GetCount(); ++i) {
    const TEDictionary* dictionary = dictionaries_.GetDictionary(i);
    if (!dictionary) continue;
    dictionary->ForEachItem([&](TEDictionaryItem* item) {
      if (!item) return;
      emit(item->key, "Native", item->native);
      if (item->HasTranslation()) emit(item->key, "Translation", item->translation);
    });
  }
  return all;
}

// The shared frame of the loads: load runs with the lock held and the manager's heap current, and
// fills a dictionary that is not yet listed, so lookups never meet it half read.
template <class Load>
TEString TEDictionaryManager::LoadInto(bool resident, Load&& load) {
  TECriticalSectionGuard guard(lock_);
  TEHeapScopeGuard heap(heap_);
  auto* dictionary = new TEDictionary;
  if (!dictionary) return TEString();
  dictionary->SetOwner(this);
  dictionary->SetResident(resident);
  load(dictionary, GetLanguage());
  AddDictionary(dictionary);
  // Copied before Release: if AddDictionary turned the dictionary down, as empty or already
  // listed, that release may destroy it. The caller gets the name in either case.
  TEString name = dictionary->GetName();
  dictionary->Release();
  // Raised after the list has changed, so whoever sees the new number can already find the new
  // texts.
  generation_.fetch_add(1, std::memory_order_acq_rel);
  return name;
}

namespace {

// Runs a dictionary's recorded source into it in the language.
void ReadDictionarySource(TEDictionary* dictionary, const TEDictionary::Source& source, const TEString& language) {
  switch (source.kind) {
    case TEDictionary::Source::kFile:
      LoadLanguageFile(dictionary, source.path.CStr(), source.automaticTextIds, language);
      break;
    case TEDictionary::Source::kEncipheredFile:
      ReadEncipheredFile(dictionary, source.path.CStr(), source.automaticTextIds, language);
      break;
    case TEDictionary::Source::kText:
      ParseLanguageText(source.path.CStr(), static_cast<int32_t>(source.bytes.size()), dictionary,
                        source.bytes.data(), source.automaticTextIds, language);
      break;
    case TEDictionary::Source::kEncipheredText: {
      // Deciphering works in place: on a copy, so the source stays whole.
      std::string bytes = source.bytes;
      DecipherLanguageText(reinterpret_cast<uint8_t*>(bytes.data()), dictionary, static_cast<int32_t>(bytes.size()),
                           source.automaticTextIds, source.path.CStr(), language);
      break;
    }
    case TEDictionary::Source::kNone:
      break;
  }
}

// A null path becomes an empty one, and a null buffer or a length of zero or less leaves the bytes
// empty. The bytes are copied, so the caller's buffer need not outlive the load.
TEDictionary::Source MakeDictionarySource(TEDictionary::Source::Kind kind, const char* path, bool automaticTextIds,
                                          const void* bytes = nullptr, int32_t length = 0) {
  TEDictionary::Source source;
  source.kind = kind;
  source.automaticTextIds = automaticTextIds;
  source.path = path ? path : "";
  if (bytes && length > 0) source.bytes.assign(static_cast<const char*>(bytes), static_cast<size_t>(length));
  return source;
}

}  // namespace

TEString TEDictionaryManager::LoadDictionaryFile(const char* path, bool automaticTextIds) {
  return LoadInto(true, [&](TEDictionary* dictionary, const TEString& language) {
    // Recorded before reading, so the first load and a later Reload take the same route through
    // ReadDictionarySource.
    dictionary->SetSource(MakeDictionarySource(TEDictionary::Source::kFile, path, automaticTextIds));
    ReadDictionarySource(dictionary, dictionary->GetSource(), language);
  });
}

TEString TEDictionaryManager::LoadConfigDictionary() {
  return LoadInto(true, [&](TEDictionary* dictionary, const TEString& language) {
    dictionary->SetSource(MakeDictionarySource(TEDictionary::Source::kEncipheredFile, kConfigLanguageFile, false));
    ReadDictionarySource(dictionary, dictionary->GetSource(), language);
  });
}

TEString TEDictionaryManager::LoadDictionaryFromMemory(const char* buffer, int32_t length, bool resident,
                                                       const char* name, bool automaticTextIds) {
  return LoadInto(resident, [&](TEDictionary* dictionary, const TEString& language) {
    // The text ends at a zero byte, if one comes first.
    int32_t used = 0;
    while (buffer && used < length && buffer[used] != 0) ++used;
    // Keeps only the text itself: for the bytes a, b, 0, c, d and length 5, used is 2 and two
    // bytes are stored.
    dictionary->SetSource(MakeDictionarySource(TEDictionary::Source::kText, name, automaticTextIds, buffer, used));
    ParseLanguageText(name, length, dictionary, buffer, automaticTextIds, language);
  });
}

TEString TEDictionaryManager::LoadEncipheredDictionaryFromMemory(uint8_t* buffer, int32_t length, const char* name) {
  return LoadInto(false, [&](TEDictionary* dictionary, const TEString& language) {
    // The copy must be taken first: the next call deciphers the caller's buffer in place, and
    // Reload needs the enciphered bytes.
    dictionary->SetSource(
        MakeDictionarySource(TEDictionary::Source::kEncipheredText, name, false, buffer, buffer ? length : 0));
    DecipherLanguageText(buffer, dictionary, length, false, name, language);
  });
}

// Reads each dictionary that has a source into a fresh one and swaps it in. Overrides and
// dictionaries without a source stay as they are.
void TEDictionaryManager::Reload() {
  TECriticalSectionGuard guard(lock_);
  TEHeapScopeGuard heap(heap_);
  const TEString language = GetLanguage();
  for (int32_t i = 0; i < dictionaries_.GetCount(); ++i) {
    TEDictionary* old = dictionaries_.GetDictionary(i);
    if (!old || old == ownDictionary_ || old->GetSource().kind == TEDictionary::Source::kNone) continue;
    auto* fresh = new TEDictionary;
    if (!fresh) continue;
    fresh->SetOwner(this);
    fresh->SetResident(old->IsResident());
    fresh->SetSource(old->GetSource());
    ReadDictionarySource(fresh, fresh->GetSource(), language);
    // A read that yields nothing, for instance from a missing file, leaves the old dictionary and
    // its texts in place.
    if (fresh->GetItemCount() > 0) {
      // A dictionary read from a named text keeps the name its unload uses.
      if (fresh->GetName().IsEmpty()) fresh->SetName(old->GetName().CStr());
      // Replacing at the same index keeps the order of precedence. The old name is taken before
      // this, as the old dictionary may be destroyed here.
      dictionaries_.SetItem(i, fresh);
    }
    fresh->Release();
  }
  generation_.fetch_add(1, std::memory_order_acq_rel);
}

// Refuses an empty dictionary, one already listed, and one that shares any source file with a
// listed one, comparing paths without regard to ASCII case. The listed one stays; to read a file
// afresh, use Reload or unload it first.
void TEDictionaryManager::AddDictionary(TEDictionary* dictionary) {
  if (!dictionary || dictionary->GetItemCount() == 0) return;
  TECriticalSectionGuard guard(lock_);
  TEHeapScopeGuard heap(heap_);
  const TEStringList& newPaths = dictionary->GetSourceFiles();
  for (int32_t i = 0; i < dictionaries_.GetCount(); ++i) {
    const TEDictionary* listed = dictionaries_.GetDictionary(i);
    if (!listed) continue;
    if (listed == dictionary) return;
    const TEStringList& paths = listed->GetSourceFiles();
    for (int32_t a = 0; a < newPaths.GetCount(); ++a)
      for (int32_t b = 0; b < paths.GetCount(); ++b)
        if (SameTextNoCase(newPaths.GetItem(a)->CStr(), paths.GetItem(b)->CStr())) return;
  }
  dictionaries_.Add(dictionary);
}

void TEDictionaryManager::UnloadDictionary(const char* name) {
  if (!name || !name[0]) return;
  TECriticalSectionGuard guard(lock_);
  TEHeapScopeGuard heap(heap_);
  // Walks backwards, since RemoveAt shifts the later entries down; going forwards would skip the
  // one after each removal. All dictionaries with the name go, not just the first.
  for (int32_t i = dictionaries_.GetCount() - 1; i >= 0; --i) {
    const TEDictionary* dictionary = dictionaries_.GetDictionary(i);
    if (dictionary && !dictionary->GetName().IsEmpty() && dictionary->GetName() == name) dictionaries_.RemoveAt(i);
  }
}

void TEDictionaryManager::DropNonResidentDictionaries() {
  TECriticalSectionGuard guard(lock_);
  TEHeapScopeGuard heap(heap_);
  for (int32_t i = dictionaries_.GetCount() - 1; i >= 0; --i) {
    const TEDictionary* dictionary = dictionaries_.GetDictionary(i);
    if (dictionary && !dictionary->IsResident()) dictionaries_.RemoveAt(i);
  }
}

// Puts the text in both fields, so FindItem reports it as native and as translation alike.
void TEDictionaryManager::SetOverride(const char* key, const char16_t* text) {
  TECriticalSectionGuard guard(lock_);
  TEHeapScopeGuard heap(heap_);
  auto* item = new TEDictionaryItem;
  if (!item || !ownDictionary_) {
    if (item) item->Release();
    return;
  }
  LowerAsciiInto(item->key, key);
  item->native.SetWideText(text);
  item->translation.SetWideText(text);
  item->hasSpeech = false;
  // Every earlier override of the key goes first: one left in front of the
  // new item (an empty one included) would hide it.
  while (ownDictionary_->RemoveItem(item->key.CStr())) {
  }
  ownDictionary_->AddItem(item);
  // Drops the reference from new; the table keeps the item alive with its own.
  item->Release();
}

void TEDictionaryManager::RemoveOverride(const char* key) {
  TECriticalSectionGuard guard(lock_);
  TEHeapScopeGuard heap(heap_);
  if (ownDictionary_) ownDictionary_->RemoveItem(key);
}

// Unlike SetOverride, leaves earlier items with the same key in place. A holder without an owner
// is filled without a lock and on the general heap.
void AddRuntimeText(TEDictionary* holder, const char* key, const char16_t* text) {
  if (!holder || !key) return;
  TEDictionaryManager* owner = holder->GetOwner();
  if (owner) owner->GetLock().Enter();
  {
    // The inner block restores the previous heap before the lock is left.
    TEHeapScopeGuard heap(owner ? owner->GetHeap() : nullptr);
    auto* item = new TEDictionaryItem;
    if (item) {
      LowerAsciiInto(item->key, key);
      item->native.SetWideText(text);
      item->translation.SetWideText(text);
      holder->AddItem(item);
      item->Release();
    }
  }
  if (owner) owner->GetLock().Leave();
}

void TEDictionaryManager::BeginErrorCollection() {
  TECriticalSectionGuard guard(lock_);
  TEHeapScopeGuard heap(heap_);
  collecting_ = true;
  errors_.Clear();
}

// Messages are dropped unless a collection is open, so BeginErrorCollection has to come before the
// loads whose errors are wanted.
void TEDictionaryManager::ReportError(const char* message, int32_t kind) {
  TECriticalSectionGuard guard(lock_);
  if (!collecting_) return;
  TEHeapScopeGuard heap(heap_);
  errors_.Add(message, kind);
}

void TEDictionaryManager::EndErrorCollection(TEDictionaryErrorList& out) {
  TECriticalSectionGuard guard(lock_);
  collecting_ = false;
  // Copied before the manager's heap is made current, so the caller's list allocates from the
  // caller's heap. With no errors, out keeps whatever it held.
  if (errors_.GetCount() > 0) out.CopyFrom(errors_);
  TEHeapScopeGuard heap(heap_);
  errors_.Clear();
}

TEString TEDictionaryManager::GetSpeechFilePath(const char* key) {
  TEString path;
  const char* at = key ? std::strchr(key, '@') : nullptr;
  if (!at) return path;
  path = "Language\\";
  path.Append(GetLanguage());
  path.AppendCString("\\");
  path.AppendN(key, static_cast<int32_t>(at - key));
  path.AppendCString("\\");
  path.AppendCString(key);
  path.AppendCString(".mp3");
  return path;
}

bool TEDictionaryManager::MakePackLanguageFilePath(const char* path, TEString& out) {
  TEString replaced;
  ReplaceFileExtension(replaced, path ? path : "", ".xml");
  LowerAsciiInto(out, replaced.CStr());
  const int32_t at = out.FindLast("resources\\");
  if (at < 0) return false;
  TEString result = out.Mid(0, at);
  result.AppendCString("language\\");
  result.Append(out.From(at));
  out = result;
  return true;
}
