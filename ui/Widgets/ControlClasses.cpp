// The control kinds in the class registry, in the toolkit's order.
#include "ui/Widgets/Button.h"
#include "ui/Widgets/CheckBox.h"
#include "ui/Widgets/Control.h"
#include "ui/Widgets/Edit.h"
#include "ui/Widgets/FX.h"
#include "ui/Widgets/Image.h"
#include "ui/Widgets/FramedControl.h"
#include "ui/Widgets/Gauge.h"
#include "ui/Widgets/Label.h"
#include "ui/Widgets/ListBox.h"
#include "ui/Widgets/Memo.h"
#include "ui/Widgets/ModelControl.h"
#include "ui/Widgets/Panel.h"
#include "ui/Widgets/ScrollBar.h"
#include "ui/Widgets/TabControl.h"

void RegisterControlClasses() {
  RegisterObjectClass<TintControl>();
  RegisterObjectClass<TintPanel>();
  RegisterObjectClass<TintLabel>();
  RegisterObjectClass<TintButton>();
  RegisterObjectClass<TintCheckBox>();
  RegisterObjectClass<TintAbstractButton>();
  RegisterObjectClass<TintFramedControl>();
  RegisterObjectClass<TintEdit>();
  RegisterObjectClass<TintImage>();
  RegisterObjectClass<TintFX>();
  RegisterModelControlClass();
  // The class table files the gauge under the framed control; the gauge
  // itself answers the control as its base.
  RegisterObjectClass(TintGuage::kClassId, TintFramedControl::kClassId, &TECreateObject<TintGuage>);
  RegisterObjectClass<TintTabControl>();
  RegisterObjectClass<TintScrollControl>();
  RegisterObjectClass<TintVScrollBar>();
  RegisterObjectClass<TintHScrollBar>();
  RegisterObjectClass<TintListControl>();
  RegisterObjectClass<TintListBox>();
  RegisterObjectClass<TintMemo>();
}
