#include "render/Materials/REMaterial.h"

#include "render/Device/REShaderProgram.h"

HRESULT TREMaterial::DrawMesh(TRERenderList*, TEObject*, const TREModelDrawInfo&) { return S_OK; }

void TREMaterialResource::NewMaterial(TERef& holder) { holder.Adopt(new TREMaterial); }

HRESULT TREMaterialResource::CreateMaterial(TERef& holder) {
  NewMaterial(holder);
  return holder ? S_OK : E_FAIL;
}

void RegisterMaterialClasses() {
  // The fill family's programs; the device's FillRectangle and the
  // renderer's fades select "Fill".
  RegisterPixelShaderName("Fill");
  RegisterPixelShaderName("FillMasked");
  RegisterObjectClass<TREMaterial>();
  RegisterObjectClass<TREMaterialResource>();
  RegisterObjectClass<TREMaterialLink>();
  RegisterObjectClass<TREMaterialResourceList>();
}
