// The interface's data in the resource system: the interface resource (type
// tag "INT", one archived list of component trees; the engine's resource
// manager keeps them in its TInterfaceResourceList) and its link;
// the small records controls archive with themselves (texture layout, font
// colours and height); the image and font links with a back-pointer to the
// control that owns them; and the resolution of a run of numbered images
// from one reference.
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"
#include "kz/World/KZResourceManager.h"
#include "render/Resources/REFont.h"
#include "render/Resources/REImage.h"
#include "render/Resources/REResource.h"
#include "render/Resources/REResourceLink.h"
#include "ui/Widgets/Component.h"

class TEResourceManager;

class TInterfaceResource : public TREResource {
  TE_CLASS_INFO(TInterfaceResource, TREResource, 0x710023)

 public:
  ~TInterfaceResource() override;
  // 9 the data object (with the resource as owner), 30 the component list
  // as an embedded object. A list that fails to read is left empty.
  void SerializeData(TEStorageStream* stream) override;
  const char* GetTypeTag() override { return "INT"; }

  TintComponentList components;
};

class TInterfaceResourceLink : public TREResourceLink {
  TE_CLASS_INFO(TInterfaceResourceLink, TREResourceLink, 0x710025)

 public:
  bool AcceptsResource(TEResource* resource) override {
    return resource && resource->IsKindOf(TInterfaceResource::kClassId);
  }
  uint32_t GetTargetClassId() override { return TInterfaceResource::kClassId; }
};

class TintILData : public TEObject {
  TE_CLASS_INFO(TintILData, TEObject, 0x710010)
};

// How a texture image is laid into a rectangle: 0 tiles, 1 stretched.
class TintILTextureData : public TintILData {
  TE_CLASS_INFO(TintILTextureData, TintILData, 0x710011)

 public:
  // 20 TextureType (byte).
  void SerializeFields(TEStorageStream* stream) override;
  // "TextureType" (0x710009).
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  TintComponent* owner = nullptr;  // not counted
  uint8_t textureType = 0;
};

// Text colours (0xRRGGBB), shadow offset and pixel height of a control.
class TintILFontData : public TEObject {
  TE_CLASS_INFO(TintILFontData, TEObject, 0x710012)

 public:
  // 20-23 the colours (normal, selected, highlighted, disabled), 24-27 their
  // shadows, 28 and 29 the shadow offsets, 31 the height (default 30).
  void SerializeFields(TEStorageStream* stream) override;
  // "Height", then the eight colours, then the two offsets.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  // Each stores its value and, with an owner, redraws the owner (the parent
  // too when the owner is see-through); no test for an unchanged value.
  void SetColor(int32_t value);
  void SetColorShadow(int32_t value);
  void SetColorSelected(int32_t value);
  void SetColorSelectedShadow(int32_t value);
  void SetColorHighlighted(int32_t value);
  void SetColorHighlightedShadow(int32_t value);
  void SetColorDisabled(int32_t value);
  void SetColorDisabledShadow(int32_t value);
  void SetShadowOffsetX(int32_t value);
  void SetShadowOffsetY(int32_t value);
  // When changed, the owner lays itself out again (no redraw request).
  void SetHeight(int32_t value);

  TintComponent* owner = nullptr;  // not counted
  int32_t color = 0xFFFFFF;
  int32_t colorShadow = 0;
  int32_t colorSelected = 0xFFFFFF;
  int32_t colorSelectedShadow = 0;
  int32_t colorHighlighted = 0xFFFFFF;
  int32_t colorHighlightedShadow = 0;
  int32_t colorDisabled = 0xFFFFFF;
  int32_t colorDisabledShadow = 0;
  int32_t shadowOffsetX = 0;
  int32_t shadowOffsetY = 0;
  int32_t height = 30;
};

// An image link of a control: a change marks the control unresolved.
class TintILLink : public TREImageLink {
  TE_CLASS_INFO(TintILLink, TREImageLink, 0x71000d)

 public:
  void NotifyChanged() override;

  TintComponent* control = nullptr;  // not counted
};

class TintILFontLink : public TREFontLink {
  TE_CLASS_INFO(TintILFontLink, TREFontLink, 0x71000f)

 public:
  void NotifyChanged() override;

  TintComponent* control = nullptr;  // not counted
};

// Resolves a property of n images named by one link: the target alone for
// n below 2; else the target, whose name ends in "\k", and the images
// "prefix\k+1" ... "prefix\k+n-1" of `names`. All of them are appended to
// `images`, or (when one is missing, or the name has no number) none and
// the link is cleared. True when appended.
bool ResolveImageRun(TintILLink* link, int32_t n, TEResourceManager* names, TEObjectList* images);
