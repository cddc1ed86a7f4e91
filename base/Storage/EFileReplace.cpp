/*
 * Puts new content beside the target and renames it into place as the last change to the target's
 * name. Callers go through Create, any number of Writes, then Commit, which runs Close itself. A
 * step that fails sets failed_, after which Write, Close and Commit refuse, so a half-written side
 * file cannot reach the target. A hook shared by the whole process can make a step report failure.
 */
#include "base/Storage/EFileReplace.h"

#include <atomic>

#include "base/Math/EHash.h"
#include "base/Storage/EByteOrder.h"
#include "platform/File.h"

namespace {

std::atomic<TEReplaceFaultFn> g_faultHook{nullptr};

bool Faulted(int32_t step, const TEString& target) {
  const TEReplaceFaultFn hook = g_faultHook.load(std::memory_order_acquire);
  return hook && hook(step, target.CStr());
}

}  // namespace

void SetFileReplaceFaultHook(TEReplaceFaultFn hook) { g_faultHook.store(hook, std::memory_order_release); }

TEFileReplacement::TEFileReplacement(const char* target, bool replaceExisting)
    : target_(target ? target : ""), replaceExisting_(replaceExisting) {
  side_ = target_;
  side_.AppendCString(kSideFileSuffix);
}

TEFileReplacement::~TEFileReplacement() {
  // An abandoned or failed replacement cleans up here, so callers may simply return on an error.
  if (!committed_) Discard();
}

void TEFileReplacement::Discard() {
  file_.Close();
  plat::DeleteFile(side_.CStr());
}

HRESULT TEFileReplacement::Create() {
  // Starts as failed, so that both early returns leave the replacement unusable; only an opened
  // side file clears it.
  failed_ = true;
  if (target_.IsEmpty() || Faulted(kReplaceCreate, target_)) return E_FAIL;
  if (Failed(file_.Open(TEFileStream::kModeCreate, side_.CStr(), false))) return E_FAIL;
  failed_ = false;
  return S_OK;
}

HRESULT TEFileReplacement::Write(const void* data, int32_t n) {
  if (failed_ || !file_.IsOpen() || n < 0) {
    failed_ = true;
    return E_FAIL;
  }
  if (n == 0) return S_OK;
  if (Faulted(kReplaceWrite, target_) || file_.Write(data, n) != n) {
    failed_ = true;
    return E_FAIL;
  }
  return S_OK;
}

HRESULT TEFileReplacement::Close() {
  if (failed_) return E_FAIL;
  // Already closed counts as success, which lets Commit call Close again after the caller did.
  if (!file_.IsOpen()) return S_OK;
  const bool flushed = !Faulted(kReplaceFlush, target_) && plat::FlushFileBuffers(file_.GetHandle());
  // The file is closed even when the flush failed, so the handle is not kept.
  const bool closed = Succeeded(file_.Close()) && !Faulted(kReplaceClose, target_);
  if (!flushed || !closed) failed_ = true;
  return failed_ ? E_FAIL : S_OK;
}

HRESULT TEFileReplacement::Commit() {
  if (committed_ || Failed(Close())) return E_FAIL;
  if (Faulted(kReplaceRename, target_) || !plat::MoveFile(side_.CStr(), target_.CStr(), replaceExisting_)) {
    failed_ = true;
    return E_FAIL;
  }
  // Set before the folder flush: the side file has been renamed by now, so the destructor must not
  // run Discard even when that flush fails.
  committed_ = true;
  // The rename is on the disk only once the folder is.
  if (Faulted(kReplaceFlushFolder, target_) || !plat::FlushFolderOf(target_.CStr())) return E_FAIL;
  return S_OK;
}

HRESULT ReplaceFileContents(const char* target, const void* data, int32_t size, bool replaceExisting) {
  if (size < 0 || (size > 0 && !data)) return E_FAIL;
  TEFileReplacement replacement(target, replaceExisting);
  if (Failed(replacement.Create()) || Failed(replacement.Write(data, size))) return E_FAIL;
  return replacement.Commit();
}

HRESULT ReplaceFileContentsWithTrailer(const char* target, const void* data, int32_t size) {
  if (size < 0 || (size > 0 && !data)) return E_FAIL;
  uint8_t trailer[kTrailerSize];
  StoreTrailer(trailer, Crc32Buffer(kCrcStart, static_cast<size_t>(size), data));
  TEFileReplacement replacement(target);
  if (Failed(replacement.Create()) || Failed(replacement.Write(data, size)) ||
      Failed(replacement.Write(trailer, kTrailerSize)))
    return E_FAIL;
  return replacement.Commit();
}
