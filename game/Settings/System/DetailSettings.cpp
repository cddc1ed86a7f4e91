/*
 * Defines the settings for graphics detail, particle icons and minimap colours, and works out
 * which detail settings the player's options ask for. As with the other settings, tables of rows
 * give the members their starting values through InitSettingsFields. ChooseDetailLevel copies one
 * of four prepared levels into the result and then either derives a few effects from the level or,
 * for the custom level, overwrites single settings from the options. Copying goes through
 * CopyValues, which also hands the nested cross-fade distances to their own CopyValues. TIconRS
 * adds two small queries that calculate from its settings.
 */
#include "game/Settings/System/DetailSettings.h"

#include "kz/Core/KZPropertyList.h"

namespace {

// Property types of the three enum rows in the detail level table.
constexpr uint32_t kPropertyTypeAntiAlias = 0x4600d7;
constexpr uint32_t kPropertyTypeTextureDetail = 0x410808;
constexpr uint32_t kPropertyTypeViewDistance = 0x46b04f;

// Row indexes of the cross-fade table below, in its order. OnSettingSet compares against them, so
// moving or inserting a row there means changing this list too.
enum DistanceRow { kHighRow, kLowRow, kSpeedRow };

// Without an option list the default is returned, so ChooseDetailLevel works with null options.
// The type of the third argument selects the overload: 2 reads an integer and true reads a flag.
int32_t ReadOption(TKZPropertyList* options, const char* key, int32_t defaultValue) {
  return options ? options->GetInt(key, defaultValue) : defaultValue;
}

// Chosen when the default is a bool. Writing 1 instead of true in a call would silently switch it
// to the integer version.
bool ReadOption(TKZPropertyList* options, const char* key, bool defaultValue) {
  return options ? options->GetBool(key, defaultValue) : defaultValue;
}

}  // namespace

// --- Cross-fade distances ------------------------------------------------------------

const TSettingsField TLODCrossFaderDistancesR::kFieldRows[] = {
    VT_SETTING_FLOAT(TLODCrossFaderDistancesR, highDetailRange, "High Detail Range (>= 0.0) (m)",
                     "The range up to which the object should be rendered in high detail.", 40, 18.0, AtLeast(0)),
    VT_SETTING_FLOAT(TLODCrossFaderDistancesR, lowDetailRange, "Low Detail Range (>= 0.0) (m)",
                     "The range beyond which the object should be rendered in low detail.", 41, 20.0, AtLeast(0)),
    VT_SETTING_FLOAT(TLODCrossFaderDistancesR, fadeSpeed, "Fade Speed (>= 0.0f) (-1.0f = disabled)",
                     "The fade speed (in units/second). If the fade is disabled then there will be no transition "
                     "dithering.",
                     42, 1.0, NoClamp()),
};
VT_SETTINGS_TABLE(TLODCrossFaderDistancesR);

// Keeps the high detail range <= the low detail range, with the value just set winning. From the
// starting 18 and 20, setting the high range to 25 raises the low range to 25, and then setting
// the low range to 10 lowers the high range to 10.
void TLODCrossFaderDistancesR::OnSettingSet(int32_t row) {
  if (row == kHighRow && lowDetailRange < highDetailRange) lowDetailRange = highDetailRange;
  if (row == kLowRow && highDetailRange > lowDetailRange) highDetailRange = lowDetailRange;
  // Folds every negative speed into the one value that means disabled: -0.3 becomes -1, while 0
  // stays 0. The row has no clamp because AtLeast(0) would make that value unreachable.
  if (row == kSpeedRow && fadeSpeed < 0.0f) fadeSpeed = -1.0f;
}

// Assigns the members directly, so OnSettingSet does not run. The copy keeps the order of the two
// ranges because it takes both from the same source.
void TLODCrossFaderDistancesR::CopyValues(const TLODCrossFaderDistancesR& other) {
  highDetailRange = other.highDetailRange;
  lowDetailRange = other.lowDetailRange;
  fadeSpeed = other.fadeSpeed;
}

// --- Detail levels ----------------------------------------------------------------------

const TSettingsField TDetailLevelRS::kFieldRows[] = {
    SettingRow("Soil Cover Range", "", kPropertyTypeFloat, 0, TSettingsFieldKind::Float, 4, true, 24, 36, NoClamp(),
               VT_SETTING_AT(TDetailLevelRS, soilCoverRange)),
    VT_SETTING_FLOAT0(TDetailLevelRS, shadowFadeStart, "Shadow Fade Start", "", 26, 40, NoClamp()),
    VT_SETTING_FLOAT0(TDetailLevelRS, shadowFadeRange, "Shadow Fade Range", "", 27, 20, NoClamp()),
    SettingRow("Shadows Enabled", "", kPropertyTypeBool, 25, TSettingsFieldKind::Bool, 1, false, 0, 1, NoClamp(),
               VT_SETTING_AT(TDetailLevelRS, shadowsEnabled)),
    VT_SETTING_FLOAT(TDetailLevelRS, furFadeOutRange, "Fur Fade Out Range", "", 47, 40, NoClamp()),
    VT_SETTING_BOOL(TDetailLevelRS, bloomFilter, "Bloom Filter", "", 34, 1),
    VT_SETTING_BOOL(TDetailLevelRS, soilCover, "Soil Cover", "", 35, 1),
    VT_SETTING_BOOL(TDetailLevelRS, waterReflection, "Water Reflection", "", 36, 1),
    VT_SETTING_BOOL(TDetailLevelRS, sunGlare, "Sun glare", "", 37, 1),
    VT_SETTING_BOOL(TDetailLevelRS, normalMapping, "Normal Mapping", "", 38, 1),
    VT_SETTING_BOOL(TDetailLevelRS, distortionEffect, "Distortion Effect", "", 39, 1),
    VT_SETTING_FLOAT(TDetailLevelRS, debrisDetail, "Debris Detail (%) [0 .. 1]", "", 42, 1, Between(0, 1)),
    VT_SETTING_ENUM(TDetailLevelRS, antiAlias, "Anti Alias Setting", "", kPropertyTypeAntiAlias, 40, 4, 0),
    VT_SETTING_FLOAT(TDetailLevelRS, maxParticleDetail, "Max Particle Detail % (0-1)", "", 41, 1, NoClamp()),
    VT_SETTING_ENUM(TDetailLevelRS, textureDetail, "Texture Detail", "", kPropertyTypeTextureDetail, 43, 4, 2),
    VT_SETTING_FLOAT(TDetailLevelRS, visibilityNear, "Visibility Range Near", "", 48, 40, NoClamp()),
    VT_SETTING_FLOAT(TDetailLevelRS, visibilityMid, "Visibility Range Mid", "", 49, 70, NoClamp()),
    VT_SETTING_FLOAT(TDetailLevelRS, visibilityFar, "Visibility Range Far", "", 50, 110, NoClamp()),
    VT_SETTING_FLOAT(TDetailLevelRS, visibilityVeryFar, "Visibility Range Very Far", "", 51, 250, NoClamp()),
    VT_SETTING_ENUM(TDetailLevelRS, viewDistance, "View Distance", "", kPropertyTypeViewDistance, 44, 4, 2),
    VT_SETTING_FLOAT(TDetailLevelRS, highDetailTerrainRange, "High Detail Terrain Range", "", 46, 80, NoClamp()),
    VT_SETTING_OBJECT(TDetailLevelRS, crossFaderDistances, "Cross-Fader Distances",
                      "The cross-fader distances (is currently only used for cross-fading LOD for state objects and "
                      "state blocks!)",
                      kPropertyTypeObject, 52),
};
// Rows are grouped by subject and their ids jump, for example from 25 to 47 and back to 34, so the
// BY_ID form is used.
VT_SETTINGS_TABLE_BY_ID(TDetailLevelRS);

// Edge blurring, depth of field, motion blur and shadow detail have no row in the table, so
// InitSettingsFields does not set them from it. ChooseDetailLevel fills them in.
TDetailLevelRS::TDetailLevelRS() { InitSettingsFields(this, kFields); }

// Copies the settings one by one and leaves the rest of the object, such as its base class part,
// as it was. A setting added to the class must be added here as well, or ChooseDetailLevel will
// not carry it over from the chosen level.
void TDetailLevelRS::CopyValues(const TDetailLevelRS& o) {
  soilCoverRange = o.soilCoverRange;
  shadowFadeStart = o.shadowFadeStart;
  shadowFadeRange = o.shadowFadeRange;
  shadowsEnabled = o.shadowsEnabled;
  furFadeOutRange = o.furFadeOutRange;
  bloomFilter = o.bloomFilter;
  soilCover = o.soilCover;
  waterReflection = o.waterReflection;
  sunGlare = o.sunGlare;
  normalMapping = o.normalMapping;
  distortionEffect = o.distortionEffect;
  debrisDetail = o.debrisDetail;
  antiAlias = o.antiAlias;
  maxParticleDetail = o.maxParticleDetail;
  textureDetail = o.textureDetail;
  visibilityNear = o.visibilityNear;
  visibilityMid = o.visibilityMid;
  visibilityFar = o.visibilityFar;
  visibilityVeryFar = o.visibilityVeryFar;
  viewDistance = o.viewDistance;
  highDetailTerrainRange = o.highDetailTerrainRange;
  crossFaderDistances.CopyValues(o.crossFaderDistances);
  // From here on come the four settings without a table row.
  edgeBlurring = o.edgeBlurring;
  depthOfField = o.depthOfField;
  motionBlur = o.motionBlur;
  shadowDetail = o.shadowDetail;
}

// Returns the number found in the options, not the level used: an unknown number comes back
// unchanged although High's values were copied. With null options the number is 2. The levels
// array is indexed by level number, so its order must match the level constants.
int32_t ChooseDetailLevel(TKZPropertyList* options, const TDetailLevelRS levels[4], TDetailLevelRS* out) {
  const int32_t chosen = ReadOption(options, "GameDetailLevel", 2);
  // A caller that only wants the level number can pass a null result object.
  if (!out) return chosen;
  // The three levels named here are used as they are. Everything else, the custom level and
  // unknown numbers included, starts from High, which also keeps the index below inside the array.
  const int32_t level = chosen == TDetailLevelRS::kLow || chosen == TDetailLevelRS::kMedium ||
                                chosen == TDetailLevelRS::kX360
                            ? chosen
                            : TDetailLevelRS::kHigh;
  // Without levels the result keeps the values it came with, and only the assignments below change
  // it.
  if (levels) out->CopyValues(levels[level]);

  // For a fixed level these four settings follow from the level number and replace what CopyValues
  // has just brought over. Motion blur is off for Low only; edge blurring and depth of field need
  // High or above.
  if (chosen != TDetailLevelRS::kCustom) {
    out->motionBlur = level != TDetailLevelRS::kLow;
    out->edgeBlurring = out->depthOfField = level >= TDetailLevelRS::kHigh;
    // Below High the level number itself serves as the shadow detail; from High upwards it is 2.
    // Renumbering the levels would therefore change the shadows.
    out->shadowDetail = level >= TDetailLevelRS::kHigh ? 2 : level;
    return chosen;
  }

  // Custom level: High's values are in place and the options now replace single settings. What has
  // no option here, such as the fade ranges, visibility ranges, anti-alias setting and cross-fade
  // distances, stays as High has it.
  out->shadowsEnabled = ReadOption(options, "Shadows", true);
  out->bloomFilter = ReadOption(options, "BloomFilter", true);
  out->soilCover = ReadOption(options, "SoilCover", true);
  out->waterReflection = ReadOption(options, "WaterReflection", true);
  out->sunGlare = ReadOption(options, "SunGlare", true);
  out->distortionEffect = ReadOption(options, "Distortions", true);
  // There is no option for normal mapping; the custom level turns it on even if High's record has
  // it off.
  out->normalMapping = true;
  // The option is a whole percentage and the setting a fraction: 100 becomes 1.0 and 50 becomes
  // 0.5.
  out->maxParticleDetail = static_cast<float>(ReadOption(options, "ParticleDetail", 100)) * 0.01f;
  out->viewDistance = ReadOption(options, "ViewDistance", 2);
  // Maps three steps to fractions. A number outside 0 to 2 leaves the value copied from High,
  // unlike the texture and shadow options below, which fall back to 2.
  switch (ReadOption(options, "DebrisDetail", 2)) {
    case 0:
      out->debrisDetail = 0.3f;
      break;
    case 1:
      out->debrisDetail = 0.6f;
      break;
    case 2:
      out->debrisDetail = 1.0f;
      break;
    default:
      break;  // High's
  }
  const int32_t texture = ReadOption(options, "TextureDetail", 2);
  // Only 0 and 1 are taken over; any other number, such as -1 or 5, becomes 2.
  out->textureDetail = texture == 0 || texture == 1 ? texture : 2;
  out->edgeBlurring = ReadOption(options, "EdgeBlurring", true);
  out->motionBlur = ReadOption(options, "MotionBlur", true);
  out->depthOfField = ReadOption(options, "DepthOfField", true);
  const int32_t shadow = ReadOption(options, "ShadowDetail", 2);
  out->shadowDetail = shadow == 0 || shadow == 1 ? shadow : 2;
  return chosen;
}

// --- Particle icons ---------------------------------------------------------------------

#define VT_ICON_BYTE(member, name, id, start)                                                               \
  SettingRow(name, "", kPropertyTypeInt, id, TSettingsFieldKind::Byte, 1, true, start, start, \
             NoClamp(), VT_SETTING_AT(TIconRS, member))
// Saves two neighbouring bytes under one id, without a property. The matching VT_ICON_BYTE rows do
// the reverse: they show the icon and its glow as separate properties and have id -1. The array
// must therefore keep the icon at index 0 and the glow at index 1.
#define VT_ICON_PAIR(member, id) \
  SettingRow(nullptr, "", 0, id, TSettingsFieldKind::Bytes, 2, false, 0, 0, NoClamp(), VT_SETTING_AT(TIconRS, member))

// VT_ICON_BYTE uses one number as both default and starting value. Rows where the two differ are
// written out with SettingRow, such as the talk icon with 0 and 55.
const TSettingsField TIconRS::kFieldRows[] = {
    SettingRow("Talk Icon Particle", "", kPropertyTypeInt, 40, TSettingsFieldKind::Byte, 1, false, 0, 55, NoClamp(),
               VT_SETTING_AT(TIconRS, talkIcon)),
    VT_ICON_BYTE(arrowUp[0], "Arrow Up Particle", -1, 84),
    VT_ICON_BYTE(arrowUp[1], "Arrow Up Glow Particle", -1, 86),
    VT_ICON_BYTE(arrowDown[0], "Arrow Down Particle", -1, 83),
    VT_ICON_BYTE(arrowDown[1], "Arrow Down Glow Particle", -1, 85),
    VT_ICON_BYTE(arrowCircle[0], "Arrow Circle Particle", -1, 82),
    VT_ICON_BYTE(arrowCircle[1], "Arrow Circle Glow Particle", -1, 1),
    VT_ICON_PAIR(arrowUp, 44),
    VT_ICON_PAIR(arrowDown, 45),
    VT_ICON_PAIR(arrowCircle, 46),
    VT_SETTING_INT(TIconRS, attachIcon, "Attach Icon", "", 50, 83, NoClamp()),
    VT_SETTING_INT(TIconRS, pushIcon, "Push Icon", "", 51, 83, NoClamp()),
    VT_SETTING_FLOAT0(TIconRS, taskCancelDistance, "Task Cancel Distance (0.0-100.0)", "", 41, 40, Between(0, 100)),
    VT_SETTING_FLOAT0(TIconRS, iconBaseSize, "Icon Base Size (0.0-5.0)", "", 43, 0.14, Between(0, 5)),
    VT_SETTING_FLOAT0(TIconRS, iconDistanceScale, "Icon Distance Scale Factor (0.0-10.0)", "", 42, 0.015,
                      Between(0, 10)),
    SettingRow("Pie Base Size", "", kPropertyTypeFloat, -1, TSettingsFieldKind::Float, 4, true, 0.25, 0.25, NoClamp(),
               VT_SETTING_AT(TIconRS, pieBaseSize)),
    VT_SETTING_FLOAT(TIconRS, pieSwapInterval, "Pie swap interval", "", 47, 0.5, NoClamp()),
    VT_SETTING_FLOAT(TIconRS, pieNearFadeStart, "Pie near fade start", "", 48, 5, NoClamp()),
    VT_SETTING_FLOAT(TIconRS, pieNearFadeEnd, "Pie near fade end", "", 49, 3, NoClamp()),
    VT_ICON_BYTE(pieBack, "Pie back particle", 52, 80),
    VT_ICON_BYTE(pieBackGlow, "Pie back glow particle", 53, 1),
    VT_ICON_BYTE(pieFocused, "Pie focused particle", 54, 83),
    VT_ICON_BYTE(pieFocusedGlow, "Pie focused glow particle", 55, 85),
    VT_ICON_BYTE(pieFocusOnlyBack, "Pie focus only back particle", 60, 72),
    SettingRow("Pie focuse only back glow particle", "", kPropertyTypeInt, 61, TSettingsFieldKind::Byte, 1, true, 1,
               85, NoClamp(), VT_SETTING_AT(TIconRS, pieFocusOnlyBackGlow)),
    VT_SETTING_FLOAT(TIconRS, pieBackGlowScale, "Pie back glow scale", "", 56, 1.7, NoClamp()),
    VT_SETTING_FLOAT(TIconRS, pieFocusedOffset, "Pie focused offset", "", 57, 0.75, NoClamp()),
    VT_SETTING_FLOAT(TIconRS, pieFocusedGlowScale, "Pie focused glow scale", "", 58, 1.5, NoClamp()),
    SettingRow("Pie focused color", "", kPropertyTypeColor, 59, TSettingsFieldKind::Int, 4, true, 0, 255, NoClamp(),
               VT_SETTING_AT(TIconRS, pieFocusedColour)),
};
// The ids follow neither the property order nor a gapless sequence, and the rows with id -1 have
// no archive id, so the BY_ID form is used.
VT_SETTINGS_TABLE_BY_ID(TIconRS);

TIconRS::TIconRS() {
  SetDisplayName("Particle Icons");
  InitSettingsFields(this, kFields);
}

// Fades the pie out as the viewer comes near: 1 from the start distance outwards, 0 at the end
// distance and closer. It works on squared distances, which saves a square root but makes the fade
// linear in the square. With start 5 and end 3, a distance of 4 is passed as 16 and gives (16 - 9)
// / (25 - 9) = 0.4375, not 0.5.
float TIconRS::GetPieNearFade(float distanceSquared) const {
  const float start = pieNearFadeStart * pieNearFadeStart;
  const float end = pieNearFadeEnd * pieNearFadeEnd;
  if (distanceSquared >= start) return 1.0f;
  // Equal distances make a hard switch instead of a fade, and returning here avoids dividing by
  // zero.
  if (start == end) return 0.0f;
  const float f = (distanceSquared - end) / (start - end);
  // With the end nearer than the start, only the lower bound needs limiting, because distances
  // from the start outwards have already returned 1.
  return f < 0.0f ? 0.0f : f;
}

// Kind 0 is the attach icon and kind 1 the push icon, both starting at 83. Any other kind gives
// -1, so callers must check for that before using the result as an icon number.
int32_t TIconRS::GetAlertIcon(int32_t kind) const {
  if (kind == 0) return attachIcon;
  if (kind == 1) return pushIcon;
  return -1;
}

// --- Scanner ------------------------------------------------------------------------------

const TSettingsField TScannerRS::kFieldRows[] = {
    VT_SETTING_COLOR(TScannerRS, waterColour, "Water Color", "", 1180, 0xFFFACE87u),
    VT_SETTING_COLOR(TScannerRS, walkplaneColour, "Walkplane Color", "", 1181, 0xFFB0C0CDu),
    VT_SETTING_COLOR(TScannerRS, inaccessibleTerrainColour, "Inaccessible Terrain Color", "", 1182, 0xFF000000u),
    VT_SETTING_COLOR(TScannerRS, inaccessibleWaterColour, "Inaccessible Water Color", "", 1183, 0xFF8B4E10u),
};
// Four colours with ascending ids, so the plain table form is enough.
VT_SETTINGS_TABLE(TScannerRS);

TScannerRS::TScannerRS() {
  SetDisplayName("Minimap Scanner");
  InitSettingsFields(this, kFields);
}

// The cross-fade distances come before TDetailLevelRS, which holds them as a member.
void RegisterDetailSettingsClasses() {
  RegisterObjectClass<TLODCrossFaderDistancesR>();
  RegisterObjectClass<TDetailLevelRS>();
  RegisterObjectClass<TIconRS>();
  RegisterObjectClass<TScannerRS>();
}

#undef VT_ICON_BYTE
#undef VT_ICON_PAIR
