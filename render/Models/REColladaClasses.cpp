/*
 * Registers four Collada classes that carry only a class identity.
 */
#include "render/Models/REColladaClasses.h"

void RegisterColladaClasses() {
  RegisterObjectClass<TREColladaFile>();
  RegisterObjectClass<TREColladaMesh>();
  RegisterObjectClass<TREColladaAnimation>();
  RegisterObjectClass<TREColladaMaterial>();
}
