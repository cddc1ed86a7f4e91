// The link to one animation of a facial-animation resource: what dialogue
// lines and the character's face expressions name.
#pragma once

#include "base/Resource/ELink.h"
#include "base/Text/EString.h"
#include "kz/Core/KZResourceLink.h"

// The resource link of a facial-animation link.
class TFaceFXLinkR : public TKZResourceLink {
  TE_CLASS_INFO(TFaceFXLinkR, TKZResourceLink, 0x46ba09)
};

// A facial-animation resource and one animation in it: 30 the resource
// link, 31 the animation's name.
class TFaceFXLink : public TELink {
  TE_CLASS_INFO(TFaceFXLink, TELink, 0x46ba0b)

 public:
  void SerializeFields(TEStorageStream* stream) override;

  TFaceFXLinkR resource;
  TEString animation;
};
