/*
 * Compiles shader programs with external command-line compilers and stores the resulting code in
 * the shader resource. A build for pixel shaders scans the source for feature tags, turns them
 * into a key mask and walks the mask's combinations; each accepted combination becomes one
 * compiler run with its own defines and output files. A run goes from checks on names, paths and
 * options through the process and its log to loading the code file, rebuilding the variant index
 * and, given a device, reloading the program. The settings are one process-wide copy, to be set
 * before building.
 */
#include "render/Resources/REShaderBuild.h"

#include <strings.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/Storage/EStream.h"
#include "base/Text/EStrings.h"
#include "base/Text/ETextFile.h"
#include "platform/File.h"
#include "platform/Process.h"
#include "platform/Thread.h"
#include "render/Device/REShaderProgram.h"
#include "render/Resources/REShaderResource.h"

namespace {

TREShaderBuildSettings g_settings;

const char kDefaultSourceRoot[] = "C:\\Shaders\\";

// These three tables are indexed by the platform number, 0 to 2, and must keep the same order.
// Compilers and include folders are found relative to the folder of the shader source.
const char* const kPlatformNames[] = {"PC", "X360", "PS3"};
const char* const kCompilers[] = {"..\\fxc_pc.exe", "..\\fxc_x360.exe", "..\\sce-cgc.exe"};
const char* const kIncludeFolders[] = {"IncludePC\\", "IncludeX360\\", "IncludePS3\\"};

// Turns a null CStr() into an empty string, since building a std::string from null is undefined.
std::string Text(const TEString& text) { return text.CStr() ? text.CStr() : ""; }

void Report(TEStringList* report, const std::string& line) {
  if (report) report->Add(line.c_str(), 0);
}

bool IsIdentifierStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsIdentifierChar(char c) { return IsIdentifierStart(c) || (c >= '0' && c <= '9'); }

bool IsIdentifier(const std::string& text) {
  if (text.empty() || !IsIdentifierStart(text[0])) return false;
  for (char c : text)
    if (!IsIdentifierChar(c)) return false;
  return true;
}

// NAME or NAME=value, the value plain: letters, digits, "_", ".", "+", "-".
bool IsPlainDefine(const std::string& define) {
  const size_t equals = define.find('=');
  // Without "=" find gives npos and substr takes the whole text, so a bare NAME is checked by the
  // same call. "LOD=2" passes; "LOD=" fails for its empty value and "A=b=c" for the second "=".
  if (!IsIdentifier(define.substr(0, equals))) return false;
  if (equals == std::string::npos) return true;
  const std::string value = define.substr(equals + 1);
  if (value.empty()) return false;
  for (char c : value)
    if (!IsIdentifierChar(c) && c != '.' && c != '+' && c != '-') return false;
  return true;
}

// The switches a stored option list may hold: the program kind's default
// ("-nobcolor", "-po" with a plain NAME=value) and the precision switches the
// build itself passes. Anything else (an output or include path, another
// profile) is refused.
bool AreAllowedOptions(const std::vector<std::string>& options, std::string* refused) {
  static const char* const kSwitches[] = {"-nobcolor", "-fastprecision", "-nofastprecision", "-fastmath",
                                          "-nofastmath"};
  for (size_t i = 0; i < options.size(); ++i) {
    bool known = false;
    for (const char* allowed : kSwitches) known = known || options[i] == allowed;
    if (known) continue;
    // "-po" takes the next entry along, which is why the index moves one further; a "-po" at the
    // end of the list is refused.
    if (options[i] == "-po" && i + 1 < options.size() && IsPlainDefine(options[i + 1])) {
      ++i;
      continue;
    }
    *refused = options[i];
    return false;
  }
  return true;
}

// A program name from pack data becomes part of the output file names: it
// must be one plain file name, with no folder, drive or device in it.
bool IsPlainFileName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  // The cast keeps bytes from 0x80 up from turning negative where char is signed, so they are
  // accepted. A zero byte is caught by the first test, before strchr could match it with its
  // terminator.
  for (char c : name)
    if (static_cast<unsigned char>(c) < 0x20 || std::strchr("\\/:*?\"<>|", c)) return false;
  // Device names stay devices whatever extension follows.
  std::string stem = name.substr(0, name.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
    if (strcasecmp(stem.c_str(), device) == 0) return false;
  // "COM1" and "lpt9.txt" are refused here, while "COM10" passes because its stem has five
  // characters.
  if (stem.size() == 4 && (strncasecmp(stem.c_str(), "COM", 3) == 0 || strncasecmp(stem.c_str(), "LPT", 3) == 0) &&
      stem[3] >= '0' && stem[3] <= '9')
    return false;
  return true;
}

// Runs of blanks produce no empty parts. Only the space character separates; a tab stays inside
// its part.
std::vector<std::string> SplitBlanks(const std::string& text) {
  std::vector<std::string> parts;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find(' ', at);
    const std::string part = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (!part.empty()) parts.push_back(part);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return parts;
}

// True when a component of the path is "..".
bool ClimbsUp(const std::string& path) {
  size_t start = 0;
  // The loop goes one past the last character so that a final component is tested too. "a\..\b"
  // and "a\.." climb up, "a..\b" does not.
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '\\' || path[i] == '/') {
      if (path.compare(start, i - start, "..") == 0 && i - start == 2) return true;
      start = i + 1;
    }
  }
  return false;
}

// The configured source root, or the game folder's shader folder, as a full
// engine path ending with "\".
std::string SourceRoot() {
  const std::string configured = Text(g_settings.sourceRoot);
  std::string root;
  if (!plat::GetFullPathName(configured.empty() ? std::string(kDefaultSourceRoot) : configured, &root))
    return std::string();
  // The closing "\" makes the prefix test in UnderSourceRoot stop at a folder border: without it
  // "C:\Shaders2\x" would count as inside "C:\Shaders".
  if (root.back() != '\\') root += '\\';
  return root;
}

// True when the engine path, made full, is the source root or lies inside it.
bool UnderSourceRoot(const std::string& enginePath) {
  const std::string root = SourceRoot();
  std::string full;
  if (root.empty() || !plat::GetFullPathName(enginePath, &full)) return false;
  // Gives the root itself the same ending as SourceRoot, so the root counts as lying inside
  // itself.
  if (full.back() != '\\') full += '\\';
  return full.size() >= root.size() && strncasecmp(full.c_str(), root.c_str(), root.size()) == 0;
}

// A source whose folder and the folder above it (the compiler, includes and
// outputs) all lie under the source root, reached without "..".
bool IsConfinedSource(const std::string& source) {
  const size_t slash = source.find_last_of("\\/");
  if (slash == std::string::npos || ClimbsUp(source)) return false;
  // The folder above is tested because compilers, includes and outputs are addressed from there.
  // With the root "C:\Shaders\", the source "C:\Shaders\Src\a.fx" passes, but "C:\Shaders\a.fx"
  // fails since its parent folder is "C:\".
  return UnderSourceRoot(source) && UnderSourceRoot(source.substr(0, slash + 1) + "..\\");
}

std::string HostPath(const std::string& enginePath) {
  std::string host;
  // A path that cannot be resolved is handed on unchanged.
  return plat::ResolveHostPath(enginePath.c_str(), &host) ? host : enginePath;
}

// Reads the output log, a bounded number of times.
bool LoadLog(const std::string& log, TEStringList& lines, TEStringList* report) {
  // A setting of 0 or less still gives one try. With 3 attempts there are at most two waits, as
  // the last failure returns before sleeping.
  const int32_t attempts = g_settings.logReadAttempts > 0 ? g_settings.logReadAttempts : 1;
  for (int32_t attempt = 1;; ++attempt) {
    // Emptied before each try, so lines from an earlier attempt cannot mix with the new ones.
    lines.SetCount(0);
    if (!Failed(LoadTextFileLines(log.c_str(), lines))) return true;
    if (attempt >= attempts) return false;
    Report(report, "Failed to load log file, trying again: '" + log + "'");
    plat::SleepMs(g_settings.logRetryWaitMs);
  }
}

}  // namespace

void SetShaderBuildSettings(const TREShaderBuildSettings& settings) { g_settings = settings; }
const TREShaderBuildSettings& GetShaderBuildSettings() { return g_settings; }

TEString GetShaderSourcePath(const TREShaderResource* resource, int32_t platform, bool absolute) {
  if (!resource || platform < 0 || platform >= TREShaderResource::kPlatforms) return TEString();
  const std::string stored = Text(resource->sourcePaths[platform]);
  // An empty stored path stays empty even when an absolute one is asked for; BuildShaderVariant
  // relies on that to report it instead of working on the bare root.
  if (!absolute || stored.empty()) return TEString(stored.c_str());
  const std::string root = Text(g_settings.sourceRoot);
  return TEString(((root.empty() ? std::string(kDefaultSourceRoot) : root) + stored).c_str());
}

// Makes the part of the output file name that tells variants apart. The defines "DITHER" and
// "LOD=2" first become " DITHER LOD 2 " and then "_DITHER_LOD_2_"; an empty list adds nothing.
TEString ShaderDefinesSuffix(const TEStringList& defines) {
  if (defines.GetCount() == 0) return TEString("");
  std::string suffix = " ";
  for (int32_t i = 0; i < defines.GetCount(); ++i) {
    std::string define = Text(*defines.GetItem(i));
    const size_t equals = define.find('=');
    if (equals != std::string::npos) define[equals] = ' ';
    suffix += define + " ";
  }
  for (char& c : suffix)
    if (c == ' ') c = '_';
  return TEString(suffix.c_str());
}

// Builds one variant in a fixed order: all checks come before the first file is touched, then the
// old code file is deleted, the compiler is run, its log is searched and the new code is loaded.
// Each failing step returns at once with a line in the report, which may be null.
HRESULT BuildShaderVariant(TREDevice* device, bool absolute, TREShaderResource* resource, uint32_t key,
                           bool isVertex, int32_t platform, const TEStringList& variantDefines,
                           TEStringList* report) {
  if (!resource || platform < 0 || platform >= TREShaderResource::kPlatforms) return -1;
  const std::string name = Text(resource->GetSecondName());
  const std::string source = Text(GetShaderSourcePath(resource, platform, absolute));
  // No return is needed here: an empty path has no slash, so the next test ends the build with
  // E_FAIL.
  if (source.empty()) Report(report, "Source file path not specified for shader resource: " + name);
  const size_t slash = source.find_last_of("\\/");
  if (slash == std::string::npos) {
    Report(report, "Failed to obtain directory path!");
    return E_FAIL;
  }
  const std::string directory = source.substr(0, slash + 1);
  const uint32_t attributes = plat::GetFileAttributes(directory.c_str());
  if (!IsConfinedSource(source) || attributes == plat::kInvalidFileAttributes ||
      !(attributes & plat::kAttributeDirectory)) {
    Report(report, "Resource " + name + " is linked to invalid path: '" + directory + "'!");
    return -1;
  }
  if (!IsPlainFileName(name)) {
    Report(report, "Refused shader program name: '" + name + "'!");
    return -1;
  }

  // Everything that reaches the compiler from pack data must be plain.
  std::vector<std::string> defines;
  // The resource's own defines come first, then those of the variant. Both reach the compiler, but
  // only the variant's enter the file name.
  for (int32_t i = 0; i < resource->defines.GetCount(); ++i) defines.push_back(Text(*resource->defines.GetItem(i)));
  for (int32_t i = 0; i < variantDefines.GetCount(); ++i) defines.push_back(Text(*variantDefines.GetItem(i)));
  const std::string entry = Text(resource->entryPoint);
  std::vector<std::string> options;
  // Stored options are used for platform 2 alone. For the others the list stays empty and passes
  // the option check below.
  if (platform == 2)
    options = SplitBlanks(resource->optionsSetByHand ? Text(resource->compilerOptions)
                                                     : isVertex ? "" : "-nobcolor -po OutColorPrec=fp16");
  for (const std::string& define : defines)
    if (!IsPlainDefine(define)) {
      Report(report, "Refused shader define of " + name + ": '" + define + "'!");
      return -1;
    }
  if (!entry.empty() && !IsIdentifier(entry)) {
    Report(report, "Refused shader entry point of " + name + ": '" + entry + "'!");
    return -1;
  }
  std::string refused;
  if (!AreAllowedOptions(options, &refused)) {
    Report(report, "Refused shader compiler option of " + name + ": '" + refused + "'!");
    return -1;
  }

  // For platform 0, a pixel program "Skin" and the define "LOD" this gives
  // "..\Output\PC\PS\Skin_LOD_". Each combination of defines thus writes its own files. Blanks in
  // the program name become "_" as well.
  std::string relative = std::string("..\\Output\\") + kPlatformNames[platform] + "\\" + (isVertex ? "VS\\" : "PS\\") +
                         name + Text(ShaderDefinesSuffix(variantDefines));
  for (char& c : relative)
    if (c == ' ') c = '_';
  const std::string base = directory + relative;
  const std::string outLog = base + "_out.txt", errLog = base + "_err.txt", codeFile = base + ".dat",
                    listing = base + ".asm";
  // Without this, a code file left by an earlier build could be loaded as the result of this run.
  plat::DeleteFile(codeFile.c_str());

  const std::string include = HostPath(directory + "..\\" + kIncludeFolders[platform]) + "/";
  const std::string profile = platform == 2 ? (isVertex ? "sce_vp_rsx" : "sce_fp_rsx") : (isVertex ? "vs_3_0" : "ps_3_0");
  plat::ProcessRun run;
  run.program = directory + kCompilers[platform];
  run.standardOutput = outLog;
  run.timeoutMs = g_settings.compilerTimeoutMs;
  std::vector<std::string>& args = run.args;
  if (platform != 2) {
    run.standardError = errLog;
    // Paths inside the arguments are translated to host paths, because the compiler process reads
    // them itself; the program and log paths are given to RunProcess as engine paths.
    args.push_back(HostPath(source));
    if (platform == 0) {
      args.push_back("/I" + include);
    } else {
      // Here the switch and the folder are two separate arguments, whereas platform 0 takes them
      // joined in one.
      args.push_back("/I");
      args.push_back(include);
    }
    args.push_back("/Fo" + HostPath(codeFile));
    args.push_back("/Fc" + HostPath(listing));
    args.push_back("/T:" + profile);
    args.push_back("/Zpr");
    if (!entry.empty()) {
      args.push_back("/E");
      args.push_back(entry);
    }
    for (const std::string& define : defines) args.push_back("/D" + define);
    if (platform == 0) {
      if (resource->debugBuild) {
        args.push_back("/Zi");
        args.push_back("/Od");
      } else {
        args.push_back("/O3");
      }
    } else if (resource->debugBuild) {
      args.push_back("/XZi");
    }
  } else {
    // Assigns the whole list, so it has to come before any other argument is added.
    args = options;
    args.push_back("-profile");
    args.push_back(profile);
    args.push_back("-I" + include);
    args.push_back(HostPath(source));
    // At this point the last two arguments are the include folder and the source, the ones whose
    // slashes are turned. The loop must stay ahead of the pushes below, or it would work on other
    // arguments.
    for (size_t i = args.size() - 2; i < args.size(); ++i)
      for (char& c : args[i])
        if (c == '\\') c = '/';
    if (resource->noFastPrecision) {
      args.push_back("-nofastprecision");
      args.push_back("-nofastmath");
    } else {
      args.push_back("-fastprecision");
      args.push_back("-fastmath");
    }
    if (!entry.empty()) {
      args.push_back("-e");
      args.push_back(entry);
    }
    for (const std::string& define : defines) args.push_back("-D" + define);
    args.push_back("-mcgb");
    args.push_back("-o" + HostPath(codeFile));
  }

  int32_t exitCode = 0;
  const plat::ProcessResult ran = plat::RunProcess(run, &exitCode);
  if (ran == plat::ProcessResult::kNotStarted) {
    Report(report, "Internal error: Unable to spawn console process!");
    return -1;
  }
  if (ran == plat::ProcessResult::kTimedOut) {
    Report(report, "Internal error: Compiler did not finish in time: '" + run.program + "'!");
    return -1;
  }

  // The outcome is read from the compiler's log by this text; the exit code is not consulted.
  const char* marker = platform == 2 ? "0 errors" : "compilation succeeded;";
  TEStringList lines;
  if (!LoadLog(outLog, lines, report)) {
    Report(report, "Unable to open log-file: '" + outLog + "'!");
    return -1;
  }
  bool succeeded = false;
  // Only the last two lines are searched. A log of one line starts the loop at -1, which the guard
  // skips, and an empty log leaves the build counted as failed.
  for (int32_t i = lines.GetCount() - 2; i < lines.GetCount(); ++i)
    if (i >= 0 && std::strstr(lines.GetItem(i)->CStr() ? lines.GetItem(i)->CStr() : "", marker)) succeeded = true;
  if (!succeeded) {
    Report(report, std::string("Compile failure in ") + kPlatformNames[platform] + " shader!: '" + source + "'\r\n");
    TEStringList errors;
    if (Failed(LoadTextFileLines(errLog.c_str(), errors))) {
      Report(report, "Unable to open log-file: '" + errLog + "'!");
    } else {
      for (int32_t i = 0; i < errors.GetCount(); ++i) Report(report, Text(*errors.GetItem(i)));
    }
    return -1;
  }
  const HRESULT loaded = LoadVariantCode(resource, key, platform, codeFile.c_str());
  if (Failed(loaded)) {
    Report(report, "Failed to load compiled shader byte code from file: '" + codeFile + "'!");
    return loaded;
  }
  // The new code is found by its key before the program goes back onto the
  // device.
  resource->variants.RebuildIndex();
  if (device) {
    // A failed reload is returned as the result even though the new code is already in the
    // resource's variant list.
    const HRESULT reloaded = isVertex ? ReloadVertexShaderProgram(name.c_str(), device, report)
                                      : ReloadPixelShaderProgram(name.c_str(), device, report);
    if (Failed(reloaded)) return reloaded;
  }
  return 0;
}

HRESULT BuildShaderVariants(TREShaderResource* resource, int32_t platform, bool isVertex, int32_t flagCount,
                            TEStringList* report, TREDevice* device, uint32_t keyMask, bool absolute) {
  if (!resource) return -1;
  // Keeps the shifts of 1u below within the 32 bits of the key.
  if (flagCount < 0) flagCount = 0;
  if (flagCount > 31) flagCount = 31;
  int32_t bits = 0;
  for (int32_t j = 0; j < flagCount; ++j)
    if (keyMask & (1u << j)) ++bits;
  // Each h is one combination, its bits dealt out in turn to the set bits of the mask. With
  // keyMask 0x14 and flagCount 8 there are two bits and four passes: h = 0 gives key 0, h = 1
  // gives 0x4, h = 2 gives 0x10 and h = 3 gives 0x14.
  for (uint64_t h = 0; h < (uint64_t{1} << bits); ++h) {
    TEStringList defines;
    uint32_t key = 0;
    uint64_t rest = h;
    for (int32_t j = 0; j < flagCount; ++j) {
      if (!(keyMask & (1u << j))) continue;
      if (rest & 1) {
        defines.Add(resource->GetVariantDefine(1u << j), 0);
        key |= 1u << j;
      }
      // Shifted only for flags in the mask; the continue above leaves h's next bit for the next
      // flag that is.
      rest >>= 1;
    }
    // A combination the resource does not accept is skipped without counting as a failure. Key 0,
    // the program without variant defines, is not asked about and is stored under key 1.
    if (key != 0 && !resource->IsValidVariantKey(key)) continue;
    const HRESULT result =
        BuildShaderVariant(device, absolute, resource, key == 0 ? 1 : key, isVertex, platform, defines, report);
    // The first failure ends the walk; variants built before it stay in the resource.
    if (Failed(result)) return result;
  }
  return 0;
}

HRESULT BuildVertexShaderVariants(TEStringList* report, int32_t platform, TREShaderResource* resource,
                                  TREDevice* device) {
  // With a key mask of 0 the walk has a single pass, so just the program without variant defines
  // is built, from the path below the source root.
  return BuildShaderVariants(resource, platform, true, 4, report, device, 0, true);
}

HRESULT BuildPixelShaderVariants(TREShaderResource* resource, int32_t platform, TEStringList* report,
                                 TREDevice* device) {
  if (!resource) return -1;
  // Only a source under the root is read; the build refuses any other.
  TEStringList features;
  const std::string source = Text(GetShaderSourcePath(resource, platform, false));
  if (IsConfinedSource(source)) ScanShaderFeatures(source.c_str(), features);
  // Features may share a bit, as NORMAL_MAP and SHADOW_RECEIVE do, and GLOW sets two. A source
  // with LOD and GLOW gives the mask 0xC4, thus three bits and eight combinations before
  // unaccepted keys drop out. Bit 0x1 is in no row, so key 1 stays free for the program without
  // variant defines.
  const struct {
    const char* feature;
    uint32_t bits;
  } table[] = {{"DITHER", 0x2},      {"LOD", 0x4},         {"ALPHA_TEST", 0x8},  {"NORMAL_MAP", 0x10},
               {"SHADOW_RECEIVE", 0x10}, {"SPECULAR", 0x20}, {"REFLECTION", 0x20}, {"VELOCITY", 0x20},
               {"GLOW", 0xC0}};
  uint32_t mask = 0;
  for (const auto& row : table)
    if (HasShaderFeature(features, row.feature)) mask |= row.bits;
  return BuildShaderVariants(resource, platform, false, 8, report, device, mask, false);
}

TREShaderCode* VariantOfKey(TREShaderResource* resource, uint32_t key) {
  TREShaderCode* code = resource->variants.Find(key);
  // Looks through the list itself when Find has no answer: a new code gets its key only after Add,
  // and the index is rebuilt later, by BuildShaderVariant.
  for (int32_t i = 0; !code && i < resource->variants.GetCount(); ++i)
    if (resource->variants.GetCode(i) && resource->variants.GetCode(i)->key == key) code = resource->variants.GetCode(i);
  if (!code) {
    code = CreateShaderCode();
    if (!code) return nullptr;
    resource->variants.Add(code);
    code->Release();  // the list holds it
  }
  code->key = key;
  return code;
}

HRESULT LoadVariantCode(TREShaderResource* resource, uint32_t key, int32_t platform, const char* codeFile) {
  if (!resource || !codeFile || platform < 0 || platform >= TREShaderCode::kPlatformCount) return -1;
  TEMemoryStream file;
  // Read before the variant is looked up or created, so an unreadable file leaves the variant list
  // as it was.
  const HRESULT read = file.LoadFile(codeFile);
  if (Failed(read)) return read;
  TREShaderCode* code = VariantOfKey(resource, key);
  if (!code) return -1;
  if (!code->SetCodeSize(file.GetSize(), platform)) return -1;
  // An empty file skips the copy and still returns 0, with the code size set to 0.
  if (file.GetSize() > 0) std::memcpy(code->GetCode(platform), file.GetBuffer(), static_cast<size_t>(file.GetSize()));
  return 0;
}

// Collects the text after each "FEATURE_" up to a blank or line end: "#define FEATURE_LOD 1" adds
// "LOD". The scan knows no syntax, so a tag inside a comment counts too. An unreadable file leaves
// the list unchanged, and repeated tags are added repeatedly, which HasShaderFeature does not
// mind.
void ScanShaderFeatures(const char* path, TEStringList& features) {
  TEMemoryStream file;
  if (!path || Failed(file.LoadFile(path))) return;
  const std::string text(reinterpret_cast<const char*>(file.GetBuffer()), static_cast<size_t>(file.GetSize()));
  const std::string tag = "FEATURE_";
  for (size_t at = text.find(tag); at != std::string::npos; at = text.find(tag, at + 1)) {
    const size_t start = at + tag.size();
    const size_t end = text.find_first_of(" \n\r", start);
    features.Add(text.substr(start, end == std::string::npos ? std::string::npos : end - start).c_str(), 0);
  }
}

bool HasShaderFeature(const TEStringList& features, const char* name) {
  if (!name) return false;
  for (int32_t i = 0; i < features.GetCount(); ++i) {
    const char* feature = features.GetItem(i)->CStr();
    // Compares whole names in any letter case, so "lod" matches "LOD" but "LOD_BIAS" does not.
    if (feature && strcasecmp(feature, name) == 0) return true;
  }
  return false;
}
