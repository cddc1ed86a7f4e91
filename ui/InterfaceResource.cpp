/*
 * Archives the interface's component trees and the texture and font records of controls, offers
 * those records as properties, and expands one image reference into a run of images. Records and
 * links reach their control through a plain pointer that may be null. A property set goes on to
 * redraw the control or lay it out again, while a changed link marks the control's resources as
 * unresolved.
 */
#include "ui/InterfaceResource.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/Object/EProperty.h"
#include "base/Resource/EResourceManager.h"
#include "base/Storage/EStorageStream.h"

namespace {
constexpr uint32_t kPropertyTypeTextureType = 0x710009;

void InvalidateOwner(TintComponent* owner) {
  if (owner) owner->Invalidate(false, !owner->IsSeeThrough());
}
}  // namespace

// Empties the list in the destructor body, while the members and the base are still intact.
TInterfaceResource::~TInterfaceResource() { components.SetCount(0); }

void TInterfaceResource::SerializeData(TEStorageStream* stream) {
  TREResource::SerializeData(stream);
  SerializeComponentTree(stream, &components, this, 30);
}

void TintILTextureData::SerializeFields(TEStorageStream* stream) {
  TintILData::SerializeFields(stream);
  stream->SerializeByte(textureType, 20);
}

void TintILTextureData::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TintILData::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  if (!answer.Declare("TextureType", "", kPropertyTypeTextureType)) return;
  if (answer.IsGet()) {
    answer.SetWord(textureType);
  } else {
    // Only the low byte is kept, so 256 would be stored as 0.
    textureType = static_cast<uint8_t>(answer.Word());
    InvalidateOwner(owner);
  }
  answer.Answered();
}

void TintILFontData::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  // An absent colour keeps its initial white, so a black one is written.
  stream->SerializeIntDefault(color, 0xFFFFFF, 20);
  stream->SerializeIntDefault(colorSelected, 0xFFFFFF, 21);
  stream->SerializeIntDefault(colorHighlighted, 0xFFFFFF, 22);
  stream->SerializeIntDefault(colorDisabled, 0xFFFFFF, 23);
  stream->SerializeInt(colorShadow, 24);
  stream->SerializeInt(colorSelectedShadow, 25);
  stream->SerializeInt(colorHighlightedShadow, 26);
  stream->SerializeInt(colorDisabledShadow, 27);
  stream->SerializeInt(shadowOffsetX, 28);
  stream->SerializeInt(shadowOffsetY, 29);
  // Here 30 is the default and 31 the tag. The default has to equal the member's initial value, as
  // with the colours above.
  stream->SerializeIntDefault(height, 30, 31);
}

void TintILFontData::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  if (answer.Declare("Height", "", kPropertyTypeInt)) {
    if (answer.IsGet()) {
      answer.SetWord(PropertyWordFromInt(height));
    } else {
      SetHeight(IntFromPropertyWord(answer.Word()));
    }
    answer.Answered();
  }
  // Each row pairs the field a get reads with the setter a set calls, so that a property edit also
  // redraws the owner. The table holds addresses inside this object and is therefore built on each
  // call.
  const struct {
    const char* name;
    int32_t* field;
    uint32_t type;
    void (TintILFontData::*set)(int32_t);
  } rows[] = {{"Color", &color, kPropertyTypeColor, &TintILFontData::SetColor},
              {"ColorShadow", &colorShadow, kPropertyTypeColor, &TintILFontData::SetColorShadow},
              {"ColorSelected", &colorSelected, kPropertyTypeColor, &TintILFontData::SetColorSelected},
              {"ColorSelectedShadow", &colorSelectedShadow, kPropertyTypeColor,
               &TintILFontData::SetColorSelectedShadow},
              {"ColorHighlighted", &colorHighlighted, kPropertyTypeColor, &TintILFontData::SetColorHighlighted},
              {"ColorHighlightedShadow", &colorHighlightedShadow, kPropertyTypeColor,
               &TintILFontData::SetColorHighlightedShadow},
              {"ColorDisabled", &colorDisabled, kPropertyTypeColor, &TintILFontData::SetColorDisabled},
              {"ColorDisabledShadow", &colorDisabledShadow, kPropertyTypeColor,
               &TintILFontData::SetColorDisabledShadow},
              {"ShadowOffsetX", &shadowOffsetX, kPropertyTypeInt, &TintILFontData::SetShadowOffsetX},
              {"ShadowOffsetY", &shadowOffsetY, kPropertyTypeInt, &TintILFontData::SetShadowOffsetY}};
  for (const auto& row : rows) {
    // A row that is not answered must not end the loop, since the later rows still have to be
    // declared.
    if (!answer.Declare(row.name, "", row.type)) continue;
    if (answer.IsGet()) {
      answer.SetWord(PropertyWordFromInt(*row.field));
    } else {
      (this->*row.set)(IntFromPropertyWord(answer.Word()));
    }
    answer.Answered();
  }
}

// The value is stored before the owner is invalidated; the setters made from this differ only in
// their field.
#define VT_FONT_DATA_SETTER(Name, field) \
  void TintILFontData::Name(int32_t value) { \
    field = value;                         \
    InvalidateOwner(owner);                \
  }
VT_FONT_DATA_SETTER(SetColor, color)
VT_FONT_DATA_SETTER(SetColorShadow, colorShadow)
VT_FONT_DATA_SETTER(SetColorSelected, colorSelected)
VT_FONT_DATA_SETTER(SetColorSelectedShadow, colorSelectedShadow)
VT_FONT_DATA_SETTER(SetColorHighlighted, colorHighlighted)
VT_FONT_DATA_SETTER(SetColorHighlightedShadow, colorHighlightedShadow)
VT_FONT_DATA_SETTER(SetColorDisabled, colorDisabled)
VT_FONT_DATA_SETTER(SetColorDisabledShadow, colorDisabledShadow)
VT_FONT_DATA_SETTER(SetShadowOffsetX, shadowOffsetX)
VT_FONT_DATA_SETTER(SetShadowOffsetY, shadowOffsetY)
#undef VT_FONT_DATA_SETTER

void TintILFontData::SetHeight(int32_t value) {
  // An unchanged height returns early and spares the owner a new layout.
  if (value == height) return;
  height = value;
  // The owner measures and lays itself out again.
  if (owner) owner->InvalidateLayout();
}

void TintILLink::NotifyChanged() {
  TREImageLink::NotifyChanged();
  // Clearing the flag comes after the base class has handled the change.
  if (control) control->SetResourcesResolved(false);
}

void TintILFontLink::NotifyChanged() {
  TREFontLink::NotifyChanged();
  if (control) control->SetResourcesResolved(false);
}

bool ResolveImageRun(TintILLink* link, int32_t n, TEResourceManager* names, TEObjectList* images) {
  // These early failures leave the link as it is, unlike an incomplete run further down.
  if (!link || !images || link->GetReference().IsEmpty()) return false;
  TEResource* first = link->GetResource();
  if (!first) return false;
  // Zero and negative counts also take this path and append the one target.
  if (n < 2) {
    images->Add(first);
    return true;
  }
  const char* name = first->GetName().CStr();
  const char* slash = std::strrchr(name, '\\');
  // The number must be everything after the last backslash: "btn\3" qualifies, "btn\3a", "btn\"
  // and a bare "3" do not.
  bool numbered = slash && slash[1] != '\0' && names;
  for (const char* c = slash ? slash + 1 : name; numbered && *c; ++c) numbered = *c >= '0' && *c <= '9';
  // Numbers that overflow are no number.
  const long long k = numbered && std::strlen(slash + 1) <= 9 ? std::atoll(slash + 1) : -1;
  // The run is gathered in a list of its own, so images stays untouched until every member has
  // been found.
  TEObjectList found;
  found.Add(first);
  if (k >= 0) {
    // The prefix includes the backslash. For "btn\3" and n of 3 it is 4 characters long, and
    // "btn\4" and "btn\5" are looked up. Leading zeros are not kept: "btn\08" is followed by
    // "btn\9".
    const size_t prefix = static_cast<size_t>(slash - name) + 1;
    for (int32_t i = 1; i < n; ++i) {
      char text[512];
      // Twelve bytes are enough for the largest number and its terminator; a longer prefix ends
      // the search and so fails the run.
      if (prefix + 12 >= sizeof text) break;
      std::memcpy(text, name, prefix);
      std::snprintf(text + prefix, sizeof text - prefix, "%lld", k + i);
      TEResource* image = names->FindResource(text);
      if (!image || !image->IsKindOf(TREImage::kClassId)) break;
      found.Add(image);
    }
  }
  // A name without a number leaves only the first image here, so it fails by the same test as a
  // gap in the run.
  if (found.GetCount() != n) {
    link->SetTarget(nullptr);
    return false;
  }
  images->AddList(found);
  return true;
}
