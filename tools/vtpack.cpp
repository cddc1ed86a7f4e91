// vtpack: writes resource packs, libraries, maps and saves from small test
// data, and reads them back, so that test fixtures and sample game folders
// can be made without the content tools.
//
//   vtpack [--game DIR] COMMAND ARGUMENTS...
//
// Paths after the command are engine paths; relative ones lie below the game
// folder (drive C:, which --game maps to a host folder).
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "base/Resource/ELibrary.h"
#include "base/Resource/EResource.h"
#include "base/Storage/EFileName.h"
#include "base/Storage/EFileReplace.h"
#include "base/Storage/EStorageStream.h"
#include "base/Storage/EStream.h"
#include "base/System/EBaseLibrary.h"
#include "game/Camera/CameraResources.h"
#include "game/Entity/Values/EffectResources.h"
#include "game/Settings/Maps/MapHeader.h"
#include "game/Settings/Maps/MapResources.h"
#include "effects/FXModule.h"
#include "effects/FXResource.h"
#include "game/Settings/Records/TargetPriorities.h"
#include "game/Settings/System/CombatSettings.h"
#include "game/Settings/System/ResourceManager.h"
#include "kz/Core/KZMapFile.h"
#include "kz/Core/KZModule.h"
#include "kz/Core/KZResourcePack.h"
#include "kz/Core/KZSaveGameManager.h"
#include "kz/World/KZResourceManager.h"
#include "kz/World/KZWorld.h"
#include "platform/File.h"
#include "platform/Path.h"
#include "render/Materials/REArtistShaderSource.h"
#include "render/Module/RenderModule.h"
#include "render/Resources/REShaderBuild.h"
#include "render/Resources/REShaderResource.h"
#include "render/Resources/RETextureResource.h"
#include "render/Surface/RECustomSurface.h"
#include "sound/SoundResources.h"
#include "tools/SampleInterface.h"
#include "tools/SampleDebugStart.h"
#include "tools/SampleLanguage.h"
#include "ui/WidgetManager.h"
#include "tools/ProgramList.h"
#include "testsupport/SampleScripts.h"
#include "tools/SampleContent.h"
#include "tools/SampleArtist.h"
#include "tools/SampleSurfaces.h"
#include "tools/SampleCharacters.h"
#include "tools/SampleCollision.h"
#include "tools/SampleEffects.h"
#include "tools/SampleFlag.h"
#include "tools/SampleMinimap.h"
#include "tools/SampleWork.h"
#include "tools/SampleRooms.h"
#include "tools/SampleTutorials.h"
#include "tools/SampleIntake.h"
#include "tools/SampleMaterials.h"
#include "tools/SampleGroup.h"
#include "game/Player/Spells/PlayerSpells.h"
#include "tools/SamplePlayer.h"
#include "tools/SampleSpells.h"
#include "tools/SampleEntry.h"
#include "tools/SampleGates.h"
#include "tools/SampleFormation.h"
#include "tools/SampleScriptMoves.h"
#include "tools/SampleProps.h"
#include "tools/SampleHazards.h"
#include "tools/SampleInteractions.h"
#include "tools/SampleFlight.h"
#include "tools/SampleMovers.h"
#include "tools/SampleBodies.h"
#include "tools/SampleReactions.h"
#include "tools/SampleSandworm.h"
#include "tools/SampleArchers.h"
#include "tools/SampleHealer.h"
#include "tools/SampleBigCreature.h"
#include "tools/SampleLeaper.h"
#include "tools/SampleAttach.h"
#include "tools/SampleGreens.h"
#include "tools/SampleObjects.h"
#include "tools/SampleProgression.h"
#include "tools/SampleScripts.h"
#include "tools/SampleStates.h"
#include "tools/SampleFire.h"
#include "tools/SampleWall.h"
#include "game/Physics/FragmentList.h"
#include "game/Physics/PhysicsDamageObject.h"
#include "tools/SampleSwaying.h"
#include "tools/SamplePaths.h"
#include "tools/SampleAreas.h"
#include "tools/SampleTerrain.h"
#include "game/Entity/Core/MinimapMarker.h"
#include "tools/SampleMinimap.h"

namespace {

// The game's map class (its id and name; of the game's own fields only the
// camera settings (102), camera map resources (103) and move paths (131),
// the others left to their read defaults): the game creates maps of this
// class, not of the engine's.
class TMap : public TKZMap {
  TE_CLASS_INFO(TMap, TKZMap, 0x460003)

 public:
  void SerializeFields(TEStorageStream* stream) override {
    // The engine map's fields go first, then the game's three. The last argument of each call is
    // the field's number, which has to stay the one the game uses for that field.
    TKZMap::SerializeFields(stream);
    stream->SerializeEmbedded(&cameraSettings, this, 102);
    stream->SerializeEmbedded(&cameraResources, this, 103);
    stream->SerializeEmbedded(&movePaths, this, 131);
  }

  // A multiplayer map's header is the game's, with its match values beside
  // the engine's; other maps keep the engine's header.
  void CreateHeader(TERef& out) override {
    // The name alone decides. A map given a text, a mode or minutes but no name still gets the
    // engine's header, and those values then go nowhere, as FillHeader leaves at its class check.
    if (mpName.empty()) TKZMap::CreateHeader(out);
    else TECreateObject<TMapHeader>(out);
  }
  void FillHeader(TKZMapHeader* header) override {
    TKZMap::FillHeader(header);
    // The header can be of the engine's class, made by the base CreateHeader, or null. Without
    // this test the cast below would write game fields into an object that lacks them.
    if (!header || !header->IsKindOf(TMapHeader::kClassId)) return;
    auto* game = static_cast<TMapHeader*>(header);
    game->displayName = mpName.c_str();
    game->secondText = mpText.c_str();
    // Whole steps of five minutes, rounded down, and -1 below five: 5 gives 5, 14 gives 10, 4 and
    // the default 0 give -1.
    game->timeLimit = mpMinutes > 4 ? mpMinutes / 5 * 5 : -1;
    game->minPlayers = 2;
    game->maxPlayers = 2;
    game->gameMode = mpMode;
  }

  TCameraSettingList cameraSettings;
  TCameraMRList cameraResources;
  TMovePathManager movePaths;
  // These four are not among the serialized fields. They reach the file only through the header,
  // so they have to be set before the map is saved.
  std::string mpName, mpText;
  int32_t mpMode = 0, mpMinutes = 0;
};

// The sample's placed cameras: four camera settings (ids 100-103) along the
// south edge of the area and up its east side, 6 m above the ground, a
// sequence (104) of two moves (100 to 101, 101 to 102) and a rail (105)
// through all four.
void PlaceSampleCameras(TMap* map, int32_t width, int32_t depth) {
  // The places are fractions of the area: for 64 by 64 the cameras stand at x 12.8, 32 and 51.2
  // with z 12.8, and the fourth at x 51.2, z 51.2.
  const float w = static_cast<float>(width), d = static_cast<float>(depth);
  TEVector3 places[4] = {{w * 0.2f, 6.0f, d * 0.2f},
                         {w * 0.5f, 6.0f, d * 0.2f},
                         {w * 0.8f, 6.0f, d * 0.2f},
                         {w * 0.8f, 6.0f, d * 0.8f}};
  // Height above the ground becomes a height in the map: over ground at 2 m a camera ends at 8 m.
  // The terrain therefore has to be filled before the cameras are placed.
  for (TEVector3& place : places) place.y += map->GetTerrainData().GetHeight(place.x, place.z);
  for (int32_t i = 0; i < 4; ++i) {
    TERef ref;
    ref.Adopt(new TCameraSetting);
    auto* setting = ref.As<TCameraSetting>();
    // The sequence and the rail below name the settings by these ids and hold no pointers to them,
    // so the numbering here and the target ids there have to change together.
    setting->id = 100 + i;
    setting->position = places[i];
    // All four look the same way, along positive z and down by half a unit for each unit forward,
    // about 27 degrees below the horizontal.
    setting->direction = {0.0f, -0.5f, 1.0f};
    setting->up = {0.0f, 1.0f, 0.0f};
    map->cameraSettings.Add(setting);
  }
  TERef sequenceRef;
  sequenceRef.Adopt(new TCameraSequenceMR);
  auto* sequence = sequenceRef.As<TCameraSequenceMR>();
  sequence->id = 104;
  for (int32_t i = 0; i < 2; ++i) {
    TERef item;
    item.Adopt(new TSimpleCameraMoveMR);
    auto* move = item.As<TSimpleCameraMoveMR>();
    // Each move starts at the setting where the one before ended: move 0 goes from 100 to 101,
    // move 1 from 101 to 102. Setting 103 is used by the rail only.
    move->begin.targetId = 100 + i;
    move->end.targetId = 101 + i;
    move->duration = 1.0f;
    sequence->items.Add(move);
  }
  map->cameraResources.Add(sequence);
  TERef railRef;
  railRef.Adopt(new TCameraRailMR);
  auto* rail = railRef.As<TCameraRailMR>();
  rail->id = 105;
  for (int32_t i = 0; i < 4; ++i) {
    TERef item;
    item.Adopt(new TCameraRailItemMR);
    item.As<TCameraRailItemMR>()->camPosition.targetId = 100 + i;
    rail->items.Add(item.Get());
  }
  map->cameraResources.Add(rail);
}

// Shown by main. The text is separate from the parsing: commands are matched in RunCommand and
// options in each command's own loop, so a change there needs its line here as well.
constexpr const char* kHelp =
    "vtpack - writes and reads the engine's packs, libraries, maps and saves\n"
    "\n"
    "usage: vtpack [--game DIR] COMMAND ARGUMENTS...\n"
    "\n"
    "  --game DIR   host folder seen as the game folder C:\\ (default: the\n"
    "               current folder; created when missing)\n"
    "\n"
    "commands (FILE is an engine path, relative to the game folder):\n"
    "  pack FILE [options]      writes a resource pack (.rpk, .spk, .vpk...)\n"
    "      --number N           pack number (default 0)\n"
    "      --name TEXT          pack name (default: the file title)\n"
    "      --resource NAME=TEXT data resource in the first built-in library\n"
    "      --resource-file NAME=HOSTFILE  the same with the bytes of a host file\n"
    "      --own NAME=TEXT      data resource kept directly in the pack\n"
    "      --library-file PATH  library file (.clb) the pack loads\n"
    "      --language NAME      language file under Language\\Resources\\\n"
    "      --locate             carries the named language files inside the pack\n"
    "      --dependency PATH    pack this pack needs (--optional-dependency: not enforced)\n"
    "  system FILE [options]    writes the game's system pack (.spk) through the game's\n"
    "                           resource manager: pack 0, \"System\"; the pack options\n"
    "                           but --number and --name, and:\n"
    "      --gold N             the gameplay settings' \"Default gold\"\n"
    "      --progression sample the sample's progression groups, events and quest\n"
    "      --player sample      the priority set of the sample's enemy creature\n"
    "      --spells sample      the whip's cast animation in the spell library\n"
    "      --tower-map FILE     a map of the tower domain, of type 2 (the campaign's start)\n"
    "      --loading-screen IMAGE  a loading screen of the last tower map\n"
    "      --loading-sound SONG    a loading sound of the last tower map\n"
    "  library FILE --name NAME [--resource NAME=TEXT]...   writes a library (.clb)\n"
    "  map FILE [--width N] [--depth N] [--cameras]         writes an empty game map (.vmp); --cameras\n"
    "                           places the sample's camera settings, sequence and rail\n"
    "      --relief             the sample's relief (hill, cliff slope, basin) in place of level ground\n"
    "      --next-walk-plane-id N   the map's next walk-plane id (a test of the loader)\n"
    "      --mp-name KEY --mp-text KEY --mp-mode N --mp-minutes N   a multiplayer map's\n"
    "                           header: name and description keys, game mode, minutes\n"
    "  save FILE [--name TEXT] [--value N]                  writes a save game (.vsg)\n"
    "  maplist FILE [MAP]...    writes a multiplayer map list: one map file name a line\n"
    "  shaders FILE [--name NAME] --sources HOSTDIR...   builds the programs of each\n"
    "                           folder's \"programs.txt\" through the shader variant\n"
    "                           build (vtfxc as its compiler) into a library (.clb,\n"
    "                           default name SHADERS); a line of the list is\n"
    "                           \"vs|ps NAME SOURCE [DEFINE]...\"\n"
    "  check FILE [--expect NAME]...   reads a file back; packs are loaded into a\n"
    "                           resource manager and every NAME must be registered\n"
    "  sample [--font HOSTFILE]  writes a sample game folder: the system pack\n"
    "                           Resources\\System.spk with its libraries (the\n"
    "                           shaders, the system textures, Sample.clb), the other\n"
    "                           boot packs, Maps\\Sample.vmp, the greens' map\n"
    "                           Maps\\Greens\\Greens.vmp, Saves\\Sample.vsg, the\n"
    "                           multiplayer maps Coop.vmp and Versus.vmp in\n"
    "                           Maps\\mpmaps\\mpmaps.txt, the legal and loading\n"
    "                           pictures, the title song and the font (default\n"
    "                           DejaVu Sans) in Language\\ENGLISH\\\n"
    "  run DESCRIPTION          runs the commands of a text file, one per line\n"
    "                           (\"#\" starts a comment; quotes group words)\n"
    "  --help                   this text\n";

using Args = std::vector<std::string>;

// The fixed result 1 lets a command report and end in one statement, "return Fail(...)". Callers
// that need another value put it after a comma, as PackOption does with -1.
int Fail(const std::string& message) {
  std::fprintf(stderr, "vtpack: %s\n", message.c_str());
  return 1;
}

// "C:\" + path unless the path names a drive or the root already.
std::string EnginePath(const std::string& path) {
  // Any text with a colon as its second character counts as naming a drive, so "S:\Source" stays
  // as it is. "Maps\A.vmp" becomes "C:\Maps\A.vmp", "\Maps\A.vmp" becomes "C:\Maps\A.vmp", and an
  // empty path becomes "C:\".
  if (path.size() >= 2 && path[1] == ':') return path;
  if (!path.empty() && (path[0] == '\\' || path[0] == '/')) return "C:" + path;
  return "C:\\" + path;
}

// Creates the folders on the way to the file.
void MakeFolderOf(const std::string& path) {
  TEString folder;
  // A folder that cannot be made is not reported here; the caller learns of it when its write of
  // the file fails.
  if (Succeeded(ExtractFilePath(folder, path.c_str()))) MakeDirectoryPath(folder.CStr());
}

// Splits at the first "=", so a value may contain more of them: "Note=a=b" gives "Note" and "a=b".
// An empty value is allowed, an empty name is not. When it returns false, both outputs are left as
// they were.
bool SplitPair(const std::string& text, std::string* name, std::string* value) {
  const size_t at = text.find('=');
  if (at == std::string::npos || at == 0) return false;
  *name = text.substr(0, at);
  *value = text.substr(at + 1);
  return true;
}

// Takes a host path, not an engine path, and keeps the bytes unchanged. An empty file is a success
// with an empty string, so a caller that needs contents has to test for that itself, as
// WriteSampleShaders does.
bool ReadHostFile(const std::string& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream text;
  text << in.rdbuf();
  *out = text.str();
  return true;
}

// Sets only the second name and the data. The full name and the id are left to the caller, because
// they differ between a library's resource and one kept directly in a pack.
TERef NewDataResource(const std::string& name, const std::string& bytes) {
  TERef ref;
  auto* resource = new TEDataResource;
  ref.Adopt(resource);
  resource->SetSecondName(name.c_str());
  // The length is passed along with the bytes, so the data of a host file may contain zero bytes.
  resource->SetData(bytes.data(), static_cast<int32_t>(bytes.size()));
  return ref;
}

// Option reader over the arguments after the file.
class Options {
 public:
  // Starts at index `first`: 2 for commands with a file after the command word, 1 for "sample",
  // which has none. The arguments are held by reference and have to outlive the reader.
  Options(const Args& args, size_t first) : args_(args), at_(first) {}
  // Next and Value move the same cursor, so what a word means depends only on which of them takes
  // it. In "--name --locate", the second word is the name. At the end both return false and leave
  // the output unchanged.
  bool Next(std::string* option) {
    if (at_ >= args_.size()) return false;
    *option = args_[at_++];
    return true;
  }
  bool Value(std::string* value) {
    if (at_ >= args_.size()) return false;
    *value = args_[at_++];
    return true;
  }

 private:
  const Args& args_;
  size_t at_;
};

// What the pack options put into a pack besides its fields.
struct PackContents {
  // `resources` go into the pack's first built-in library, `own` directly into the pack. They are
  // collected while the options are read and added by FillPack afterwards, so "--number" and
  // "--name" work at any position on the command line.
  std::vector<std::pair<std::string, std::string>> resources, own;
  bool locate = false;
};

// One pack option (its value taken from `options`) into the pack: 1 when it
// was one, 0 when it is not a pack option, -1 after a reported failure.
int PackOption(const std::string& option, Options& options, TKZResourcePack& pack, PackContents& contents) {
  // The one pack option without a value, so it has to be dealt with before the shared reading of a
  // value below, which would swallow the next option.
  if (option == "--locate") {
    contents.locate = true;
    return 1;
  }
  // Foreign options are turned away before a value is taken. The caller then reads the value
  // itself, which works only while the cursor still stands on it.
  if (option != "--resource" && option != "--own" && option != "--resource-file" && option != "--library-file" &&
      option != "--language" && option != "--dependency" && option != "--optional-dependency")
    return 0;
  std::string value, key, text;
  // Fail returns 1, which here would mean that the option was handled; the comma replaces it with
  // -1.
  if (!options.Value(&value)) return Fail("pack: " + option + " needs a value"), -1;
  if (option == "--resource" || option == "--own") {
    if (!SplitPair(value, &key, &text)) return Fail("pack: expected NAME=TEXT, got " + value), -1;
    (option == "--own" ? contents.own : contents.resources).emplace_back(key, text);
  } else if (option == "--resource-file") {
    std::string bytes;
    // After the split `text` is the host path behind the "=", and the bytes of that file become
    // the resource's data under `key`.
    if (!SplitPair(value, &key, &text) || !ReadHostFile(text, &bytes)) return Fail("pack: cannot read " + value), -1;
    contents.resources.emplace_back(key, bytes);
  } else if (option == "--library-file") {
    // Only the name is noted, as given on the command line; this step does not open the library.
    pack.GetLibraryFileNames().Add(value.c_str(), 0);
  } else if (option == "--language") {
    pack.GetLanguageFileNames().Add(value.c_str(), 0);
  } else {
    TERef ref;
    auto* dependency = new TKZResourcePackDependency;
    ref.Adopt(dependency);
    dependency->fileName = value.c_str();
    // Both dependency options build the same record; this flag is the only difference between
    // them.
    dependency->optional = option == "--optional-dependency" ? 1 : 0;
    pack.GetDependencies().Add(dependency);
  }
  return 1;
}

// The resources into the numbered, named pack, as a pack read back from the
// file at `path` holds them; the language files located when asked. 0, or 1
// after a reported failure.
int FillPack(TKZResourcePack& pack, const PackContents& contents, const std::string& path) {
  // As a pack read back from a file: ids below this are left to libraries.
  pack.SetNextResourceNumber(kMinNextResourceNumber);
  pack.SetFilePath(path.c_str());
  // Resources from the command line go into the first of the built-in libraries. Its name becomes
  // part of each resource's name, so a caller that assigns a pack number does so before calling
  // this function.
  TKZResourcePackLibrary* library = pack.GetBuiltInLibrary(kBuiltInLibraryNumbers[0]);
  for (const auto& [key, bytes] : contents.resources) {
    TERef resource = NewDataResource(key, bytes);
    auto* r = static_cast<TEResource*>(resource.Get());
    // The full name is the library's name in brackets followed by the key: "Greeting" in a library
    // called LIB becomes "[LIB]Greeting". The library itself is given the bare key.
    std::string name = "[";
    name.append(library->GetName().CStr()).append("]").append(key);
    r->SetName(name.c_str());
    if (Failed(library->AddResource(r, key.c_str()))) return Fail("pack: cannot add " + key);
  }
  for (const auto& [key, bytes] : contents.own) {
    TERef resource = NewDataResource(key, bytes);
    auto* r = static_cast<TEResource*>(resource.Get());
    // A resource of the pack's own has no library prefix, and its id is taken here from the pack's
    // counter, which was set at the top of this function.
    r->SetName(key.c_str());
    r->SetId(pack.NextResourceId());
    pack.GetOwnResources().Add(r);
  }
  // Done last, once the pack has its file path, its language file names and its resources.
  if (contents.locate) pack.LocateFiles();
  return 0;
}

int WritePack(const Args& args) {
  if (args.size() < 2) return Fail("pack: no file given");
  const std::string path = EnginePath(args[1]);
  TKZResourcePack pack;
  int32_t number = 0;
  TEString name;
  ExtractFileName(name, path.c_str());
  TEString title;
  StripFileExtension(title, name.CStr());
  // The default name is the file's title, so "Resources\PC Pack.rpk" gives "PC Pack" unless --name
  // replaces it.
  std::string packName = title.CStr();
  PackContents contents;
  Options options(args, 2);
  for (std::string option, value; options.Next(&option);) {
    // The shared pack options are tried first. Only a result of 0 falls through to this command's
    // own options, whose value has not been read yet.
    const int handled = PackOption(option, options, pack, contents);
    if (handled < 0) return 1;
    if (handled > 0) continue;
    if (!options.Value(&value)) return Fail("pack: " + option + " needs a value");
    if (option == "--number") {
      // Text that is not a number gives 0, which is also the default.
      number = std::atoi(value.c_str());
    } else if (option == "--name") {
      packName = value;
    } else {
      return Fail("pack: unknown option " + option);
    }
  }
  // The number and the name are applied only after all options are read, and before FillPack,
  // which asks the pack for its built-in library's name and for resource ids.
  pack.AssignPackNumber(number);
  pack.SetPackName(packName.c_str());
  if (FillPack(pack, contents, path)) return 1;
  MakeFolderOf(path);
  if (Failed(SavePackFile(&pack))) return Fail("pack: cannot write " + path);
  std::printf("%s: pack %d \"%s\", %d resources\n", path.c_str(), number, packName.c_str(),
              static_cast<int>(contents.resources.size() + contents.own.size()));
  return 0;
}

// A new record of a settings list's item class into the list, or null.
template <class T>
T* AddSettingsItem(TESettingsList& list) {
  // The local reference ends with this function, so the returned pointer is borrowed: it is the
  // list that keeps the item for the caller to fill in. The caller has to test it for null before
  // use.
  TERef made;
  TECreateObject<T>(made);
  T* item = made.As<T>();
  if (item) list.AddItem(item);
  return item;
}

// The game's system pack, created, filled and written by the game's resource
// manager as the game itself writes it.
int WriteSystemPack(const Args& args) {
  if (args.size() < 2) return Fail("system: no file given");
  const std::string path = EnginePath(args[1]);
  TERef managerRef;
  auto* manager = new TResourceManager;
  managerRef.Adopt(manager);
  // The root is set before the manager is asked for its system pack, and it matches the drive that
  // main maps to the game folder.
  manager->SetRootFolder("C:\\");
  TERef packRef;
  if (Failed(manager->CreateSystemPack(packRef))) return Fail("system: cannot create the system pack");
  auto* pack = packRef.As<TSystemResourcePack>();
  pack->SetPackName("System");
  // A reference into the pack, so the options below change the settings that are saved, not a copy
  // of them.
  TGameplayRS& gameplay = pack->GetGameplaySettings();
  // The map that loading screens and sounds are attached to. It is null until the first
  // --tower-map and then follows the latest one, so the order of these options matters.
  TMapSettings* map = nullptr;
  PackContents contents;
  Options options(args, 2);
  for (std::string option, value; options.Next(&option);) {
    const int handled = PackOption(option, options, *pack, contents);
    if (handled < 0) return 1;
    if (handled > 0) continue;
    if (!options.Value(&value)) return Fail("system: " + option + " needs a value");
    if (option == "--gold") {
      gameplay.defaultGold = std::atoi(value.c_str());
    } else if (option == "--progression" && value == "sample") {
      // "sample" is the only word accepted here and in the similar options below. Any other value
      // fails each test of the chain and ends in the unknown option message.
      if (sample::FillSampleProgression(gameplay)) return Fail("system: cannot add the sample progression data");
    } else if (option == "--player" && value == "sample") {
      // The settings for the flag, the minimap and multiplayer come with this option too. Where a
      // fill function returns a value, nonzero stops the command.
      if (sample::FillSamplePlayerSettings(*pack)) return 1;
      sample::FillSampleFlagSettings(*pack);
      sample::FillSampleMinimapSettings(*pack);
      sample::FillSampleMultiplayerSettings(*pack);
      if (sample::FillSampleInteractionSettings(*pack)) return 1;
    } else if (option == "--domain" && value == "sample") {
      if (sample::FillSampleDomain(gameplay)) return Fail("system: cannot add the sample domain");
    } else if (option == "--spells" && value == "sample") {
      if (sample::FillSampleSpellSettings(*pack)) return 1;
    } else if (option == "--tower-map") {
      // Every --tower-map adds a new record, even for a file already named, and makes it the
      // target of the loading options after it.
      map = AddSettingsItem<TMapSettings>(gameplay.tower.maps);
      if (!map) return Fail("system: cannot add the map " + value);
      map->map = value.c_str();
      map->type = 2;
    } else if ((option == "--loading-screen" || option == "--loading-sound") && map) {
      // One branch serves both options because both need a map. The option's name then picks the
      // list and the kind of record.
      if (option == "--loading-screen") {
        TLoadingScreenSettings* screen = AddSettingsItem<TLoadingScreenSettings>(map->loadingScreens);
        if (!screen) return Fail("system: cannot add the loading screen " + value);
        screen->image = value.c_str();
      } else {
        TLoadingSoundSettings* sound = AddSettingsItem<TLoadingSoundSettings>(map->loadingSounds);
        if (!sound) return Fail("system: cannot add the loading sound " + value);
        sound->musicFile = value.c_str();
      }
    } else {
      // A loading option given before any --tower-map also arrives here, which is why the message
      // adds its hint while `map` is still null.
      return Fail("system: unknown option " + option + (map ? "" : " (or no --tower-map before it)"));
    }
  }
  // The data resources go in last, as for an ordinary pack. Unlike WritePack, this command assigns
  // no pack number and has its name set above.
  if (FillPack(*pack, contents, path)) return 1;
  MakeFolderOf(path);
  // The manager is given only a path, as it writes the system pack it created itself; everything
  // above was therefore put into that object.
  if (Failed(manager->SaveSystemPack(path.c_str()))) return Fail("system: cannot write " + path);
  std::printf("%s: system pack, %d resources\n", path.c_str(),
              static_cast<int>(contents.resources.size() + contents.own.size()));
  return 0;
}

int WriteLibrary(const Args& args) {
  if (args.size() < 2) return Fail("library: no file given");
  const std::string path = EnginePath(args[1]);
  std::string libraryName;
  std::vector<std::pair<std::string, std::string>> resources;
  Options options(args, 2);
  for (std::string option, value; options.Next(&option);) {
    // Every option of this command takes a value, so it can be read before the option is known.
    if (!options.Value(&value)) return Fail("library: " + option + " needs a value");
    std::string key, text;
    if (option == "--name") {
      libraryName = value;
    } else if (option == "--resource" && SplitPair(value, &key, &text)) {
      // A value that does not split into a name and a text falls through to the error below, which
      // prints the option together with its value.
      resources.emplace_back(key, text);
    } else {
      return Fail("library: bad option " + option + " " + value);
    }
  }
  // There is no default, because the name is part of every resource's full name.
  if (libraryName.empty()) return Fail("library: --name is needed");
  TERef ref;
  auto* library = new TELibrary;
  ref.Adopt(library);
  library->SetName(nullptr, libraryName.c_str());
  // Ids count up from 1 in the order of the command line, so reordering the --resource options
  // changes the ids in the file.
  int32_t id = 1;
  for (const auto& [key, bytes] : resources) {
    TERef resource = NewDataResource(key, bytes);
    auto* r = static_cast<TEResource*>(resource.Get());
    r->SetName(("[" + libraryName + "]" + key).c_str());
    r->SetId(id++);
    library->AddResource(r, key.c_str());
  }
  MakeFolderOf(path);
  if (Failed(library->Save(path.c_str()))) return Fail("library: cannot write " + path);
  std::printf("%s: library \"%s\", %d resources\n", path.c_str(), libraryName.c_str(),
              static_cast<int>(resources.size()));
  return 0;
}

int WriteMap(const Args& args) {
  if (args.size() < 2) return Fail("map: no file given");
  const std::string path = EnginePath(args[1]);
  int32_t width = 64, depth = 64;
  // The walk-plane id stays text until the map exists, so that "not given" (empty, the map keeps
  // its own value) differs from a given 0 or a negative number.
  std::string nextWalkPlaneId, mpName, mpText;
  int32_t mpMode = 0, mpMinutes = 0;
  bool cameras = false, relief = false;
  Options options(args, 2);
  for (std::string option, value; options.Next(&option);) {
    // The two switches have no value and have to be handled before the general reading of one;
    // otherwise "--cameras --relief" would lose its second word.
    if (option == "--cameras" || option == "--relief") {
      (option == "--cameras" ? cameras : relief) = true;
      continue;
    }
    if (!options.Value(&value)) return Fail("map: " + option + " needs a value");
    if (option == "--width") {
      width = std::atoi(value.c_str());
    } else if (option == "--depth") {
      depth = std::atoi(value.c_str());
    } else if (option == "--next-walk-plane-id") {
      nextWalkPlaneId = value;
    } else if (option == "--mp-name") {
      mpName = value;
    } else if (option == "--mp-text") {
      mpText = value;
    } else if (option == "--mp-mode") {
      mpMode = std::atoi(value.c_str());
    } else if (option == "--mp-minutes") {
      mpMinutes = std::atoi(value.c_str());
    } else {
      return Fail("map: unknown option " + option);
    }
  }
  TERef ref;
  auto* map = new TMap;
  ref.Adopt(map);
  // Gives the map its size first; the terrain that is filled, shaped and measured in the next
  // steps belongs to it.
  map->Create(width, depth);
  // Level ground at 0 m, or the sample's relief.
  map->GetTerrainData().Fill(0, 0);
  // The relief comes before the cameras because PlaceSampleCameras reads the ground's height below
  // each one. With the relief they are spread over 32 by 32, whatever the map's size: x is 6.4, 16
  // and 25.6.
  if (relief) sample::WriteRelief(map->GetTerrainData());
  // With the relief the cameras look over its stage.
  if (cameras && relief) PlaceSampleCameras(map, 32, 32);
  else if (cameras) PlaceSampleCameras(map, width, depth);
  // Parsed at 64 bits and then narrowed to 32, so that unsigned spellings can be given too:
  // 4294967295 becomes -1.
  if (!nextWalkPlaneId.empty())
    map->nextWalkPlaneId = static_cast<int32_t>(std::strtoll(nextWalkPlaneId.c_str(), nullptr, 10));
  // A multiplayer map: its header's name, description, mode and minutes
  // (for two players); other maps' headers leave them empty.
  map->mpName = mpName;
  // Stored as given; the rounding to steps of five minutes happens when the header is filled. All
  // of these have to be in place before SaveMapFile.
  map->mpText = mpText;
  map->mpMode = mpMode;
  map->mpMinutes = mpMinutes;
  map->SetFileName(path.c_str());
  MakeFolderOf(path);
  // The map and save game functions report success as 0, so their results are compared with 0 and
  // not passed to Failed.
  if (SaveMapFile(map, path.c_str()) != 0) return Fail("map: cannot write " + path);
  std::printf("%s: map %dx%d%s%s\n", path.c_str(), width, depth, relief ? " with relief" : "",
              cameras ? " with cameras" : "");
  return 0;
}

int WriteMapList(const Args& args) {
  if (args.size() < 2) return Fail("maplist: no file given");
  const std::string path = EnginePath(args[1]);
  std::string text;
  // Each name ends with a carriage return and line feed, the last one as well. The names go in
  // exactly as given, without a drive or folder added, and a command without maps writes an empty
  // list.
  for (size_t i = 2; i < args.size(); ++i) text += args[i] + "\r\n";
  MakeFolderOf(path);
  if (Failed(ReplaceFileContents(path.c_str(), text.data(), static_cast<int32_t>(text.size()))))
    return Fail("maplist: cannot write " + path);
  std::printf("%s: map list of %d maps\n", path.c_str(), static_cast<int>(args.size() - 2));
  return 0;
}

int WriteSave(const Args& args) {
  if (args.size() < 2) return Fail("save: no file given");
  const std::string path = EnginePath(args[1]);
  TERef ref;
  auto* game = new TKZGame;
  ref.Adopt(game);
  // The name used when --name is not given; it is set before the options are read so that they can
  // replace it.
  game->name = "Sample";
  Options options(args, 2);
  for (std::string option, value; options.Next(&option);) {
    if (!options.Value(&value)) return Fail("save: " + option + " needs a value");
    if (option == "--name") {
      game->name = value.c_str();
    } else if (option == "--value") {
      game->value = std::atoi(value.c_str());
    } else {
      return Fail("save: unknown option " + option);
    }
  }
  MakeFolderOf(path);
  if (WriteSaveGameFile(game, path.c_str()) != 0) return Fail("save: cannot write " + path);
  std::printf("%s: save \"%s\"\n", path.c_str(), game->name.CStr());
  return 0;
}

int Check(const Args& args) {
  if (args.size() < 2) return Fail("check: no file given");
  const std::string path = EnginePath(args[1]);
  std::vector<std::string> expected;
  Options options(args, 2);
  for (std::string option, value; options.Next(&option);) {
    // The expected names are collected for every kind of file but looked up only in the pack
    // branch, the only one with a resource manager to ask.
    if (option != "--expect" || !options.Value(&value)) return Fail("check: bad option " + option);
    expected.push_back(value);
  }
  // The kind of file is told from its name alone, not from its contents. Each branch below reads
  // the file in its own way and returns, so the last line is reached only by other extensions.
  if (IsPackFileName(path.c_str())) {
    TERef ref;
    // Reading and loading are two steps: this one makes the pack object from the file, and Load
    // below registers its resources with a manager, where FindResource can find them.
    if (Failed(ReadPackFile(path.c_str(), ref))) return Fail("check: not a readable pack: " + path);
    auto* pack = static_cast<TKZResourcePack*>(ref.Get());
    // The game's manager, which makes a system pack its own.
    TResourceManager manager;
    // Set before Load, so that the manager already has its root when the pack is loaded into it.
    manager.SetRootFolder("C:\\");
    pack->Load(&manager);
    std::printf("%s: %s pack %d \"%s\", %d resources registered\n", path.c_str(), pack->GetClassName(),
                pack->GetPackNumber(), pack->GetPackName().CStr(), pack->GetRegisteredResources().GetCount());
    for (int32_t i = 0; i < pack->GetRegisteredResources().GetCount(); ++i) {
      TEResource* resource = pack->GetRegisteredResources().GetResource(i);
      std::printf("  %-24s id %d, %d bytes\n", resource->GetName().CStr(), resource->GetId(),
                  resource->GetDataSize());
    }
    // Null for an ordinary pack, which has no gameplay settings to print.
    if (auto* system = ref.As<TSystemResourcePack>()) {
      TGameplayRS& gameplay = system->GetGameplaySettings();
      std::printf("  gameplay settings: default gold %d, %d tower maps\n", gameplay.defaultGold,
                  gameplay.tower.maps.GetCount());
    }
    int result = 0;
    // A missing name sets the result and does not return, so every missing one is reported and the
    // Unload below is still reached.
    for (const std::string& name : expected)
      if (!manager.FindResource(name.c_str())) result = Fail("check: no resource " + name);
    // The manager is a local object, so the pack is taken out of it before it goes away.
    pack->Unload(&manager);
    return result;
  }
  if (HasFileExtension(path.c_str(), "clb")) {
    TERef ref;
    auto* library = new TELibrary;
    ref.Adopt(library);
    if (Failed(library->Load(path.c_str()))) return Fail("check: not a readable library: " + path);
    std::printf("%s: library \"%s\", %d resources\n", path.c_str(), library->GetName().CStr(),
                library->GetResources().GetCount());
    return 0;
  }
  if (HasFileExtension(path.c_str(), "vmp")) {
    TERef ref;
    if (LoadMapFile(path.c_str(), ref, nullptr) != 0) return Fail("check: not a readable map: " + path);
    std::printf("%s: %s", path.c_str(), ref->GetClassName());
    // A map of the engine's own class has none of the game's lists; for such a file only its class
    // name is printed.
    if (auto* map = dynamic_cast<TMap*>(ref.Get()))
      std::printf(", %d camera settings, %d camera map resources", map->cameraSettings.GetCount(),
                  map->cameraResources.GetCount());
    std::printf("\n");
    return 0;
  }
  if (HasFileExtension(path.c_str(), "vsg")) {
    // The parser works on an image in memory, so the whole file is read into a buffer before it is
    // parsed.
    TEFileStream file;
    TEMemoryStream bytes;
    if (Failed(file.Open(TEFileStream::kModeRead, path.c_str(), true)) ||
        Failed(bytes.ReadFromStream(&file, file.GetSize())))
      return Fail("check: cannot read " + path);
    TERef ref;
    if (ParseSaveGameImage(bytes.GetBuffer(), bytes.GetSize(), ref) != 0) return Fail("check: not a save: " + path);
    std::printf("%s: save of a %s\n", path.c_str(), ref->GetClassName());
    return 0;
  }
  return Fail("check: unknown kind of file " + path);
}

// ---- Shaders -------------------------------------------------------------------------

// The resource ids of the generated libraries: ranges of their own, apart
// from the sample library's and the packs' own.
constexpr int32_t kShaderIds = 0x100000;
// WriteSystemTextures gives each library a block of 0x1000 ids from here on. Its six libraries
// start at 0x200000 to 0x205000, well below the sounds' range.
constexpr int32_t kTextureIds = 0x200000;
// Handed out one after another in the order of the sample's sound effects.
constexpr int32_t kSoundIds = 0x300000;

// The folder of this program, ending with "/" (its sibling tools live there).
std::string ProgramFolder() {
  char self[4096];
  // readlink adds no terminating zero and cuts off what does not fit, so the path is built from
  // the returned length and never read as a C string.
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return "./";
  const std::string path(self, static_cast<size_t>(length));
  // Keeps the last "/": "/opt/tools/vtpack" gives "/opt/tools/", to which callers append a
  // sibling's file name directly.
  return path.substr(0, path.rfind('/') + 1);
}

// A host folder of its own for the duration of a step, removed after.
class WorkFolder {
 public:
  explicit WorkFolder(const char* stem) {
    std::string pattern = std::string("/tmp/") + stem + "-XXXXXX";
    // mkdtemp puts the final name into the string's own buffer. On failure the path stays empty,
    // and users test Path().empty() before they go on.
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~WorkFolder() {
    // The form of remove_all with an error code does not report a failed removal by throwing,
    // which a destructor must not let out. The empty path of a folder that was never made is
    // skipped.
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  // Not copyable: the destructor of a copy would remove the folder while the other object still
  // uses it.
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// A drive mapped for a step and put back after.
class DriveMapping {
 public:
  DriveMapping(char drive, const std::string& host) : drive_(drive) {
    // The old mapping has to be read before the next line replaces it.
    had_ = plat::GetDriveMapping(drive, &saved_);
    mapped_ = plat::SetDriveMapping(drive, host.c_str());
  }
  // Restores the saved host folder, or passes null when the drive had no mapping before.
  ~DriveMapping() { plat::SetDriveMapping(drive_, had_ ? saved_.c_str() : nullptr); }
  // Not copyable, since a copy would put the old mapping back as soon as it ended, in the middle
  // of the step.
  DriveMapping(const DriveMapping&) = delete;
  DriveMapping& operator=(const DriveMapping&) = delete;
  bool Mapped() const { return mapped_; }

 private:
  char drive_;
  std::string saved_;
  bool had_ = false, mapped_ = false;
};

// The vertex variant key of the screen-door fade.
constexpr uint32_t kVertexDitherKey = 0x8;

// Whether the host file holds the text.
bool HasFeature(const std::string& path, const char* feature) {
  // A plain text search, so a mention of the feature in a comment of the source counts as well. A
  // file that cannot be opened holds nothing and gives false.
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return text.find(feature) != std::string::npos;
}

// The programs of the folders built through the shader variant build into
// a library: the sources are copied into a build folder of their own (drive
// S:), whose "fxc_pc.exe" is this tool's sibling vtfxc.
int WriteShaderLibrary(const Args& args) {
  if (args.size() < 2) return Fail("shaders: no file given");
  const std::string path = EnginePath(args[1]);
  std::string libraryName = "SHADERS";
  std::vector<std::string> folders;
  Options options(args, 2);
  for (std::string option, value; options.Next(&option);) {
    if (!options.Value(&value)) return Fail("shaders: " + option + " needs a value");
    if (option == "--name")
      libraryName = value;
    else if (option == "--sources")
      folders.push_back(value);
    else
      return Fail("shaders: unknown option " + option);
  }
  if (folders.empty()) return Fail("shaders: --sources is needed");
  // Declared before the drive mapping further down. Objects are destroyed in reverse order, so the
  // drive is put back first and the folder behind it is removed afterwards, on every way out.
  WorkFolder work("vtpack-shaders");
  if (work.Path().empty()) return Fail("shaders: no build folder");
  std::error_code error;
  for (const char* folder : {"/Source", "/IncludePC", "/Output/PC/VS", "/Output/PC/PS"})
    std::filesystem::create_directories(work.Path() + folder, error);
  const std::string compiler = ProgramFolder() + "vtfxc";
  std::filesystem::create_symlink(compiler, work.Path() + "/fxc_pc.exe", error);
  // A symbolic link can be created even when its target does not exist, so the compiler itself is
  // tested for being there and executable.
  if (error || access(compiler.c_str(), X_OK) != 0) return Fail("shaders: no compiler at " + compiler);
  std::vector<ProgramLine> programs;
  for (const std::string& folder : folders) {
    std::string why;
    if (!ReadProgramList(folder, &programs, &why)) return Fail("shaders: " + why);
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
      // Every .hlsl file is copied, not only those the program list names, so that a source can
      // include files from its own folder.
      if (entry.path().extension() != ".hlsl") continue;
      const std::string target = work.Path() + "/Source/" + entry.path().filename().string();
      // All folders end up in one Source folder, so file names have to be unique across them: a
      // Common.hlsl in two of the folders stops the command with this message.
      if (std::filesystem::exists(target))
        return Fail("shaders: two sources named " + entry.path().filename().string());
      std::filesystem::copy_file(entry.path(), target, error);
      if (error) return Fail("shaders: cannot copy " + entry.path().string());
    }
  }
  DriveMapping drive('S', work.Path());
  if (!drive.Mapped()) return Fail("shaders: cannot map the build folder");
  // The build settings are reached through global get and set functions. The old ones are kept
  // here and put back after the loop, and nothing between the two places returns early.
  const TREShaderBuildSettings saved = GetShaderBuildSettings();
  TREShaderBuildSettings settings = saved;
  settings.sourceRoot = "S:\\";
  SetShaderBuildSettings(settings);
  TERef libraryRef;
  auto* library = new TELibrary;
  libraryRef.Adopt(library);
  library->SetName(nullptr, libraryName.c_str());
  // Ids of their own range: resources of every library meet in the manager.
  int32_t id = kShaderIds, failed = 0;
  // A program that fails is reported and counted, and the loop goes on, so one run lists all
  // failures. The library is saved only when there are none.
  for (const ProgramLine& program : programs) {
    TERef ref;
    TREShaderResource* resource = nullptr;
    if (program.vertex)
      resource = new TREVertexShaderResource;
    else
      resource = new TREPixelShaderResource;
    ref.Adopt(resource);
    // The bare name of the program; the name with library and kind is set further down, once the
    // program has been built.
    resource->SetSecondName(program.name.c_str());
    resource->entryPoint = "main";
    for (const std::string& define : program.defines) resource->defines.Add(define.c_str(), 0);
    // Vertex programs are built from the path behind the source root, pixel
    // programs from the path as stored.
    resource->sourcePaths[0] = ((program.vertex ? "Source\\" : "S:\\Source\\") + program.source).c_str();
    TEStringList report;
    // A vertex source with the dither feature also gets the fading variant
    // (key 8, "DO_DITHER") the materials select while fading.
    const HRESULT built =
        !program.vertex ? BuildPixelShaderVariants(resource, 0, &report, nullptr)
        : HasFeature(work.Path() + "/Source/" + program.source, "FEATURE_DITHER")
            ? BuildShaderVariants(resource, 0, true, 4, &report, nullptr, kVertexDitherKey, true)
            : BuildVertexShaderVariants(&report, 0, resource, nullptr);
    // A build that reports success but leaves no variants counts as a failure too, since the
    // resource would hold no code.
    if (Failed(built) || resource->variants.GetCount() == 0) {
      for (int32_t i = 0; i < report.GetCount(); ++i)
        std::fprintf(stderr, "  %s\n", report.GetItem(i)->CStr() ? report.GetItem(i)->CStr() : "");
      // Only the message is wanted here; Fail's result is dropped and the failure is counted
      // below.
      Fail("shaders: " + std::string(program.vertex ? "vertex" : "pixel") + " program " + program.name +
           " does not build");
      ++failed;
      continue;
    }
    // The prefix keeps a vertex and a pixel program of the same name apart: "Filter4" becomes
    // "[SHADERS]VS\Filter4" and "[SHADERS]PS\Filter4" under the default library name.
    const std::string key = (program.vertex ? "VS\\" : "PS\\") + program.name;
    resource->SetName(("[" + libraryName + "]" + key).c_str());
    resource->SetId(id++);
    library->AddResource(resource, key.c_str());
  }
  // Runs after failures as well, because the loop leaves a failed program with `continue`.
  SetShaderBuildSettings(saved);
  if (failed) return 1;
  MakeFolderOf(path);
  if (Failed(library->Save(path.c_str()))) return Fail("shaders: cannot write " + path);
  std::printf("%s: shader library \"%s\", %d programs\n", path.c_str(), libraryName.c_str(),
              static_cast<int>(programs.size()));
  return 0;
}

// ---- Textures ------------------------------------------------------------------------

using sample::NewSurface;
using sample::NewTexture;

// A cube of the six faces of the sky-like reflection.
TERef NewReflectionCube(int32_t size) {
  TERef ref;
  auto* texture = new TRECubeTextureResource;
  ref.Adopt(texture);
  for (int32_t face = 0; face < 6; ++face) {
    TERef surface = NewSurface(sample::ReflectionFace(size, face));
    // A face that cannot be made gives an empty reference in place of a cube with fewer faces.
    // WriteTextureLibrary then reports it by library and number.
    if (!surface) return TERef();
    texture->surfaces.Add(surface.Get());
  }
  return ref;
}

// A library of textures named "[NAME]TX\<number>", their ids from `firstId`
// on.
int WriteTextureLibrary(const std::string& file, const std::string& libraryName, int32_t firstId,
                        const std::vector<std::pair<int32_t, TERef>>& textures) {
  const std::string path = EnginePath(file);
  TERef ref;
  auto* library = new TELibrary;
  ref.Adopt(library);
  library->SetName(nullptr, libraryName.c_str());
  for (const auto& [id, texture] : textures) {
    // The textures are made by the caller without a check, and this is where one that failed is
    // noticed: its reference yields no texture resource.
    auto* resource = texture.As<TRETextureResource>();
    if (!resource) return Fail("textures: cannot make TX\\" + std::to_string(id) + " of " + libraryName);
    const std::string key = "TX\\" + std::to_string(id);
    resource->SetName(("[" + libraryName + "]" + key).c_str());
    // The id follows from the texture's number, not from its position. With 0x200000 as the first
    // id, TX\17 has the id 0x200011. The numbers have to stay below 0x1000, or they would run into
    // the next library's block.
    resource->SetId(firstId + id);
    library->AddResource(resource, key.c_str());
  }
  MakeFolderOf(path);
  if (Failed(library->Save(path.c_str()))) return Fail("textures: cannot write " + path);
  std::printf("%s: texture library \"%s\", %d textures\n", path.c_str(), libraryName.c_str(),
              static_cast<int>(textures.size()));
  return 0;
}

// The textures the renderer looks up by name, each library in a file of
// its own.
int WriteSystemTextures() {
  using sample::Flat;
  const struct {
    const char* file;
    const char* name;
    std::vector<std::pair<int32_t, TERef>> textures;
  } libraries[] = {
      {"Resources\\SystemTextures.clb",
       "SYSTEM",
       {{1, NewTexture(sample::PerlinNoise(128))},
        {3, NewTexture(sample::Dither(4))},
        {4, NewTexture(Flat(4, 0, 0, 0))},
        {5, NewTexture(Flat(4, 255, 255, 255))},
        {17, NewTexture(sample::HeatDistortion(128))},
        {18, NewTexture(sample::StereoNoise(64))},
        {20, NewTexture(sample::SwordTrail(128, 32))},
        {26, NewTexture(Flat(4, 128, 128, 255))}}},
      {"Resources\\Particles.clb", "PARTICLES", {{0, NewTexture(sample::Particle(256))}}},
      {"Resources\\LightningSpell.clb", "LIGHTNINGSPELL", {{5, NewTexture(sample::Lightning(64, 256))}}},
      {"Resources\\SwordTrails.clb", "SWORDTRAILS", {{0, NewTexture(sample::SwordTrail(256, 64))}}},
      {"Resources\\ReflectionMaps.clb",
       "REFLECTIONMAPS",
       {{15, NewReflectionCube(32)}, {16, NewReflectionCube(32)}, {18, NewReflectionCube(32)}}},
      // Last: the libraries before keep their texture ids.
      {"Resources\\Minimap.clb", "MINIMAP", sample::MinimapTextures()},
  };
  // Each pass moves on by one block, so a library's ids depend on its position in the table:
  // SYSTEM starts at 0x200000, PARTICLES at 0x201000. An entry put in the middle would shift all
  // later ones.
  int32_t firstId = kTextureIds;
  for (const auto& library : libraries) {
    if (int result = WriteTextureLibrary(library.file, library.name, firstId, library.textures))
      return result;
    firstId += 0x1000;
  }
  return 0;
}

// The sample's sound effects as sample resources "[SOUNDS]<name>" of one
// library, their data the wave files themselves.
int WriteSampleSounds() {
  const char* file = "Resources\\Sounds.clb";
  const char* libraryName = "SOUNDS";
  const std::string path = EnginePath(file);
  TERef ref;
  auto* library = new TELibrary;
  ref.Adopt(library);
  library->SetName(nullptr, libraryName);
  // A running number, so an effect inserted in the middle of the list changes the ids of those
  // behind it.
  int32_t id = kSoundIds;
  const std::vector<sample::SoundEffect> effects = sample::SoundEffects();
  for (const sample::SoundEffect& effect : effects) {
    TERef made;
    auto* sound = new TSESFXResource;
    made.Adopt(sound);
    // Here SetData returns true on success, so the test is the reverse of the Failed checks around
    // it.
    if (!sound->SetData(effect.wave.data(), static_cast<int32_t>(effect.wave.size())))
      return Fail(std::string("sounds: cannot hold ") + effect.name);
    sound->format = TSESFXResource::kFormatWave;
    sound->fileName = (std::string("Sounds\\") + effect.name + ".wav").c_str();
    sound->SetName((std::string("[") + libraryName + "]" + effect.name).c_str());
    sound->SetId(id++);
    library->AddResource(sound, effect.name);
  }
  MakeFolderOf(path);
  if (Failed(library->Save(path.c_str()))) return Fail("sounds: cannot write " + path);
  std::printf("%s: sound library \"%s\", %d samples\n", path.c_str(), libraryName, static_cast<int>(effects.size()));
  return 0;
}

// ---- Pictures, font and song ---------------------------------------------------------

int WriteFileBytes(const std::string& file, const std::vector<uint8_t>& bytes, const char* what) {
  // Takes an engine path, as the commands do, and creates the folders on the way. `what` names the
  // kind of file in both the error and the success line.
  const std::string path = EnginePath(file);
  MakeFolderOf(path);
  if (Failed(ReplaceFileContents(path.c_str(), bytes.data(), static_cast<int32_t>(bytes.size()))))
    return Fail(std::string(what) + ": cannot write " + path);
  std::printf("%s: %s, %d bytes\n", path.c_str(), what, static_cast<int>(bytes.size()));
  return 0;
}

// The boot's legal picture, the sample map's loading picture, the font the
// language folder's loader reads (the file as it is: the loader takes
// TrueType), the title song and the level song.
int WriteSampleMedia(const std::string& fontPath) {
  sample::Typesetter type;
  std::string why;
  // The font is opened before anything is written, so a missing one stops this step without
  // leaving some of its files behind.
  if (!type.Open(fontPath, &why))
    return Fail("sample: " + why + " (scripts/setup.sh installs fonts-dejavu-core)");
  std::vector<uint8_t> bytes;
  const std::string fontFile = std::filesystem::path(fontPath).filename().string();
  // The face's own name ("DejaVu Sans"), else the file's.
  std::string fontName = type.FamilyName();
  // For a font without a family name the file's stem is used: "DejaVuSans.ttf" gives "DejaVuSans".
  if (fontName.empty()) fontName = std::filesystem::path(fontPath).stem().string();
  if (!sample::EncodeDds(sample::LegalScreen(type, fontName), &bytes)) return Fail("sample: legal picture");
  if (int result = WriteFileBytes("Vorthane_Legal_ENG.dds", bytes, "legal picture")) return result;
  if (!sample::EncodeDds(sample::LoadingScreen(type, "Sample.vmp"), &bytes))
    return Fail("sample: loading picture");
  if (int result = WriteFileBytes("Sample_Loading.dds", bytes, "loading picture")) return result;
  std::string font;
  // The font is read a second time, as plain bytes, because the copy in the language folder has to
  // be the file itself and not what the typesetter made of it.
  if (!ReadHostFile(fontPath, &font)) return Fail("sample: cannot read " + fontPath);
  if (int result = WriteFileBytes("Language\\ENGLISH\\" + fontFile,
                                  std::vector<uint8_t>(font.begin(), font.end()), "font"))
    return result;
  // The data is a RIFF WAVE even though the file's name ends in .mp3, which is why the printed
  // label names the format.
  if (int result = WriteFileBytes("Resources\\Songs\\Vorthane_Title.mp3", sample::TitleSong(),
                                  "title song (RIFF WAVE)"))
    return result;
  return WriteFileBytes(std::string("Resources\\Songs\\") + samplescripts::kLevelSongFile, sample::LevelSong(),
                        "level song (RIFF WAVE)");
}

// The shader library: the one the build made beside this tool, else built
// here from the repository's sources.
int WriteSampleShaders() {
  const std::string prebuilt = ProgramFolder() + "Shaders.clb";
  std::string bytes;
  // An empty prebuilt file is treated like a missing one, and the library is then built from the
  // sources.
  if (ReadHostFile(prebuilt, &bytes) && !bytes.empty())
    return WriteFileBytes("Resources\\Shaders.clb", std::vector<uint8_t>(bytes.begin(), bytes.end()),
                          "shader library (prebuilt)");
  // Calls the "shaders" command as if it had been typed. The first word is there because the
  // command reads its file from index 1, and the library keeps the default name SHADERS.
  return WriteShaderLibrary(
      {"shaders", "Resources\\Shaders.clb", "--sources", VT_ENGINE_SHADERS, "--sources", VT_TERRAIN_SHADERS,
       "--sources", VT_GAME_SHADERS});
}

// The headers the artist materials' generated shaders include, in the game
// folder's "Shaders" folder above the folders the generated files go to.
int WriteArtistShaderHeaders() {
  for (const TREArtistShaderHeader& header : ArtistShaderHeaders()) {
    const std::string text = header.text;
    if (int result = WriteFileBytes(std::string("Shaders\\") + header.name,
                                    std::vector<uint8_t>(text.begin(), text.end()), "artist shader header"))
      return result;
  }
  // Both folders are created empty, so they exist before any generated file is to be placed in
  // them.
  MakeDirectoryPath(EnginePath("Shaders\\PS\\").c_str());
  MakeDirectoryPath(EnginePath("Shaders\\VS\\").c_str());
  return 0;
}

// The OBJ collision files of the crate and the breakable wall.
int WriteSampleCollision() {
  for (const auto& [file, text] : {std::pair{sample::kCrateCollisionFile, sample::CrateCollisionText()},
                                   std::pair{sample::kWallCollisionFile, sample::WallCollisionText()}}) {
    if (int result = WriteFileBytes(file, std::vector<uint8_t>(text.begin(), text.end()), "OBJ collision file"))
      return result;
  }
  return 0;
}

// Declared ahead because Sample and Run call it, and it calls them in turn.
int RunCommand(const Args& args);

int Sample(const Args& args) {
  std::string fontPath = VT_SAMPLE_FONT;
  // This command has no file argument, so its options begin right after the command word.
  Options options(args, 1);
  for (std::string option; options.Next(&option);) {
    if (option != "--font" || !options.Value(&fontPath)) return Fail("sample: bad option " + option);
  }
  // The steps run in order, and the first one that returns nonzero ends the command with that
  // result. Files already written stay in the game folder.
  if (int result = WriteSampleShaders()) return result;
  if (int result = WriteArtistShaderHeaders()) return result;
  if (int result = WriteSystemTextures()) return result;
  if (int result = WriteSampleMedia(fontPath)) return result;
  if (int result = WriteSampleSounds()) return result;
  if (int result = sample::WriteSampleInterface(VT_SAMPLE_INTERFACE)) return result;
  if (int result = sample::WriteSampleLanguage(VT_SAMPLE_LANGUAGE)) return result;
  if (int result = WriteSampleCollision()) return result;
  if (int result = WriteFileBytes(sample::kParticleTablePath, sample::ParticleFrameTable(), "particle frame table"))
    return result;
  // The steps are argument lists for the commands above and pass through the same parsing as a
  // typed command, each beginning with its command word.
  const std::vector<Args> steps = {
      {"library", "Resources\\Sample.clb", "--name", "SAMPLE", "--resource", "Note=A library resource"},
      {"system",           "Resources\\System.spk",
       "--resource",       "Greeting=Hello from the system pack",
       "--resource",       "Numbers=1 2 3 5 8 13",
       "--library-file",   "Resources\\Sample.clb",
       "--library-file",   "Resources\\Shaders.clb",
       "--library-file",   "Resources\\SystemTextures.clb",
       "--library-file",   "Resources\\Particles.clb",
       "--library-file",   "Resources\\LightningSpell.clb",
       "--library-file",   "Resources\\SwordTrails.clb",
       "--library-file",   "Resources\\ReflectionMaps.clb",
       "--library-file",   "Resources\\Minimap.clb",
       "--library-file",   "Resources\\Sounds.clb",
       "--gold",           "4321",
       "--progression",    "sample",
       "--player",         "sample",
       "--spells",         "sample",
       "--domain",         "sample",
       "--tower-map",      "Maps\\Sample.vmp",
       "--loading-screen", "Sample_Loading.dds"},
      // The other packs the boot loads beside the system pack.
      // It carries its own language file (the pause menu's texts).
      {"pack", "Resources\\Interface.rpk", "--number", "1", "--name", "Interface", "--resource",
       "Interface=Menus", "--library-file", "Resources\\Interface.clb", "--locate"},
      {"pack", "Resources\\PC Pack.rpk", "--number", "3", "--name", "PC Pack", "--resource", "PC=Keys"},
      {"pack", "Resources\\MinionVoiceData_ENGLISH.vpk", "--number", "4", "--name", "MinionVoiceData",
       "--resource", "Voices=None"},
      {"map", "Maps\\Sample.vmp", "--width", "128", "--depth", "128", "--cameras", "--relief"},
      {"save", "Saves\\Sample.vsg", "--name", "Sample game"},
      // The multiplayer maps: one co-operative, one versus deathmatch (five
      // minutes).
      {"map", "Maps\\Coop.vmp", "--width", "64", "--depth", "64", "--mp-name", "SYSTEM_RPK@MP_MAPS@COOP_NAME",
       "--mp-text", "SYSTEM_RPK@MP_MAPS@COOP_TEXT", "--mp-mode", "1"},
      {"map", "Maps\\Versus.vmp", "--width", "64", "--depth", "64", "--mp-name", "SYSTEM_RPK@MP_MAPS@VERSUS_NAME",
       "--mp-text", "SYSTEM_RPK@MP_MAPS@VERSUS_TEXT", "--mp-mode", "3", "--mp-minutes", "5"},
      // The greens' map, apart from the sample map.
      {"map", "Maps\\Greens\\Greens.vmp", "--width", "64", "--depth", "64", "--cameras"},
      // Without a list the boot reports an unreadable installation.
      {"maplist", "Maps\\mpmaps\\mpmaps.txt", "Coop.vmp", "Versus.vmp"},
  };
  for (const Args& step : steps)
    if (int result = RunCommand(step)) return result;
  // The steps below build on files made by the commands above, so they cannot be moved in front of
  // that loop.
  if (int result = sample::WriteSampleTutorials()) return result;
  // The interface pack holds its language file now: the loose copy goes, so
  // the program mounts the one inside the pack.
  if (!plat::DeleteFile(("C:\\" + sample::CarriedLanguageFileOfSource("fe-pause.txt")).c_str()))
    return Fail("sample: cannot remove the loose copy of the interface pack's language file");
  // From here on the calls are given the path of the sample map and not a map object, so the map's
  // file from the "map" step has to exist already.
  if (int result = sample::WriteSampleTerrain("C:\\Maps\\Sample.vmp")) return result;
  if (int result = sample::WriteSampleCharacters("C:\\Maps\\Sample.vmp")) return result;
  if (int result = sample::WriteSampleGroup("C:\\Maps\\Sample.vmp")) return result;
  if (int result = sample::WriteSampleEntryPoint("C:\\Maps\\Sample.vmp")) return result;
  if (int result = sample::WriteSamplePlayer("C:\\Maps\\Sample.vmp")) return result;
  if (int result = sample::WriteSampleFlag("C:\\Maps\\Sample.vmp")) return result;
  if (int result = sample::WriteSampleGates("C:\\Maps\\Sample.vmp")) return result;
  if (int result = sample::WriteSampleFormation("C:\\Maps\\Sample.vmp")) return result;
  if (int result = sample::WriteSampleHazards("C:\\Maps\\Sample.vmp")) return result;
  if (int result = sample::WriteSampleFlight("C:\\Maps\\Sample.vmp")) return result;
  if (int result = sample::WriteSampleSandworm("C:\\Maps\\Sample.vmp")) return result;
  if (int result = sample::WriteSampleArchers("C:\\Maps\\Sample.vmp")) return result;
  if (int result = sample::WriteSampleHealer("C:\\Maps\\Sample.vmp")) return result;
  if (int result = sample::WriteSampleLeaper("C:\\Maps\\Sample.vmp")) return result;
  if (int result = sample::WriteSampleBigCreature("C:\\Maps\\Sample.vmp")) return result;
  if (int result = sample::WriteSampleAttach("C:\\Maps\\Sample.vmp")) return result;
  if (int result = sample::WriteSampleObjects("C:\\Maps\\Sample.vmp")) return result;
  if (int result = sample::WriteSampleProps("C:\\Maps\\Sample.vmp")) return result;
  if (int result = sample::WriteSampleWork("C:\\Maps\\Sample.vmp")) return result;
  if (int result = sample::WriteSampleRooms("C:\\Maps\\Sample.vmp")) return result;
  if (int result = sample::WriteSampleIntake("C:\\Maps\\Sample.vmp")) return result;
  if (int result = sample::WriteSampleEffects("C:\\Maps\\Sample.vmp")) return result;
  if (int result = sample::WriteSampleMaterials("C:\\Maps\\Sample.vmp")) return result;
  if (int result = sample::WriteSampleArtist("C:\\Maps\\Sample.vmp")) return result;
  if (int result = sample::WriteSampleSwaying("C:\\Maps\\Sample.vmp")) return result;
  if (int result = sample::WriteSamplePaths("C:\\Maps\\Sample.vmp")) return result;
  // This step and WriteSampleScripts near the end also need the folder of the sample's scripts,
  // which is fixed when the tool is built.
  if (int result = sample::WriteSampleScriptMoves("C:\\Maps\\Sample.vmp", VT_SAMPLE_SCRIPTS)) return result;
  if (int result = sample::WriteSampleAreas("C:\\Maps\\Sample.vmp")) return result;
  if (int result = sample::WriteSampleSurfaces("C:\\Maps\\Sample.vmp")) return result;
  if (int result = sample::WriteSampleStates("C:\\Maps\\Sample.vmp")) return result;
  if (int result = sample::WriteSampleFire("C:\\Maps\\Sample.vmp")) return result;
  if (int result = sample::WriteSampleWall("C:\\Maps\\Sample.vmp")) return result;
  if (int result = sample::WriteSampleInteractions("C:\\Maps\\Sample.vmp")) return result;
  if (int result = sample::WriteSampleMinimap("C:\\Maps\\Sample.vmp")) return result;
  if (int result = sample::WriteSampleReactions("C:\\Maps\\Sample.vmp")) return result;
  // TMap is known only inside this file, so the step is given a function that finds the move paths
  // in the map it has loaded. The function answers null for a map that is not a TMap.
  if (int result = sample::WriteSampleMovers("C:\\Maps\\Sample.vmp", [](TKZMap* map) -> TMovePathManager* {
        auto* game = dynamic_cast<TMap*>(map);
        return game ? &game->movePaths : nullptr;
      }))
    return result;
  if (int result = sample::WriteSampleBodies("C:\\Maps\\Sample.vmp")) return result;
  // The debug map is made from the sample map right after this, so a new step that changes the
  // sample map belongs above that copy; otherwise the two would differ.
  if (int result = sample::WriteSampleScripts("C:\\Maps\\Sample.vmp", VT_SAMPLE_SCRIPTS)) return result;
  // The developer's debug map: the finished sample map under its own name.
  if (int result = sample::WriteSampleDebugMap("C:\\Maps\\Sample.vmp")) return result;
  // Given the path of the greens' own map, which the steps above wrote, together with the path of
  // the sample map.
  return sample::WriteSampleGreens(sample::kGreensMapPath, "C:\\Maps\\Sample.vmp");
}

int Run(const Args& args) {
  if (args.size() < 2) return Fail("run: no description given");
  std::string text;
  // The description is named by a host path, unlike the files of most other commands, and is read
  // whole before the first of its lines runs.
  if (!ReadHostFile(args[1], &text)) return Fail("run: cannot read " + args[1]);
  std::istringstream lines(text);
  int32_t number = 0;
  for (std::string line; std::getline(lines, line);) {
    // Blank and comment lines are counted too, so the number in a message is the line's number in
    // the file.
    ++number;
    const size_t hash = line.find('#');
    // The comment is cut off only in a line without quotes, as a "#" may be part of a quoted word.
    // "map A.vmp # small" loses its end, while a line with --name "Part #1" is passed on whole.
    if (hash != std::string::npos && line.find('"') == std::string::npos) line.resize(hash);
    Args words = SplitWords(line);
    if (words.empty()) continue;
    // A description that named itself would otherwise run without end.
    if (words[0] == "run") return Fail("run: line " + std::to_string(number) + ": descriptions do not nest");
    // The first failing line ends the run. The comma drops Fail's 1 and hands on the command's own
    // result.
    if (int result = RunCommand(words)) return Fail("run: line " + std::to_string(number) + " failed"), result;
  }
  return 0;
}

int RunCommand(const Args& args) {
  // Needs at least one word, which each caller ensures: main has answered an empty list with the
  // help text, Run skips empty lines, and the sample's steps all name a command.
  const std::string& command = args[0];
  if (command == "pack") return WritePack(args);
  if (command == "system") return WriteSystemPack(args);
  if (command == "library") return WriteLibrary(args);
  if (command == "map") return WriteMap(args);
  if (command == "save") return WriteSave(args);
  if (command == "maplist") return WriteMapList(args);
  if (command == "check") return Check(args);
  if (command == "sample") return Sample(args);
  if (command == "shaders") return WriteShaderLibrary(args);
  if (command == "run") return Run(args);
  return Fail("unknown command " + command + " (see --help)");
}

}  // namespace

int main(int argc, char** argv) {
  // The program's own name is left out, so the first argument is at index 0.
  Args args(argv + 1, argv + argc);
  std::string game = ".";
  // The option may be repeated, and the last folder counts. It is recognised only before the
  // command; behind it, the word would be read as one of the command's arguments.
  while (!args.empty() && args[0] == "--game") {
    if (args.size() < 2) return Fail("--game needs a folder");
    game = args[1];
    args.erase(args.begin(), args.begin() + 2);
  }
  if (args.empty() || args[0] == "--help" || args[0] == "-h") {
    // Help that was asked for goes to the standard output and ends with 0. A call without a
    // command is a usage error: the same text goes to the error output and the result is 2.
    std::fputs(kHelp, args.empty() ? stderr : stdout);
    return args.empty() ? 2 : 0;
  }
  // The result is ignored because the folder usually exists already. Only the last folder of the
  // path is created, not missing ones above it.
  mkdir(game.c_str(), 0777);
  // The mapping comes first, since "C:\" can become the current folder only once the drive leads
  // somewhere.
  if (!plat::SetDriveMapping('C', game.c_str()) || !plat::SetCurrentDirectory("C:\\"))
    return Fail("cannot use " + game + " as the game folder");
  if (StartupEngineCore() < 0) return Fail("engine core start-up failed");
  // The render classes: shader and texture resources, surfaces.
  InitRenderEngineModule();
  // All classes are registered before the command runs, as the commands create and read objects of
  // them. A class newly stored in a pack or map by this tool needs its registration in this part
  // as well.
  RegisterObjectClass<TKZMap>();
  RegisterObjectClass<TMap>();
  RegisterObjectClass<TMovePathManager>();
  RegisterMovePathResourceClasses();
  RegisterObjectClass<TKZGame>();
  RegisterObjectClass<TEDataResource>();
  RegisterSoundResourceClasses();
  // Classes the game registers elsewhere (its own class table, the character
  // classes) that the packs and their settings hold: the packs, the manager,
  // the minimap markers' list, the target priority sets, the dungeon enemy
  // types and the effect resources.
  RegisterObjectClass<TResourcePack>();
  RegisterObjectClass<TSystemResourcePack>();
  RegisterObjectClass<TExpansionSystemPack>();
  RegisterObjectClass<TResourceManager>();
  RegisterObjectClass<TMinimapMarkerListR>();
  RegisterObjectClass<TMinimapMarkerR>();
  RegisterObjectClass<TTargetPrioritySetOverrideResponses>();
  RegisterObjectClass<TTargetPrioritySet>();
  RegisterObjectClass<TTargetPrioritySetList>();
  RegisterObjectClass<TDungeonEnemySettings>();
  RegisterObjectClass<TDungeonEnemySettingsList>();
  RegisterObjectClass<TCEffectR>();
  RegisterObjectClass<TCEffectRList>();
  // The system pack's spell library with its settings and lists.
  RegisterPlayerSpellClasses();
  RegisterResourceManagerClasses();
  // The campaign records the system pack's sample holds.
  RegisterObjectClass<TMapSettings>();
  RegisterObjectClass<TLoadingScreenSettings>();
  RegisterObjectClass<TLoadingSoundSettings>();
  // The placed cameras a map carries.
  RegisterObjectClass<TCameraSetting>();
  RegisterObjectClass<TCameraSequenceMR>();
  RegisterObjectClass<TSimpleCameraMoveMR>();
  RegisterObjectClass<TCameraRailMR>();
  RegisterObjectClass<TCameraRailItemMR>();
  sample::RegisterCharacterContentClasses();
  sample::RegisterObjectContentClasses();
  // The breakable wall: its fragment list and physics damage object.
  RegisterFragmentListClasses();
  RegisterPhysicsDamageObjectClasses();
  sample::RegisterFlagContentClasses();
  RegisterEffectsClasses();
  // The interface trees of the interface pack.
  RegisterWidgetClasses();
  // The result is kept and not returned at once, so the shutdown calls run after a failed command
  // too. They go in the reverse order of the start: widgets, renderer, engine core.
  const int result = RunCommand(args);
  ShutdownWidgetClasses();
  ShutdownRenderEngineModule();
  ShutdownEngineCore();
  return result;
}
