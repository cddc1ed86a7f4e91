// Compiling a shader resource's source file in the running program, on the
// device's own compiler: the file of one of the three source indices is read
// whole, each #include "name" it holds is taken from the file's folder or,
// failing that, the folder above it (plain file names only), and the compiled
// variants replace the resource's variants of their keys, each with its
// device shader. Compile messages are logged at level 4 with the file's
// path, one line each.
#pragma once
#include <cstdint>

#include "base/System/ETypes.h"

class TEStrings;
class TREDevice;
class TREPixelShaderResource;
class TREShaderResource;
class TREVertexShaderResource;

// The basic variant (key 1) of the source of the index (0-2) with the
// defines. Negative without a device, for an index outside 0-2, an empty
// path, a source or include that cannot be read, a failed compile or a
// device shader that cannot be made.
HRESULT CompileVertexShaderResource(const TEStrings* defines, int32_t index, TREVertexShaderResource* resource,
                                    TREDevice* device);
// As the vertex form, for every valid key of the bits the source's keywords
// call for ("DITHER" 0x2, "ALPHA_TEST" 0x8, "NORMAL_MAP" or
// "SHADOW_RECEIVE" 0x10, "SPECULAR", "REFLECTION" or "VELOCITY" 0x20,
// "GLOW" 0x40 and 0x80; key 0 is the basic key 1), each with the defines
// and those of its bits. The first failure's result; the keys after it are
// still compiled.
HRESULT CompilePixelShaderResource(TREPixelShaderResource* resource, int32_t index, const TEStrings* defines,
                                   TREDevice* device);

// The pixel variant bits the keywords of the text call for.
uint32_t PixelShaderKeywordBits(const char* text);
