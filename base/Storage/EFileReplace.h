// Replacing a file whole, so that a crash at any moment leaves either the old
// or the new content: the new bytes go to a side file (the path followed by
// ".new"), which is flushed to the disk and closed, then renamed over the
// target, and the folder is flushed after the rename. Every step is checked.
// A replacement that fails before the rename keeps the target as it was; the
// side file never outlives the replacement.
#pragma once
#include <cstdint>

#include "base/Storage/EStream.h"
#include "base/System/ETypes.h"
#include "base/Text/EString.h"

constexpr const char* kSideFileSuffix = ".new";

// The steps, in order, for the fault hook.
enum TEReplaceStep : int32_t {
  kReplaceCreate = 0,
  kReplaceWrite = 1,
  kReplaceFlush = 2,
  kReplaceClose = 3,
  kReplaceRename = 4,
  kReplaceFlushFolder = 5,
};

// Tests stand in for a crash: a hook that answers true makes that step fail as
// if its system call had failed. Null removes it. Process-wide.
using TEReplaceFaultFn = bool (*)(int32_t step, const char* target);
void SetFileReplaceFaultHook(TEReplaceFaultFn hook);

class TEFileReplacement {
 public:
  // Without replaceExisting the commit fails when the target exists.
  explicit TEFileReplacement(const char* target, bool replaceExisting = true);
  // Removes the side file unless the replacement was committed.
  ~TEFileReplacement();
  TEFileReplacement(const TEFileReplacement&) = delete;
  TEFileReplacement& operator=(const TEFileReplacement&) = delete;

  // Creates (truncates) the side file. E_FAIL for an empty target.
  HRESULT Create();
  // Appends all n bytes, or E_FAIL.
  HRESULT Write(const void* data, int32_t n);
  // Flushes the side file to the disk and closes it. Done by Commit when the
  // caller has not; between the two the side file may be read back.
  HRESULT Close();
  // Close, rename the side file over the target, flush the folder. After a
  // failed rename the target is untouched; after a failed folder flush it
  // holds the new content, which a crash may still undo.
  HRESULT Commit();

  const TEString& GetTarget() const { return target_; }
  const TEString& GetSidePath() const { return side_; }

 private:
  void Discard();

  TEString target_;
  TEString side_;
  TEFileStream file_;
  bool replaceExisting_;
  bool failed_ = false;
  bool committed_ = false;
};

// Create, Write and Commit in one: 0, or E_FAIL with the target as it was
// (or, when only the folder flush failed, with the new content).
HRESULT ReplaceFileContents(const char* target, const void* data, int32_t size, bool replaceExisting = true);
// The same, followed by the pack data trailer over the bytes (maps, packs).
HRESULT ReplaceFileContentsWithTrailer(const char* target, const void* data, int32_t size);
