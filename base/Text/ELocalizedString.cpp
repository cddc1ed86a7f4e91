#include "base/Text/ELocalizedString.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "base/Text/EDictionary.h"
#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "platform/Text.h"

// ---------------------------------------------------------------------------
// Small helpers.

int32_t WideLength(const char16_t* text) {
  if (!text) return 0;
  int32_t n = 0;
  while (text[n]) ++n;
  return n;
}

namespace {

// Parses count units as a base-10 number with an optional sign.
HRESULT ParseWideDigits(const char16_t* text, int32_t count, int32_t* out) {
  if (!text || count <= 0) return E_FAIL;
  int32_t i = 0;
  bool negative = false;
  if (text[0] == u'-' || text[0] == u'+') {
    negative = text[0] == u'-';
    i = 1;
  }
  if (i == count) return E_FAIL;
  int64_t value = 0;
  for (; i < count; ++i) {
    const char16_t c = text[i];
    if (c < u'0' || c > u'9') return E_FAIL;
    value = value * 10 + (c - u'0');
    if (value > int64_t{INT32_MAX} + 1) return E_FAIL;
  }
  if (negative) value = -value;
  if (value > INT32_MAX || value < INT32_MIN) return E_FAIL;
  *out = static_cast<int32_t>(value);
  return S_OK;
}

// Index of the first occurrence of pattern (length patternLength) in text, or -1.
int32_t FindWide(const char16_t* text, const char16_t* pattern, int32_t patternLength) {
  if (!text || patternLength <= 0) return -1;
  for (int32_t i = 0; text[i]; ++i) {
    int32_t j = 0;
    while (j < patternLength && text[i + j] == pattern[j]) ++j;
    if (j == patternLength) return i;
  }
  return -1;
}

const char16_t kEllipsis[] = {0x2026, 0};
const char16_t kThreeDots[] = u"...";
const char16_t kLeftSingleQuote[] = {0x2018, 0};
const char16_t kRightSingleQuote[] = {0x2019, 0};
const char16_t kApostrophe[] = u"'";

}  // namespace

HRESULT ParseWideInteger(const char16_t* text, int32_t* out) {
  return ParseWideDigits(text, WideLength(text), out);
}

// ---------------------------------------------------------------------------
// Positional formatter.

TEFormatArg::TEFormatArg(const TELocalizedString& v) : kind(kWideText), w(v.GetWideText() ? v.GetWideText() : u"") {}

namespace {

struct WideOut {
  char16_t* out;
  int32_t limit;  // units available before the terminator
  int32_t length = 0;
  bool truncated = false;

  void Put(char16_t c) {
    if (length < limit) {
      out[length++] = c;
    } else {
      truncated = true;
    }
  }
  void Repeat(char16_t c, int32_t n) {
    for (int32_t i = 0; i < n; ++i) Put(c);
  }
  void PutUnits(const char16_t* text, int32_t n) {
    for (int32_t i = 0; i < n; ++i) Put(text[i]);
  }
  void PutAscii(const char* text) {
    for (; *text; ++text) Put(static_cast<char16_t>(static_cast<unsigned char>(*text)));
  }
};

struct FieldRules {
  bool left = false;
  bool plus = false;
  bool space = false;
  bool alternate = false;
  bool zero = false;
  int32_t width = 0;
  int32_t precision = -1;  // -1: none
};

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Reads digits into a value capped at cap.
int32_t ReadNumber(const char16_t*& p, int32_t cap) {
  int32_t value = 0;
  while (IsDigit(*p)) {
    value = value * 10 + (*p - u'0');
    if (value > cap) value = cap;
    ++p;
  }
  return value;
}

bool IsIntegerArg(const TEFormatArg& arg) {
  return arg.kind == TEFormatArg::kInt || arg.kind == TEFormatArg::kUInt || arg.kind == TEFormatArg::kInt64 ||
         arg.kind == TEFormatArg::kUInt64;
}

bool IsSignedArg(const TEFormatArg& arg) {
  return arg.kind == TEFormatArg::kInt || arg.kind == TEFormatArg::kInt64;
}

// The value of an integer argument as C's unsigned conversions see it: a
// 32-bit argument is taken at its own width.
unsigned long long UnsignedValue(const TEFormatArg& arg) {
  if (arg.kind == TEFormatArg::kInt) return static_cast<uint32_t>(static_cast<int32_t>(arg.i));
  if (arg.kind == TEFormatArg::kInt64) return static_cast<unsigned long long>(arg.i);
  return arg.u;
}

// Builds a narrow printf format from checked parts: flags, "*", ".*" when a
// precision is set, the length text and the conversion.
void BuildNarrowFormat(char* pattern, const FieldRules& c, const char* length, char conversion) {
  char* p = pattern;
  *p++ = '%';
  if (c.left) *p++ = '-';
  if (c.plus) *p++ = '+';
  if (c.space) *p++ = ' ';
  if (c.alternate) *p++ = '#';
  if (c.zero) *p++ = '0';
  *p++ = '*';
  if (c.precision >= 0) {
    *p++ = '.';
    *p++ = '*';
  }
  for (; *length; ++length) *p++ = *length;
  *p++ = conversion;
  *p = 0;
}

// Pads text of n units to the field width.
void PutField(WideOut& out, const FieldRules& c, const char16_t* text, int32_t n) {
  const int32_t pad = c.width > n ? c.width - n : 0;
  if (!c.left) out.Repeat(u' ', pad);
  out.PutUnits(text, n);
  if (c.left) out.Repeat(u' ', pad);
}

// Narrow output of snprintf: digits, signs, letters and spaces only.
constexpr int32_t kNarrowBufferSize = 2 * kFormatFieldLimit + 512;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
void PutInteger(WideOut& out, const FieldRules& c, char conversion, const TEFormatArg& arg) {
  char pattern[24];
  char narrow[kNarrowBufferSize];
  const int32_t precision = c.precision;
  if ((conversion == 'd' || conversion == 'i') && IsSignedArg(arg)) {
    BuildNarrowFormat(pattern, c, "ll", 'd');
    const long long value = arg.kind == TEFormatArg::kInt ? static_cast<int32_t>(arg.i) : arg.i;
    if (precision >= 0)
      std::snprintf(narrow, sizeof narrow, pattern, c.width, precision, value);
    else
      std::snprintf(narrow, sizeof narrow, pattern, c.width, value);
  } else {
    BuildNarrowFormat(pattern, c, "ll", conversion == 'd' || conversion == 'i' ? 'u' : conversion);
    const unsigned long long value = UnsignedValue(arg);
    if (precision >= 0)
      std::snprintf(narrow, sizeof narrow, pattern, c.width, precision, value);
    else
      std::snprintf(narrow, sizeof narrow, pattern, c.width, value);
  }
  out.PutAscii(narrow);
}

void PutFloat(WideOut& out, const FieldRules& c, char conversion, double value) {
  char pattern[24];
  char narrow[kNarrowBufferSize];
  BuildNarrowFormat(pattern, c, "", conversion);
  if (c.precision >= 0)
    std::snprintf(narrow, sizeof narrow, pattern, c.width, c.precision, value);
  else
    std::snprintf(narrow, sizeof narrow, pattern, c.width, value);
  out.PutAscii(narrow);
}
#pragma GCC diagnostic pop

void PutText(WideOut& out, const FieldRules& c, const TEFormatArg& arg) {
  static const char16_t kNull[] = u"(null)";
  if (arg.kind == TEFormatArg::kWideText) {
    const char16_t* text = arg.w ? arg.w : kNull;
    int32_t n = 0;
    while (text[n] && (c.precision < 0 || n < c.precision)) ++n;
    PutField(out, c, text, n);
    return;
  }
  if (!arg.s) {
    PutField(out, c, kNull, c.precision >= 0 && c.precision < 6 ? c.precision : 6);
    return;
  }
  const size_t bytes = std::strlen(arg.s);
  if (bytes == 0 || bytes > INT32_MAX / 2) {
    PutField(out, c, u"", 0);
    return;
  }
  const int32_t byteCount = static_cast<int32_t>(bytes);
  auto* wide = static_cast<char16_t*>(ThreadHeapAlloc((static_cast<size_t>(byteCount) + 1) * sizeof(char16_t)));
  if (!wide) return;
  int32_t n = plat::MultiByteToWideChar(plat::kCodePageUtf8, 0, arg.s, byteCount, wide, byteCount);
  if (c.precision >= 0 && n > c.precision) n = c.precision;
  PutField(out, c, wide, n);
  ThreadHeapFree(wide);
}

}  // namespace

int32_t FormatWideText(char16_t* out, int32_t count, const char16_t* format, const TEFormatArg* args,
                       int32_t argCount, bool* truncated) {
  if (truncated) *truncated = false;
  if (!out || count < 1) return 0;
  WideOut writer{out, count - 1};
  if (!args) argCount = 0;
  int32_t next = 0;  // the argument a conversion without a position takes
  const char16_t* p = format ? format : u"";
  while (*p) {
    if (*p != u'%') {
      writer.Put(*p++);
      continue;
    }
    const char16_t* start = p++;
    if (*p == u'%') {
      writer.Put(u'%');
      ++p;
      continue;
    }
    bool bad = false;
    // An argument by position ("n$") or the next one in turn.
    auto takeArgument = [&](const char16_t*& q) -> const TEFormatArg* {
      int32_t index = -1;
      if (IsDigit(*q)) {
        const char16_t* digits = q;
        const int32_t n = ReadNumber(digits, INT32_MAX / 16);
        if (*digits == u'$' && n >= 1) {
          index = n - 1;
          q = digits + 1;
        }
      }
      if (index < 0) index = next++;
      if (index >= argCount) return nullptr;
      return &args[index];
    };
    // Position of the conversion's own argument.
    int32_t position = -1;
    if (IsDigit(*p) && *p != u'0') {
      const char16_t* digits = p;
      const int32_t n = ReadNumber(digits, INT32_MAX / 16);
      if (*digits == u'$') {
        position = n - 1;
        p = digits + 1;
      }
    }
    FieldRules field;
    for (;; ++p) {
      if (*p == u'-') field.left = true;
      else if (*p == u'+') field.plus = true;
      else if (*p == u' ') field.space = true;
      else if (*p == u'#') field.alternate = true;
      else if (*p == u'0') field.zero = true;
      else break;
    }
    if (*p == u'*') {
      ++p;
      const TEFormatArg* arg = takeArgument(p);
      if (!arg || !IsIntegerArg(*arg)) {
        bad = true;
      } else {
        int64_t width = IsSignedArg(*arg) ? arg->i : static_cast<int64_t>(arg->u > INT32_MAX ? INT32_MAX : arg->u);
        if (width < 0) {
          field.left = true;
          width = width < -int64_t{INT32_MAX} ? INT32_MAX : -width;
        }
        field.width = width > kFormatFieldLimit ? kFormatFieldLimit : static_cast<int32_t>(width);
      }
    } else {
      field.width = ReadNumber(p, kFormatFieldLimit);
    }
    if (*p == u'.') {
      ++p;
      if (*p == u'*') {
        ++p;
        const TEFormatArg* arg = takeArgument(p);
        if (!arg || !IsIntegerArg(*arg)) {
          bad = true;
        } else {
          const int64_t value =
              IsSignedArg(*arg) ? arg->i : static_cast<int64_t>(arg->u > INT32_MAX ? INT32_MAX : arg->u);
          field.precision = value < 0 ? -1 : (value > kFormatFieldLimit ? kFormatFieldLimit : static_cast<int32_t>(value));
        }
      } else {
        field.precision = ReadNumber(p, kFormatFieldLimit);
      }
    }
    // Length modifiers: accepted and ignored.
    for (;;) {
      if (*p == u'h' || *p == u'l' || *p == u'L' || *p == u'w' || *p == u'z' || *p == u'j' || *p == u't' ||
          *p == u'q') {
        ++p;
      } else if (*p == u'I') {
        ++p;
        if ((p[0] == u'3' && p[1] == u'2') || (p[0] == u'6' && p[1] == u'4')) p += 2;
      } else {
        break;
      }
    }
    const char16_t conversion = *p;
    if (conversion == 0) {
      writer.PutUnits(start, static_cast<int32_t>(p - start));
      break;
    }
    ++p;
    const TEFormatArg* arg = nullptr;
    if (!bad) {
      int32_t index = position;
      if (index < 0) index = next++;
      if (index < argCount) arg = &args[index];
    }
    if (arg) {
      switch (conversion) {
        case u'd': case u'i': case u'u': case u'o': case u'x': case u'X':
          if (IsIntegerArg(*arg)) PutInteger(writer, field, static_cast<char>(conversion), *arg);
          else arg = nullptr;
          break;
        case u'c': case u'C':
          if (IsIntegerArg(*arg)) {
            const char16_t unit = static_cast<char16_t>(UnsignedValue(*arg) & 0xFFFF);
            PutField(writer, field, &unit, unit ? 1 : 0);
          } else {
            arg = nullptr;
          }
          break;
        case u's': case u'S':
          if (arg->kind == TEFormatArg::kWideText || arg->kind == TEFormatArg::kText) PutText(writer, field, *arg);
          else arg = nullptr;
          break;
        case u'e': case u'E': case u'f': case u'F': case u'g': case u'G': case u'a': case u'A':
          if (arg->kind == TEFormatArg::kDouble) PutFloat(writer, field, static_cast<char>(conversion), arg->d);
          else arg = nullptr;
          break;
        case u'p':
          if (arg->kind == TEFormatArg::kPointer) {
            char narrow[24];
            std::snprintf(narrow, sizeof narrow, "%016llX",
                          static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(arg->p)));
            char16_t wide[24];
            int32_t n = 0;
            for (; narrow[n]; ++n) wide[n] = static_cast<char16_t>(narrow[n]);
            PutField(writer, field, wide, n);
          } else {
            arg = nullptr;
          }
          break;
        default:  // "%n" and unknown conversions
          arg = nullptr;
          break;
      }
    }
    if (!arg) writer.PutUnits(start, static_cast<int32_t>(p - start));
  }
  out[writer.length] = 0;
  if (truncated) *truncated = writer.truncated;
  return writer.length;
}

// ---------------------------------------------------------------------------
// TELocalizedString: construction.

TELocalizedString::TELocalizedString(const TELocalizedString& other) : TEObject() { Assign(other); }

TELocalizedString::TELocalizedString(TELocalizedString&& other) noexcept
    : TEObject(),
      manager_(other.manager_),
      key_(std::move(other.key_)),
      resolved_(other.resolved_),
      found_(other.found_),
      generation_(other.generation_),
      formatted_(other.formatted_),
      text_(other.text_),
      capacity_(other.capacity_) {
  other.text_ = nullptr;
  other.capacity_ = 0;
  other.resolved_ = other.found_ = other.formatted_ = false;
  other.generation_ = 0;
}

TELocalizedString::~TELocalizedString() {
  ThreadHeapFree(text_);
  text_ = nullptr;
  capacity_ = 0;
  manager_ = nullptr;
}

TELocalizedString TELocalizedString::FromWideText(const char16_t* text) {
  TELocalizedString s;
  s.SetWideText(text);
  return s;
}

TELocalizedString TELocalizedString::FromUtf8(const char* text) {
  TELocalizedString s;
  s.SetFromMultiByte(text, plat::kCodePageUtf8);
  return s;
}

TELocalizedString TELocalizedString::FromString(const TEString& text) { return FromUtf8(text.CStr()); }

TELocalizedString TELocalizedString::FromMultiByte(const TEString& text, uint32_t codePage) {
  TELocalizedString s;
  s.SetFromMultiByte(text.CStr(), codePage);
  return s;
}

TELocalizedString TELocalizedString::FromInteger(int32_t value) {
  TELocalizedString s;
  s.SetInteger(value);
  return s;
}

TELocalizedString TELocalizedString::FromKey(const char* key) {
  TELocalizedString s;
  s.SetKey(key);
  return s;
}

// ---------------------------------------------------------------------------
// Class operations.

void TELocalizedString::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeString(key_, kKeyPropertyId);
  if (stream->GetMode() & kStorageModeRead) {
    // A key read from an archive has not been resolved yet.
    resolved_ = false;
    found_ = false;
    ApplyBracketKey();
  }
}

void TELocalizedString::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Tag", "Tag", kPropertyTypeLocalizedText, this);
}

// ---------------------------------------------------------------------------
// Resolution.

void TELocalizedString::SetKey(const char* key) {
  key_ = key;
  resolved_ = false;
  found_ = false;
  formatted_ = false;
}

void TELocalizedString::Translate() {
  if (key_.IsEmpty()) return;
  if (!manager_) manager_ = TEDictionaryManager::GetInstance();
  if (resolved_) {
    const int32_t generation = manager_->GetGeneration();
    if (!formatted_ && generation != generation_) {
      generation_ = generation;
      resolved_ = false;
    }
    if (resolved_) return;
  }
  resolved_ = true;
  found_ = manager_->Lookup(key_.CStr(), *this);
  if (!found_) SetFromMultiByte(key_.CStr(), plat::kCodePageUtf8);
}

const TELocalizedString* TELocalizedString::ResolvedSource(const TELocalizedString& candidate,
                                                           TELocalizedString& temporary) const {
  if (candidate.resolved_ || !candidate.IsEmpty()) return &candidate;
  temporary.manager_ = candidate.manager_;
  temporary.key_ = candidate.key_;
  temporary.Translate();
  return &temporary;
}

// ---------------------------------------------------------------------------
// Reading.

TEString TELocalizedString::GetText() {
  Translate();
  TEString result;
  const int32_t n = Length();
  if (n == 0 || n > (INT32_MAX - 1) / 4) return result;
  result.SetCapacity(4 * n);
  char* bytes = result.GetCharacters();
  if (!bytes || result.GetCapacity() < 4 * n) return TEString();
  const int32_t written = plat::WideCharToMultiByte(plat::kCodePageUtf8, 0, text_, n, bytes, 4 * n);
  bytes[written > 0 ? written : 0] = 0;
  return result;
}

bool TELocalizedString::ToUtf8(char* buffer, int32_t size) {
  Translate();
  if (!buffer || size < 1) return false;
  const int32_t n = Length();
  int32_t written = 0;
  if (n > 0 && size > 1) written = plat::WideCharToMultiByte(plat::kCodePageUtf8, 0, text_, n, buffer, size - 1);
  buffer[written > 0 ? written : 0] = 0;
  return written > 0;
}

HRESULT TELocalizedString::CopyUtf8To(int32_t size, char* buffer) {
  Translate();
  if (!buffer || size < Length() || size < 1) return E_FAIL;
  const int32_t written =
      plat::WideCharToMultiByte(plat::kCodePageUtf8, 0, text_ ? text_ : u"", -1, buffer, size);
  return written > 0 ? S_OK : E_FAIL;
}

bool TELocalizedString::Equals(const TELocalizedString& other) const {
  TELocalizedString temporary;
  const TELocalizedString* self = ResolvedSource(*this, temporary);
  const char16_t* a = self->text_ ? self->text_ : u"";
  const char16_t* b = other.text_ ? other.text_ : u"";
  while (*a && *a == *b) {
    ++a;
    ++b;
  }
  return *a == *b;
}

// ---------------------------------------------------------------------------
// Formatting.

void TELocalizedString::FormatArgs(const TEFormatArg* args, int32_t count) {
  if (capacity_ == 0) return;
  Translate();
  char16_t buffer[kFormatBufferSize];
  FormatWideText(buffer, kFormatBufferSize, text_, args, count);
  SetWideText(buffer);
  formatted_ = true;
  resolved_ = true;
}

// ---------------------------------------------------------------------------
// Setting and editing.

void TELocalizedString::SetWideText(const char16_t* text) {
  const int32_t n = WideLength(text);
  if (n == 0) {
    if (text_) text_[0] = 0;
    return;
  }
  // A text inside this buffer is never longer than the capacity, so the
  // buffer is not reallocated under it.
  if (capacity_ < n) SetCapacity(n);
  if (capacity_ < n) return;
  std::memmove(text_, text, (static_cast<size_t>(n) + 1) * sizeof(char16_t));
}

void TELocalizedString::SetFromMultiByte(const char* text, uint32_t codePage) {
  if (!text) return;
  if (!text[0]) {
    SetWideText(nullptr);
    return;
  }
  const size_t bytes = std::strlen(text);
  if (bytes > static_cast<size_t>(INT32_MAX) - 1) return;
  const int32_t byteCount = static_cast<int32_t>(bytes);
  const int32_t n = plat::MultiByteToWideChar(codePage, 0, text, byteCount, nullptr, 0);
  if (n > 0) {
    SetCapacity(n);
    if (capacity_ != n) return;
    const int32_t done = plat::MultiByteToWideChar(codePage, 0, text, byteCount, text_, n);
    text_[done > 0 ? done : 0] = 0;
    return;
  }
  // The code page converts nothing: read the bytes as UTF-8.
  SetCapacity(byteCount);
  if (capacity_ != byteCount) return;
  const int32_t done = plat::MultiByteToWideChar(plat::kCodePageUtf8, 0, text, byteCount, text_, byteCount);
  if (done > 0) text_[done] = 0;
}

void TELocalizedString::SetWideRange(int32_t count, const char16_t* text) {
  if (count < 1 || !text) {
    Clear();
    return;
  }
  int32_t n = 0;
  while (n < count && text[n]) ++n;
  if (n == 0) {
    SetWideText(nullptr);
    return;
  }
  if (capacity_ < n) SetCapacity(n);
  if (capacity_ < n) return;
  std::memmove(text_, text, static_cast<size_t>(n) * sizeof(char16_t));
  text_[n] = 0;
}

void TELocalizedString::SetInteger(int32_t value) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%d", value);
  SetFromMultiByte(digits, plat::kCodePageUtf8);
}

void TELocalizedString::Clear() {
  ThreadHeapFree(text_);
  text_ = nullptr;
  capacity_ = 0;
  key_.Clear();
  resolved_ = false;
  found_ = false;
}

void TELocalizedString::SetCapacity(int32_t n) {
  if (n < 0 || n == capacity_) return;
  if (n == 0) {
    ThreadHeapFree(text_);
    text_ = nullptr;
    capacity_ = 0;
    return;
  }
  const bool hadBuffer = text_ != nullptr;
  auto* grown =
      static_cast<char16_t*>(ThreadHeapRealloc(text_, (static_cast<size_t>(n) + 1) * sizeof(char16_t)));
  if (!grown) return;
  text_ = grown;
  capacity_ = n;
  text_[hadBuffer ? n : 0] = 0;
}

void TELocalizedString::AppendUnits(const char16_t* text, int32_t count) {
  if (!text || count <= 0) return;
  const int32_t length = Length();
  if (count > INT32_MAX - 1 - length) return;
  const int32_t need = length + count;
  // The source may lie in this very buffer: keep its offset across growth.
  const bool inside = text_ && text >= text_ && text <= text_ + capacity_;
  const ptrdiff_t offset = inside ? text - text_ : 0;
  if (capacity_ < need) SetCapacity(need);
  if (capacity_ < need) return;
  if (inside) text = text_ + offset;
  std::memmove(text_ + length, text, static_cast<size_t>(count) * sizeof(char16_t));
  text_[need] = 0;
}

void TELocalizedString::AppendWide(const char16_t* text) { AppendUnits(text, WideLength(text)); }

void TELocalizedString::AppendWideCount(const char16_t* text, int32_t count) {
  if (!text) return;
  int32_t n = 0;
  while (n < count && text[n]) ++n;
  AppendUnits(text, n);
}

void TELocalizedString::AppendChar(char16_t c) {
  if (c) AppendUnits(&c, 1);
}

void TELocalizedString::AppendInteger(int32_t value) {
  TELocalizedString digits;
  digits.SetInteger(value);
  AppendWide(digits.text_);
}

void TELocalizedString::AppendMultiByte(const char* text) {
  TELocalizedString wide;
  wide.SetFromMultiByte(text, plat::kCodePageUtf8);
  AppendWide(wide.text_);
}

void TELocalizedString::AppendString(const TEString& text) { AppendMultiByte(text.CStr()); }

TELocalizedString& TELocalizedString::Append(TELocalizedString& destination, const TELocalizedString& source) {
  destination.Translate();
  TELocalizedString temporary;
  const TELocalizedString* from = destination.ResolvedSource(source, temporary);
  destination.AppendWide(from->text_);
  return destination;
}

void TELocalizedString::InsertWide(int32_t position, const char16_t* text) {
  const int32_t count = WideLength(text);
  if (count == 0) return;
  const int32_t length = Length();
  if (count > INT32_MAX - 1 - length) return;
  if (position < 0) position = 0;
  if (position > length) position = length;
  const bool inside = text_ && text >= text_ && text <= text_ + capacity_;
  if (inside) {
    // Inserting a piece of this very text: work from a copy.
    TELocalizedString copy = FromWideText(text);
    InsertWide(position, copy.text_);
    return;
  }
  const int32_t need = length + count;
  if (capacity_ < need) SetCapacity(need);
  if (capacity_ < need) return;
  std::memmove(text_ + position + count, text_ + position,
               (static_cast<size_t>(length - position) + 1) * sizeof(char16_t));
  std::memcpy(text_ + position, text, static_cast<size_t>(count) * sizeof(char16_t));
}

void TELocalizedString::InsertMultiByte(int32_t position, const char* text) {
  TELocalizedString wide;
  wide.SetFromMultiByte(text, plat::kCodePageUtf8);
  InsertWide(position, wide.text_);
}

void TELocalizedString::Erase(int32_t position, int32_t count) {
  const int32_t length = Length();
  if (position < 0 || position >= length || count <= 0) return;
  if (count > length - position) count = length - position;
  std::memmove(text_ + position, text_ + position + count,
               (static_cast<size_t>(length - position - count) + 1) * sizeof(char16_t));
}

TELocalizedString& TELocalizedString::Assign(const TELocalizedString& other) {
  if (&other == this) return *this;
  TELocalizedString temporary;
  const TELocalizedString* source = ResolvedSource(other, temporary);
  if (!manager_) manager_ = source->manager_;
  generation_ = source->generation_;
  formatted_ = source->formatted_;
  key_ = source->key_;
  resolved_ = false;
  found_ = false;
  Translate();
  SetWideText(source->text_);
  return *this;
}

bool TELocalizedString::ReplaceFirst(const char16_t* replacement, const char16_t* pattern) {
  Translate();
  const int32_t patternLength = WideLength(pattern);
  if (patternLength == 0) return false;
  const int32_t at = FindWide(text_, pattern, patternLength);
  if (at < 0) return false;
  TELocalizedString result;
  result.AppendUnits(text_, at);
  result.AppendWide(replacement);
  result.AppendWide(text_ + at + patternLength);
  TELocalizedString plain;  // keyless, so the string holds plain text afterwards
  plain.SetWideText(result.text_);
  Assign(plain);
  return true;
}

bool TELocalizedString::DecodeCharacterReferences() {
  if (!text_) return false;
  // One pass with a read and a write position over the same buffer. A decoded
  // character is fed back to the scanner as if it stood in the text, which is
  // what decoding one reference and scanning again from its position gives.
  int32_t read = 0;
  int32_t write = 0;
  int32_t open = -1;  // write position of the candidate's ampersand
  bool malformed = false;
  auto feed = [&](char16_t c) -> bool {
    text_[write++] = c;
    if (open < 0) {
      if (c == u'&') open = write - 1;
      return true;
    }
    if (c == u';') {
      // The candidate is text_[open .. write - 1]: "&#", digits, ";".
      const int32_t digits = open + 2;
      int32_t value = 0;
      if (write - open < 3 || text_[open + 1] != u'#' ||
          Failed(ParseWideDigits(text_ + digits, write - 1 - digits, &value)) || value <= 0)
        return false;
      write = open;
      open = -1;
      const char16_t decoded = static_cast<char16_t>(value > 0xFFFF ? 0xFFFF : value);
      text_[write++] = decoded;
      if (decoded == u'&') open = write - 1;
      return true;
    }
    if (!(c == u'&' || c == u'#' || (c >= u'0' && c <= u'9'))) open = -1;
    return true;
  };
  while (text_[read]) {
    if (!feed(text_[read++])) {
      malformed = true;
      break;
    }
  }
  // The rest of the text (only left after a malformed reference) follows on.
  const int32_t rest = WideLength(text_ + read);
  std::memmove(text_ + write, text_ + read, (static_cast<size_t>(rest) + 1) * sizeof(char16_t));
  const int32_t removed = read - write;
  if (removed > 0) SetCapacity(capacity_ - removed);
  if (malformed) return false;
  bool folded = ReplaceFirst(kThreeDots, kEllipsis);
  folded = ReplaceFirst(kApostrophe, kLeftSingleQuote) || folded;
  folded = ReplaceFirst(kApostrophe, kRightSingleQuote) || folded;
  return folded;
}

void TELocalizedString::ApplyBracketKey() {
  const TEString key = key_;
  TEString name;
  if (Failed(ParseBracketName(name, key.CStr()))) return;
  key_ = name;
  resolved_ = false;
  found_ = false;
  Translate();
}

// ---------------------------------------------------------------------------
// Words.

int32_t TELocalizedString::CountWords() const {
  if (!text_) return 0;
  int32_t count = 1;
  char16_t previous = 0;
  for (const char16_t* p = text_; *p; ++p) {
    if (*p == u' ' && previous != u' ') ++count;
    previous = *p;
  }
  return count;
}

TELocalizedString TELocalizedString::GetWord(int32_t n) const {
  TELocalizedString word;
  if (!text_ || n < 0) return word;
  int32_t counter = 1;
  char16_t previous = 0;
  int32_t first = -1;
  int32_t end = -1;
  for (int32_t i = 0; text_[i]; ++i) {
    if (text_[i] == u' ' && previous != u' ') ++counter;
    previous = text_[i];
    if (counter == n + 1) {
      if (first < 0) first = i;
      end = i + 1;
    } else if (counter > n + 1) {
      break;
    }
  }
  if (first >= 0) word.AppendUnits(text_ + first, end - first);
  return word;
}

// ---------------------------------------------------------------------------
// TELocalizedStrings.

void TELocalizedStrings::SetItem(int32_t index, TEObject* object) {
  if (object && object->IsKindOf(TELocalizedString::kClassId)) {
    auto* copy = new TELocalizedString(*static_cast<TELocalizedString*>(object));
    TEObjectList::SetItem(index, copy);
    if (copy) copy->Release();
    return;
  }
  TEObjectList::SetItem(index, object);
}

int32_t TELocalizedStrings::AddCopy(const TELocalizedString& string) {
  // SetItem stores a copy.
  return Add(const_cast<TELocalizedString*>(&string));
}

TELocalizedString* TELocalizedStrings::GetString(int32_t index) const {
  TEObject* item = GetItem(index);
  return item && item->IsKindOf(TELocalizedString::kClassId) ? static_cast<TELocalizedString*>(item) : nullptr;
}
