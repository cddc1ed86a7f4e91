// The start of every behaviour resource's stored form: 16 its read-write
// helper, 18 its conditions, 19 its actions, 24 its next behaviour, each as
// that part writes itself.
#pragma once
#include <cstdint>
#include <vector>

#include "game/Characters/Resources/CharacterBehaviors.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"
#include "testsupport/ByteFixture.h"

namespace behaviorworld {

inline testsupport::ArchiveChunk BehaviorResourceBaseChunk(TCBehaviorResource& resource) {
  const auto fix = [](const std::vector<uint8_t>& bytes) {
    return testsupport::ByteFixture().Bytes(bytes.data(), bytes.size());
  };
  testsupport::ArchiveChunk chunk;
  chunk.Raw(16, fix(testsupport::WriteArchive(resource.rwHelper)))
      .Raw(18, fix(testsupport::WriteArchive(resource.conditions)))
      .Raw(19, fix(testsupport::WriteArchive(resource.actions)))
      .Raw(24, fix(testsupport::WriteArchive(resource.nextBehavior)));
  return chunk;
}

}  // namespace behaviorworld
