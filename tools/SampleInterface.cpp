/*
 * Turns indented text layouts into trees of interface widgets and saves them, with pictures
 * painted in code, as one resource library. WriteSampleInterface drives it: it joins the layout
 * files, starts the widget classes, paints the pictures, compiles the text, saves the library and
 * shuts the classes down again. The compiler makes one component per layout line and hands its
 * key=value words to a chain of functions running from common properties to those of one widget
 * kind. Pictures and widgets meet through names alone, so a picture name in a layout has to match
 * one that the painting code stores. CompileInterfaceLayout needs the widget classes registered
 * first, and the widgets have to be gone before those classes are shut down.
 */
#include "tools/SampleInterface.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "base/Resource/ELibrary.h"
#include "base/System/ETypes.h"
#include "game/Settings/System/MultiplayerSettings.h"
#include "game/Settings/System/ResourcePacks.h"
#include "kz/Core/KZResourcePack.h"
#include "render/Device/REHelpers.h"
#include "render/Device/RERenderTarget.h"
#include "render/Resources/REImage.h"
#include "render/Surface/RECustomSurface.h"
#include "testsupport/SampleCharacters.h"
#include "testsupport/SampleEffects.h"
#include "ui/InterfaceResource.h"
#include "ui/WidgetManager.h"
#include "ui/Widgets/Button.h"
#include "ui/Widgets/CheckBox.h"
#include "ui/Widgets/Component.h"
#include "ui/Widgets/Edit.h"
#include "ui/Widgets/FX.h"
#include "ui/Widgets/Gauge.h"
#include "ui/Widgets/Image.h"
#include "ui/Widgets/Label.h"
#include "ui/Widgets/ListBox.h"
#include "ui/Widgets/Memo.h"
#include "ui/Widgets/ModelControl.h"
#include "ui/Widgets/Panel.h"
#include "ui/Widgets/ScrollBar.h"
#include "ui/Widgets/TabControl.h"

namespace sample {
namespace {

// The id given to the one resource that holds the compiled widget trees.
constexpr int32_t kInterfaceIds = 0x400000;
// Deeper trees are a mistake in the source, and past what the reader takes.
constexpr int32_t kMaxDepth = 16;

// The type words the layout knows, by the class they make.
struct TypeWord {
  // Compared exactly with the first word of a layout line, so "label" does not find "Label".
  const char* word;
  uint32_t classId;
};
// A new widget kind needs a row here. Properties of its own also need a branch in
// ApplyControlProperty, since an unknown key fails the whole layout.
constexpr TypeWord kTypeWords[] = {
    {"Component", TintComponent::kClassId}, {"Control", TintControl::kClassId}, {"Panel", TintPanel::kClassId},
    {"Label", TintLabel::kClassId},         {"Button", TintButton::kClassId},   {"CheckBox", TintCheckBox::kClassId},
    {"Image", TintImage::kClassId},         {"FX", TintFX::kClassId},           {"Edit", TintEdit::kClassId},
    {"3DModel", Tint3DModelControl::kClassId},
    {"VScrollBar", TintVScrollBar::kClassId}, {"HScrollBar", TintHScrollBar::kClassId},
    {"ListBox", TintListBox::kClassId},     {"Memo", TintMemo::kClassId},
    {"Guage", TintGuage::kClassId},         {"TabControl", TintTabControl::kClassId},
};

// Part of the library's own name, the stored picture names and the links that ImageRun builds.
// Sharing one constant keeps links and pictures in step.
constexpr const char* kLibraryName = "INTERFACE";

// Accepts decimal text only if the whole string is used: "12" passes, while "12x" stops at the x
// and fails. A value such as 3000000000 fits a long long but not an int32_t and is refused, so a
// 32-bit value with its top bit set has to be written as a negative number: 0xFF000000 is
// -16777216. On failure *out keeps its old value.
bool ParseInt(const std::string& text, int32_t* out) {
  if (text.empty()) return false;
  // strtoll sets errno on overflow but does not clear it on success, so a stale error would
  // otherwise refuse a good number.
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || end != text.c_str() + text.size() || value < INT32_MIN || value > INT32_MAX) return false;
  *out = static_cast<int32_t>(value);
  return true;
}

// The first image of a run of the interface library: "NAME" names
// "[INTERFACE]NAME\0".
std::string ImageRun(const std::string& name) { return std::string("[") + kLibraryName + "]" + name + "\\0"; }

// Underscores are spaces in layout words.
std::string Words(const std::string& text) {
  // Layout lines are split at white space, so a value cannot hold a real space and the underscore
  // stands in for it.
  std::string words = text;
  for (char& c : words)
    if (c == '_') c = ' ';
  return words;
}

// A property of the scroll bars, list boxes and memos; false for a key they
// do not take.
bool ApplyScrollingProperty(TintControl* control, const std::string& key, const std::string& text) {
  // The kind is tested before each cast, and a null pointer then switches off the branches for
  // that kind further down.
  auto* bar = control->IsKindOf(TintScrollControl::kClassId) ? static_cast<TintScrollControl*>(control) : nullptr;
  auto* list = control->IsKindOf(TintListControl::kClassId) ? static_cast<TintListControl*>(control) : nullptr;
  auto* memo = control->IsKindOf(TintMemo::kClassId) ? static_cast<TintMemo*>(control) : nullptr;
  if (!bar && !list) return false;
  if (bar && (key == "increase" || key == "decrease" || key == "track" || key == "tab" || key == "tablit")) {
    // The test above lets in just five keys, so the last arm can only be "tablit". A sixth key
    // added to the test needs its own arm here, or it would overwrite the highlighted tab.
    TintILLink& link = key == "increase"   ? bar->ilIncrement
                       : key == "decrease" ? bar->ilDecrement
                       : key == "track"    ? bar->ilTrack
                       : key == "tab"      ? bar->ilTab
                                           : bar->ilTabHighlighted;
    link.SetTargetByName(ImageRun(text).c_str());
    return true;
  }
  if (list && key == "rows") {
    // Entries separated by "|", as text keys (what the archive keeps).
    size_t from = 0;
    // Runs one step past the last character so that the final entry, which has no separator after
    // it, is added too. "New_Game|Quit" gives "New Game" and "Quit"; an empty value gives one
    // empty row.
    for (size_t at = 0; at <= text.size(); ++at)
      if (at == text.size() || text[at] == '|') {
        list->AddItem(TELocalizedString::FromKey(Words(text.substr(from, at - from)).c_str()));
        from = at + 1;
      }
    return true;
  }
  if (list && key == "selection") {
    list->ilSelected.SetTargetByName(ImageRun(text).c_str());
    return true;
  }
  // The keys from here on take whole numbers. A value outside a key's range fails that branch's
  // test and drops through to the final false, so it is reported as a bad property and not
  // clamped.
  int32_t value = 0;
  if (!ParseInt(text, &value)) return false;
  const bool flag = value == 0 || value == 1;
  if (bar && key == "position") bar->position = value;
  else if (bar && key == "min") bar->min = value;
  else if (bar && key == "max") bar->max = value;
  else if (bar && key == "tabsize") bar->tabSize = value;
  else if (bar && key == "small") bar->smallChange = value;
  else if (bar && key == "large") bar->largeChange = value;
  else if (bar && key == "label") bar->labelId = value;
  else if (bar && key == "display" && value >= 0 && value <= 2) bar->labelDisplay = value;
  else if (list && key == "bar") list->scrollBarId = value;
  else if (list && key == "spacing" && value >= 0) list->itemSpacing = value;
  else if (list && key == "maxentries") list->maxEntries = value;
  else if (list && key == "border" && value >= 0) list->textBorderWidth = list->textBorderHeight = value;
  else if (memo && key == "indent" && flag) memo->multiLineIndent = static_cast<uint8_t>(value);
  else if (memo && key == "roll" && flag) memo->autoScroll = static_cast<uint8_t>(value);
  else if (memo && key == "scrolltime" && value > 0) memo->scrollTime = static_cast<float>(value);
  else return false;
  return true;
}

// A resource of the sample characters' pack by name.
std::string CharacterResource(const std::string& name) {
  // The library part of the name is a number worked out from the pack number, so these links
  // follow the pack if its number constant changes.
  return "[" + std::to_string(PackLibraryNameNumber(kBuiltInLibraryNumbers[0], kCharacterPackNumber)) + "]" + name;
}

// A property of a 3D model control; false for a key it does not take.
bool ApplyModelProperty(Tint3DModelControl* model, const std::string& key, const std::string& text) {
  // Both keys hold resource names, so they are handled before the number parsing that would refuse
  // them.
  if (key == "model" || key == "anim") {
    (key == "model" ? static_cast<TEResourceLink&>(model->modelLink) : model->animationLink)
        .SetTargetByName(CharacterResource(text).c_str());
    return true;
  }
  if (key == "scale") {
    errno = 0;
    char* end = nullptr;
    const float value = std::strtof(text.c_str(), &end);
    // Written as a negated comparison so that "nan", which strtof accepts, is refused together
    // with negative scales.
    if (text.empty() || errno != 0 || end != text.c_str() + text.size() || !(value >= 0.0f)) return false;
    model->scale = value;
    return true;
  }
  int32_t value = 0;
  if (!ParseInt(text, &value)) return false;
  // Layouts give angles in whole degrees while the control's fields get radians: anglex=90 stores
  // about 1.5708.
  constexpr float kRadiansPerDegree = 0.017453292f;
  if (key == "anglex") model->angleX = static_cast<float>(value) * kRadiansPerDegree;
  else if (key == "angley") model->angleY = static_cast<float>(value) * kRadiansPerDegree;
  else if (key == "anglez") model->angleZ = static_cast<float>(value) * kRadiansPerDegree;
  else if (key == "lighting" && value >= 0 && value < Tint3DModelControl::kLightingSetCount)
    model->lightingSet = static_cast<uint8_t>(value);
  else if (key == "depth" && (value == 0 || value == 1)) model->depthOrder = value;
  else if (key == "viewportscale" && (value == 0 || value == 1)) model->scaleWithViewport = static_cast<uint8_t>(value);
  else return false;
  return true;
}

// A property of a control kind; false for a key the kind does not take.
bool ApplyControlProperty(TintComponent* component, const std::string& key, const std::string& text) {
  // A plain Component is no control, so it takes just the common keys of ApplyProperty.
  auto* control = component->IsKindOf(TintControl::kClassId) ? static_cast<TintControl*>(component) : nullptr;
  if (!control) return false;
  auto* framed = control->IsKindOf(TintFramedControl::kClassId) ? static_cast<TintFramedControl*>(control) : nullptr;
  auto* label = control->IsKindOf(TintLabel::kClassId) ? static_cast<TintLabel*>(control) : nullptr;
  auto* button =
      control->IsKindOf(TintAbstractButton::kClassId) ? static_cast<TintAbstractButton*>(control) : nullptr;
  auto* edit = control->IsKindOf(TintEdit::kClassId) ? static_cast<TintEdit*>(control) : nullptr;
  auto* image = control->IsKindOf(TintImage::kClassId) ? static_cast<TintImage*>(control) : nullptr;
  auto* fx = control->IsKindOf(TintFX::kClassId) ? static_cast<TintFX*>(control) : nullptr;
  auto* panel = control->IsKindOf(TintPanel::kClassId) ? static_cast<TintPanel*>(control) : nullptr;
  // A 3D model control gets its final answer here and does not see the chain below. The exception
  // is "taborder", which belongs to controls in general and is let through to that chain.
  if (control->IsKindOf(Tint3DModelControl::kClassId) && key != "taborder")
    return ApplyModelProperty(static_cast<Tint3DModelControl*>(control), key, text);
  auto* gauge = control->IsKindOf(TintGuage::kClassId) ? static_cast<TintGuage*>(control) : nullptr;
  auto* selector = control->IsKindOf(TintTabControl::kClassId) ? static_cast<TintTabControl*>(control) : nullptr;
  auto* list = control->IsKindOf(TintListControl::kClassId) ? static_cast<TintListControl*>(control) : nullptr;
  // A refusal is not final here: a list box's "size", "align" or "colour" is unknown to that
  // function and is picked up further down. The same goes for a bad value, which then finds no
  // other branch and ends as false.
  if (ApplyScrollingProperty(control, key, text)) return true;
  // Finds the one font record that the "size" and colour keys write to. It stays null for kinds
  // without one, and those keys are then refused.
  TintILFontData* font = label      ? &label->fontData
                         : button   ? &button->fontData
                         : edit     ? &edit->fontData
                         : selector ? &selector->ilFontData
                         : list     ? &list->fontData
                                    : nullptr;
  int32_t value = 0;
  // The result is kept and not acted on yet, because text and picture names need not be numbers.
  // The test of it in the middle of the long chain below splits the keys: those above it take the
  // raw text, those after it may rely on value being set.
  const bool number = ParseInt(text, &value);
  if (key == "text" && (label || button || edit)) {
    // "Game_Paused" becomes "Game Paused", while a key such as "MENU@MAIN_PAGE@3" is left alone,
    // since changing its underscore would make it a different key.
    std::string words = text;
    // A text key ("AREA@SCENE@ID") keeps its underscores.
    if (words.find('@') == std::string::npos)
      for (char& c : words)
        if (c == '_') c = ' ';
    if (label) label->text.SetKey(words.c_str());
    else if (button) button->text.SetKey(words.c_str());
    else edit->text.SetKey(words.c_str());
    return true;
  }
  if (key == "items" && selector) {
    // Comma-separated entries, underscores for spaces. Each is stored as a
    // text key (the archive keeps keys), which shows itself until a
    // dictionary holds it.
    selector->ClearItems();
    std::string entry;
    // The extra step at the end of the text stores the last entry. Unlike the rows of a list box,
    // an empty entry is an error, so "Low,,High" and "Low," both fail.
    for (size_t at = 0; at <= text.size(); ++at) {
      if (at == text.size() || text[at] == ',') {
        if (entry.empty()) return false;
        selector->text.AddCopy(TELocalizedString::FromKey(entry.c_str()));
        entry.clear();
      } else {
        entry += text[at] == '_' ? ' ' : text[at];
      }
    }
    return true;
  }
  // The same key can mean different fields, chosen by the control's kind: "lit" is the highlighted
  // frame of a button, the highlighted line of a gauge or the highlighted back line of a selector.
  // The names are not compared with the stored pictures here, so a misspelt one still compiles.
  if (key == "frame" && framed) framed->ilFrame.SetTargetByName(ImageRun(text).c_str());
  else if (key == "texture" && framed) framed->ilTexture.SetTargetByName(ImageRun(text).c_str());
  else if (key == "texture" && image) image->texture.SetTargetByName(ImageRun(text).c_str());
  else if (key == "pressed" && button) button->ilFrameSelected.SetTargetByName(ImageRun(text).c_str());
  else if (key == "lit" && button) button->ilFrameHighlighted.SetTargetByName(ImageRun(text).c_str());
  else if (key == "empty" && gauge) gauge->ilLineEmpty.SetTargetByName(ImageRun(text).c_str());
  else if (key == "filled" && gauge) gauge->ilLineFilled.SetTargetByName(ImageRun(text).c_str());
  else if (key == "lit" && gauge) gauge->ilLineHighlighted.SetTargetByName(ImageRun(text).c_str());
  else if (key == "dec" && selector) selector->ilIconDec.SetTargetByName(ImageRun(text).c_str());
  else if (key == "inc" && selector) selector->ilIconInc.SetTargetByName(ImageRun(text).c_str());
  else if (key == "line" && selector) selector->ilLineBack.SetTargetByName(ImageRun(text).c_str());
  else if (key == "lit" && selector) selector->ilLineBackHighlighted.SetTargetByName(ImageRun(text).c_str());
  else if (key == "fx" && fx)
    fx->fx.SetTargetByName(
        ("[" + std::to_string(PackLibraryNameNumber(kBuiltInLibraryNumbers[0], kEffectPackNumber)) + "]" + text)
            .c_str());
  else if (!number) return false;
  else if (key == "taborder") control->SetTabOrder(value);
  else if (key == "nav" && panel) panel->gamepadNavigation = value;
  else if (key == "mouse" && panel) panel->needsMouse = static_cast<uint8_t>(value != 0);
  else if (key == "fit" && (framed || image)) (framed ? framed->textureData : image->textureData).textureType =
      static_cast<uint8_t>(value);
  else if (key == "align" && (label || button || edit || selector || list))
    (label      ? label->textAlignment
     : button   ? button->textAlignment
     : edit     ? edit->textAlignment
     : selector ? selector->textAlignment
                : list->textAlignment) = static_cast<uint8_t>(value);
  else if (key == "size" && font && value > 0) font->height = value;
  else if (key == "colour" && font) font->color = value;
  else if (key == "lightcolour" && font) font->colorHighlighted = value;
  else if (key == "modal" && control->IsKindOf(TintButton::kClassId)) static_cast<TintButton*>(control)->modalResult = value;
  else if (key == "password" && edit && (value == 0 || value == 1)) edit->passwordDisplay = static_cast<uint8_t>(value);
  else if (key == "depth" && fx) fx->depthOrder = value;
  else if (key == "max" && gauge) gauge->SetMax(value);
  else if (key == "position" && gauge) gauge->SetPosition(value);
  else if (key == "label" && gauge && value >= 0) gauge->SetLabelId(value);
  else if (key == "selected" && selector && value >= -1) selector->SetSelected(value);
  else if (key == "wrap" && selector && (value == 0 || value == 1)) selector->wrapAround = static_cast<uint8_t>(value);
  else return false;
  return true;
}

// One property onto the component; false for an unknown key or a bad value.
bool ApplyProperty(TintComponent* component, const std::string& key, const std::string& text) {
  // Handles the numeric keys that components share and passes the rest on with the text untouched.
  // A shared key with a bad value, such as visible=2, is passed on as well and fails there because
  // no control knows it.
  int32_t value = 0;
  if (!ParseInt(text, &value)) return ApplyControlProperty(component, key, text);
  const bool flag = value == 0 || value == 1;
  if (key == "visible" && flag) component->SetVisible(value != 0);
  else if (key == "enabled" && flag) component->SetEnabled(value != 0);
  else if (key == "transparent" && flag) component->SetTransparent(value != 0);
  else if (key == "ignoresfade" && flag) component->SetIgnoresFade(value != 0);
  else if (key == "priority") component->SetPriority(value);
  else if (key == "tag") component->SetTag(value);
  else if (key == "id") component->SetId(value);
  else return ApplyControlProperty(component, key, text);
  return true;
}

// A picture of the gallery: every pixel from `paint` (0xAARRGGBB).
template <class Paint>
TERef NewImage(int32_t width, int32_t height, Paint paint) {
  // The reference takes over the new surface at once, so the early returns below release it.
  TERef surfaceRef;
  auto* surface = new TRECustomSurface;
  surfaceRef.Adopt(surface);
  // The loop below writes four bytes a pixel, so the format passed here has to have that pixel
  // size.
  if (surface->SetSize(5, width, height) < 0) return TERef();
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t colour = paint(x, y);
      // Rows are found through the pitch, which may be larger than width * 4; stepping by the
      // width would shear the picture on such a surface.
      uint8_t* at = surface->GetPixels() + static_cast<size_t>(y) * surface->GetPitch() + static_cast<size_t>(x) * 4;
      // The lowest byte goes first, giving blue, green, red, alpha: 0xFFC8C8D0 is stored as D0 C8
      // C8 FF.
      at[0] = static_cast<uint8_t>(colour);
      at[1] = static_cast<uint8_t>(colour >> 8);
      at[2] = static_cast<uint8_t>(colour >> 16);
      at[3] = static_cast<uint8_t>(colour >> 24);
    }
  TRESurfaceRecord record;
  surface->Lock(&record);
  TERef imageRef;
  auto* image = new TREPicture32;
  imageRef.Adopt(image);
  const TRERect rect{0, 0, width, height};
  const HRESULT made = image->CreateFromSurface(record, rect);
  // Comes before the result is tested so that the surface is unlocked on failure as well.
  surface->Unlock(&record);
  if (Failed(made)) return TERef();
  return imageRef;
}

// The gallery's pictures: three nine-part frames of 12-pixel pieces (plain,
// pressed and lit), a fill and a 32-pixel checker logo.
bool AddGalleryImages(TELibrary* library) {
  // Stores a picture under its full name, "[INTERFACE]FRAME\0" for instance, which is the form
  // ImageRun builds for links. The end of that name is a backslash and the digit 0, not a null
  // character. The empty reference that NewImage returns on failure is turned into false here, so
  // callers need one check.
  const auto add = [&](const std::string& name, TERef made) {
    auto* resource = made.As<TEResource>();
    if (!resource) return false;
    resource->SetName((std::string("[") + kLibraryName + "]" + name).c_str());
    return !Failed(library->AddResource(resource, name.c_str()));
  };
  const struct {
    const char* name;
    uint32_t edge, inside;
  } frames[] = {{"FRAME", 0xFFC8C8D0u, 0xC0283040u}, {"FRAMEON", 0xFFFFD040u, 0xE0605020u},
                {"FRAMEHI", 0xFF60C0FFu, 0xE0204060u}};
  constexpr int32_t kPiece = 12;
  for (const auto& frame : frames)
    for (int32_t piece = 0; piece < 8; ++piece) {
      // Pieces 0-7: corners and edges; the border is the outer 3 pixels.
      const bool top = piece <= 2, bottom = piece >= 5, left = piece == 0 || piece == 3 || piece == 5,
                 right = piece == 2 || piece == 4 || piece == 7;
      // Pieces 0 to 2 are the top row, 3 and 4 the left and right edges, 5 to 7 the bottom row; no
      // centre piece is made. Piece 4 is a right edge only, so its columns 9 to 11 get the edge
      // colour and the rest the inside colour.
      TERef made = NewImage(kPiece, kPiece, [&](int32_t x, int32_t y) {
        const bool border = (top && y < 3) || (bottom && y >= kPiece - 3) || (left && x < 3) || (right && x >= kPiece - 3);
        return border ? frame.edge : frame.inside;
      });
      if (!add(std::string(frame.name) + "\\" + std::to_string(piece), made)) return false;
    }
  if (!add("FILL\\0", NewImage(16, 16, [](int32_t, int32_t) { return 0xC0283040u; }))) return false;
  // The gauge's runs (caps 12 wide, middles 16, 60 high: the gauge's
  // height) and the selector's arrows (40 x 100, normal and pressed) and
  // lines (16 x 100), each piece with a 3-pixel rim top and bottom.
  const struct {
    const char* name;
    int32_t count, capWidth, middleWidth, height;
    uint32_t rim, inside;
  } lines[] = {{"GAUGE", 3, 12, 16, 60, 0xFFC8C8D0u, 0xFF202630u},
               {"GAUGEFILL", 3, 12, 16, 60, 0xFFC8C8D0u, 0xFF30B050u},
               {"GAUGEHI", 3, 12, 16, 60, 0xFFFFFFFFu, 0xFF80F0A0u},
               {"LINE", 3, 16, 16, 100, 0xFFC8C8D0u, 0xE0283040u},
               {"LINEHI", 3, 16, 16, 100, 0xFF60C0FFu, 0xE0204060u}};
  for (const auto& line : lines)
    for (int32_t piece = 0; piece < line.count; ++piece) {
      // Piece 1 of a run is the middle and the pieces on either side of it are the caps.
      const int32_t width = piece == 1 ? line.middleWidth : line.capWidth;
      TERef made = NewImage(width, line.height, [&](int32_t, int32_t y) {
        return y < 3 || y >= line.height - 3 ? line.rim : line.inside;
      });
      if (!add(std::string(line.name) + "\\" + std::to_string(piece), made)) return false;
    }
  // Arrows: a triangle pointing out of the selector, lit when pressed.
  for (const bool right : {false, true})
    for (int32_t look = 0; look < 2; ++look) {
      TERef made = NewImage(40, 100, [&](int32_t x, int32_t y) {
        // along counts from the flat side towards the tip, mirrored for the left arrow; half is
        // the distance from the middle, 0 for both rows 49 and 50. At along 8 the limit is 24 * 30
        // / 24 = 30, so rows 19 to 80 are filled; at along 32 it is 0, leaving the two middle rows
        // as the tip. The multiplication has to come first, since 30 / 24 alone would round down
        // to 1.
        const int32_t along = right ? x : 39 - x, half = y < 50 ? 49 - y : y - 50;
        const bool inside = along >= 8 && along <= 32 && half <= (32 - along) * 30 / 24;
        return inside ? (look ? 0xFFFFD040u : 0xFFC8C8D0u) : 0x00000000u;
      });
      if (!add(std::string(right ? "ARROWR" : "ARROWL") + "\\" + std::to_string(look), made)) return false;
    }
  if (!add("PICKED\\0", NewImage(16, 16, [](int32_t, int32_t) { return 0xA03070E0u; }))) return false;
  // The scroll bar's pieces, 24 pixels wide: arrows (plain, pressed) of 24,
  // track and tab runs (top end, middle, bottom end) of 12.
  const struct {
    const char* name;
    int32_t count, height;
    uint32_t edge, inside;
  } bar[] = {{"BARUP", 2, 24, 0xFFC8C8D0u, 0xFF405068u},  {"BARDOWN", 2, 24, 0xFFC8C8D0u, 0xFF405068u},
             {"BARTRACK", 3, 12, 0xFF303848u, 0xC0181C24u}, {"BARTAB", 3, 12, 0xFFC8C8D0u, 0xFF8090A8u},
             {"BARTABHI", 3, 12, 0xFF60C0FFu, 0xFFA0C8F0u}};
  for (const auto& run : bar)
    for (int32_t i = 0; i < run.count; ++i) {
      // The two-piece runs are the arrows, whose second picture is the pressed look and is filled
      // with the edge colour. In the three-piece runs piece 1 is the middle and keeps the normal
      // inside.
      const uint32_t inside = i == 1 && run.count == 2 ? run.edge : run.inside;
      TERef made = NewImage(24, run.height, [&](int32_t x, int32_t) {
        // The rim is on the left and right sides alone, so the pieces of a run stack without a
        // line between them.
        return x < 2 || x >= 22 ? run.edge : inside;
      });
      if (!add(std::string(run.name) + "\\" + std::to_string(i), made)) return false;
    }
  // The gallery's backdrop tiles a large panel: a 64-pixel tile keeps its
  // draws far below the interface's per-frame image calls.
  if (!add("BACKDROP\\0", NewImage(64, 64, [](int32_t x, int32_t y) {
             // Squares of 8 pixels make eight to a side; that even number lets the pattern carry
             // on unbroken from one tile to the next.
             return ((x / 8 + y / 8) & 1) ? 0xE0181C24u : 0xE0202630u;
           })))
    return false;
  // The start and title screens' backdrops (stretched): a dusk gradient with
  // a horizon band, and a darker one with a frame of light.
  if (!add("STARTBG\\0", NewImage(64, 48, [](int32_t, int32_t y) {
             // v runs from 24 in the top row to 118 in the bottom one. The channels are joined by
             // shifts without masks, so each has to stay within 255; the largest is blue, at 40 +
             // 118 = 158. Row 0 gives 0xFF180C40.
             const uint32_t v = static_cast<uint32_t>(24 + y * 2);
             return y == 32 ? 0xFFE0A040u : (0xFF000000u | (v << 16) | ((v / 2) << 8) | (40 + v));
           })) ||
      !add("TITLEBG\\0", NewImage(64, 48, [](int32_t x, int32_t y) {
             const bool rim = x < 2 || y < 2 || x >= 62 || y >= 46;
             // Unmasked like the gradient above: inside the rim v goes from 18 to 61, so blue ends
             // at 81.
             const uint32_t v = static_cast<uint32_t>(16 + y);
             return rim ? 0xFFA08040u : (0xFF000000u | ((v / 2) << 16) | (v << 8) | (v + 20));
           })))
    return false;
  // The lobby's player-colour swatches: black and white inside a grey rim.
  for (const auto& swatch : {std::pair<const char*, uint32_t>{"COLOURBLACK", 0xFF000000u}, {"COLOURWHITE", 0xFFFFFFFFu}})
    if (!add(std::string(swatch.first) + "\\0", NewImage(32, 32, [&](int32_t x, int32_t y) {
               return x < 3 || y < 3 || x >= 29 || y >= 29 ? 0xFF808890u : swatch.second;
             })))
      return false;
  return add("LOGO\\0", NewImage(32, 32, [](int32_t x, int32_t y) {
               return ((x / 8 + y / 8) & 1) ? 0xFFE05030u : 0xFF3070E0u;
             }));
}

}  // namespace

void FillSampleMultiplayerSettings(TSystemResourcePack& pack) {
  // Held by reference so that the links are written into the pack's own settings. The two names
  // have to stay those of the swatches made in AddGalleryImages.
  TMultiplayerPlayerColors& colours = pack.GetMultiplayerSettings().playerColours;
  colours.icons[TMultiplayerPlayerColors::kBlack].SetTargetByName(ImageRun("COLOURBLACK").c_str());
  colours.icons[TMultiplayerPlayerColors::kWhite].SetTargetByName(ImageRun("COLOURWHITE").c_str());
}

// A line reads: type word, name, left, top, width, height, then key=value words, as in "Button
// Quit 10 20 200 40 text=Quit". Two leading spaces per level make it a child of the nearest line
// above that is one level shallower. The result is all or nothing: on an error the roots are
// emptied and the message names the line.
bool CompileInterfaceLayout(const std::string& text, TintComponentList* roots, std::string* error) {
  roots->SetCount(0);
  // These pointers own nothing. The reference made in each round ends with that round, so the
  // component has to be held by the root list or its owner from then on.
  std::vector<TintComponent*> open;  // the last component of each depth
  std::istringstream lines(text);
  std::string line;
  int32_t number = 0;
  // Gives false back so that a failed check can be a single return. The number counts lines of the
  // text passed in, which for joined files runs on from one file to the next.
  const auto fail = [&](const std::string& why) {
    *error = "line " + std::to_string(number) + ": " + why;
    roots->SetCount(0);
    return false;
  };
  while (std::getline(lines, line)) {
    ++number;
    // The files are read as binary, so Windows line ends still carry their carriage return, which
    // would otherwise make a blank line look filled.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t first = line.find_first_not_of(' ');
    // Skipped before the indentation checks, so a comment line may start at odd columns or hold
    // tabs, and it does not change which component is the parent.
    if (first == std::string::npos || line[first] == '#') continue;
    if (line.find('\t') != std::string::npos) return fail("tabs are not indentation");
    if (first % 2 != 0) return fail("indentation is two spaces a level");
    const size_t depth = first / 2;
    // After a line at depth 1 open holds two entries, so the next line may be at depth 0, 1 or 2.
    // The first component has to be at depth 0, as open is still empty.
    if (depth > open.size()) return fail("indented deeper than a child of the line before");
    if (depth >= static_cast<size_t>(kMaxDepth)) return fail("nested deeper than " + std::to_string(kMaxDepth));

    std::istringstream words(line.substr(first));
    std::vector<std::string> tokens;
    for (std::string word; words >> word;) tokens.push_back(word);
    if (tokens.size() < 6) return fail("expected a type word, a name and a rectangle");
    const TypeWord* type = nullptr;
    for (const TypeWord& candidate : kTypeWords)
      if (tokens[0] == candidate.word) type = &candidate;
    if (!type) return fail("unknown type word \"" + tokens[0] + "\"");
    int32_t rect[4];
    for (int32_t i = 0; i < 4; ++i)
      if (!ParseInt(tokens[2 + i], &rect[i])) return fail("\"" + tokens[2 + i] + "\" is not an integer");
    // Left and top may be negative; only the size is limited.
    if (rect[2] < 0 || rect[3] < 0) return fail("a width or height below 0");

    TERef made;
    if (Failed(CreateObjectByClassId(type->classId, made)) || !made.Get() ||
        !made.Get()->IsKindOf(TintComponent::kClassId))
      return fail("cannot make a \"" + tokens[0] + "\" (are the widget classes registered?)");
    auto* component = made.As<TintComponent>();
    // A name's underscores are spaces ("Game_Paused" names "Game Paused").
    std::string componentName = tokens[1];
    for (char& c : componentName)
      if (c == '_') c = ' ';
    component->SetName(componentName.c_str());
    component->SetLeft(rect[0]);
    component->SetTop(rect[1]);
    component->SetWidth(rect[2]);
    component->SetHeight(rect[3]);
    // Set before the properties are read so that visible=0 on the line still wins.
    component->SetVisible(true);
    for (size_t i = 6; i < tokens.size(); ++i) {
      // Splits at the first equals sign, so a value may contain further ones.
      const size_t at = tokens[i].find('=');
      if (at == std::string::npos || !ApplyProperty(component, tokens[i].substr(0, at), tokens[i].substr(at + 1)))
        return fail("bad property \"" + tokens[i] + "\"");
    }
    // Attached after its properties are accepted, so a component with a bad property does not
    // enter a tree.
    if (depth == 0) roots->Add(component);
    else component->SetOwner(open[depth - 1]);
    // Forgets the previous component of this depth and what was below it. For lines at depths 0,
    // 1, 2, 1 the last one cuts open from three entries to one and then adds itself, so a
    // following line at depth 2 becomes its child.
    open.resize(depth);
    open.push_back(component);
  }
  if (roots->GetCount() == 0) return fail("no component");
  return true;
}

bool ReadSampleLayouts(const std::string& layoutPath, std::string* text, std::string* error) {
  namespace fs = std::filesystem;
  // The named file goes first, so its trees come first in the compiled list.
  std::vector<fs::path> files{fs::path(layoutPath)};
  std::vector<fs::path> others;
  std::error_code code;
  // Uses the error code forms, which do not throw. A folder that cannot be listed ends the loop,
  // and the named file is still read.
  for (fs::directory_iterator it(fs::path(layoutPath).parent_path(), code), end; !code && it != end;
       it.increment(code)) {
    const fs::path& path = it->path();
    // The named file turns up in its own folder too; without the name test it would be compiled
    // twice.
    if (path.extension() == ".layout" && path.filename() != files[0].filename() &&
        it->is_regular_file(code))
      others.push_back(path);
  }
  // Directory order is unspecified, so sorting keeps the order of the trees the same from run to
  // run.
  std::sort(others.begin(), others.end());
  files.insert(files.end(), others.begin(), others.end());
  std::string all;
  for (const fs::path& path : files) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      *error = "cannot read " + path.string();
      return false;
    }
    std::stringstream one;
    one << in.rdbuf();
    all += one.str();
    // Without this, a file lacking a final line break would have its last line run into the first
    // line of the next file.
    if (!all.empty() && all.back() != '\n') all += '\n';
  }
  *text = std::move(all);
  return true;
}

int WriteSampleInterface(const std::string& layoutPath) {
  std::string text;
  std::string readError;
  // Reading comes before the classes are registered, so this early return has nothing to shut
  // down.
  if (!ReadSampleLayouts(layoutPath, &text, &readError)) {
    std::fprintf(stderr, "vtpack: interface: %s\n", readError.c_str());
    return 1;
  }
  if (Failed(RegisterWidgetClasses())) {
    std::fprintf(stderr, "vtpack: interface: the widget classes do not start\n");
    return 1;
  }
  // From here on errors are kept in result and not returned at once, because ShutdownWidgetClasses
  // still has to run.
  int result = 0;
  {
    // The braces end the lives of the library, the resource and its widgets before the classes are
    // shut down below. Moving these objects out of the block would let widgets outlive their
    // classes.
    const char* libraryName = kLibraryName;
    const std::string path = "C:\\Resources\\Interface.clb";
    TERef ref;
    auto* library = new TELibrary;
    // Hands the new library to the reference, which releases it at the end of the block; the plain
    // pointer is for use in between.
    ref.Adopt(library);
    library->SetName(nullptr, libraryName);
    TERef made;
    auto* resource = new TInterfaceResource;
    made.Adopt(resource);
    std::string error;
    if (!AddGalleryImages(library)) {
      std::fprintf(stderr, "vtpack: interface: cannot make the gallery's images\n");
      result = 1;
    } else if (!CompileInterfaceLayout(text, &resource->components, &error)) {
      std::fprintf(stderr, "vtpack: interface: %s: %s\n", layoutPath.c_str(), error.c_str());
      result = 1;
    } else {
      // Reached only with the pictures stored and the text compiled, so a bad layout leaves the
      // file on disk untouched.
      resource->SetName((std::string("[") + libraryName + "]Menus").c_str());
      resource->SetId(kInterfaceIds);
      library->AddResource(resource, "Menus");
      if (Failed(library->Save(path.c_str()))) {
        std::fprintf(stderr, "vtpack: interface: cannot write %s\n", path.c_str());
        result = 1;
      } else {
        // Counts the root components, that is, the layout lines without indentation, and not the
        // widgets below them.
        std::printf("%s: interface library \"%s\", %d trees\n", path.c_str(), libraryName,
                    resource->components.GetCount());
      }
    }
  }
  ShutdownWidgetClasses();
  return result;
}

}  // namespace sample
