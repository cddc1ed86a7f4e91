// The text value of the whole system and the free C-string helpers used with it.
//
// A TEString is a zero-terminated single-byte buffer plus its capacity. The
// buffer comes from the calling thread's heap, is null until first needed, and
// its length is always found by scanning for the terminating zero. There is no
// growth factor: an operation that needs room for n characters raises the
// capacity to exactly n.
#pragma once
#include <cstdarg>
#include <cstdint>

#include "base/System/ETypes.h"

class TEStrings;

class TEString {
 public:
  // Largest Format output kept whole; longer output keeps its first
  // kFormatLimit - 1 characters.
  static constexpr int32_t kFormatLimit = 4096;

  TEString() = default;
  TEString(const char* text) { Assign(text); }  // NOLINT: implicit on purpose
  explicit TEString(int32_t value) { *this = value; }
  TEString(const TEString& other) { Assign(other.characters_); }
  TEString(TEString&& other) noexcept : characters_(other.characters_), capacity_(other.capacity_) {
    other.characters_ = nullptr;
    other.capacity_ = 0;
  }
  ~TEString() { Clear(); }

  TEString& operator=(const TEString& other) { return Assign(other.characters_); }
  TEString& operator=(TEString&& other) noexcept;
  TEString& operator=(const char* text) { return Assign(text); }
  TEString& operator=(int32_t value);  // decimal text
  TEString& operator=(char) = delete;  // would silently store the character's code

  // --- Storage ---------------------------------------------------------------
  // n > 0: buffer of n + 1 bytes, contents kept but cut to n characters.
  // n == 0: frees the buffer. Negative n changes nothing.
  void SetCapacity(int32_t n);
  void Clear();
  int32_t GetCapacity() const { return capacity_; }
  // The text; "" when there is no buffer.
  const char* CStr() const { return characters_ ? characters_ : ""; }
  // The raw buffer, null when there is none.
  const char* GetCharacters() const { return characters_; }
  char* GetCharacters() { return characters_; }

  // --- Assigning (the buffer is kept when large enough) ----------------------
  // Null or empty text leaves an empty string but keeps the buffer.
  TEString& Assign(const char* text);
  // As Assign, turning a-z into A-Z.
  TEString& AssignUpper(const char* text);
  // Copies n characters; n < 1 (or null source) frees the buffer.
  TEString& AssignN(const char* source, int32_t n);

  // --- Appending and building ------------------------------------------------
  TEString& Append(const TEString& other);
  TEString& AppendCString(const char* text);
  TEString& AppendN(const char* source, int32_t n);
  TEString& AppendChar(char c);
  TEString& AppendInt(int32_t value);
  // The value as text with the given number of significant digits, in the
  // classic _gcvt form (see EString.cpp).
  TEString& AppendFloat(double value, int32_t digits);
  TEString& Prepend(const char* text);
  // printf-style; output longer than kFormatLimit keeps its first
  // kFormatLimit - 1 characters; empty output frees the buffer.
  TEString& Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
  TEString& FormatV(const char* format, va_list arguments) __attribute__((format(printf, 2, 0)));

  // --- New strings (operands unchanged) --------------------------------------
  TEString Concat(const char* text) const;
  TEString ConcatString(const TEString& other) const;
  // Up to count characters from start; empty (no buffer) when start or count is
  // negative or start is past the end.
  TEString Mid(int32_t start, int32_t count) const;
  TEString From(int32_t start) const;

  // --- Searching (-1: not found) ---------------------------------------------
  // Last occurrence; occurrences may overlap. Null or empty pattern: -1.
  int32_t FindLast(const char* pattern) const;
  // First occurrence ignoring a-z/A-Z case. Null or empty pattern: -1.
  int32_t FindNoCase(const char* pattern) const;
  // First c at or after start (c == 0 finds the terminator at the length);
  // -1 when the string is empty or start is outside 0..length-1.
  int32_t FindChar(int32_t start, char c) const;
  // Every string ends with ""; a null suffix never matches.
  bool EndsWith(const char* suffix) const;
  char LastChar() const;
  int32_t Length() const;
  bool IsEmpty() const { return !characters_ || characters_[0] == 0; }
  // Empty, or only space, tab, line feed, vertical tab, form feed, carriage return.
  bool IsBlank() const;
  // Runs of characters other than ' '.
  int32_t WordCount() const;

  // --- Editing ---------------------------------------------------------------
  // Replaces the first (last when `last`) occurrence of pattern; false when the
  // pattern is null/empty, the string is empty or the pattern does not occur.
  bool ReplaceFirst(const char* pattern, const char* replacement, bool last = false);
  // Removes count characters at offset; a range outside the string changes nothing.
  void Erase(int32_t offset, int32_t count);
  // Cuts to n characters when shorter; returns the new length. Negative n
  // changes nothing.
  int32_t Truncate(int32_t n);
  void TrimLeft();
  void TrimRight();
  bool RemovePrefix(const char* prefix);
  bool RemoveSuffix(const char* suffix);
  // Appends to `list` (value 0) the pieces between separators, in order. A
  // leading or doubled separator gives an empty piece; the text after the last
  // separator is added only when it is not empty.
  void Split(char separator, TEStrings& list) const;

  // --- Comparing and converting ----------------------------------------------
  // -1, 0 or 1. Byte-wise when both have buffers; otherwise -1 when either is
  // non-empty (on whichever side) and 0 when both are empty. Not antisymmetric
  // for a string without a buffer: use operator< for ordering.
  static int32_t Compare(const TEString& a, const TEString& b);
  // -1 when a has no buffer or b is null, else the byte-wise -1/0/1.
  static int32_t CompareCString(const TEString& a, const char* b);
  // Both non-null and equal byte for byte.
  bool IsEqual(const char* text) const;
  // Base-10 integer of the whole text (leading white space and a sign allowed);
  // E_FAIL otherwise, leaving *out unchanged.
  HRESULT ToInt(int32_t* out) const;
  HRESULT ToFloat(float* out) const;

 private:
  // Raises the capacity to n when smaller; false when the buffer could not grow.
  bool Reserve(int32_t n);

  char* characters_ = nullptr;
  int32_t capacity_ = 0;
};

// Text equality and a strict order by text; a string without a buffer equals "".
bool operator==(const TEString& a, const TEString& b);
bool operator==(const TEString& a, const char* b);
bool operator<(const TEString& a, const TEString& b);

TEString ConcatCString(const char* text, const TEString& string);
TEString ConcatInt(const TEString& string, int32_t value);

// ToInt for a C string; E_FAIL for null or empty text.
HRESULT ParseInt(const char* text, int32_t* out);
// Null sorts after everything: 0 when both are null, 1 when one is; else the
// unsigned byte-wise -1/0/1.
int32_t CompareCStrings(const char* a, const char* b);
// djb2 with each byte taken as a signed 8-bit number; null hashes to 5381.
uint32_t HashStringDjb2(const char* text);
// Offset of the first ".RZX" ignoring case, or -1.
int32_t FindRZXExtension(const char* fileName);
// "[NAME]rest" -> NAME (an empty name frees out); E_FAIL for null, empty, no
// leading '[' or no ']', leaving out unchanged.
HRESULT ParseBracketName(TEString& out, const char* text);
