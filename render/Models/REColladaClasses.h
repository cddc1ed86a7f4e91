// The model module's interchange classes as far as the render engine's
// start-up registers them: class identities on TEObject, nothing more yet.
#pragma once
#include "base/Object/EObject.h"

class TREColladaFile : public TEObject {
  TE_CLASS_INFO(TREColladaFile, TEObject, 0x410407)
};
class TREColladaMesh : public TEObject {
  TE_CLASS_INFO(TREColladaMesh, TEObject, 0x410403)
};
class TREColladaAnimation : public TEObject {
  TE_CLASS_INFO(TREColladaAnimation, TEObject, 0x410405)
};
class TREColladaMaterial : public TEObject {
  TE_CLASS_INFO(TREColladaMaterial, TEObject, 0x410408)
};

// Registers the four, in the order file, mesh, animation, material.
void RegisterColladaClasses();
