// Resource links the behaviour resources hold to world-object resources:
// each accepts only resources of its object class or derived ones.
#pragma once
#include "kz/Core/KZResourceLink.h"

class TTransportableOLinkR : public TKZResourceLink {
  TE_CLASS_INFO(TTransportableOLinkR, TKZResourceLink, 0x46310f)

 public:
  uint32_t GetTargetClassId() override;
  bool AcceptsResource(TEResource* resource) override;
};

class TWebCocoonOLinkR : public TKZResourceLink {
  TE_CLASS_INFO(TWebCocoonOLinkR, TKZResourceLink, 0x46311d)

 public:
  uint32_t GetTargetClassId() override;
  bool AcceptsResource(TEResource* resource) override;
};
