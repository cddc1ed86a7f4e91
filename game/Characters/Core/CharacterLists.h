// List classes of the characters that no holder of theirs declares: the
// characters collected by a search and a list of task numbers. The others
// sit beside their holders (set items, deformations, appearances, item
// slots, corruption levels, being-mounted attributes).
#pragma once
#include <cstdint>

#include "base/Object/EList.h"
#include "base/Object/EObjectList.h"
#include "game/Entity/Core/LocalEntityList.h"

class TCharacterListE : public TLocalEntityList {
  TE_CLASS_INFO(TCharacterListE, TLocalEntityList, 0x464015)
};

class TTaskList : public TEList {
  TE_CLASS_INFO(TTaskList, TEList, 0x46003d)
};

// A character's announcements ("Announcements (old)"), with two values of its
// own (zero when new; cleared when the character leaves the world). The
// announcement items are the dialogue code's.
class TAnnouncementList : public TEObjectList {
  TE_CLASS_INFO(TAnnouncementList, TEObjectList, 0x461110)

 public:
  int32_t values[2] = {};
};
