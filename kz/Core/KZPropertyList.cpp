#include "kz/Core/KZPropertyList.h"

#include "base/Math/EHash.h"
#include "base/Storage/EObjectCopy.h"
#include "base/Storage/EStorageStream.h"
#include "base/Storage/EStream.h"

namespace {

// Integers and bools share one value list; every other code is its own kind.
int32_t KindOf(int32_t type) { return type == TKZPropertyList::kTypeBool ? TKZPropertyList::kTypeInt : type; }

// An empty name could never be found again (the names list matches no empty
// text), so every use would append another one: it is refused like null.
bool IsUsableName(const char* name) { return name && name[0]; }

}  // namespace

void TKZPropertyList::SerializeFields(TEStorageStream* stream) {
  const bool reading = stream->HasMode(kStorageModeRead);
  // A list read from an archive holds only what the archive holds.
  if (reading) Clear();
  stream->SerializeStringList(names_, 20);
  stream->SerializeStringList(strings_, 21);
  stream->SerializeEmbedded(&ints_, this, 22);
  stream->SerializeEmbedded(&indexMap_, this, 23);
  stream->SerializeEmbedded(&floats_, this, 24);
  // The string-list form keeps texts only, so the names' type codes travel
  // in a list of their own. In archives written without it only the value
  // positions can tell a name's type (ProvenType).
  TEIntList types;
  if (!reading)
    for (int32_t i = 0; i < names_.GetCount(); ++i) types.Add(names_.GetValue(i));
  const bool hasTypes = !reading || stream->HasValue(kTypeCodesId);
  stream->SerializeEmbedded(&types, this, kTypeCodesId);
  if ((hasTypes && types.GetCount() != names_.GetCount()) || indexMap_.GetCount() != names_.GetCount()) {
    Clear();
    return;
  }
  if (!reading) return;
  for (int32_t i = 0; i < names_.GetCount(); ++i)
    names_.SetValue(i, hasTypes ? types.GetAt(i) : ProvenType(indexMap_.GetAt(i)));
  DropUntrustedPositions();
}

void TKZPropertyList::DropUntrustedPositions() {
  // A position outside its list would become another name's value as soon as
  // that list grows; one that names of different texts share would let one
  // name write the other's value. Either holds no value of its own: -1, which
  // no list ever holds and no removal moves.
  const int32_t kinds[] = {kTypeInt, kTypeFloat, kTypeString};
  const int32_t counts[] = {ints_.GetCount(), floats_.GetCount(), strings_.GetCount()};
  for (int32_t k = 0; k < 3; ++k) {
    TEIntList owners;  // per position: the first name holding it, -1 none, -2 shared
    owners.SetCount(counts[k]);
    for (int32_t p = 0; p < counts[k]; ++p) owners.SetAt(p, -1);
    for (int32_t i = 0; i < names_.GetCount(); ++i) {
      if (KindOf(names_.GetValue(i)) != kinds[k]) continue;
      const int32_t position = indexMap_.GetAt(i);
      if (position < 0 || position >= counts[k]) {
        indexMap_.SetAt(i, -1);
        continue;
      }
      const int32_t owner = owners.GetAt(position);
      if (owner == -1) {
        owners.SetAt(position, i);
      } else if (owner >= 0 && !names_.GetItem(owner)->IsEqual(names_.GetItem(i)->CStr())) {
        owners.SetAt(position, -2);
      }
    }
    for (int32_t i = 0; i < names_.GetCount(); ++i) {
      const int32_t position = indexMap_.GetAt(i);
      if (KindOf(names_.GetValue(i)) == kinds[k] && position >= 0 && owners.GetAt(position) == -2)
        indexMap_.SetAt(i, -1);
    }
  }
}

int32_t TKZPropertyList::ProvenType(int32_t position) const {
  // Positions of one kind are 0, 1, 2, ... over that kind's names, so a
  // position that only one list holds can belong to that list alone. A
  // position several lists hold could be any of them: the name stays unknown
  // rather than read another name's value.
  if (position < 0) return kTypeUnknown;
  const bool inInts = position < ints_.GetCount();
  const bool inFloats = position < floats_.GetCount();
  const bool inStrings = position < strings_.GetCount();
  if (inInts + inFloats + inStrings != 1) return kTypeUnknown;
  return inInts ? kTypeInt : inFloats ? kTypeFloat : kTypeString;
}

// ---------------------------------------------------------------------------
// Lookups

int32_t TKZPropertyList::IndexOfName(const char* name) const { return name ? names_.IndexOf(name) : -1; }

int32_t TKZPropertyList::GetType(const char* name) const {
  const int32_t i = IndexOfName(name);
  return i >= 0 ? names_.GetValue(i) : -1;
}

namespace {

uint32_t ChecksumText(uint32_t crc, const TEString* text) {
  if (text && text->Length() > 0) crc = Crc32Buffer(crc, static_cast<size_t>(text->Length()), text->CStr());
  const char zero = 0;
  return Crc32Buffer(crc, 1, &zero);
}

}  // namespace

uint32_t TKZPropertyList::Checksum(uint32_t start) const {
  uint32_t crc = start;
  for (int32_t i = 0; i < names_.GetCount(); ++i) {
    crc = ChecksumText(crc, names_.GetItem(i));
    const int32_t type = names_.GetValue(i);
    crc = Crc32Buffer(crc, sizeof type, &type);
    const int32_t position = indexMap_.GetAt(i);
    if (position < 0) continue;
    switch (KindOf(type)) {
      case kTypeInt:
        if (position < ints_.GetCount()) {
          const int32_t value = ints_.GetAt(position);
          crc = Crc32Buffer(crc, sizeof value, &value);
        }
        break;
      case kTypeFloat:
        if (position < floats_.GetCount()) {
          const float value = floats_.GetAt(position);
          crc = Crc32Buffer(crc, sizeof value, &value);
        }
        break;
      case kTypeString:
        if (position < strings_.GetCount()) crc = ChecksumText(crc, strings_.GetItem(position));
        break;
      default:
        break;
    }
  }
  return crc;
}

int32_t TKZPropertyList::ValuePosition(const char* name, int32_t type) const {
  const int32_t i = IndexOfName(name);
  if (i < 0) return -1;
  if (KindOf(names_.GetValue(i)) != KindOf(type)) return -1;
  const int32_t position = indexMap_.GetAt(i);
  int32_t count = 0;
  switch (KindOf(type)) {
    case kTypeInt:
      count = ints_.GetCount();
      break;
    case kTypeFloat:
      count = floats_.GetCount();
      break;
    case kTypeString:
      count = strings_.GetCount();
      break;
    default:
      return -1;
  }
  return position >= 0 && position < count ? position : -1;
}

void TKZPropertyList::DropOtherKind(const char* name, int32_t type) {
  const int32_t i = IndexOfName(name);
  if (i < 0 || KindOf(names_.GetValue(i)) == KindOf(type)) return;
  if (names_.GetValue(i) != kTypeUnknown) {
    Remove(name);
    return;
  }
  // Which value an unknown name had cannot be told: the name goes, its value
  // stays where it is, so no other name's position moves.
  names_.Delete(i);
  indexMap_.RemoveAt(i);
}

void TKZPropertyList::AppendName(const char* name, int32_t type, int32_t position) {
  names_.Add(name, type);
  indexMap_.Add(position);
}

// ---------------------------------------------------------------------------
// Getters

int32_t TKZPropertyList::GetIntOfKind(const char* name, int32_t type, int32_t defaultValue) {
  const int32_t position = ValuePosition(name, type);
  if (position >= 0) return ints_.GetAt(position);
  if (!IsUsableName(name) || (IndexOfName(name) >= 0 && KindOf(GetType(name)) != kTypeInt)) return defaultValue;
  AppendName(name, type, ints_.Add(defaultValue));
  return defaultValue;
}

int32_t TKZPropertyList::GetInt(const char* name, int32_t defaultValue) {
  return GetIntOfKind(name, kTypeInt, defaultValue);
}

bool TKZPropertyList::GetBool(const char* name, bool defaultValue) {
  return GetIntOfKind(name, kTypeBool, defaultValue ? 1 : 0) != 0;
}

float TKZPropertyList::GetFloat(const char* name) {
  const int32_t position = ValuePosition(name, kTypeFloat);
  if (position >= 0) return floats_.GetAt(position);
  if (!IsUsableName(name) || (IndexOfName(name) >= 0 && GetType(name) != kTypeFloat)) return 0.0f;
  AppendName(name, kTypeFloat, floats_.Add(0.0f));
  return 0.0f;
}

TEString TKZPropertyList::GetString(const char* name, const char* defaultText) {
  const int32_t position = ValuePosition(name, kTypeString);
  if (position >= 0) {
    const TEString* text = strings_.GetItem(position);
    return text ? *text : TEString();
  }
  if (!IsUsableName(name) || (IndexOfName(name) >= 0 && GetType(name) != kTypeString)) return TEString(defaultText);
  AppendName(name, kTypeString, strings_.Add(defaultText, 0));
  return TEString(defaultText);
}

// ---------------------------------------------------------------------------
// Setters

void TKZPropertyList::SetIntOfKind(const char* name, int32_t type, int32_t value) {
  if (!IsUsableName(name)) return;
  DropOtherKind(name, type);
  const int32_t position = ValuePosition(name, type);
  if (position >= 0) {
    ints_.SetAt(position, value);
    names_.SetValue(IndexOfName(name), type);
    return;
  }
  AppendName(name, type, ints_.Add(value));
}

void TKZPropertyList::SetInt(const char* name, int32_t value) { SetIntOfKind(name, kTypeInt, value); }

void TKZPropertyList::SetBool(const char* name, bool value) { SetIntOfKind(name, kTypeBool, value ? 1 : 0); }

void TKZPropertyList::SetFloat(const char* name, float value) {
  if (!IsUsableName(name)) return;
  DropOtherKind(name, kTypeFloat);
  const int32_t position = ValuePosition(name, kTypeFloat);
  if (position >= 0) {
    floats_.GetItems()[position] = value;
    names_.SetValue(IndexOfName(name), kTypeFloat);
    return;
  }
  AppendName(name, kTypeFloat, floats_.Add(value));
}

void TKZPropertyList::SetString(const char* name, const char* text) {
  if (!IsUsableName(name)) return;
  DropOtherKind(name, kTypeString);
  const int32_t position = ValuePosition(name, kTypeString);
  if (position >= 0) {
    strings_.SetText(position, text);
    names_.SetValue(IndexOfName(name), kTypeString);
    return;
  }
  AppendName(name, kTypeString, strings_.Add(text, 0));
}

// ---------------------------------------------------------------------------
// Removing

bool TKZPropertyList::Remove(const char* name) {
  const int32_t i = IndexOfName(name);
  if (i < 0) return false;
  const int32_t kind = KindOf(names_.GetValue(i));
  int32_t count = 0;
  switch (kind) {
    case kTypeInt:
      count = ints_.GetCount();
      break;
    case kTypeFloat:
      count = floats_.GetCount();
      break;
    case kTypeString:
      count = strings_.GetCount();
      break;
    default:
      return false;
  }
  const int32_t position = indexMap_.GetAt(i);
  names_.Delete(i);
  indexMap_.RemoveAt(i);
  // A position outside its list (a damaged file) removes no value, so the
  // other names keep theirs.
  if (position < 0 || position >= count) return true;
  if (kind == kTypeInt)
    ints_.RemoveAt(position);
  else if (kind == kTypeFloat)
    floats_.RemoveAt(position);
  else
    strings_.Delete(position);
  for (int32_t j = 0; j < names_.GetCount(); ++j) {
    const int32_t other = indexMap_.GetAt(j);
    if (KindOf(names_.GetValue(j)) == kind && other > position) indexMap_.SetAt(j, other - 1);
  }
  return true;
}

void TKZPropertyList::Clear() {
  names_.SetCapacity(0);
  strings_.SetCapacity(0);
  ints_.SetCount(0);
  floats_.SetCount(0);
  indexMap_.SetCount(0);
}

// ---------------------------------------------------------------------------
// Files

HRESULT TKZPropertyList::LoadFromFile(const char* path, TKZPropertyList* list) {
  if (!list) return E_FAIL;
  TEFileStream file;
  const HRESULT opened = file.Open(TEFileStream::kModeRead, path, true);
  if (Failed(opened)) return opened;
  const HRESULT read = ReadObjectFromStream(list, &file);
  if (Failed(read)) list->Clear();  // half a damaged list is no settings at all
  return read;
}

HRESULT TKZPropertyList::SaveToFile(const char* path, TKZPropertyList* list) {
  if (!list) return E_FAIL;
  TEFileStream file;
  const HRESULT created = file.Open(TEFileStream::kModeCreate, path, false);
  if (Failed(created)) return created;
  return WriteObjectToStream(list, &file);
}

void TKZPropertyList::RenameAt(int32_t index, const char* name) {
  TEString* item = names_.GetItem(index);
  if (!item || !name || !*name) return;
  const TEString copy(name);  // the new name may point into the old one
  *item = copy;
}
