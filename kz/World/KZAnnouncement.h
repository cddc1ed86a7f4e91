// Announcement sets as far as a map keeps them: the owning list of the set
// entities, registered with the world when the map registers. The sets and
// their announcements follow with announcements.
#pragma once
#include "base/Object/EObjectList.h"

class TKZAnnouncementSetListE : public TEObjectList {
  TE_CLASS_INFO(TKZAnnouncementSetListE, TEObjectList, 0x4000103)
};
