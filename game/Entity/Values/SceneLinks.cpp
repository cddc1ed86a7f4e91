/*
 * Each link type answers a static list of accepted class ids, one id closed by kFilterEnd.
 */
#include "game/Entity/Values/SceneLinks.h"

const uint32_t* TCameraSequenceELink::GetClassFilter() {
  static const uint32_t kFilter[] = {kCameraSequenceMRClassId, kFilterEnd};
  return kFilter;
}

const uint32_t* TCutsceneMRLink::GetClassFilter() {
  static const uint32_t kFilter[] = {kCutSceneMRClassId, kFilterEnd};
  return kFilter;
}
