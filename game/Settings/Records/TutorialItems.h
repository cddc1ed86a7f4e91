// A tutorial message as the game's libraries hold it: a data resource that
// level scripts name by its resource id when they show or close the
// message. Its texts arrive with the tutorial windows; until then the
// class carries its identity.
#pragma once

#include "kz/World/KZResource.h"

class TTutorialItemR : public TKZResource {
  TE_CLASS_INFO(TTutorialItemR, TKZResource, 0x46008d)
};
