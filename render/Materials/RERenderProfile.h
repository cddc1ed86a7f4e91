// Render profiles as far as a map keeps them: the map's list of profiles,
// prepared before it is written and after it is read. The profiles
// themselves follow with the materials.
#pragma once
#include "base/Object/EObjectList.h"

class TRERenderProfileList : public TEObjectList {
  TE_CLASS_INFO(TRERenderProfileList, TEObjectList, 0x410655)

 public:
  TRERenderProfileList() = default;
  ~TRERenderProfileList() override = default;

  // Before the list is written / after it is read.
  void PrepareForWrite() {}
  void PrepareAfterRead() {}
};
