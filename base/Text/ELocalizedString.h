// Localised text: a text key ("AREA@SECTION@KEY") and the UTF-16 text it
// resolves to in the current language, the owning list of such strings, and
// the positional wide formatter that fills translated formats with arguments.
//
// A string resolves its key lazily through the process-wide dictionary
// manager, caches the result and resolves again once the manager's language
// generation has moved on. A key that no dictionary knows shows as the key
// itself. A string without a key is plain text.
//
// Text is held as char16_t (never wchar_t, which is 32-bit on Linux); the
// buffer comes from the current thread's heap and always holds capacity + 1
// units with the text zero-terminated in it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/Object/EObject.h"
#include "base/Object/EObjectList.h"
#include "base/Text/EString.h"

class TEDictionaryManager;
class TELocalizedString;

// ---------------------------------------------------------------------------
// Positional wide formatter.
//
// Translated formats come from language files, so they are untrusted: the
// formatter knows the type of every argument it was given, substitutes only
// those, and never reads past them. A conversion is a printf conversion with
// an optional position ("%2$s" takes the second argument; without a position
// conversions take the arguments in turn), flags "-+ #0", a width and a
// precision (digits, "*" or "*m$"), any of the length modifiers
// h hh l ll L w z j t q I I32 I64 (accepted and ignored, the argument's own
// type decides) and one of d i u o x X c C s S e E f F g G a A p or "%%".
// A conversion that names a missing argument, does not fit the argument's
// type, is unknown or is "%n" is copied to the output as written. Widths and
// precisions above kFormatFieldLimit are cut to it.
struct TEFormatArg {
  enum Kind : int32_t { kNone, kInt, kUInt, kInt64, kUInt64, kDouble, kWideText, kText, kPointer };

  TEFormatArg() : kind(kNone), u(0) {}
  TEFormatArg(int v) : kind(kInt), i(v) {}  // NOLINT: implicit on purpose (also char, short, bool)
  TEFormatArg(unsigned v) : kind(kUInt), u(v) {}  // NOLINT
  TEFormatArg(long v) : kind(kInt64), i(v) {}  // NOLINT
  TEFormatArg(unsigned long v) : kind(kUInt64), u(v) {}  // NOLINT
  TEFormatArg(long long v) : kind(kInt64), i(v) {}  // NOLINT
  TEFormatArg(unsigned long long v) : kind(kUInt64), u(v) {}  // NOLINT
  TEFormatArg(double v) : kind(kDouble), d(v) {}  // NOLINT (also float)
  TEFormatArg(const char16_t* v) : kind(kWideText), w(v) {}  // NOLINT
  TEFormatArg(const char* v) : kind(kText), s(v) {}  // NOLINT: UTF-8
  TEFormatArg(const TEString& v) : kind(kText), s(v.CStr()) {}  // NOLINT
  TEFormatArg(const TELocalizedString& v);  // NOLINT: its current text
  TEFormatArg(const void* v) : kind(kPointer), p(v) {}  // NOLINT
  TEFormatArg(std::nullptr_t) : kind(kPointer), p(nullptr) {}  // NOLINT

  Kind kind;
  union {
    int64_t i;
    uint64_t u;
    double d;
    const char16_t* w;
    const char* s;
    const void* p;
  };
};

constexpr int32_t kFormatFieldLimit = 2048;

// Formats into out (count units, terminator included; count >= 1) and returns
// the number of units written before the terminator. Output that does not fit
// keeps its first count - 1 units and sets *truncated. A null format gives "".
int32_t FormatWideText(char16_t* out, int32_t count, const char16_t* format, const TEFormatArg* args,
                       int32_t argCount, bool* truncated = nullptr);

// Length of a zero-terminated wide text; 0 for null.
int32_t WideLength(const char16_t* text);

// A base-10 number (optional sign) that takes up the whole of a non-empty
// wide text and fits 32 bits; E_FAIL otherwise, out unchanged.
HRESULT ParseWideInteger(const char16_t* text, int32_t* out);

// ---------------------------------------------------------------------------
class TELocalizedString : public TEObject {
  TE_CLASS_INFO(TELocalizedString, TEObject, 0x40003C)

 public:
  // Longest output of Format, terminator included: longer output is cut to
  // its first kFormatBufferSize - 1 units.
  static constexpr int32_t kFormatBufferSize = 2048;
  // Archive property id of the key.
  static constexpr int32_t kKeyPropertyId = 20;

  TELocalizedString() = default;
  // Assign from other.
  TELocalizedString(const TELocalizedString& other);
  // Takes over the other's text, key and state; the other is left empty.
  TELocalizedString(TELocalizedString&& other) noexcept;
  TELocalizedString& operator=(const TELocalizedString& other) { return Assign(other); }
  ~TELocalizedString() override;

  static TELocalizedString FromWideText(const char16_t* text);
  static TELocalizedString FromUtf8(const char* text);
  static TELocalizedString FromString(const TEString& text);
  static TELocalizedString FromMultiByte(const TEString& text, uint32_t codePage);
  static TELocalizedString FromInteger(int32_t value);
  // A string showing the text of the key (resolved on first use).
  static TELocalizedString FromKey(const char* key);

  // --- Class operations -------------------------------------------------------
  // The key under property id 20; after reading, a "[KEY]..." key becomes KEY.
  void SerializeFields(TEStorageStream* stream) override;
  // "Tag": get only, the address of this string.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  // --- Key and resolution -----------------------------------------------------
  // Sets the key and clears resolved, found and formatted; the next
  // Translate resolves it, and later language changes resolve it again.
  void SetKey(const char* key);
  const TEString& GetKey() const { return key_; }
  // Resolves the key when it has not been resolved for the manager's current
  // generation; a key no dictionary holds becomes the text itself.
  void Translate();
  // Uses this manager instead of the process-wide one (no reference held).
  void SetManager(TEDictionaryManager* manager) { manager_ = manager; }
  TEDictionaryManager* GetManager() const { return manager_; }
  bool IsResolved() const { return resolved_; }
  bool IsFound() const { return found_; }
  bool IsFormatted() const { return formatted_; }
  int32_t GetGeneration() const { return generation_; }

  // --- Reading ------------------------------------------------------------------
  // The current text without translating; null when there is no buffer.
  const char16_t* GetWideText() const { return text_; }
  int32_t GetCapacity() const { return capacity_; }
  // The UTF-16 units of the present text before its terminator, without
  // translating first (an unresolved keyed string counts what it holds
  // now); 0 without a text buffer.
  int32_t GetLength() const { return WideLength(text_); }
  // The same as GetLength.
  int32_t Length() const { return GetLength(); }
  // Translates, then the text in UTF-8; empty when there is none.
  TEString GetText();
  // Translates, then writes the text in UTF-8 and a terminator into buffer;
  // true when at least one byte was written (the buffer is made empty otherwise).
  bool ToUtf8(char* buffer, int32_t size);
  // Translates; E_FAIL when size is below the length in units or nothing was
  // converted.
  HRESULT CopyUtf8To(int32_t size, char* buffer);
  bool IsEmpty() const { return !text_ || text_[0] == 0; }
  // Case-sensitive comparison of the texts (a missing text is empty).
  bool Equals(const TELocalizedString& other) const;

  // --- Formatting ---------------------------------------------------------------
  // Translates, then replaces the text by the text taken as a positional format
  // (see FormatWideText) filled with the arguments; the result is never
  // resolved again. Nothing happens while there is no text buffer.
  template <class... Args>
  void Format(const Args&... args) {
    const TEFormatArg list[sizeof...(Args) + 1] = {TEFormatArg(args)..., TEFormatArg()};
    FormatArgs(list, static_cast<int32_t>(sizeof...(Args)));
  }
  void FormatArgs(const TEFormatArg* args, int32_t count);

  // --- Setting and editing ------------------------------------------------------
  void SetWideText(const char16_t* text);
  void SetFromMultiByte(const char* text, uint32_t codePage);
  // The first count units of text (fewer when the text ends first); count < 1: Clear.
  void SetWideRange(int32_t count, const char16_t* text);
  void SetInteger(int32_t value);
  // Frees the text, empties the key, clears resolved and found.
  void Clear();
  void SetCapacity(int32_t n);
  void AppendWide(const char16_t* text);
  void AppendWideCount(const char16_t* text, int32_t count);
  void AppendChar(char16_t c);
  void AppendInteger(int32_t value);
  void AppendMultiByte(const char* text);
  void AppendString(const TEString& text);
  // Translates destination, then appends source's text (a resolved copy of a
  // never-used source). Returns destination.
  static TELocalizedString& Append(TELocalizedString& destination, const TELocalizedString& source);
  void InsertWide(int32_t position, const char16_t* text);
  void InsertMultiByte(int32_t position, const char* text);
  // Removes count units at position; the range is clipped to the text.
  void Erase(int32_t position, int32_t count);
  TELocalizedString& Assign(const TELocalizedString& other);
  // Replaces the first occurrence of pattern by replacement; the string then
  // holds plain text. False for an empty pattern or none found.
  bool ReplaceFirst(const char16_t* replacement, const char16_t* pattern);
  // Turns numeric character references ("&#65;") into their characters, then
  // folds the first horizontal ellipsis into "..." and the first left and
  // right single quotation marks into "'". Stops with false at a malformed
  // reference; otherwise true when a fold replaced something.
  bool DecodeCharacterReferences();
  // After reading: "[KEY]rest" becomes the key KEY and is resolved.
  void ApplyBracketKey();

  // --- Words (separated by U+0020) ----------------------------------------------
  int32_t CountWords() const;
  // Word 0 is the text before the first space; each later word comes with the
  // spaces before it, so appending words 0, 1, 2 ... rebuilds the text.
  TELocalizedString GetWord(int32_t n) const;

 private:
  // The string to read candidate's text from: candidate itself, or, when it
  // was never resolved and has no text, temporary resolved from its key.
  const TELocalizedString* ResolvedSource(const TELocalizedString& candidate, TELocalizedString& temporary) const;
  void AppendUnits(const char16_t* text, int32_t count);

  TEDictionaryManager* manager_ = nullptr;
  TEString key_;
  bool resolved_ = false;
  bool found_ = false;
  int32_t generation_ = 0;
  bool formatted_ = false;
  char16_t* text_ = nullptr;
  int32_t capacity_ = 0;
};

// Owning list of localised strings: a string stored into it is copied.
class TELocalizedStrings : public TEObjectList {
  TE_CLASS_INFO(TELocalizedStrings, TEObjectList, 0x40003E)

 public:
  TELocalizedStrings() = default;
  // A TELocalizedString is stored as a new copy (the caller keeps its own);
  // any other object is stored itself.
  void SetItem(int32_t index, TEObject* object) override;
  // Appends a copy; returns its index.
  int32_t AddCopy(const TELocalizedString& string);
  TELocalizedString* GetString(int32_t index) const;
};
