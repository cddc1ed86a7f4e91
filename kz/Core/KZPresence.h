// Presence contexts: the short text that tells what the player is doing, built
// from a template and named values that game code switches as play goes on.
//
// "richPresence.txt" holds sections of lines. A line starting with "[" opens a
// context named by the text up to the first "]" (or the line's end) when that
// name has 1 to 49 characters; every other non-blank line is a value of the
// context opened last. The first context is the main one: its values are
// templates that may hold "<NAME>" tokens of the other contexts, whose values
// replace them.
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/System/ETypes.h"
#include "base/Text/EString.h"
#include "base/Text/EStrings.h"

class TEStream;

// One named context: its values in file order and the one currently chosen.
class TKZRPSimContext {
 public:
  // Longest context name a header line may give.
  static constexpr int32_t kMaxNameLength = 49;

  explicit TKZRPSimContext(const char* name);
  virtual ~TKZRPSimContext() = default;
  TKZRPSimContext(const TKZRPSimContext&) = delete;
  TKZRPSimContext& operator=(const TKZRPSimContext&) = delete;

  static void* operator new(size_t size) noexcept;
  static void operator delete(void* block);

  // Appends the text to the values.
  virtual void AddValue(const char* text);

  const TEStringList& GetValues() const { return values_; }
  int32_t GetValueCount() const { return values_.GetCount(); }
  int32_t GetCurrentValue() const { return currentValue_; }
  void SetCurrentValue(int32_t index) { currentValue_ = index; }
  // The chosen value's text; "" when the index is outside the values.
  const char* GetCurrentText() const;
  const TEString& GetName() const { return name_; }
  // "<" + name + ">".
  const TEString& GetToken() const { return token_; }

 private:
  TEStringList values_;
  int32_t currentValue_ = 0;
  TEString name_;
  TEString token_;
};

// The set of contexts the engine core keeps, and the presence text built from
// them. Main thread only.
class TKZPresenceContexts {
 public:
  // Largest file LoadPresenceFile reads; larger files are refused.
  static constexpr int32_t kMaxFileSize = 1 << 20;
  // Longest presence text UpdatePresence builds: replacements that would make
  // it longer are cut there, so values that repeat tokens cannot blow it up.
  static constexpr int32_t kMaxPresenceLength = 4096;

  TKZPresenceContexts() = default;
  ~TKZPresenceContexts();
  TKZPresenceContexts(const TKZPresenceContexts&) = delete;
  TKZPresenceContexts& operator=(const TKZPresenceContexts&) = delete;

  // Clears the set, then reads the file (opened for shared reading; it must
  // exist). -1 when it cannot be opened; E_FAIL, leaving the set empty, when it
  // is larger than kMaxFileSize, cannot be read or is malformed (values before
  // the first header, a context without values, no context at all). On success
  // sets changed and returns 0.
  HRESULT LoadPresenceFile(const char* path);
  // As LoadPresenceFile for text already opened as a stream.
  HRESULT LoadPresenceStream(TEStream* stream);

  // Makes value `index` (0 for the first) the current value of the context
  // called `name` (exact match; the main context is searched first) and sets
  // changed. E_FAIL, changing nothing, when there is no such context or the
  // index is outside its values; both are logged as warnings.
  HRESULT SetContextValue(int32_t index, const char* name);
  // When changed: presence text := the main context's current value, then for
  // each further context in order, every occurrence of its token is replaced
  // by its current value in one left-to-right pass (text a replacement inserts
  // is not scanned again by the same context). Logs the text when print is
  // set; clears changed. Without a main context the text becomes empty.
  void UpdatePresence();
  // Deletes every context and clears changed.
  void Clear();

  TKZRPSimContext* GetMainContext() const { return main_; }
  int32_t GetFurtherCount() const { return count_; }
  TKZRPSimContext* GetFurtherContext(int32_t index) const;
  // Main context first, then the further ones; null when absent.
  TKZRPSimContext* FindContext(const char* name) const;

  const TEString& GetPresenceText() const { return presence_; }
  bool IsChanged() const { return changed_; }
  bool GetPrint() const { return print_; }
  void SetPrint(bool print) { print_ = print; }

 private:
  // Takes the context into the set: E_FAIL (deleting it) when it has no values
  // or the array cannot grow.
  HRESULT AddContext(TKZRPSimContext* context);
  HRESULT Parse(TEStream* stream);

  TKZRPSimContext* main_ = nullptr;
  TKZRPSimContext** further_ = nullptr;
  int32_t count_ = 0;
  int32_t capacity_ = 0;
  TEString presence_;
  bool changed_ = false;
  bool print_ = false;
};
