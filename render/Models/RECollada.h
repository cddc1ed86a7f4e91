// What the content tools extract from a Collada document, kept as archive
// objects: its meshes (vertices, indices, frame hierarchy), its animations as
// ready track lists, its frame hierarchy and its materials. The run time
// parses no Collada text; it reads and writes these objects by class id, and
// the tools build model, mesh and animation resources from them.
#pragma once
#include <cstdint>

#include "base/Object/EObjectList.h"
#include "base/Text/EString.h"
#include "base/Text/EStrings.h"
#include "render/Device/REDeclaration.h"
#include "render/Device/REVertexFormat.h"
#include "render/Models/REAnimation.h"
#include "render/Resources/REMeshResource.h"

class TREColladaMesh : public TEObject {
  TE_CLASS_INFO(TREColladaMesh, TEObject, 0x410403)

 public:
  // 40 name, 41 second name, 42 vertices, 43 indices, 44 frame hierarchy.
  void SerializeFields(TEStorageStream* stream) override;

  TEString name;
  TEString secondName;
  TREVertexList vertices;
  TREIndexList indices;
  TREMeshFrameSet frames;
};

class TREColladaMeshList : public TEObjectList {
  TE_CLASS_INFO(TREColladaMeshList, TEObjectList, 0x410404)

 public:
  // A reader creates meshes only.
  void SerializeItems(TEStorageStream* stream) override;
};

class TREColladaAnimation : public TEObject {
  TE_CLASS_INFO(TREColladaAnimation, TEObject, 0x410405)

 public:
  // 40 name, 41 tracks.
  void SerializeFields(TEStorageStream* stream) override;

  TEString name;
  TREAnimationList tracks;
};

class TREColladaAnimationList : public TEObjectList {
  TE_CLASS_INFO(TREColladaAnimationList, TEObjectList, 0x410406)

 public:
  // A reader creates animations only.
  void SerializeItems(TEStorageStream* stream) override;
};

class TREColladaFile : public TEObject {
  TE_CLASS_INFO(TREColladaFile, TEObject, 0x410407)

 public:
  // 30 name, 31 meshes, 32 animations, 33 frame hierarchy, 34 and 35 the two
  // string lists.
  void SerializeFields(TEStorageStream* stream) override;

  TEString name;
  TREColladaMeshList meshes;
  TREColladaAnimationList animations;
  TREMeshFrameSet frames;
  TEStringList firstStrings;
  TEStringList secondStrings;
};

class TREColladaMaterial : public TEObject {
  TE_CLASS_INFO(TREColladaMaterial, TEObject, 0x410408)

 public:
  // 30 name, 31 the string list.
  void SerializeFields(TEStorageStream* stream) override;

  TEString name;
  TEStringList strings;
};

// The factories of the file, mesh, animation and material classes; run once
// at render start-up.
void RegisterColladaClasses();
