/*
 * Turns a property list of named settings into the structs, binding tables and detail values the
 * display uses, and moves that list to and from disk. Reading also writes: a getter that meets a
 * missing key adds it to the list, so the fill-in code calls the ordinary readers and drops their
 * results. LoadPCSettings runs the start-up path: read the file, replace a damaged one with
 * defaults, then mouse control, language and bindings in that order, since the binding defaults
 * depend on the language. The functions keep no state of their own between calls; everything lives
 * in the caller's list.
 */
#include "game/PC/PCSettings.h"

#include <cstring>

#include "base/System/EDebug.h"
#include "base/Storage/EFileReplace.h"
#include "base/Storage/EObjectCopy.h"
#include "base/Storage/EStream.h"
#include "kz/Core/KZPropertyList.h"
#include "platform/File.h"

namespace {

bool IsFile(const char* path) {
  // A directory of that name counts as no file, and so does a path whose attributes cannot be
  // read; LoadSettingsFile then reports the settings as missing rather than damaged.
  const uint32_t attributes = plat::GetFileAttributes(path);
  return attributes != plat::kInvalidFileAttributes && !(attributes & plat::kAttributeDirectory);
}

// The three Read helpers are where a null list is absorbed: it yields the default and stores
// nothing. Code that calls the list directly needs its own null check.
int32_t ReadInt(TKZPropertyList* settings, const char* key, int32_t defaultValue) {
  return settings ? settings->GetInt(key, defaultValue) : defaultValue;
}

bool ReadBool(TKZPropertyList* settings, const char* key, bool defaultValue) {
  return settings ? settings->GetBool(key, defaultValue) : defaultValue;
}

TEString ReadString(TKZPropertyList* settings, const char* key, const char* defaultText) {
  return settings ? settings->GetString(key, defaultText) : TEString(defaultText);
}

// Rows are filled by position, and the order differs from TLayoutKey: here the default code comes
// before the action, there the action comes second. Both are plain int32_t or convert to it, so a
// swapped pair would still compile.
struct TBindingKey {
  const char* key;
  int32_t defaultCode;
  int32_t action;
};

// The four keys whose defaults follow the keyboard layout of the language.
struct TLayoutKey {
  const char* key;
  int32_t action;
  int32_t french;
  int32_t german;
  int32_t other;
};

// The codes are virtual-key codes of letters, chosen so that an action stays at the same place on
// the keyboard. Move forward is 87 (W) on most layouts but 90 (Z) on a French one, where Z sits in
// that position; the previous-target key is likewise W, Y or Z.
constexpr TLayoutKey kLayoutKeys[] = {
    {"KMoveForward", kActionMoveForward, 90, 87, 87},
    {"KMoveLeft", kActionMoveLeft, 81, 65, 65},
    {"KMarker", kActionMarker, 65, 81, 81},
    {"KPrevTarget", kActionPrevTarget, 87, 89, 90},
};

// A default of -1 leaves the action unbound, yet its key still enters the list and so the saved
// file, where a player can find and set it. Within one language no two defaults share a code, so
// the row order matters only once a player has changed something.
constexpr TBindingKey kKeyboardKeys[] = {
    {"KMoveBackward", 83, kActionMoveBackward},
    {"KMoveRight", 68, kActionMoveRight},
    {"KAction", 32, kActionAction},
    {"KSend", -1, kActionSend},
    {"KRecall", -1, kActionRecall},
    {"KCast", 164, kActionCast},
    {"KLock", 160, kActionLock},
    {"KHold", -1, kActionHold},
    {"KCameraManual", 162, kActionCameraManual},
    {"KSelectBrown", 49, kActionSelectBrown},
    {"KSelectRed", 50, kActionSelectRed},
    {"KSelectGreen", 51, kActionSelectGreen},
    {"KSelectBlue", 52, kActionSelectBlue},
    {"KSelectAll", 192, kActionSelectAll},
    {"KCameraCenter", 70, kActionCameraCenter},
    {"KNextTarget", 67, kActionNextTarget},
    {"KSweep", -1, kActionSweep},
    {"KPrevMinion", -1, kActionPrevMinion},
    {"KNextMinion", -1, kActionNextMinion},
};

// The strings are the names stored in players' files and need not match the action: kActionCast is
// "MSpell" here but "KCast" on the keyboard. Renaming one would leave the stored choice unread and
// bring the default back.
constexpr TBindingKey kMouseKeys[] = {
    {"MMoveForward", -1, kActionMoveForward},
    {"MMoveLeft", -1, kActionMoveLeft},
    {"MMoveBackward", -1, kActionMoveBackward},
    {"MMoveRight", -1, kActionMoveRight},
    {"MAction", -1, kActionAction},
    {"MSend", kMouseButton1, kActionSend},
    {"MRecall", kMouseButton2, kActionRecall},
    {"MSpell", -1, kActionCast},
    {"MMarker", -1, kActionMarker},
    {"MLock", -1, kActionLock},
    {"MHold", -1, kActionHold},
    {"MCameraManual", -1, kActionCameraManual},
    {"MSelectBrown", -1, kActionSelectBrown},
    {"MSelectRed", -1, kActionSelectRed},
    {"MSelectGreen", -1, kActionSelectGreen},
    {"MSelectBlue", -1, kActionSelectBlue},
    {"MSelectAll", kMouseButton3, kActionSelectAll},
    {"MCameraCenter", -1, kActionCameraCenter},
    {"MPrevTarget", -1, kActionPrevTarget},
    {"MNextTarget", -1, kActionNextTarget},
    {"MSweep", -1, kActionSweep},
    {"MPrevMinion", kMouseWheelFirst, kActionPrevMinion},
    {"MNextMinion", kMouseWheelSecond, kActionNextMinion},
};

// The keys of the custom detail level (4) over the preset in *out.
void ReadCustomDetail(TKZPropertyList* settings, TPCGraphicsDetail* detail) {
  // Fields without a key keep what the caller put in, such as highDetailTerrainRange from the
  // preset. Reading also adds each missing custom key to the list, which is what
  // AddDefaultSettings uses this function for.
  TPCGraphicsDetail& out = *detail;
  out.shadows = ReadBool(settings, "Shadows", true);
  out.bloomFilter = ReadBool(settings, "BloomFilter", true);
  out.soilCover = ReadBool(settings, "SoilCover", true);
  out.waterReflection = ReadBool(settings, "WaterReflection", true);
  out.sunGlare = ReadBool(settings, "SunGlare", true);
  out.edgeBlurring = ReadBool(settings, "EdgeBlurring", true);
  out.motionBlur = ReadBool(settings, "MotionBlur", true);
  out.depthOfField = ReadBool(settings, "DepthOfField", true);
  // Normal mapping has no key of its own, so the custom level turns it on whatever the preset
  // says.
  out.normalMapping = true;
  out.distortion = ReadBool(settings, "Distortions", true);
  // Stored as a whole percentage and used as a fraction: 100 becomes 1.0 and 50 becomes 0.5.
  out.particleDetail = static_cast<float>(ReadInt(settings, "ParticleDetail", 100)) * 0.01f;
  out.viewDistance = ReadInt(settings, "ViewDistance", 2);
  switch (ReadInt(settings, "DebrisDetail", 2)) {
    case 0:
      out.debrisDetail = 0.3f;
      break;
    case 1:
      out.debrisDetail = 0.6f;
      break;
    case 2:
      out.debrisDetail = 1.0f;
      break;
    default:
      break;  // the preset's
  }
  const int32_t texture = ReadInt(settings, "TextureDetail", 2);
  // Anything but 0 or 1 becomes 2, negative numbers included, so the result stays within 0 to 2: a
  // stored 7 gives 2, and so does -1.
  out.textureDetail = texture == 0 || texture == 1 ? texture : 2;
  const int32_t shadow = ReadInt(settings, "ShadowDetail", 2);
  out.shadowDetail = shadow == 0 || shadow == 1 ? shadow : 2;
}

// Reads the key and binds its code; codes below 0 bind nothing, codes past
// the table are refused.
void Bind(TKZPropertyList* settings, const char* key, int32_t defaultCode, int32_t action, int32_t* table,
          int32_t count) {
  // The read comes before the range checks so that a missing key is added to the list even when
  // its default binds nothing.
  const int32_t code = ReadInt(settings, key, defaultCode);
  if (code < 0) return;
  // The code comes from a file a player can edit and is about to index a fixed array. With the 255
  // keyboard codes, 254 is the last one accepted and 255 is refused.
  if (code >= count) {
    DebugPrintf("Settings: key binding \"%s\" = %d lies outside its table (%d codes); ignored.", kDebugWarning,
                key, code, count);
    return;
  }
  table[code] = action;
}

HRESULT WriteWholeFile(const char* path, TKZPropertyList* settings) {
  // The whole list is serialised in memory first, so a list that cannot be written out fails
  // before any file is created.
  TEMemoryStream content;
  if (Failed(WriteObjectToStream(settings, &content))) return E_FAIL;
  // Side file, flushed, renamed over the target, folder flushed: a crash
  // leaves the old or the new settings whole.
  TEFileReplacement out(path);
  if (Failed(out.Create()) || Failed(out.Write(content.GetBuffer(), content.GetSize()))) return E_FAIL;
  return out.Commit();
}

}  // namespace

// --- Language -------------------------------------------------------------------

TEString GetSettingsLanguage(TKZPropertyList* settings, const char* basePath) {
  // Only this local copy is changed by the language file and the normalising; the list keeps its
  // own "Language" value, and a later save does not carry the override.
  TEString language = ReadString(settings, "Language", "");
  ReadLanguageFile(basePath, &language);
  return NormaliseLanguage(language.CStr());
}

// --- Key bindings -----------------------------------------------------------------

void TPCKeyBindings::Clear() {
  // The fill value must be kActionNone (-1). Zero is a real action, kActionCameraManual, so
  // zeroing the tables would bind every code to it.
  for (int32_t& action : keyboard) action = kActionNone;
  for (int32_t& action : mouse) action = kActionNone;
}

void BuildKeyBindings(TKZPropertyList* settings, const char* language, TPCKeyBindings* bindings) {
  if (!bindings) return;
  // The comparison is exact and case-sensitive, so the caller passes an already normalised word.
  // Null or any other language takes the third column.
  const bool french = language && std::strcmp(language, "FRENCH") == 0;
  const bool german = language && std::strcmp(language, "GERMAN") == 0;
  // The layout keys go first, so a row of kKeyboardKeys wins a shared code: with "KAction" set to
  // 87 on a German layout, table entry 87 ends as kActionAction and move forward loses its key.
  for (const TLayoutKey& key : kLayoutKeys) {
    const int32_t code = french ? key.french : german ? key.german : key.other;
    Bind(settings, key.key, code, key.action, bindings->keyboard, kKeyboardBindingCount);
  }
  for (const TBindingKey& key : kKeyboardKeys)
    Bind(settings, key.key, key.defaultCode, key.action, bindings->keyboard, kKeyboardBindingCount);
  for (const TBindingKey& key : kMouseKeys)
    Bind(settings, key.key, key.defaultCode, key.action, bindings->mouse, kMouseBindingCount);
}

// --- The settings file --------------------------------------------------------------

HRESULT LoadSettingsFile(const char* path, TKZPropertyList* settings, bool* damaged) {
  // The flag is reset and the list emptied before the file is looked for, so neither holds
  // anything from an earlier load, even when the call fails.
  if (damaged) *damaged = false;
  if (settings) settings->Clear();
  if (!path || !IsFile(path)) {
    DebugPrintf("Settings: no settings file \"%s\"; the game cannot start without it.", kDebugError,
                path ? path : "");
    return E_FAIL;
  }
  if (settings && Failed(TKZPropertyList::LoadFromFile(path, settings))) {
    // A load that failed midway may have left some entries; dropping them keeps the player from
    // getting a mix of stored values and defaults.
    settings->Clear();
    if (damaged) *damaged = true;
    DebugPrintf("Settings: \"%s\" is damaged or cannot be read; the defaults apply.", kDebugError, path);
  }
  return S_OK;
}

// Fails only when the file is missing. A damaged file, or a failure to replace it, still ends in
// S_OK with usable values, and the caller learns of it through state.
HRESULT LoadPCSettings(const char* saveFolder, const char* basePath, TKZPropertyList* settings,
                       TPCSettingsState* state) {
  TPCSettingsState ignored;
  if (!state) state = &ignored;
  TEString path(saveFolder ? saveFolder : "");
  path.AppendCString(kSettingsFileName);
  bool damaged = false;
  if (Failed(LoadSettingsFile(path.CStr(), settings, &damaged))) {
    state->exitRequested = true;
    return E_FAIL;
  }
  if (damaged && settings) {
    // The damaged file stays beside for whoever wants to look at it, then a
    // whole file of the defaults takes its place.
    state->damaged = true;
    // Built from a copy, because path must go on naming the real settings file for the move and
    // the log lines below.
    const TEString kept = TEString(path).AppendCString(kDamagedSettingsSuffix);
    // Not kept: it is not written over either (the defaults apply for this
    // run only).
    AddDefaultSettings(settings, nullptr);
    // The new file is written only once the damaged one has been moved away. keptAs is set at that
    // point, so it stays empty when the move fails.
    if (plat::MoveFile(path.CStr(), kept.CStr(), true)) {
      state->keptAs = kept;
      DebugPrintf("Settings: the damaged file was kept as \"%s\"", kDebugWarning, kept.CStr());
      if (Succeeded(SaveSettingsFile(saveFolder, settings)))
        DebugPrintf("Settings: \"%s\" written anew with the defaults", kDebugWarning, path.CStr());
    } else {
      DebugPrintf("Settings: the damaged file could not be kept as \"%s\"", kDebugError, kept.CStr());
    }
  }
  state->mouseControl = GetMouseControlSetting(settings);
  const TEString language = GetSettingsLanguage(settings, basePath);
  // This lays codes over whatever the tables hold. They are empty in a freshly constructed state;
  // a state used twice would keep bindings from the first call.
  BuildKeyBindings(settings, language.CStr(), &state->bindings);
  return S_OK;
}

HRESULT SaveSettingsFile(const char* saveFolder, TKZPropertyList* settings) {
  if (!settings) return E_FAIL;
  TEString path(saveFolder ? saveFolder : "");
  path.AppendCString(kSettingsFileName);
  if (Failed(WriteWholeFile(path.CStr(), settings))) {
    DebugPrintf("Settings: \"%s\" could not be written.", kDebugError, path.CStr());
    return E_FAIL;
  }
  return S_OK;
}

// Values already in the list survive, because the readers add only what is absent; the one
// exception is "Language", which is overwritten when a language is given. The returned structs and
// the two locals exist only to make those reads happen.
void AddDefaultSettings(TKZPropertyList* settings, const char* language) {
  if (!settings) return;
  ReadDisplaySettings(settings);
  GetMouseControlSetting(settings);
  const TEString word = NormaliseLanguage(language);
  if (language && language[0]) settings->SetString("Language", word.CStr());
  else ReadString(settings, "Language", "");
  ReadInt(settings, "GameDetailLevel", 2);
  TPCGraphicsDetail custom;
  ReadCustomDetail(settings, &custom);
  ReadSoundSettings(settings);
  GetCustomGamePadSetting(settings, 0);
  GetCustomGamePadSetting(settings, 1);
  GetAmbientEffectsSetting(settings);
  TPCKeyBindings bindings;
  BuildKeyBindings(settings, word.CStr(), &bindings);
}

HRESULT WriteDefaultSettingsFile(const char* path, const char* language) {
  if (!path) return E_FAIL;
  TKZRegistry settings;
  AddDefaultSettings(&settings, language);
  return WriteWholeFile(path, &settings);
}

// --- Display, audio, input and device keys ------------------------------------------

TPCDisplaySettings ReadDisplaySettings(TKZPropertyList* settings) {
  // The struct's member initialisers serve as the key defaults, so a default is changed in the
  // header and nowhere else.
  TPCDisplaySettings out;
  out.width = ReadInt(settings, "DisplayWidth", out.width);
  out.height = ReadInt(settings, "DisplayHeight", out.height);
  out.refresh = ReadInt(settings, "DisplayRefreshRate", out.refresh);
  out.windowed = ReadBool(settings, "DisplayWindowed", out.windowed);
  out.vsync = ReadBool(settings, "VSync", out.vsync);
  TPCDisplayMode& good = out.lastKnownGood;
  good.width = ReadInt(settings, "LastKnownGoodDisplayWidth", good.width);
  good.height = ReadInt(settings, "LastKnownGoodDisplayHeight", good.height);
  good.refresh = ReadInt(settings, "LastKnownGoodDisplayRefresh", good.refresh);
  good.windowed = ReadBool(settings, "LastKnownGoodDisplayWindowed", good.windowed);
  return out;
}

void WriteDisplaySettings(TKZPropertyList* settings, int32_t refresh, int32_t width, int32_t height,
                          bool windowed) {
  if (!settings) return;
  settings->SetBool("DisplayWindowed", windowed);
  // Leaving here keeps the stored full-screen mode: after 1280 x 1024 full screen, a switch to
  // windowed changes only the flag, and that mode is still there for the way back.
  if (windowed) return;
  settings->SetInt("DisplayWidth", width);
  settings->SetInt("DisplayHeight", height);
  settings->SetInt("DisplayRefreshRate", refresh);
}

void SaveLastKnownGoodDisplay(TKZPropertyList* settings, const TPCDisplayMode& mode) {
  if (!settings) return;
  settings->SetInt("LastKnownGoodDisplayWidth", mode.width);
  settings->SetInt("LastKnownGoodDisplayHeight", mode.height);
  settings->SetInt("LastKnownGoodDisplayRefresh", mode.refresh);
  settings->SetBool("LastKnownGoodDisplayWindowed", mode.windowed);
}

// "TextureDetail" counts only at level 4. With a stored value of 0, level 4 gives 0 while level 3
// gives 2.
int32_t GetTextureDetailLevel(TKZPropertyList* settings) {
  switch (ReadInt(settings, "GameDetailLevel", 2)) {
    case 0:
      return 0;
    case 1:
      return 1;
    case 4: {
      // The value indexes texture levels: the custom rule of BuildGraphicsDetail.
      const int32_t texture = ReadInt(settings, "TextureDetail", 2);
      return texture == 0 || texture == 1 ? texture : 2;
    }
    default:
      return 2;
  }
}

TPCSoundSettings ReadSoundSettings(TKZPropertyList* settings) {
  TPCSoundSettings out;
  out.output = ReadInt(settings, "AudioOutput", out.output);
  out.quality = ReadInt(settings, "AudioQuality", out.quality);
  return out;
}

bool GetMouseControlSetting(TKZPropertyList* settings) { return ReadBool(settings, "MouseControl", true); }

void SetMouseControlSetting(TKZPropertyList* settings, bool on) {
  if (settings) settings->SetBool("MouseControl", on);
}

bool GetAmbientEffectsSetting(TKZPropertyList* settings) { return ReadBool(settings, "amBX", true); }

// Players count from 0: 1 selects the second player's key, and any other number the first
// player's.
bool GetCustomGamePadSetting(TKZPropertyList* settings, int32_t player) {
  return ReadBool(settings, player == 1 ? "CustomGamePadPlayer2" : "CustomGamePad", false);
}

TEString GetOnlineAccessKey(TKZPropertyList* settings) {
  return ReadString(settings, "OnlineAccessKey", "mRk358w");
}

TEString GetOnlineSecretKey(TKZPropertyList* settings) {
  return ReadString(settings, "OnlineSecretKey", "q3mwzrbkaev");
}

TEString GetOnlineServer(TKZPropertyList* settings) { return ReadString(settings, "OnlineServer", "127.0.0.1"); }

int32_t GetOnlinePort(TKZPropertyList* settings) {
  const int32_t port = ReadInt(settings, "OnlinePort", 30930);
  // A port out of range is replaced only in the answer; the list keeps the stored number. Both 0
  // and 70000 read as 30930.
  return port >= 1 && port <= 65535 ? port : 30930;
}

// --- Graphics detail ----------------------------------------------------------------

TPCGraphicsDetail BuildGraphicsDetail(TKZPropertyList* settings, const TPCGraphicsDetail presets[4],
                                      int32_t* level) {
  const TPCGraphicsDetail standard;
  const int32_t chosen = ReadInt(settings, "GameDetailLevel", 2);
  // The caller gets the stored number, not the preset used: a stored 7 reports 7 while the values
  // come from preset 2.
  if (level) *level = chosen;
  const int32_t preset = chosen >= 0 && chosen <= 3 ? chosen : 2;
  // Without presets the start is the struct's member defaults, whatever the level; the level rules
  // below still apply to it.
  TPCGraphicsDetail out = presets ? presets[preset] : standard;

  // These four values are set by level over whatever the preset holds, so editing them in a preset
  // has no effect. Level 3 shares the last branch with 2 and differs only through its preset.
  if (chosen != 4) {
    if (preset == 0) {
      out.motionBlur = out.edgeBlurring = out.depthOfField = false;
      out.shadowDetail = 0;
    } else if (preset == 1) {
      out.motionBlur = true;
      out.edgeBlurring = out.depthOfField = false;
      out.shadowDetail = 1;
    } else {
      out.motionBlur = out.edgeBlurring = out.depthOfField = true;
      out.shadowDetail = 2;
    }
    return out;
  }

  ReadCustomDetail(settings, &out);
  return out;
}
