// Dictionaries of localised text and the process-wide dictionary manager.
//
// A dictionary maps text keys ("area@section@key", stored in lower case) to
// items carrying the native text, the translation into the language it was
// loaded for and a spoken-version flag. The manager keeps the dictionaries in
// lookup order (its own dictionary of run-time overrides first, then in the
// order of loading), the current language, a language generation that tells
// localised strings to resolve again, and a queue of load errors.
//
// Keys are matched without regard to ASCII case: the asked key is lowered,
// hashed with HashStringDjb2 and compared with the item keys of that hash.
//
// Threads: lookups, loads, unloads, overrides and language changes run under
// the manager's re-entrant lock; the generation may be read from any thread.
// Every operation that allocates dictionary data installs the manager's heap
// (none by default: the general heap) as the thread's heap meanwhile.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <utility>

#include "base/Object/EHashMap.h"
#include "base/Object/EObject.h"
#include "base/Object/EObjectList.h"
#include "base/System/EThread.h"
#include "base/Text/ELocalizedString.h"
#include "base/Text/EString.h"
#include "base/Text/EStrings.h"

class TEDictionaryManager;

// Lowers the ASCII letters of text into out.
void LowerAsciiInto(TEString& out, const char* text);

class TEDictionaryItem : public TEObject {
  TE_CLASS_INFO(TEDictionaryItem, TEObject, 0x400038)

 public:
  TEDictionaryItem() = default;
  TEDictionaryItem(const TEDictionaryItem&) = default;
  TEDictionaryItem(TEDictionaryItem&&) = default;

  // Whether a text exists: texts are allocated only for non-empty content.
  bool HasNative() const { return native.GetWideText() != nullptr; }
  bool HasTranslation() const { return translation.GetWideText() != nullptr; }

  TEString key;                   // the full key in lower case
  TELocalizedString native;       // text in the native language, no key
  TELocalizedString translation;  // text in the dictionary's language; may be absent
  bool hasSpeech = false;
};

class TEDictionary : public TEObject {
  TE_CLASS_INFO(TEDictionary, TEObject, 0x400039)

 public:
  TEDictionary() = default;
  TEDictionary(const TEDictionary&) = delete;
  TEDictionary& operator=(const TEDictionary&) = delete;
  ~TEDictionary() override = default;

  // Adds the item under the hash of its key (which must be lower case); the
  // dictionary takes a reference. A later item with the same key stays behind
  // the earlier one.
  void AddItem(TEDictionaryItem* item);
  // The first item for the key (matched without regard to ASCII case), or null.
  TEDictionaryItem* FindItem(const char* key) const;
  // The same for a key already lowered, with its HashStringDjb2.
  TEDictionaryItem* FindLoweredItem(const char* loweredKey, uint32_t hash) const;
  // Removes the first item for the key; false when there is none.
  bool RemoveItem(const char* key);
  int32_t GetItemCount() const { return items_.GetCount(); }
  // Calls fn for every item in the map's order.
  template <class Fn>
  void ForEachItem(Fn&& fn) const {
    items_.Visit([&](TEHashTable::Node* node) { fn(static_cast<TEDictionaryItem*>(node->value)); });
  }

  bool IsNative() const { return native_; }
  void SetNative(bool native) { native_ = native; }
  bool IsResident() const { return resident_; }
  void SetResident(bool resident) { resident_ = resident; }
  const TEString& GetName() const { return name_; }
  void SetName(const char* name) { name_ = name; }
  TEStringList& GetSourceFiles() { return sourceFiles_; }
  const TEStringList& GetSourceFiles() const { return sourceFiles_; }
  TEDictionaryManager* GetOwner() const { return owner_; }
  void SetOwner(TEDictionaryManager* owner) { owner_ = owner; }
  int32_t GetNextTextId() const { return nextTextId_; }
  void SetNextTextId(int32_t id) { nextTextId_ = id; }

  // Where the manager read the dictionary, so that a language change can
  // read it again: a file, or a copy of the text it was given (the caller's
  // block may be freed once it is loaded).
  struct Source {
    enum Kind : uint8_t { kNone, kFile, kEncipheredFile, kText, kEncipheredText };
    Kind kind = kNone;
    bool automaticTextIds = false;
    TEString path;      // the file, or the name given with the text
    std::string bytes;  // the text as given (enciphered still, for that kind)
  };
  const Source& GetSource() const { return source_; }
  void SetSource(Source source) { source_ = std::move(source); }

 private:
  TEHashTable items_{true};
  Source source_;
  bool native_ = true;
  bool resident_ = false;
  TEString name_;
  TEStringList sourceFiles_;
  TEDictionaryManager* owner_ = nullptr;
  int32_t nextTextId_ = 0;
};

// Adds the key (lowered) with text as its native text and translation to the
// holder, under its manager's lock. Nothing when the holder is null. A key
// the holder already has keeps its first text (callers ask FindItem first).
void AddRuntimeText(TEDictionary* holder, const char* key, const char16_t* text);

class TEDictionaryList : public TEObjectList {
  TE_CLASS_INFO(TEDictionaryList, TEObjectList, 0x40003B)

 public:
  TEDictionary* GetDictionary(int32_t index) const { return static_cast<TEDictionary*>(GetItem(index)); }
};

// Kinds of load errors.
constexpr int32_t kDictionaryErrorFileAccess = 0;
constexpr int32_t kDictionaryErrorParse = 1;
// "FILEACCESS", "PARSEERROR", or "UNKNOWN" for any other kind.
const char* DictionaryErrorKindName(int32_t kind);

struct TEDictionaryError {
  TEString message;
  int32_t kind = 0;
};

// Ordered list of error records; its memory comes from the thread's heap.
class TEDictionaryErrorList {
 public:
  TEDictionaryErrorList() = default;
  TEDictionaryErrorList(const TEDictionaryErrorList&) = delete;
  TEDictionaryErrorList& operator=(const TEDictionaryErrorList&) = delete;
  ~TEDictionaryErrorList() { Clear(); }

  void Add(const char* message, int32_t kind);
  void Clear();
  // Replaces the contents by copies of other's records.
  void CopyFrom(const TEDictionaryErrorList& other);
  int32_t GetCount() const { return count_; }
  const TEDictionaryError& Get(int32_t index) const { return items_[index]; }

 private:
  TEDictionaryError* items_ = nullptr;
  int32_t count_ = 0;
  int32_t capacity_ = 0;
};

class TEDictionaryManager : public TEObject {
  TE_CLASS_INFO(TEDictionaryManager, TEObject, 0x40003A)

 public:
  TEDictionaryManager();
  TEDictionaryManager(const TEDictionaryManager&) = delete;
  TEDictionaryManager& operator=(const TEDictionaryManager&) = delete;
  ~TEDictionaryManager() override;

  // The process-wide manager, created on first use (a TEDictionaryManager).
  static TEDictionaryManager* GetInstance();
  // As GetInstance, but a missing instance is made by create (which returns
  // a new manager holding one reference): the engine core's accessor makes
  // its own manager class this way. Whichever accessor runs first decides.
  using Factory = TEDictionaryManager* (*)();
  static TEDictionaryManager* GetInstanceCreatedBy(Factory create);

  // --- Language ------------------------------------------------------------------
  // The current language, "ENGLISH" when none is set.
  TEString GetLanguage();
  // Stores the language; RefreshTexts makes strings in use follow it.
  void SetLanguage(const TEString& language);
  void RefreshTexts();
  int32_t GetGeneration() const { return generation_.load(std::memory_order_acquire); }

  // --- Reading -------------------------------------------------------------------
  // Copies the text for the key into out; false when no dictionary gives one.
  bool Lookup(const char* key, TELocalizedString& out);
  // A copy of the first item for the key in lookup order; an empty item when
  // no dictionary holds it.
  TEDictionaryItem FindItem(const char* key);
  // One line per text: key, tab, "Native: \"text\".", CR LF (and a
  // "Translation" line when there is one). Written to the debug log and
  // returned.
  TEString DumpEntries();

  // --- Loading (every load raises the generation) ----------------------------------
  // A language file (its enciphered ".8ld" twin preferred); resident.
  TEString LoadDictionaryFile(const char* path, bool automaticTextIds);
  // "Language\apps\Config.8ld"; resident.
  TEString LoadConfigDictionary();
  TEString LoadDictionaryFromMemory(const char* buffer, int32_t length, bool resident, const char* name,
                                    bool automaticTextIds);
  // Deciphers the buffer in place; not resident.
  TEString LoadEncipheredDictionaryFromMemory(uint8_t* buffer, int32_t length, const char* name);
  // Appends the dictionary unless it is empty, already listed or read from a
  // file some listed dictionary was read from (paths compared ignoring case).
  void AddDictionary(TEDictionary* dictionary);
  // Removes every dictionary with this (non-empty) name.
  void UnloadDictionary(const char* name);
  void DropNonResidentDictionaries();

  // --- Overrides -------------------------------------------------------------------
  // The text shows for the key in every language until removed.
  void SetOverride(const char* key, const char16_t* text);
  void RemoveOverride(const char* key);

  // --- Language change ---------------------------------------------------------------
  // Reads every dictionary again from its source in the current language, in
  // place (the lookup order stays); one whose source no longer reads, or
  // gives no texts, keeps what it had. Raises the generation.
  void Reload();

  // --- Errors ----------------------------------------------------------------------
  void BeginErrorCollection();
  // Queued only between BeginErrorCollection and EndErrorCollection.
  void ReportError(const char* message, int32_t kind);
  // Stops collecting; a non-empty queue replaces out's contents.
  void EndErrorCollection(TEDictionaryErrorList& out);
  bool IsCollectingErrors() const { return collecting_; }

  // --- Paths -----------------------------------------------------------------------
  // "Language\<language>\<area>\<key>.mp3"; empty for a key without "@".
  virtual TEString GetSpeechFilePath(const char* key);
  // The lowered path with its extension replaced by ".xml" and "language\"
  // inserted before the last "resources\"; false when there is none.
  static bool MakePackLanguageFilePath(const char* path, TEString& out);

  // --- Access ----------------------------------------------------------------------
  TECriticalSection& GetLock() { return lock_; }
  TEHeap* GetHeap() const { return heap_; }
  void SetHeap(TEHeap* heap) { heap_ = heap; }
  int32_t GetDictionaryCount() const { return dictionaries_.GetCount(); }
  TEDictionary* GetDictionary(int32_t index) const { return dictionaries_.GetDictionary(index); }
  TEDictionary* GetOwnDictionary() const { return ownDictionary_; }
  // The dictionary texts are added to while the game runs (map-pack names and
  // the like): the own dictionary, so they win over loaded texts. Null when
  // the manager could not make one.
  TEDictionary* GetRuntimeDictionary() const { return ownDictionary_; }

 private:
  // Runs load on a new dictionary of this manager, adds it, raises the
  // generation and returns its name.
  template <class Load>
  TEString LoadInto(bool resident, Load&& load);

  TECriticalSection lock_;
  TEHeap* heap_ = nullptr;
  TEDictionaryList dictionaries_;
  TEString language_;
  std::atomic<int32_t> generation_{0};
  TEDictionary* ownDictionary_ = nullptr;  // one reference
  bool collecting_ = false;
  TEDictionaryErrorList errors_;
};
