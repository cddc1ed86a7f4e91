/*
 * Holds the parts that the material families share: a register of embedded texture links, default
 * creation of a live material, and the exchange of textures between two resources. GetTextureLinks
 * writes a resource's links out as separate copies, and SetTextureLinks on another resource picks
 * from such a list by role.
 */
#include "render/Materials/REMaterial.h"

#include "base/Object/EObjectList.h"
#include "render/Materials/REArtistCustom.h"
#include "render/Materials/REMaterialFamilies.h"
#include "render/Materials/REMetalMaterial.h"
#include "render/Materials/REReflectiveMaterial.h"
#include "render/Materials/RESurfaceMaterialSteps.h"
#include "render/Materials/REWindMaterials.h"

HRESULT TREMaterial::CreateShaderInstance(TRERenderer*, TEObject*, const TREModelDrawInfo&) { return -1; }

void TREMaterialResource::RegisterTextureLink(TREMaterialTextureLink* link, int32_t role) {
  link->role = role;
  // The register holds plain pointers to members, so a link must live as long as its resource.
  link->SetNotifyTarget(this);
  textureLinks_.push_back(link);
}

void TREMaterialResource::NotifyLinksChanged() {
  for (TREMaterialTextureLink* link : textureLinks_) link->NotifyChanged();
}

void TREMaterialResource::NewMaterial(TERef& holder) { holder.Adopt(new TREMaterial); }

HRESULT TREMaterialResource::CreateMaterial(TERef& holder) {
  // NewMaterial is virtual, so a family that overrides only that still gets its own class here.
  NewMaterial(holder);
  return S_OK;
}

void TREMaterialResource::GetTextureLinks(TEObjectList* list) const {
  if (list == nullptr) return;
  for (const TREMaterialTextureLink* link : textureLinks_) {
    TERef copy;
    auto* made = new TREMaterialTextureLink;
    copy.Adopt(made);
    // Only the reference text and role are copied, so later changes to the list do not reach this
    // resource.
    made->SetTargetByName(link->GetReference().CStr());
    made->role = link->role;
    list->Add(made);
  }
}

void TREMaterialResource::SetTextureLinks(const TEObjectList* list) {
  if (list == nullptr) return;
  for (TREMaterialTextureLink* link : textureLinks_) {
    // The search starts from the end for each link, so the last match wins and two links of one
    // role take the same entry.
    for (int32_t i = list->GetCount() - 1; i >= 0; --i) {
      TEObject* item = list->GetItem(i);
      if (!item || !item->IsKindOf(TREMaterialTextureLink::kClassId)) continue;
      const auto* other = static_cast<const TREMaterialTextureLink*>(item);
      if (other->role != link->role) continue;
      link->SetTargetByName(other->GetReference().CStr());
      break;
    }
  }
}

void RegisterMaterialClasses() {
  RegisterObjectClass<TREMaterial>();
  RegisterObjectClass<TREMaterialResource>();
  RegisterObjectClass<TREMaterialTextureLink>();
  RegisterObjectClass<TREMaterialLink>();
  RegisterObjectClass<TREMaterialResourceList>();
  RegisterMaterialFamilyClasses();
  RegisterSwayingMaterialClasses();
  RegisterArtistCustomClasses();
  RegisterSurfaceMaterialClasses();
  RegisterMetalMaterialClasses();
  RegisterReflectiveMaterialClasses();
}
