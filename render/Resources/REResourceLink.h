// The render engine's resource link: the base of its typed links (meshes,
// materials, models, textures, animations, fonts, images, colliders) and of
// the game's. It adds only its class identity.
#pragma once

#include "base/Resource/ELink.h"

class TREResourceLink : public TEResourceLink {
  TE_CLASS_INFO(TREResourceLink, TEResourceLink, 0x410041)
};
