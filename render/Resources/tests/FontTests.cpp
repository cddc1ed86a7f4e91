/*
 * Checks font loading, icon slots and text measuring by comparing a TREFont with FreeType itself.
 * The fixture copies a system TrueType file into a temporary game folder and loads it through
 * LoadFont, then opens the same bytes as a second face. Expected widths come from Advances on that
 * second face, actual ones from Measure on the font. Pixel size, letter spacing, cached glyphs and
 * icon slots persist in the font for a whole test, so later checks depend on the calls before
 * them.
 */
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

#include "render/Device/REDevice.h"
#include "render/Module/RenderModule.h"
#include "render/Resources/REFont.h"
#include "render/Resources/REImage.h"
#include "render/Resources/REResourceManager.h"
#include "render/Resources/RETextureAtlas.h"
#include "testsupport/ArchiveIO.h"
#include "testsupport/TempGameFolder.h"

namespace {

const char kSystemFont[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A font loaded from a copy of a system TrueType file, and a second face of
// the same file for FreeType's own glyph values.
class Fonts : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed assertion or a skip here keeps the test body from running, but TearDown still runs,
    // so it has to check each pointer for null.
    ASSERT_GE(InitRenderEngineModule(), 0);
    std::ifstream in(kSystemFont, std::ios::binary);
    if (!in) GTEST_SKIP() << "no TrueType font at " << kSystemFont;
    bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    folder_.MakeFile("ui_small.TTF", bytes_);
    ASSERT_EQ(FT_Init_FreeType(&library_), 0);
    // FreeType does not copy a memory face's data, so bytes_ must stay alive and unchanged until
    // FT_Done_Face.
    ASSERT_EQ(FT_New_Memory_Face(library_, reinterpret_cast<const FT_Byte*>(bytes_.data()),
                                 static_cast<FT_Long>(bytes_.size()), 0, &reference_),
              0);
    font_ = new TREFont;
    ASSERT_EQ(LoadFont(font_, &manager_, library_, "C:\\ui_small.TTF"), 0);
  }
  void TearDown() override {
    // The font and the reference face go before the library, because FT_Done_FreeType discards the
    // faces still open in it.
    if (font_) font_->Release();
    if (reference_) FT_Done_Face(reference_);
    if (library_) FT_Done_FreeType(library_);
    ShutdownRenderEngineModule();
  }

  // FreeType's own advance of the text's characters, in whole pixels.
  int32_t Advances(const std::u16string& text, int32_t size) {
    FT_Set_Pixel_Sizes(reference_, 0, static_cast<FT_UInt>(size));
    int32_t width = 0;
    for (char16_t c : text) {
      EXPECT_EQ(FT_Load_Glyph(reference_, FT_Get_Char_Index(reference_, c), 0x9002), 0);
      // Advances are in 1/64 pixel and each one is cut to whole pixels before adding. Three
      // advances of 600 give 9 + 9 + 9 = 27, while cutting their sum would give 1800 >> 6 = 28.
      width += static_cast<int32_t>(reference_->glyph->metrics.horiAdvance >> 6);
    }
    return width;
  }
  int32_t Measure(const std::u16string& text, int32_t size = 16) {
    return MeasureText(font_, reinterpret_cast<const uint16_t*>(text.c_str()), size);
  }
  // A 24 x 24 icon in the slot.
  void SetIcon(int32_t slot, bool scales) {
    TERef image(new TREImage);
    // Drops the reference that came with new, so that the TERef alone holds the image here.
    image.Get()->Release();
    auto* icon = static_cast<TREImage*>(image.Get());
    icon->width = icon->height = 24;
    icon->scalesWithDisplay = scales ? 1 : 0;
    font_->SetIcon(slot, icon);
  }

  testsupport::TempGameFolder folder_;
  std::string bytes_;
  FT_Library library_ = nullptr;
  FT_Face reference_ = nullptr;
  TREResourceManager manager_;
  TREFont* font_ = nullptr;
};

TEST_F(Fonts, LoadNamesTheFontAndTakesTheManagersIcons) {
  EXPECT_STREQ(font_->GetSecondName().CStr(), "UI_SMALL");
  EXPECT_EQ(font_->GetMemoryUsage(), static_cast<int32_t>(bytes_.size()) + 4);
  EXPECT_EQ(font_->GetPixelSize(), -1);
  EXPECT_EQ(font_->GetAtlas()->GetWidth(), 512);

  TERef first(new TREImage), mouse(new TREImage), other(new TREResource);
  first.Get()->Release();
  mouse.Get()->Release();
  other.Get()->Release();
  manager_.RegisterResource(static_cast<TEResource*>(first.Get()), "[X360_WHITE18]IMG\\5", -1);
  manager_.RegisterResource(static_cast<TEResource*>(mouse.Get()), "[PCMOUSE_ICONS]IMG\\29", -1);
  manager_.RegisterResource(static_cast<TEResource*>(other.Get()), "[X360_WHITE18]IMG\\6", -1);
  TREFont font;
  // Slots are filled from the manager during loading, so a second font is loaded after the images
  // are registered; font_ was loaded before them.
  ASSERT_EQ(LoadFont(&font, &manager_, library_, "C:\\ui_small.TTF"), 0);
  EXPECT_EQ(font.GetIcon(5), first.Get());
  // Mouse icons lie 30 slots up: 30 + 29 = 59.
  EXPECT_EQ(font.GetIcon(59), mouse.Get());
  EXPECT_EQ(font.GetIcon(6), nullptr);  // not an image
  EXPECT_EQ(font.GetIcon(35), nullptr);

  EXPECT_TRUE(IsFixedSizeIcon("[PCMOUSE_ICONS]IMG\\25"));
  EXPECT_TRUE(IsFixedSizeIcon("[PS3_STANDARD18]IMG\\15"));
  EXPECT_FALSE(IsFixedSizeIcon("[PCMOUSE_ICONS]IMG\\21"));
  EXPECT_FALSE(IsFixedSizeIcon("[pcmouse_icons]IMG\\25"));
}

TEST_F(Fonts, FontLinksNameFontsInUpperCase) {
  TREFontLink written;
  written.SetTargetByName("[]ui_Small");
  TREFontLink read;
  ASSERT_TRUE(testsupport::ReadArchive(read, testsupport::WriteArchive(written)));
  EXPECT_STREQ(read.GetReference().CStr(), "[]UI_SMALL");
  EXPECT_TRUE(read.AcceptsResource(font_));
  TREImage image;
  EXPECT_FALSE(read.AcceptsResource(&image));
  uint32_t base = 0;
  ASSERT_GE(GetBaseClassId(TREFontLink::kClassId, &base), 0);
  EXPECT_EQ(base, TREResourceLink::kClassId);
}

TEST_F(Fonts, GlyphsMeasureAsFreeTypeAdvancesAndAreCached) {
  const std::u16string text = u"Hello, world";
  EXPECT_EQ(Measure(text), Advances(text, 16));
  const int32_t glyphs = font_->GetAtlas()->GetEntryCount();
  EXPECT_EQ(glyphs, 9);  // distinct characters
  EXPECT_EQ(Measure(text), Advances(text, 16));
  EXPECT_EQ(font_->GetAtlas()->GetEntryCount(), glyphs);
  // Another size caches its own glyphs; line breaks add nothing; spacing
  // follows every glyph.
  EXPECT_EQ(Measure(u"Hel\r\nlo", 30), Advances(u"Hello", 30));
  font_->SetLetterSpacing(2);
  // Five glyphs at 2 pixels each add 10, so the last glyph gets its spacing too.
  EXPECT_EQ(Measure(u"Hello", 30), Advances(u"Hello", 30) + 10);
  EXPECT_EQ(Measure(u""), 0);
  EXPECT_EQ(MeasureText(font_, nullptr, 12), 0);
  EXPECT_EQ(font_->GetPixelSize(), 30);  // an empty text changes no size
}

TEST_F(Fonts, ThePixelSizeIsSetOnlyWhenItChanges) {
  Measure(u"a", 12);
  Measure(u"a", 20);
  auto face = static_cast<FT_Face>(font_->GetFace());
  EXPECT_EQ(face->size->metrics.x_ppem, 20);
  // Behind the font's back; measuring again at 20 does not set it.
  FT_Set_Pixel_Sizes(face, 0, 33);
  Measure(u"a", 20);
  EXPECT_EQ(face->size->metrics.x_ppem, 33);
}

// A malformed tag falls back to plain text: no closing bracket, no digits, a stray letter, a
// lower-case t, or an icon number that is negative or has two digits.
TEST_F(Fonts, WidthAndIconTags) {
  SetIcon(3, false);
  EXPECT_EQ(Measure(u"<T=12>"), 12);
  EXPECT_EQ(Measure(u"<T=-4>"), -4);
  EXPECT_EQ(Measure(u"a<T=12>b"), Advances(u"ab", 16) + 12);
  // Each letter selects the same icon: a non-scaling 24 x 24 icon at size 16
  // is 16 wide and adds 18.
  for (const char16_t* tag : {u"<I=3>", u"<L=3>", u"<i=3>", u"<l=3>"}) EXPECT_EQ(Measure(tag), 18);
  EXPECT_EQ(Measure(u"<I=4>"), 0);  // an empty slot adds nothing
  // Not tags: measured character by character.
  for (const char16_t* text : {u"<I=30>", u"<I=>", u"<I=3", u"<t=12>", u"<T=1x>", u"<T=12", u"<I=-1>", u"<X=3>"})
    EXPECT_EQ(Measure(text), Advances(text, 16)) << std::string(text, text + std::char_traits<char16_t>::length(text));
  // The alternate image set adds 30 to the slot.
  SetIcon(30, false);
  manager_.SetAlternateImageSet(1);
  // Slot 0 is empty, so the 18 can only come from slot 30.
  EXPECT_EQ(Measure(u"<I=0>"), 18);
  manager_.SetAlternateImageSet(0);
  EXPECT_EQ(Measure(u"<I=0>"), 0);
}

TEST_F(Fonts, WidthTagsSaturateTheSum) {
  EXPECT_EQ(Measure(u"<T=999999999><T=999999999><T=999999999>"), INT32_MAX);
  EXPECT_EQ(Measure(u"<T=-999999999><T=-999999999><T=-999999999>"), INT32_MIN);
  // The running sum peaks at 1999999998, which still fits in 32 bits, so nothing is clamped and
  // the subtraction is exact.
  EXPECT_EQ(Measure(u"<T=999999999><T=999999999><T=-999999999>"), 999999999);
  EXPECT_EQ(Measure(u"a<T=2147483000><T=999>"), Advances(u"a<T=2147483000>", 16) + 999);  // ten digits: no tag
}

TEST_F(Fonts, ScalingIconsFollowTheViewportHeight) {
  TREDevice device;
  device.viewport = {0, 1280, 0, 720, 0.0f, 1.0f};
  ASSERT_EQ(manager_.AttachDevice(&device), 0);
  SetIcon(1, true);
  SetIcon(2, false);
  // g = 33 x 720 / (720 x 16) = 2.0625, w = 33: 33 + 3 + 1.
  EXPECT_EQ(Measure(u"<I=1>"), 37);
  // The same rule as for the scaling icon, applied to a width of 16: 16 + 1 + 1.
  EXPECT_EQ(Measure(u"<I=2>"), 18);
  // Below 720 lines the factor grows: k = 720 / 576 - 1 = 0.25, y = 0.457...
  device.viewport = {0, 800, 100, 676, 0.0f, 1.0f};
  const double g = 33.0 * (1.0 + std::sqrt(0.5) - 0.5) * 720.0 / (576.0 * 16.0);
  // The height is 676 - 100 = 576, so g is about 3.112 and w is 49; the tag then adds 49 + 4 + 1 =
  // 54.
  const int32_t w = static_cast<int32_t>(g * 16);
  EXPECT_EQ(Measure(u"<I=1>"), w + w / 10 + 1);
  // The device is a local and manager_ outlives the test body, so it must be detached before it
  // goes out of scope.
  manager_.DetachDevice();
}

}  // namespace
