/*
 * Gathers the class registrations that models depend on into one call: the animation, mixer and
 * component modules register their own classes, then the matrix map and link types follow.
 */
#include "render/Models/REModelLinks.h"

#include <cstdint>

#include "base/Object/EProperty.h"
#include "base/Resource/EResourceManager.h"
#include "base/Storage/EStorageStream.h"
#include "render/Models/REMixer.h"
#include "render/Models/REModelComponent.h"

void RegisterModelLinkClasses() {
  RegisterAnimationClasses();
  RegisterMixerClasses();
  RegisterModelComponentClasses();
  RegisterObjectClass<TREModelMatrixMap>();
  RegisterObjectClass<TREModelMatrixMapSet>();
  RegisterObjectClass<TREColliderResourceLink>();
  RegisterObjectClass<TREModelLink>();
  RegisterObjectClass<TREAnimationLink>();
}
