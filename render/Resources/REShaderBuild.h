// Rebuilding the variants of a shader program from its source with the
// platforms' external compilers, a content-tool path outside the game's
// normal run. One compiler run per variant: the compiler is started directly
// with an argument list (no shell), its standard output and error go to two
// log files beside the code file, success is the compiler's marker in one of
// the last two lines of the output log, and the code file's bytes become the
// variant's code for the platform. Defines, entry points and options from
// pack data are taken only as plain identifiers and known switches, the
// program name only as one plain file name; every source read and compiler
// started lies under the configured shader source root (paths may not climb
// out with ".."), whether the source path is taken as stored or behind the
// root.
//
// Platforms: 0 "PC", 1 "X360", 2 "PS3". Files of one build, relative to the
// folder of the source: the compiler "..\fxc_pc.exe", "..\fxc_x360.exe" or
// "..\sce-cgc.exe"; includes "..\IncludePC\" (X360, PS3); output
// "..\Output\<platform>\VS\" or "PS\" + program name + defines suffix, with
// " out.txt", " err.txt", ".dat" and ".asm" (blanks become "_").
//
// Main thread; a build blocks until the compiler has finished.
#pragma once
#include <cstdint>

#include "base/System/ETypes.h"
#include "base/Text/EString.h"

class TEStringList;
class TREDevice;
class TREShaderCode;
class TREShaderResource;

struct TREShaderBuildSettings {
  // The build machine's folder the stored source paths are under (engine
  // path ending with "\"); "" is the game folder's "C:\Shaders\".
  TEString sourceRoot;
  uint32_t compilerTimeoutMs = 10 * 60 * 1000;
  int32_t logReadAttempts = 3;
  uint32_t logRetryWaitMs = 1000;
};
void SetShaderBuildSettings(const TREShaderBuildSettings& settings);
const TREShaderBuildSettings& GetShaderBuildSettings();

// The stored source path of the platform; the absolute form puts the source
// root in front of a path that is not empty.
TEString GetShaderSourcePath(const TREShaderResource* resource, int32_t platform, bool absolute);

// Every valid combination of the key mask's bits among its lowest flagCount
// bits, key 0 built as the basic variant (key 1, no defines). 0, or the first
// negative build result (the variants built before keep their code).
HRESULT BuildShaderVariants(TREShaderResource* resource, int32_t platform, bool isVertex, int32_t flagCount,
                            TEStringList* report, TREDevice* device, uint32_t keyMask, bool absolute);
// One variant: 0, E_FAIL without a source folder, -1 for a refused path,
// program name, define or option (nothing is deleted or written then), a compiler that cannot be started or fails, or the code
// file's read failure. Report lines (optional, value 0) say what failed.
HRESULT BuildShaderVariant(TREDevice* device, bool absolute, TREShaderResource* resource, uint32_t key,
                           bool isVertex, int32_t platform, const TEStringList& variantDefines,
                           TEStringList* report);
// The basic variant of a vertex program, from the absolute source path.
HRESULT BuildVertexShaderVariants(TEStringList* report, int32_t platform, TREShaderResource* resource,
                                  TREDevice* device);
// The pixel variants the source's features call for: DITHER 0x2, LOD 0x4,
// ALPHA_TEST 0x8, NORMAL_MAP or SHADOW_RECEIVE 0x10, SPECULAR, REFLECTION or
// VELOCITY 0x20, GLOW 0x40 and 0x80; 8 flags, the source path as stored.
HRESULT BuildPixelShaderVariants(TREShaderResource* resource, int32_t platform, TEStringList* report,
                                 TREDevice* device);

// The variant of the key, made and appended when there is none (before the
// lookup table is built the list itself is searched); null when memory runs
// out.
TREShaderCode* VariantOfKey(TREShaderResource* resource, uint32_t key);
// The variant of the key (made and appended when there is none) gets the
// whole code file as the platform's code. 0, or the read's failure.
HRESULT LoadVariantCode(TREShaderResource* resource, uint32_t key, int32_t platform, const char* codeFile);

// Appends the name after each "FEATURE_" of the file (up to a blank, LF or
// CR); nothing for a file that cannot be read.
void ScanShaderFeatures(const char* path, TEStringList& features);
bool HasShaderFeature(const TEStringList& features, const char* name);

// The defines suffix of a variant's files: "" without defines, else a blank
// and each define with its first "=" made a blank, each followed by a blank;
// the blanks then become "_" ("_NUM_BONES_1_").
TEString ShaderDefinesSuffix(const TEStringList& defines);
