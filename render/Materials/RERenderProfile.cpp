#include "render/Materials/RERenderProfile.h"

#include <strings.h>

#include "base/Storage/EStorageStream.h"

namespace {

bool SameAlias(const TEString& alias, const char* other) {
  return strcasecmp(alias.CStr(), other ? other : "") == 0;
}

}  // namespace

void TRERenderProfile::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeString(name, 10);
  stream->SerializeString(alias, 11);
  stream->SerializeByteDefault(waterReflection, 1, 12);
  stream->SerializeByteDefault(sunGlare, 1, 13);
  stream->SerializeFloatDefault(renderDistance, 200.0f, 14);
  stream->SerializeFloatDefault(soilCoverRange, 36.0f, 15);
}

void TRERenderProfile::SetAlias(const char* value) {
  if (SameAlias(alias, "DEFAULT") || SameAlias(alias, "EDITOR")) return;
  alias = value ? value : "";
}

int32_t TRERenderProfileList::FindProfile(const char* wanted) const {
  for (int32_t i = 0; i < GetCount(); ++i)
    if (const TRERenderProfile* profile = GetProfile(i); profile && SameAlias(profile->alias, wanted)) return i;
  return -1;
}

TRERenderProfile* TRERenderProfileList::GetProfile(int32_t index) const {
  TEObject* item = GetItem(index);
  return item && item->IsKindOf(TRERenderProfile::kClassId) ? static_cast<TRERenderProfile*>(item) : nullptr;
}

void TRERenderProfileList::EnsureDefaultProfiles() {
  if (FindProfile("EDITOR") < 0) {
    TERef held;
    held.Adopt(new TRERenderProfile);
    auto* editor = held.As<TRERenderProfile>();
    editor->name = "Editor";
    editor->alias = "EDITOR";
    editor->renderDistance = 400.0f;
    editor->soilCoverRange = 100.0f;
    Insert(0, editor);
  }
  if (FindProfile("DEFAULT") < 0) {
    TERef held;
    held.Adopt(new TRERenderProfile);
    auto* profile = held.As<TRERenderProfile>();
    profile->name = "Default";
    profile->alias = "DEFAULT";
    Insert(1, profile);
  }
}
