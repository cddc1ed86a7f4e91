// The damage object's resource and preview data, as far as they are built:
// their class identity, and the resource makes damage objects. Damage-dealer
// objects derive from them.
#pragma once

#include "game/Objects/Objects.h"

class TDamageORPD : public TStateORPD {
  TE_CLASS_INFO(TDamageORPD, TStateORPD, 0x463019)
};

class TDamageOR : public TStateOR {
  TE_CLASS_INFO(TDamageOR, TStateOR, 0x463018)

 public:
  HRESULT CreateEntity(TERef& out) override {
    TECreateObject<TDamageOE>(out);
    return out ? S_OK : E_FAIL;
  }
  void CreatePreviewData(TERef& out) override { TECreateObject<TDamageORPD>(out); }
};
