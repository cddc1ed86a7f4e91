// Classes that archive readers never re-create from a class id: objects that
// live only embedded in their owner or as the root of a file of their own,
// and whose saving has effects beyond the archive (another file written), so
// one named inside other data (a list in a saved game, say) must not come to
// life there. A reader meets such a class id as an unexpected class and skips
// the value.
//
// Classes are added while they are registered, before archives are read;
// the test is safe from any thread.
#pragma once
#include <cstdint>

// Adds the class; adding it again does nothing. False when the table is full.
bool MarkClassEmbeddedOnly(uint32_t classId);
bool IsClassEmbeddedOnly(uint32_t classId);
