// TintLabel: one line of localised text in one font, aligned in the label's
// rectangle, with a shadow, a disabled colour and a highlight pulse. Gauges
// and scroll bars bind one as their partner and write their value into it.
// Never the target of pointer events.
#pragma once
#include <cstdint>

#include "base/Text/ELocalizedString.h"
#include "ui/InterfaceResource.h"
#include "ui/Widgets/Control.h"

class TintLabel : public TintControl {
  TE_CLASS_INFO(TintLabel, TintControl, 0x710008)

 public:
  TintLabel();
  ~TintLabel() override;

  // The control's fields, then 50 font link, 52 font data, 53 alignment,
  // 54 text.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetTypeWord() const override { return "Label"; }
  bool IsPickable() const override { return false; }
  void Relayout() override;
  void Render(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t clip) override;
  void LoadImages() override;
  void SetParent(TEObject* resourceSource, TintComponent* parent, TintManager* manager) override;
  void DetachAll() override;
  void BindPartner(TintControl* control) override;
  void UnbindPartner(TintControl* control) override;
  void ReleasePartner() override;
  // Takes the key unless it translates to the text shown now (the old key
  // then stays); a change is measured again and always redraws the parent.
  void SetTextKey(const char* key);

  // The text colour now: Color, the pulse towards ColorHighlighted while a
  // highlight runs, ColorDisabled when it or an ancestor is disabled.
  uint32_t CurrentColour() const;
  TREFont* GetFont() const;

  TintILFontLink fontLink;
  TintILFontData fontData;
  uint8_t textAlignment = 0;
  TELocalizedString text;
  TERef partner;
  int64_t highlightTime = -1;
  int32_t measuredWidth = 0;
  float textScale = 1.0f;
};

// The colour between `from` and `to` at step w of 255 per channel (red,
// green, blue), alpha from `from`.
uint32_t BlendChannels(uint32_t from, uint32_t to, int32_t w);
// The pulse step at `time` of a period: 255 at 0 and at the full period, 0 at
// its half.
int32_t PulseStep(int64_t time, int64_t period);
