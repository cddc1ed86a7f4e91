// vtpack: writes resource packs, libraries, maps and saves from small test
// data, and reads them back, so that test fixtures and sample game folders
// can be made without the content tools.
//
//   vtpack [--game DIR] COMMAND ARGUMENTS...
//
// Paths after the command are engine paths; relative ones lie below the game
// folder (drive C:, which --game maps to a host folder).
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/System/EBaseLibrary.h"
#include "base/Storage/EFileName.h"
#include "base/Storage/EFileReplace.h"
#include "base/Resource/ELibrary.h"
#include "base/Resource/EResource.h"
#include "base/Storage/EStorageStream.h"
#include "base/Storage/EStream.h"
#include "game/Camera/CameraResources.h"
#include "game/Entity/EffectResources.h"
#include "game/Settings/Maps/MapResources.h"
#include "game/Settings/Records/TargetPriorities.h"
#include "game/Settings/System/CombatSettings.h"
#include "game/Settings/System/ResourceManager.h"
#include "kz/Core/KZMapFile.h"
#include "kz/Core/KZModule.h"
#include "kz/World/KZResourceManager.h"
#include "kz/Core/KZResourcePack.h"
#include "kz/Core/KZSaveGameManager.h"
#include "kz/World/KZWorld.h"
#include "platform/Path.h"
#include "tools/SampleCharacters.h"

namespace {

// The game's map class (its id and name; of the game's own fields only the
// camera settings (102) and camera map resources (103), the others left to
// their read defaults): the game creates maps of this class, not of the
// engine's.
class TMap : public TKZMap {
  TE_CLASS_INFO(TMap, TKZMap, 0x460003)

 public:
  void SerializeFields(TEStorageStream* stream) override {
    TKZMap::SerializeFields(stream);
    stream->SerializeEmbedded(&cameraSettings, this, 102);
    stream->SerializeEmbedded(&cameraResources, this, 103);
  }

  TCameraSettingList cameraSettings;
  TCameraMRList cameraResources;
};

// The sample's placed cameras: four camera settings (ids 100-103) along the
// map's south edge and up its east side, a sequence (104) of two moves
// (100 to 101, 101 to 102) and a rail (105) through all four.
void PlaceSampleCameras(TMap* map, int32_t width, int32_t depth) {
  const float w = static_cast<float>(width), d = static_cast<float>(depth);
  const TEVector3 places[4] = {{w * 0.2f, 6.0f, d * 0.2f},
                               {w * 0.5f, 6.0f, d * 0.2f},
                               {w * 0.8f, 6.0f, d * 0.2f},
                               {w * 0.8f, 6.0f, d * 0.8f}};
  for (int32_t i = 0; i < 4; ++i) {
    TERef ref;
    ref.Adopt(new TCameraSetting);
    auto* setting = ref.As<TCameraSetting>();
    setting->id = 100 + i;
    setting->position = places[i];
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
    "      --tower-map FILE     a map of the tower domain, of type 2 (the campaign's start)\n"
    "      --loading-screen IMAGE  a loading screen of the last tower map\n"
    "      --loading-sound SONG    a loading sound of the last tower map\n"
    "  library FILE --name NAME [--resource NAME=TEXT]...   writes a library (.clb)\n"
    "  map FILE [--width N] [--depth N] [--cameras]         writes an empty game map (.vmp); --cameras\n"
    "                           places the sample's camera settings, sequence and rail\n"
    "      --next-walk-plane-id N   the map's next walk-plane id (a test of the loader)\n"
    "  save FILE [--name TEXT] [--value N]                  writes a save game (.vsg)\n"
    "  maplist FILE [MAP]...    writes a multiplayer map list: one map file name a line\n"
    "  check FILE [--expect NAME]...   reads a file back; packs are loaded into a\n"
    "                           resource manager and every NAME must be registered\n"
    "  sample                   writes a sample game folder: the system pack\n"
    "                           Resources\\System.spk, the other boot packs,\n"
    "                           Resources\\Sample.clb, Maps\\Sample.vmp, Saves\\Sample.vsg,\n"
    "                           an empty Maps\\mpmaps\\mpmaps.txt\n"
    "  run DESCRIPTION          runs the commands of a text file, one per line\n"
    "                           (\"#\" starts a comment; quotes group words)\n"
    "  --help                   this text\n";

using Args = std::vector<std::string>;

int Fail(const std::string& message) {
  std::fprintf(stderr, "vtpack: %s\n", message.c_str());
  return 1;
}

// "C:\" + path unless the path names a drive or the root already.
std::string EnginePath(const std::string& path) {
  if (path.size() >= 2 && path[1] == ':') return path;
  if (!path.empty() && (path[0] == '\\' || path[0] == '/')) return "C:" + path;
  return "C:\\" + path;
}

// Creates the folders on the way to the file.
void MakeFolderOf(const std::string& path) {
  TEString folder;
  if (Succeeded(ExtractFilePath(folder, path.c_str()))) MakeDirectoryPath(folder.CStr());
}

bool SplitPair(const std::string& text, std::string* name, std::string* value) {
  const size_t at = text.find('=');
  if (at == std::string::npos || at == 0) return false;
  *name = text.substr(0, at);
  *value = text.substr(at + 1);
  return true;
}

bool ReadHostFile(const std::string& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream text;
  text << in.rdbuf();
  *out = text.str();
  return true;
}

TERef NewDataResource(const std::string& name, const std::string& bytes) {
  TERef ref;
  auto* resource = new TEDataResource;
  ref.Adopt(resource);
  resource->SetSecondName(name.c_str());
  resource->SetData(bytes.data(), static_cast<int32_t>(bytes.size()));
  return ref;
}

// Option reader over the arguments after the file.
class Options {
 public:
  Options(const Args& args, size_t first) : args_(args), at_(first) {}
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
  std::vector<std::pair<std::string, std::string>> resources, own;
  bool locate = false;
};

// One pack option (its value taken from `options`) into the pack: 1 when it
// was one, 0 when it is not a pack option, -1 after a reported failure.
int PackOption(const std::string& option, Options& options, TKZResourcePack& pack, PackContents& contents) {
  if (option == "--locate") {
    contents.locate = true;
    return 1;
  }
  if (option != "--resource" && option != "--own" && option != "--resource-file" && option != "--library-file" &&
      option != "--language" && option != "--dependency" && option != "--optional-dependency")
    return 0;
  std::string value, key, text;
  if (!options.Value(&value)) return Fail("pack: " + option + " needs a value"), -1;
  if (option == "--resource" || option == "--own") {
    if (!SplitPair(value, &key, &text)) return Fail("pack: expected NAME=TEXT, got " + value), -1;
    (option == "--own" ? contents.own : contents.resources).emplace_back(key, text);
  } else if (option == "--resource-file") {
    std::string bytes;
    if (!SplitPair(value, &key, &text) || !ReadHostFile(text, &bytes)) return Fail("pack: cannot read " + value), -1;
    contents.resources.emplace_back(key, bytes);
  } else if (option == "--library-file") {
    pack.GetLibraryFileNames().Add(value.c_str(), 0);
  } else if (option == "--language") {
    pack.GetLanguageFileNames().Add(value.c_str(), 0);
  } else {
    TERef ref;
    auto* dependency = new TKZResourcePackDependency;
    ref.Adopt(dependency);
    dependency->fileName = value.c_str();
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
  TKZResourcePackLibrary* library = pack.GetBuiltInLibrary(kBuiltInLibraryNumbers[0]);
  for (const auto& [key, bytes] : contents.resources) {
    TERef resource = NewDataResource(key, bytes);
    auto* r = static_cast<TEResource*>(resource.Get());
    std::string name = "[";
    name.append(library->GetName().CStr()).append("]").append(key);
    r->SetName(name.c_str());
    if (Failed(library->AddResource(r, key.c_str()))) return Fail("pack: cannot add " + key);
  }
  for (const auto& [key, bytes] : contents.own) {
    TERef resource = NewDataResource(key, bytes);
    auto* r = static_cast<TEResource*>(resource.Get());
    r->SetName(key.c_str());
    r->SetId(pack.NextResourceId());
    pack.GetOwnResources().Add(r);
  }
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
  std::string packName = title.CStr();
  PackContents contents;
  Options options(args, 2);
  for (std::string option, value; options.Next(&option);) {
    const int handled = PackOption(option, options, pack, contents);
    if (handled < 0) return 1;
    if (handled > 0) continue;
    if (!options.Value(&value)) return Fail("pack: " + option + " needs a value");
    if (option == "--number") {
      number = std::atoi(value.c_str());
    } else if (option == "--name") {
      packName = value;
    } else {
      return Fail("pack: unknown option " + option);
    }
  }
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
  manager->SetRootFolder("C:\\");
  TERef packRef;
  if (Failed(manager->CreateSystemPack(packRef))) return Fail("system: cannot create the system pack");
  auto* pack = packRef.As<TSystemResourcePack>();
  pack->SetPackName("System");
  TGameplayRS& gameplay = pack->GetGameplaySettings();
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
    } else if (option == "--tower-map") {
      map = AddSettingsItem<TMapSettings>(gameplay.tower.maps);
      if (!map) return Fail("system: cannot add the map " + value);
      map->map = value.c_str();
      map->type = 2;
    } else if ((option == "--loading-screen" || option == "--loading-sound") && map) {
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
      return Fail("system: unknown option " + option + (map ? "" : " (or no --tower-map before it)"));
    }
  }
  if (FillPack(*pack, contents, path)) return 1;
  MakeFolderOf(path);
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
    if (!options.Value(&value)) return Fail("library: " + option + " needs a value");
    std::string key, text;
    if (option == "--name") {
      libraryName = value;
    } else if (option == "--resource" && SplitPair(value, &key, &text)) {
      resources.emplace_back(key, text);
    } else {
      return Fail("library: bad option " + option + " " + value);
    }
  }
  if (libraryName.empty()) return Fail("library: --name is needed");
  TERef ref;
  auto* library = new TELibrary;
  ref.Adopt(library);
  library->SetName(nullptr, libraryName.c_str());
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
  std::string nextWalkPlaneId;
  bool cameras = false;
  Options options(args, 2);
  for (std::string option, value; options.Next(&option);) {
    if (option == "--cameras") {
      cameras = true;
      continue;
    }
    if (!options.Value(&value)) return Fail("map: " + option + " needs a value");
    if (option == "--width") {
      width = std::atoi(value.c_str());
    } else if (option == "--depth") {
      depth = std::atoi(value.c_str());
    } else if (option == "--next-walk-plane-id") {
      nextWalkPlaneId = value;
    } else {
      return Fail("map: unknown option " + option);
    }
  }
  TERef ref;
  auto* map = new TMap;
  ref.Adopt(map);
  map->Create(width, depth);
  if (cameras) PlaceSampleCameras(map, width, depth);
  if (!nextWalkPlaneId.empty())
    map->nextWalkPlaneId = static_cast<int32_t>(std::strtoll(nextWalkPlaneId.c_str(), nullptr, 10));
  map->SetFileName(path.c_str());
  MakeFolderOf(path);
  if (SaveMapFile(map, path.c_str()) != 0) return Fail("map: cannot write " + path);
  std::printf("%s: map %dx%d%s\n", path.c_str(), width, depth, cameras ? " with cameras" : "");
  return 0;
}

int WriteMapList(const Args& args) {
  if (args.size() < 2) return Fail("maplist: no file given");
  const std::string path = EnginePath(args[1]);
  std::string text;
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
    if (option != "--expect" || !options.Value(&value)) return Fail("check: bad option " + option);
    expected.push_back(value);
  }
  if (IsPackFileName(path.c_str())) {
    TERef ref;
    if (Failed(ReadPackFile(path.c_str(), ref))) return Fail("check: not a readable pack: " + path);
    auto* pack = static_cast<TKZResourcePack*>(ref.Get());
    // The game's manager, which makes a system pack its own.
    TResourceManager manager;
    manager.SetRootFolder("C:\\");
    pack->Load(&manager);
    std::printf("%s: %s pack %d \"%s\", %d resources registered\n", path.c_str(), pack->GetClassName(),
                pack->GetPackNumber(), pack->GetPackName().CStr(), pack->GetRegisteredResources().GetCount());
    for (int32_t i = 0; i < pack->GetRegisteredResources().GetCount(); ++i) {
      TEResource* resource = pack->GetRegisteredResources().GetResource(i);
      std::printf("  %-24s id %d, %d bytes\n", resource->GetName().CStr(), resource->GetId(),
                  resource->GetDataSize());
    }
    if (auto* system = ref.As<TSystemResourcePack>()) {
      TGameplayRS& gameplay = system->GetGameplaySettings();
      std::printf("  gameplay settings: default gold %d, %d tower maps\n", gameplay.defaultGold,
                  gameplay.tower.maps.GetCount());
    }
    int result = 0;
    for (const std::string& name : expected)
      if (!manager.FindResource(name.c_str())) result = Fail("check: no resource " + name);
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
    if (auto* map = dynamic_cast<TMap*>(ref.Get()))
      std::printf(", %d camera settings, %d camera map resources", map->cameraSettings.GetCount(),
                  map->cameraResources.GetCount());
    std::printf("\n");
    return 0;
  }
  if (HasFileExtension(path.c_str(), "vsg")) {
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

int RunCommand(const Args& args);

int Sample() {
  const std::vector<Args> steps = {
      {"library", "Resources\\Sample.clb", "--name", "SAMPLE", "--resource", "Note=A library resource"},
      {"system", "Resources\\System.spk", "--resource", "Greeting=Hello from the system pack", "--resource",
       "Numbers=1 2 3 5 8 13", "--library-file", "Resources\\Sample.clb", "--gold", "4321", "--tower-map",
       "Maps\\Sample.vmp", "--loading-screen", "Sample_Loading.dds"},
      // The other packs the boot loads beside the system pack.
      {"pack", "Resources\\Interface.rpk", "--number", "1", "--name", "Interface", "--resource", "Interface=Menus"},
      {"pack", "Resources\\TutorialMessages.rpk", "--number", "2", "--name", "TutorialMessages", "--resource",
       "Tutorial=Hints"},
      {"pack", "Resources\\PC Pack.rpk", "--number", "3", "--name", "PC Pack", "--resource", "PC=Keys"},
      {"pack", "Resources\\MinionVoiceData_ENGLISH.vpk", "--number", "4", "--name", "MinionVoiceData", "--resource",
       "Voices=None"},
      {"map", "Maps\\Sample.vmp", "--width", "32", "--depth", "32", "--cameras"},
      {"save", "Saves\\Sample.vsg", "--name", "Sample game"},
      // No multiplayer maps; without a list the boot reports an unreadable installation.
      {"maplist", "Maps\\mpmaps\\mpmaps.txt"},
  };
  for (const Args& step : steps)
    if (int result = RunCommand(step)) return result;
  return sample::WriteSampleCharacters("C:\\Maps\\Sample.vmp");
}

// Splits a line into words; double quotes group words.
Args SplitLine(const std::string& line) {
  Args words;
  std::string word;
  bool quoted = false, any = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if (!quoted && (c == ' ' || c == '\t' || c == '\r')) {
      if (any) words.push_back(word);
      word.clear();
      any = false;
    } else {
      word += c;
      any = true;
    }
  }
  if (any) words.push_back(word);
  return words;
}

int Run(const Args& args) {
  if (args.size() < 2) return Fail("run: no description given");
  std::string text;
  if (!ReadHostFile(args[1], &text)) return Fail("run: cannot read " + args[1]);
  std::istringstream lines(text);
  int32_t number = 0;
  for (std::string line; std::getline(lines, line);) {
    ++number;
    const size_t hash = line.find('#');
    if (hash != std::string::npos && line.find('"') == std::string::npos) line.resize(hash);
    Args words = SplitLine(line);
    if (words.empty()) continue;
    if (words[0] == "run") return Fail("run: line " + std::to_string(number) + ": descriptions do not nest");
    if (int result = RunCommand(words)) return Fail("run: line " + std::to_string(number) + " failed"), result;
  }
  return 0;
}

int RunCommand(const Args& args) {
  const std::string& command = args[0];
  if (command == "pack") return WritePack(args);
  if (command == "system") return WriteSystemPack(args);
  if (command == "library") return WriteLibrary(args);
  if (command == "map") return WriteMap(args);
  if (command == "save") return WriteSave(args);
  if (command == "maplist") return WriteMapList(args);
  if (command == "check") return Check(args);
  if (command == "sample") return Sample();
  if (command == "run") return Run(args);
  return Fail("unknown command " + command + " (see --help)");
}

}  // namespace

int main(int argc, char** argv) {
  Args args(argv + 1, argv + argc);
  std::string game = ".";
  while (!args.empty() && args[0] == "--game") {
    if (args.size() < 2) return Fail("--game needs a folder");
    game = args[1];
    args.erase(args.begin(), args.begin() + 2);
  }
  if (args.empty() || args[0] == "--help" || args[0] == "-h") {
    std::fputs(kHelp, args.empty() ? stderr : stdout);
    return args.empty() ? 2 : 0;
  }
  mkdir(game.c_str(), 0777);
  if (!plat::SetDriveMapping('C', game.c_str()) || !plat::SetCurrentDirectory("C:\\"))
    return Fail("cannot use " + game + " as the game folder");
  if (StartupEngineCore() < 0) return Fail("engine core start-up failed");
  RegisterObjectClass<TKZMap>();
  RegisterObjectClass<TMap>();
  RegisterObjectClass<TKZGame>();
  RegisterObjectClass<TEDataResource>();
  // Classes the game registers elsewhere (its own class table, the character
  // classes) that the packs and their settings hold: the packs, the manager,
  // the minimap markers' list, the target priority sets, the dungeon enemy
  // types and the effect resources.
  RegisterObjectClass<TResourcePack>();
  RegisterObjectClass<TSystemResourcePack>();
  RegisterObjectClass<TExpansionSystemPack>();
  RegisterObjectClass<TResourceManager>();
  RegisterObjectClass<TMinimapMarkerListR>();
  RegisterObjectClass<TTargetPrioritySetOverrideResponses>();
  RegisterObjectClass<TTargetPrioritySet>();
  RegisterObjectClass<TTargetPrioritySetList>();
  RegisterObjectClass<TDungeonEnemySettings>();
  RegisterObjectClass<TDungeonEnemySettingsList>();
  RegisterObjectClass<TCEffectR>();
  RegisterObjectClass<TCEffectRList>();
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
  const int result = RunCommand(args);
  ShutdownEngineCore();
  return result;
}
