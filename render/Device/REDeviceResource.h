// Device objects: everything the render device creates on the hardware
// (textures, buffers, shaders, declarations, depth buffers, render targets)
// derives from TREDeviceResource and carries a number in one of the device's
// per-kind lists. The classes here hold their identity and the common part;
// their own fields, the numbering and the platform forms come with the
// device objects.
#pragma once
#include <cstdint>

#include "base/Object/EList.h"
#include "base/Object/EObjectList.h"

class TREDevice;

// Records the device operations exchange with callers; they are filled in
// by the device objects, the declarations and the immediate drawing.
struct TREBufferLock;
struct TREVertexBufferRequest;
struct TREIndexBufferRequest;
struct TREDepthBufferRequest;
struct TRETextureRequest;
struct TRERenderTargetRequest;
struct TREVertexDeclarationDesc;
struct TRESpriteBatch;
struct TREBlurParameters;
class TREIndexList;
class TREDisplaySurface;

class TRETexture;

// How a render target is made current: clearing, resolving, the split-screen
// view it covers, what is copied into it and which output it binds (0 the
// main colour output, 1-3 an extra one).
struct TREBindingRecord {
  uint32_t clearFlags = 0;  // bit 0 colour, bit 1 depth, bit 2 stencil
  uint32_t clearColor = 0;
  float clearDepth = 1.0f;
  int32_t clearStencil = 0;
  uint8_t resolve[4] = {};  // first byte: resolve into the colour texture
  int32_t splitLayout = 0;
  int32_t viewIndex = 0;
  TRETexture* copySource = nullptr;
  TRETexture* copyDepthSource = nullptr;
  uint32_t carried = 0;
  int32_t targetIndex = 0;
};

class TREDeviceResource : public TEObject {
  TE_CLASS_INFO(TREDeviceResource, TEObject, 0x410090)

 public:
  int32_t number = 0;           // in the device's list; 0 while not listed
  TREDevice* device = nullptr;  // the device whose list holds it
  int32_t sharingKey = -1;      // -1: never shared
};

// A device's plain list of the device objects of one kind.
class TREDeviceResourceList : public TEList {
  TE_CLASS_INFO(TREDeviceResourceList, TEList, 0x410091)

 public:
  explicit TREDeviceResourceList(TREDevice* ownerDevice = nullptr) : owner(ownerDevice) {}

  TREDevice* owner;
  TEIntList freeNumbers;
  int32_t nextNumber = 1;
};

class TRETexture : public TREDeviceResource {
  TE_CLASS_INFO(TRETexture, TREDeviceResource, 0x410013)
};

class TREIndexBuffer : public TREDeviceResource {
  TE_CLASS_INFO(TREIndexBuffer, TREDeviceResource, 0x410011)
};

class TREVertexDeclaration : public TREDeviceResource {
  TE_CLASS_INFO(TREVertexDeclaration, TREDeviceResource, 0x410030)
};

class TREVertexShader : public TREDeviceResource {
  TE_CLASS_INFO(TREVertexShader, TREDeviceResource, 0x41001b)
};

class TREPixelShader : public TREDeviceResource {
  TE_CLASS_INFO(TREPixelShader, TREDeviceResource, 0x41001a)
};

class TREDepthBuffer : public TREDeviceResource {
  TE_CLASS_INFO(TREDepthBuffer, TREDeviceResource, 0x4100aa)
};

class TRERenderTarget : public TREDeviceResource {
  TE_CLASS_INFO(TRERenderTarget, TREDeviceResource, 0x4100c5)
};

// The device's format lists and per-name shader tables.
class TRETextureFormatList : public TEObjectList {
  TE_CLASS_INFO(TRETextureFormatList, TEObjectList, 0x410019)
};

class TREMultiSampleFormatList : public TEObjectList {
  TE_CLASS_INFO(TREMultiSampleFormatList, TEObjectList, 0x4100c7)
};

// Engine depth format codes.
class TREDepthBufferFormatList : public TEIntList {
  TE_CLASS_INFO(TREDepthBufferFormatList, TEIntList, 0x4100ac)
};

// The numbered default declarations: entry 0 is number 2, entry 1 number 3.
class TREVertexDeclarationList : public TEObjectList {
  TE_CLASS_INFO(TREVertexDeclarationList, TEObjectList, 0x41002f)
};

// Entry n holds the loaded program of shader name id n, or none.
class TREDefaultVertexShaderList : public TEObjectList {
  TE_CLASS_INFO(TREDefaultVertexShaderList, TEObjectList, 0x41009b)
};

class TREDefaultPixelShaderList : public TEObjectList {
  TE_CLASS_INFO(TREDefaultPixelShaderList, TEObjectList, 0x41009a)
};
