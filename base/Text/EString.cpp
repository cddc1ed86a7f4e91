#include "base/Text/EString.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "base/Memory/EHeap.h"
#include "base/Text/EStrings.h"

namespace {

// The C library's white space in the "C" locale.
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The C library's upper-casing in the "C" locale: a-z only.
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

int32_t Sign(int value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

int32_t LengthOf(const char* text) { return static_cast<int32_t>(strlen(text)); }

// Offset of p inside the buffer [begin, begin + capacity], or -1. Lets the
// appending operations take a source that lies in their own buffer, which a
// reallocation would otherwise leave dangling.
ptrdiff_t OffsetIn(const char* p, const char* begin, int32_t capacity) {
  if (!begin || !p) return -1;
  const uintptr_t at = reinterpret_cast<uintptr_t>(p);
  const uintptr_t start = reinterpret_cast<uintptr_t>(begin);
  if (at < start || at > start + static_cast<uintptr_t>(capacity)) return -1;
  return static_cast<ptrdiff_t>(at - start);
}

// Base-10 conversion of a whole text as the 32-bit C library does it: leading
// white space and a sign are accepted, every other character must be part of
// the number. Values beyond the 32-bit range are clamped to it (as a 32-bit
// strtol does) and still succeed.
HRESULT ParseWholeInt(const char* text, int32_t* out) {
  if (!text || !text[0]) return E_FAIL;
  char* end = nullptr;
  long long value = strtoll(text, &end, 10);
  if (*end != 0) return E_FAIL;
  if (value > INT32_MAX) value = INT32_MAX;
  if (value < INT32_MIN) value = INT32_MIN;
  if (out) *out = static_cast<int32_t>(value);
  return S_OK;
}

// ---------------------------------------------------------------------------
// Float to text in the form of the classic C runtime's _gcvt, built here so
// that the text is the same on every platform:
// - the value is reduced to 17 significant decimal digits and those digits are
//   rounded half-up (on the digit string) to the requested number of digits;
// - with d the decimal exponent of the unrounded value (value = m x 10^d,
//   1 <= m < 10), fixed notation is used when -1 <= d <= digits - 1, else
//   exponent notation with at least three exponent digits;
// - trailing zeros after the decimal point are removed but the point stays;
//   fixed output without decimals has no point.
// Examples: (1.0, 5) "1.", (0.5, 5) "0.5", (0.0, 5) "0.", (12345.0, 5) "12345",
// (123456.0, 5) "1.2346e+005", (0.05, 5) "5.e-002", (2.5, 1) "3",
// (99999.9, 5) "100000". Infinities and NaNs give that runtime's full tokens
// "1.#INF", "1.#QNAN", "1.#SNAN" and "1.#IND" (with "-" for a set sign bit).
// Digits are clamped to 1..kMaxGcvtDigits.
constexpr int kMaxGcvtDigits = 64;
constexpr size_t kGcvtBufferSize = kMaxGcvtDigits + 16;

void FormatGcvt(double value, int digits, char* out) {
  if (digits < 1) digits = 1;
  if (digits > kMaxGcvtDigits) digits = kMaxGcvtDigits;
  char* p = out;
  if (std::signbit(value)) *p++ = '-';

  if (std::isinf(value)) {
    strcpy(p, "1.#INF");
    return;
  }
  if (std::isnan(value)) {
    uint64_t bits;
    memcpy(&bits, &value, sizeof bits);
    const uint64_t mantissa = bits & 0x000FFFFFFFFFFFFFull;
    const uint64_t quietBit = 0x0008000000000000ull;
    if (!(mantissa & quietBit))
      strcpy(p, "1.#SNAN");
    else if (mantissa == quietBit && std::signbit(value))
      strcpy(p, "1.#IND");  // the processor's default NaN
    else
      strcpy(p, "1.#QNAN");
    return;
  }

  // 17 significant digits and the decimal-point position: value = 0.DIGITS x 10^point.
  char exact[17 + 1] = "0";
  int point = 0;
  if (value != 0) {
    char scientific[40];
    snprintf(scientific, sizeof scientific, "%.16e", std::fabs(value));  // d.dddddddddddddddde+XX
    exact[0] = scientific[0];
    memcpy(exact + 1, scientific + 2, 16);
    exact[17] = 0;
    point = atoi(strchr(scientific, 'e') + 1) + 1;
  }
  const bool exponentForm = point - 1 < -1 || point - 1 > digits - 1;
  const int decimals = digits - point;  // fixed notation: decimals from the unrounded point

  // Round the digit string to `digits` digits, half-up; rounded[0] takes a carry.
  char rounded[kMaxGcvtDigits + 2];
  rounded[0] = '0';
  const char* next = exact;
  for (int i = 1; i <= digits; ++i) rounded[i] = *next ? *next++ : '0';
  rounded[digits + 1] = 0;
  if (*next >= '5') {
    int i = digits;
    while (rounded[i] == '9') rounded[i--] = '0';
    rounded[i] += 1;
  }
  const char* kept = rounded + 1;
  if (rounded[0] == '1') {
    kept = rounded;  // 9.99.. became 10.0..: one more integral digit
    ++point;
  }

  if (exponentForm) {
    *p++ = kept[0];
    if (digits > 1) {
      *p++ = '.';
      memcpy(p, kept + 1, digits - 1);
      p += digits - 1;
    }
    int exponent = point - 1;
    *p++ = 'e';
    *p++ = exponent < 0 ? '-' : '+';
    if (exponent < 0) exponent = -exponent;
    // Three digits cover every double exponent (at most 324).
    *p++ = static_cast<char>('0' + exponent / 100);
    *p++ = static_cast<char>('0' + exponent / 10 % 10);
    *p++ = static_cast<char>('0' + exponent % 10);
  } else {
    if (point <= 0) {
      *p++ = '0';
    } else {
      memcpy(p, kept, point);
      p += point;
      kept += point;
    }
    if (decimals > 0) {
      *p++ = '.';
      memcpy(p, kept, decimals);
      p += decimals;
    }
  }
  *p = 0;

  // Drop the zeros that end the fraction, keeping the point and any exponent.
  char* dot = strchr(out, '.');
  if (!dot) return;
  char* fractionEnd = strchr(dot, 'e');
  if (!fractionEnd) fractionEnd = p;
  char* last = fractionEnd - 1;
  while (*last == '0') --last;
  memmove(last + 1, fractionEnd, strlen(fractionEnd) + 1);
}

// A fresh string holding a followed by b, allocated once with exactly the
// sum of the lengths.
TEString Joined(const char* a, int32_t lengthA, const char* b, int32_t lengthB) {
  TEString result;
  if (lengthA > INT32_MAX - lengthB || lengthA + lengthB == 0) return result;
  result.SetCapacity(lengthA + lengthB);
  result.AppendN(a, lengthA);
  result.AppendN(b, lengthB);
  return result;
}

}  // namespace

// ---------------------------------------------------------------------------
// Storage

TEString& TEString::operator=(TEString&& other) noexcept {
  if (this != &other) {
    Clear();
    characters_ = other.characters_;
    capacity_ = other.capacity_;
    other.characters_ = nullptr;
    other.capacity_ = 0;
  }
  return *this;
}

TEString& TEString::operator=(int32_t value) {
  char text[16];
  snprintf(text, sizeof text, "%d", value);
  return Assign(text);
}

void TEString::SetCapacity(int32_t n) {
  if (n == capacity_ || n < 0) return;
  if (n == 0) {
    Clear();
    return;
  }
  char* grown = static_cast<char*>(ThreadHeapRealloc(characters_, static_cast<size_t>(n) + 1));
  if (!grown) return;  // the old buffer is still valid and unchanged
  // A fresh block starts as an empty text rather than as whatever it held.
  if (!characters_) grown[0] = 0;
  grown[n] = 0;
  characters_ = grown;
  capacity_ = n;
}

void TEString::Clear() {
  if (characters_) ThreadHeapFree(characters_);
  characters_ = nullptr;
  capacity_ = 0;
}

bool TEString::Reserve(int32_t n) {
  if (capacity_ < n) SetCapacity(n);
  return capacity_ >= n && characters_;
}

// ---------------------------------------------------------------------------
// Assigning. A source inside the own buffer is at most capacity characters
// long, so these never reallocate under it; memmove covers the overlap.

TEString& TEString::Assign(const char* text) {
  if (!text || !text[0]) {
    if (characters_) characters_[0] = 0;
    return *this;
  }
  const int32_t n = LengthOf(text);
  if (Reserve(n)) memmove(characters_, text, static_cast<size_t>(n) + 1);
  return *this;
}

TEString& TEString::AssignUpper(const char* text) {
  if (!text || !text[0]) {
    if (characters_) characters_[0] = 0;
    return *this;
  }
  const int32_t n = LengthOf(text);
  if (!Reserve(n)) return *this;
  // Front to back: a source at or behind the destination is read before written.
  for (int32_t i = 0; i < n; ++i) characters_[i] = Upper(text[i]);
  characters_[n] = 0;
  return *this;
}

TEString& TEString::AssignN(const char* source, int32_t n) {
  if (n < 1 || !source) {
    Clear();
    return *this;
  }
  const ptrdiff_t offset = OffsetIn(source, characters_, capacity_);
  if (!Reserve(n)) return *this;
  if (offset >= 0) source = characters_ + offset;
  memmove(characters_, source, n);
  characters_[n] = 0;
  return *this;
}

// ---------------------------------------------------------------------------
// Appending and building

TEString& TEString::Append(const TEString& other) { return AppendN(other.characters_, other.Length()); }

TEString& TEString::AppendCString(const char* text) {
  if (!text || !text[0]) return *this;
  return AppendN(text, LengthOf(text));
}

TEString& TEString::AppendN(const char* source, int32_t n) {
  if (!source || n <= 0) return *this;
  const int32_t length = Length();
  if (n > INT32_MAX - length) return *this;
  const ptrdiff_t offset = OffsetIn(source, characters_, capacity_);
  if (!Reserve(length + n)) return *this;
  if (offset >= 0) source = characters_ + offset;
  memmove(characters_ + length, source, n);
  characters_[length + n] = 0;
  return *this;
}

TEString& TEString::AppendChar(char c) {
  const int32_t length = Length();
  if (length == INT32_MAX || !Reserve(length + 1)) return *this;
  characters_[length] = c;
  characters_[length + 1] = 0;
  return *this;
}

TEString& TEString::AppendInt(int32_t value) {
  char text[16];
  snprintf(text, sizeof text, "%d", value);
  return AppendCString(text);
}

TEString& TEString::AppendFloat(double value, int32_t digits) {
  char text[kGcvtBufferSize];
  FormatGcvt(value, digits, text);
  return AppendCString(text);
}

TEString& TEString::Prepend(const char* text) {
  if (!text || !text[0]) return *this;
  if (OffsetIn(text, characters_, capacity_) >= 0) {
    TEString copy(text);  // the move below would overwrite the source
    return Prepend(copy.characters_);
  }
  const int32_t n = LengthOf(text);
  const int32_t length = Length();
  if (n > INT32_MAX - length || !Reserve(length + n)) return *this;
  memmove(characters_ + n, characters_, static_cast<size_t>(length) + 1);
  memcpy(characters_, text, n);
  return *this;
}

TEString& TEString::Format(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  FormatV(format, arguments);
  va_end(arguments);
  return *this;
}

TEString& TEString::FormatV(const char* format, va_list arguments) {
  if (!format) {
    Clear();
    return *this;
  }
  // One byte beyond the limit so that an output of exactly kFormatLimit
  // characters still has its terminator.
  char buffer[kFormatLimit + 1];
  const int written = vsnprintf(buffer, sizeof buffer, format, arguments);
  if (written < 0) buffer[0] = 0;  // an encoding error produces nothing usable
  if (written > kFormatLimit) buffer[kFormatLimit - 1] = 0;
  if (!buffer[0]) {
    Clear();
    return *this;
  }
  return Assign(buffer);
}

// ---------------------------------------------------------------------------
// New strings

TEString TEString::Concat(const char* text) const {
  return Joined(characters_, Length(), text, text ? LengthOf(text) : 0);
}

TEString TEString::ConcatString(const TEString& other) const {
  return Joined(characters_, Length(), other.characters_, other.Length());
}

TEString ConcatCString(const char* text, const TEString& string) {
  return Joined(text, text ? static_cast<int32_t>(strlen(text)) : 0, string.GetCharacters(), string.Length());
}

TEString ConcatInt(const TEString& string, int32_t value) {
  char text[16];
  snprintf(text, sizeof text, "%d", value);
  return Joined(string.GetCharacters(), string.Length(), text, static_cast<int32_t>(strlen(text)));
}

TEString TEString::Mid(int32_t start, int32_t count) const {
  TEString result;
  const int32_t length = Length();
  if (start < 0 || count < 0 || start >= length) return result;
  result.AssignN(characters_ + start, count < length - start ? count : length - start);
  return result;
}

TEString TEString::From(int32_t start) const {
  const int32_t length = Length();
  if (start < 0 || start >= length) return TEString();
  return Mid(start, length - start);
}

// ---------------------------------------------------------------------------
// Searching

int32_t TEString::FindLast(const char* pattern) const {
  if (!characters_ || !pattern || !pattern[0]) return -1;
  const int32_t n = LengthOf(pattern);
  for (int32_t at = Length() - n; at >= 0; --at)
    if (memcmp(characters_ + at, pattern, n) == 0) return at;
  return -1;
}

int32_t TEString::FindNoCase(const char* pattern) const {
  if (IsEmpty() || !pattern || !pattern[0]) return -1;
  const int32_t n = LengthOf(pattern);
  for (int32_t at = 0, last = Length() - n; at <= last; ++at) {
    int32_t i = 0;
    while (i < n && Upper(characters_[at + i]) == Upper(pattern[i])) ++i;
    if (i == n) return at;
  }
  return -1;
}

int32_t TEString::FindChar(int32_t start, char c) const {
  const int32_t length = Length();
  if (length == 0 || start < 0 || start >= length) return -1;
  // The terminator is searched too, so that c == 0 finds it.
  const void* hit = memchr(characters_ + start, c, static_cast<size_t>(length - start) + 1);
  return hit ? static_cast<int32_t>(static_cast<const char*>(hit) - characters_) : -1;
}

bool TEString::EndsWith(const char* suffix) const {
  if (!suffix) return false;
  const int32_t n = LengthOf(suffix);
  if (n == 0) return true;
  const int32_t length = Length();
  return n <= length && memcmp(characters_ + length - n, suffix, n) == 0;
}

char TEString::LastChar() const {
  const int32_t length = Length();
  return length ? characters_[length - 1] : 0;
}

int32_t TEString::Length() const { return characters_ ? LengthOf(characters_) : 0; }

bool TEString::IsBlank() const {
  if (characters_)
    for (const char* p = characters_; *p; ++p)
      if (!IsSpace(*p)) return false;
  return true;
}

int32_t TEString::WordCount() const {
  int32_t words = 0;
  if (characters_)
    for (const char* p = characters_; *p; ++p)
      if (*p != ' ' && (p == characters_ || p[-1] == ' ')) ++words;
  return words;
}

// ---------------------------------------------------------------------------
// Editing

bool TEString::ReplaceFirst(const char* pattern, const char* replacement, bool last) {
  if (!pattern || !pattern[0] || IsEmpty()) return false;
  int32_t at;
  if (last) {
    at = FindLast(pattern);
  } else {
    const char* hit = strstr(characters_, pattern);
    at = hit ? static_cast<int32_t>(hit - characters_) : -1;
  }
  if (at < 0) return false;

  const char* tail = characters_ + at + LengthOf(pattern);
  const int32_t tailLength = LengthOf(tail);
  const int32_t replacementLength = replacement ? LengthOf(replacement) : 0;
  TEString rebuilt;
  rebuilt.SetCapacity(at + replacementLength + tailLength);
  rebuilt.AppendN(characters_, at);
  rebuilt.AppendN(replacement, replacementLength);
  rebuilt.AppendN(tail, tailLength);
  *this = std::move(rebuilt);
  return true;
}

void TEString::Erase(int32_t offset, int32_t count) {
  const int32_t length = Length();
  if (offset < 0 || count <= 0 || offset > length || count > length - offset) return;
  memmove(characters_ + offset, characters_ + offset + count,
          static_cast<size_t>(length - offset - count) + 1);
}

int32_t TEString::Truncate(int32_t n) {
  const int32_t length = Length();
  if (n < 0 || n >= length) return length;
  characters_[n] = 0;
  return n;
}

void TEString::TrimLeft() {
  if (!characters_) return;
  int32_t n = 0;
  while (IsSpace(characters_[n])) ++n;
  Erase(0, n);
}

void TEString::TrimRight() {
  int32_t length = Length();
  while (length > 0 && IsSpace(characters_[length - 1])) --length;
  Truncate(length);
}

bool TEString::RemovePrefix(const char* prefix) {
  if (!characters_ || !prefix) return false;
  const int32_t n = LengthOf(prefix);
  if (strncmp(characters_, prefix, n) != 0) return false;
  Erase(0, n);
  return true;
}

bool TEString::RemoveSuffix(const char* suffix) {
  if (!EndsWith(suffix)) return false;
  Truncate(Length() - LengthOf(suffix));
  return true;
}

void TEString::Split(char separator, TEStrings& list) const {
  // Only the buffer is used once the loop starts: the string may itself be an
  // item of `list`, and adding to the list may move it (but not its buffer).
  const char* p = characters_;
  if (!p) return;
  TEString piece;
  for (;;) {
    const char* end = p;
    while (*end && *end != separator) ++end;
    if (!*end) {
      if (end > p) list.Add(p, 0);
      return;
    }
    piece.AssignN(p, static_cast<int32_t>(end - p));
    list.Add(piece.CStr(), 0);
    p = end + 1;
  }
}

// ---------------------------------------------------------------------------
// Comparing and converting (strcmp compares bytes as unsigned char)

int32_t TEString::Compare(const TEString& a, const TEString& b) {
  if (a.characters_ && b.characters_) return Sign(strcmp(a.characters_, b.characters_));
  return a.IsEmpty() && b.IsEmpty() ? 0 : -1;
}

int32_t TEString::CompareCString(const TEString& a, const char* b) {
  if (!a.characters_ || !b) return -1;
  return Sign(strcmp(a.characters_, b));
}

bool TEString::IsEqual(const char* text) const {
  return characters_ && text && strcmp(characters_, text) == 0;
}

HRESULT TEString::ToInt(int32_t* out) const { return ParseWholeInt(characters_, out); }

HRESULT TEString::ToFloat(float* out) const {
  if (IsEmpty()) return E_FAIL;
  // The classic runtime reads decimal numbers only; it stops at the "x" of a
  // hexadecimal float and at "inf" or "nan", so those never convert whole.
  const char* p = characters_;
  while (IsSpace(*p)) ++p;
  for (const char* q = p; *q; ++q)
    if (!strchr("0123456789+-.eE", *q)) return E_FAIL;
  char* end = nullptr;
  const double value = strtod(characters_, &end);
  if (*end != 0) return E_FAIL;
  if (out) *out = static_cast<float>(value);
  return S_OK;
}

bool operator==(const TEString& a, const TEString& b) { return strcmp(a.CStr(), b.CStr()) == 0; }
bool operator==(const TEString& a, const char* b) { return strcmp(a.CStr(), b ? b : "") == 0; }
bool operator<(const TEString& a, const TEString& b) { return strcmp(a.CStr(), b.CStr()) < 0; }

// ---------------------------------------------------------------------------
// Free C-string functions

HRESULT ParseInt(const char* text, int32_t* out) { return ParseWholeInt(text, out); }

int32_t CompareCStrings(const char* a, const char* b) {
  if (!a || !b) return !a && !b ? 0 : 1;
  return Sign(strcmp(a, b));
}

uint32_t HashStringDjb2(const char* text) {
  uint32_t h = 5381;
  if (!text) return h;
  // Each byte is taken as a signed 8-bit value, widened modulo 2^32.
  const auto byte = [text](size_t i) { return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(text[i]))); };
  const size_t length = strlen(text);
  size_t i = 0;
  // Four bytes a step: h * 33^4 + (b0 * 33^3 + b1 * 33^2 + b2 * 33 + b3). The
  // bytes' share does not depend on h, so only one multiply and one add stay
  // on the chain through h.
  for (; i + 4 <= length; i += 4)
    h = h * 1185921u + (byte(i) * 35937u + byte(i + 1) * 1089u + byte(i + 2) * 33u + byte(i + 3));
  for (; i < length; ++i) h = h * 33u + byte(i);
  return h;
}

int32_t FindRZXExtension(const char* fileName) {
  if (!fileName) return -1;
  static const char kExtension[] = ".RZX";
  for (const char* p = fileName; *p; ++p) {
    int i = 0;
    while (i < 4 && Upper(p[i]) == kExtension[i]) ++i;
    if (i == 4) return static_cast<int32_t>(p - fileName);
  }
  return -1;
}

HRESULT ParseBracketName(TEString& out, const char* text) {
  if (!text || text[0] != '[') return E_FAIL;
  const char* close = strchr(text + 1, ']');
  if (!close) return E_FAIL;
  out.AssignN(text + 1, static_cast<int32_t>(close - text - 1));
  return S_OK;
}
