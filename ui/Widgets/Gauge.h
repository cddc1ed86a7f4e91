// TintGuage: a horizontal bar showing a Position between 0 and Max, drawn
// from three runs of three images (empty line, filled line, highlighted
// filled line). It can write its value into a partner label and drives up
// to three effect controls found by name: one marking the end of the fill
// ("<Name>FX"), one shown while the bar is not full ("<Name>FX2") and a bar
// effect cut at the fill end ("<Name>BarFX"). The class and type word keep
// the spelling the archived data carries. Main thread only.
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"
#include "ui/InterfaceResource.h"
#include "ui/Widgets/Control.h"

class TintFX;
class TintLabel;

namespace gauge_types {
constexpr uint32_t kGuageType = 0x71001f;
constexpr uint32_t kComponent = 0x71002c;
}  // namespace gauge_types

class TintGuage : public TintControl {
  TE_CLASS_INFO(TintGuage, TintControl, 0x71001a)

 public:
  // The end effect's fade-out after an unchanged position: a delay, then
  // the fade itself.
  static constexpr int64_t kFadeDelay = 500000;
  static constexpr int64_t kFadeDuration = 500000;

  enum class FXMode { kShow, kFadeOut, kPlain };

  TintGuage();
  ~TintGuage() override;

  // The control's fields, then 62 Max, 63 Position, 64 GuageType, 65-67 the
  // three links, 68 label id (-1). A read keeps Position within 0 and Max.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetTypeWord() const override { return "Guage"; }
  void Update(const int64_t* now, int64_t elapsed) override;
  void Render(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t clip) override;
  void LoadImages() override;
  void SetParent(TEObject* resourceSource, TintComponent* parent, TintManager* manager) override;
  void DetachAll() override;
  void UnbindPartner(TintControl* control) override;
  void ReleasePartner() override;
  void SetAlpha(float alpha) override;

  void SetMax(int32_t max);
  // Clamped to at most Max, then to at least 0. Unchanged: the end effect
  // fades out; changed: redraw, the label shows it, the end effect shows.
  void SetPosition(int32_t position);
  void SetLabel(TintLabel* label);
  void UpdateFX(FXMode mode);

  int32_t GetMax() const { return max_; }
  int32_t GetPosition() const { return position_; }
  int32_t GetLabelId() const { return labelId_; }
  // The partner label's id, looked up when the gauge is attached.
  void SetLabelId(int32_t id) { labelId_ = id; }
  TintLabel* GetLabel() const;
  TintFX* GetEndFX() const { return endFX_; }
  TintFX* GetSecondFX() const { return secondFX_; }
  TintFX* GetBarFX() const { return barFX_; }

  int64_t highlightTime = 0;
  // Width of the fill's fading end in the normal look (windows may set 0).
  int32_t softEdge = 6;
  int32_t guageType = 0;
  TintILLink ilLineEmpty, ilLineFilled, ilLineHighlighted;

 private:
  void ShowPositionInLabel();
  void BindLabel(TintLabel* label);

  TERef label_;
  int32_t labelId_ = -1;
  TintFX* endFX_ = nullptr;  // not counted: controls of the same window
  TintFX* secondFX_ = nullptr;
  TintFX* barFX_ = nullptr;
  int32_t max_ = 100;
  int32_t position_ = 0;
};
