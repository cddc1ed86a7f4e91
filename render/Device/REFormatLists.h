// What the device's format lists answer: the best depth format, the
// multisample mode a device supports, the declarations the device already
// made; and the element-group rules a platform device applies when it adapts
// and validates a vertex format for a buffer.
//
// Engine depth format codes: 1 32-bit, 2 24-bit with 8-bit stencil, 3 24-bit,
// 4 24-bit with 4-bit stencil, 5 16-bit, 6 16-bit lockable, 7 15-bit with
// 1-bit stencil. Multisample codes: 0 none, 1 two samples, 2 four, 3 eight,
// 4 (requests only) as many as the device offers.
#pragma once
#include <cstdint>

#include "base/System/ETypes.h"

class TREDevice;
class TREMultiSampleFormatList;
class TREVertexDeclaration;
class TREVertexDeclarationDesc;
class TREVertexFormat;

// The first of 1, 8, 2, 3, 4, 5, 7, 6 the device lists; -1 when none.
int32_t ChooseDepthBufferFormat(const TREDevice* device);
// The requested sample code, stepped down to the first the device lists for
// the depth format and window mode (0 when none); codes 0 and above 4 are
// answered unchanged.
int32_t ReduceMultiSampleCode(const TREDevice* device, int32_t requested, int32_t depthFormat,
                              uint8_t windowed);
// Index of the last record with colour format 5 and these values, or -1.
int32_t FindMultiSampleFormat(const TREMultiSampleFormatList& list, uint8_t windowed, int32_t sampleCode,
                              int32_t depthFormat);
// The last declaration made on the device whose description equals the
// given one, or null.
TREVertexDeclaration* FindVertexDeclaration(const TREDevice* device,
                                            const TREVertexDeclarationDesc& description);

// Blend indices (0x040b0000) and byte blend weights (0x070a0100) are four
// one-byte elements that must stand together in the usage order 2, 1, 0, 3.
// 0 when the format has no element of the code's semantic and encoding or
// holds the group in that order; else -1.
int32_t CheckPackedElementGroup(const TREVertexFormat& format, uint32_t code);
// Removes every element of the code's semantic and appends the group in
// order at the end; 0.
int32_t ReplacePackedElementGroup(TREVertexFormat* format, uint32_t code);
// Float blend weights (0x000a0000 + usage) must stand together in ascending
// usage order from usage 0: 0 when they do (or there is at most one), else
// -1.
int32_t CheckFloatWeightOrder(const TREVertexFormat& format);
// When the order check fails: removes every blend weight (byte weights
// included) and appends the float weights in order at the end; 0.
int32_t ReorderFloatWeights(TREVertexFormat* format);
