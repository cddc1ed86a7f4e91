#include "render/Materials/REMaterial.h"

HRESULT TREMaterial::DrawMesh(TRERenderList*, TEObject*, const TREModelDrawInfo&) { return S_OK; }

void TREMaterialResource::NewMaterial(TERef& holder) { holder.Adopt(new TREMaterial); }

HRESULT TREMaterialResource::CreateMaterial(TERef& holder) {
  NewMaterial(holder);
  return holder ? S_OK : E_FAIL;
}

void RegisterMaterialClasses() {
  RegisterObjectClass<TREMaterial>();
  RegisterObjectClass<TREMaterialResource>();
  RegisterObjectClass<TREMaterialLink>();
  RegisterObjectClass<TREMaterialResourceList>();
}
