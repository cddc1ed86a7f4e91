// The links through which models reach their
// colliders and animations and other objects reach models. Each link accepts
// one resource class and offers the render resource manager's list of it.
#pragma once
#include <cstdint>

#include "base/Object/EList.h"
#include "base/Object/EObjectList.h"
#include "render/Models/REAnimation.h"
#include "render/Resources/REResource.h"
#include "render/Resources/REResourceLink.h"

class TREModelMatrixMap : public TEIntList {
  TE_CLASS_INFO_WITH_BASE_ID(TREModelMatrixMap, TEIntList, 0x4100A0, 0x40000D)
};

// One matrix map per component of a model, in component order.
class TREModelMatrixMapSet : public TEObjectList {
  TE_CLASS_INFO(TREModelMatrixMapSet, TEObjectList, 0x4100A1)
};

class TREColliderResourceLink : public TRETypedRenderLink {
  TE_CLASS_INFO(TREColliderResourceLink, TREResourceLink, 0x410113)

 public:
  uint32_t GetTargetClassId() override { return 0x410111; }

 protected:
  uint32_t GetListClassId() const override { return 0x410112; }
};

class TREModelLink : public TRETypedRenderLink {
  TE_CLASS_INFO(TREModelLink, TREResourceLink, 0x410071)

 public:
  uint32_t GetTargetClassId() override { return 0x41004B; }

 protected:
  uint32_t GetListClassId() const override { return 0x41004c; }
};

class TREAnimationLink : public TRETypedRenderLink {
  TE_CLASS_INFO(TREAnimationLink, TREResourceLink, 0x41006D)

 public:
  uint32_t GetTargetClassId() override { return 0x410005; }

 protected:
  uint32_t GetListClassId() const override { return 0x41002a; }
};

void RegisterModelLinkClasses();
