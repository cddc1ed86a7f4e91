/*
 * Keeps a named set of resources in step with a manager that finds them by name, a file that holds
 * their data, and the links that refer to the set. Load reads only the directory into memory and
 * records where the data area starts; OpenDataFile later hands out one shared stream positioned
 * inside that area. Save pulls the data into memory, builds directory and data area there, then
 * writes the file. The attached flag, the registered list and the manager's chain belong together,
 * so Serialize detaches before it replaces the resources and attaches again afterwards.
 */
#include "base/Resource/ELibrary.h"

#include <strings.h>

#include <cstring>

#include "base/Resource/ELink.h"
#include "base/Resource/EResourceManager.h"
#include "base/Storage/EByteOrder.h"
#include "base/Storage/EFileName.h"
#include "base/Storage/EObjectCopy.h"
#include "base/Storage/EStorageStream.h"
#include "base/Storage/EStream.h"

TELibrary::TELibrary() : name_("noname") {}

TELibrary::~TELibrary() { Dismantle(); }

void TELibrary::Dismantle() {
  // An attached library has registrations to take back. One linked only for resolving has none and
  // just leaves the manager's chain; with no manager at all the second call changes nothing.
  if (IsAttached())
    DetachFromManager();
  else
    UnlinkManagerForResolving();
  // The loop over links_ below ends because SetLibrary(nullptr) unhooks the head link and moves
  // links_ on to the next one.
  delete dataFile_;
  dataFile_ = nullptr;
  while (links_) links_->SetLibrary(nullptr);
  // Resources held elsewhere must not keep a pointer to this library.
  for (int32_t i = 0; i < resources_.GetCount(); ++i) {
    TEResource* resource = resources_.GetResource(i);
    // A resource that by now names another library is left alone.
    if (resource && resource->GetLibrary() == this) resource->SetLibrary(nullptr);
  }
  resources_.SetCount(0);
}

void TELibrary::SerializeFields(TEStorageStream* stream) {
  stream->SerializeString(name_, 20);
  // Serialize asks for tag 21 with HasValue before it reads, so the two places must use the same
  // number.
  stream->SerializeEmbedded(&resources_, this, 21);
}

void TELibrary::Serialize(TEStorageStream* stream) {
  if (!stream) return;
  if (!stream->HasMode(kStorageModeRead)) {
    SerializeFields(stream);
    return;
  }
  // Detaching clears manager_, so the pointer is kept here for attaching again. It stays null for
  // a library that is only linked for resolving, whose link is not touched by reading.
  TEResourceManager* manager = nullptr;
  if (IsAttached()) {
    manager = manager_;
    DetachFromManager();
  }
  // The resources held before reading; those that leave the list are no
  // longer this library's.
  TEResourceList before;
  before.AddList(resources_);
  // Reading replaces the resources, also when the archive holds none.
  const bool hasResources = stream->HasValue(21);
  SerializeFields(stream);
  if (!hasResources) resources_.SetCount(0);
  resources_.RemoveNulls();
  // With A and B held before and only B in the list afterwards, A alone loses its library pointer.
  for (int32_t i = 0; i < before.GetCount(); ++i) {
    TEResource* resource = before.GetResource(i);
    if (resource && resource->GetLibrary() == this && resources_.IndexOf(resource) < 0)
      resource->SetLibrary(nullptr);
  }
  if (manager) AttachToManager(manager);
}

void TELibrary::Notify(TENotifyMessage* message) { resources_.Notify(message); }

void TELibrary::SetName(TEResourceManager* manager, const char* name) {
  const char* newName = name ? name : "";
  for (int32_t i = 0; i < resources_.GetCount(); ++i) {
    TEResource* resource = resources_.GetResource(i);
    if (!resource) continue;
    // "[old]rest" becomes "[new]rest"; a name without "]" gets the prefix.
    const char* old = resource->GetName().CStr();
    // The first "]" counts, so "[old]a]b" becomes "[new]a]b". Both old and close point into the
    // resource's own name, which is why the new text is complete before the rename replaces that
    // name.
    const char* close = std::strchr(old, ']');
    TEString renamed("[");
    renamed.AppendCString(newName);
    if (close) {
      renamed.AppendCString(close);
    } else {
      renamed.AppendChar(']');
      renamed.AppendCString(old);
    }
    if (manager)
      manager->RenameResource(resource, renamed.CStr());
    else
      resource->SetName(renamed.CStr());
  }
  // The library takes the new name even when the manager refused some of the renames, as their
  // results are not looked at.
  name_ = newName;
}

HRESULT TELibrary::Activate() {
  // Activation is a switch and not a count: a second call fails, and one Deactivate ends it.
  if (flags_ & kFlagActive) return E_FAIL;
  flags_ |= kFlagActive;
  return S_OK;
}

HRESULT TELibrary::Deactivate() {
  if (!(flags_ & kFlagActive)) return E_FAIL;
  flags_ &= ~kFlagActive;
  return S_OK;
}

// Puts the library at the head of the manager's chain. The manager must not be null; both callers
// check that first.
void TELibrary::LinkToManager(TEResourceManager* manager) {
  manager_ = manager;
  prevAttached_ = nullptr;
  nextAttached_ = manager->attachedHead_;
  if (nextAttached_) nextAttached_->prevAttached_ = this;
  manager->attachedHead_ = this;
}

void TELibrary::UnlinkFromManager() {
  // With the chain A, B, C, removing B joins A and C; removing A makes B the head. The neighbours
  // are read here, so the pointers are cleared only afterwards.
  if (manager_) {
    if (prevAttached_)
      prevAttached_->nextAttached_ = nextAttached_;
    else if (manager_->attachedHead_ == this)
      manager_->attachedHead_ = nextAttached_;
    if (nextAttached_) nextAttached_->prevAttached_ = prevAttached_;
  }
  prevAttached_ = nextAttached_ = nullptr;
  manager_ = nullptr;
}

HRESULT TELibrary::AttachToManager(TEResourceManager* manager) {
  if (!manager || IsAttached()) return E_FAIL;
  // Flag, manager pointer and chain are set before the first registration, so code that
  // registration may call back finds the library attached.
  flags_ |= kFlagAttached;
  LinkToManager(manager);
  manager->AddUse();
  for (int32_t i = 0; i < resources_.GetCount(); ++i) {
    TEResource* resource = resources_.GetResource(i);
    if (!resource) continue;
    // A separate string keeps the text passed below valid even if registration changes the
    // resource's name.
    const TEString name(resource->GetName());
    // Only accepted resources are recorded, because DetachFromManager unregisters exactly this
    // list. A refused one stays in resources_.
    if (manager->RegisterResource(resource, name.CStr(), resource->GetId()) >= 0) registered_.Add(resource);
  }
  manager->ReleaseUse();
  return S_OK;
}

HRESULT TELibrary::LinkManagerForResolving(TEResourceManager* manager) {
  // A set manager_ covers both kinds of link, attached and for resolving only.
  if (!manager || manager_) return E_FAIL;
  LinkToManager(manager);
  return S_OK;
}

HRESULT TELibrary::UnlinkManagerForResolving() {
  // An attached library must go through DetachFromManager, or its registrations would stay behind
  // in the manager.
  if (IsAttached() || !manager_) return E_FAIL;
  UnlinkFromManager();
  return S_OK;
}

HRESULT TELibrary::UnregisterFromManager(TEResource* resource) {
  if (!resource || registered_.IndexOf(resource) < 0) return E_FAIL;
  // Keeps the resource alive until the manager has finished with it, even if the registered list
  // held the last reference.
  TERef hold(resource);
  // Taken out before the manager is called, so a nested call for the same resource fails at the
  // check above and does not unregister it twice.
  registered_.Remove(resource);
  return manager_ ? manager_->UnregisterResource(resource) : E_FAIL;
}

HRESULT TELibrary::DetachFromManager() {
  if (!IsAttached()) return E_FAIL;
  // Only the flag goes first. manager_ must stay set until the loop has unregistered everything;
  // UnlinkFromManager then clears it.
  flags_ &= ~kFlagAttached;
  for (int32_t i = registered_.GetCount() - 1; i >= 0; --i)
    if (TEResource* resource = registered_.GetResource(i)) manager_->UnregisterResource(resource);
  registered_.SetCount(0);
  UnlinkFromManager();
  return S_OK;
}

namespace {

// Whether an archive's root directory can be read at the stream's position;
// the position is kept.
bool IsArchiveReadable(TEStream* stream) {
  if (!stream) return false;
  const int32_t start = stream->GetPosition();
  bool readable;
  {
    // The inner block ends the probe before the position is set back, so nothing the probe does to
    // the stream can move it afterwards.
    TEReadStorageStream probe(stream);
    readable = !probe.HasFailed();
  }
  stream->SetPosition(start);
  return readable;
}

}  // namespace

HRESULT TELibrary::ReadDirectory(TEStream* stream) {
  // An archive without a readable root leaves the library as it was.
  if (!IsArchiveReadable(stream)) return E_FAIL;
  return ReadObjectFromStream(this, stream);
}

HRESULT TELibrary::WriteDirectory(TEStream* stream) { return WriteObjectToStream(this, stream); }

HRESULT TELibrary::Load(const char* path) {
  TEString full;
  if (!path || Failed(GetFullPath(full, path))) return E_FAIL;
  TEFileStream file;
  const HRESULT opened = file.Open(TEFileStream::kModeRead, full.CStr(), true);
  if (Failed(opened)) {
    path_ = full;  // an unopenable file changes only the path
    return opened;
  }

  // Only the directory size is used; it must fit the file. Every refusal
  // below leaves the library as it was: its resources may still read their
  // data from the file it was loaded from.
  const int32_t size = file.GetSize();
  uint8_t header[kLibraryHeaderSize];
  if (size < kLibraryHeaderSize || file.Read(header, kLibraryHeaderSize) != kLibraryHeaderSize) return E_FAIL;
  const int32_t directorySize = static_cast<int32_t>(LoadLE32(header + 12));
  // The header is subtracted from the file size, so no sum can overflow: a file of 100 bytes
  // allows a directory of at most 76. A stored size above 0x7FFFFFFF has turned negative and is
  // refused as well.
  if (directorySize < 0 || directorySize > size - kLibraryHeaderSize) return E_FAIL;
  TEMemoryStream directory;
  if (directorySize > 0 && Failed(directory.ReadFromStream(&file, directorySize))) return E_FAIL;
  // The directory now lies in memory, and OpenDataFile opens the file again by path when a
  // resource needs its data.
  file.Close();
  directory.SetPosition(0);
  if (!IsArchiveReadable(&directory)) return E_FAIL;
  // A directory damaged further in is found by a trial read into a library
  // of its own before this one changes.
  {
    TELibrary trial;
    if (Failed(ReadObjectFromStream(&trial, &directory))) return E_FAIL;
    // The trial read moved the position, and the real read below starts from the beginning again.
    directory.SetPosition(0);
  }

  path_ = full;
  dataInFile_ = 1;
  // The data area follows the header and the directory: a directory of 100 bytes gives 124.
  // Offsets passed to OpenDataFile count from here.
  dataStart_ = kLibraryHeaderSize + directorySize;
  fileSize_ = size;
  return ReadDirectory(&directory);
}

HRESULT TELibrary::Save(const char* path) {
  if (!path) return E_FAIL;
  HRESULT result = LoadAllData();
  if (Failed(result)) return result;
  path_ = path;

  // Directory and data area are built in memory before the file is touched,
  // so a failure here leaves the old file whole.
  TEMemoryStream directory;
  TEMemoryStream data;
  // The local stream is reachable only while WriteDirectory runs. The pointer is cleared before
  // the result is checked, so a failure cannot leave it pointing at a stream that is gone.
  dataWriter_ = &data;
  result = WriteDirectory(&directory);
  dataWriter_ = nullptr;
  if (Failed(result)) return result;

  uint8_t header[kLibraryHeaderSize];
  header[0] = 'C';
  header[1] = 'R';
  header[2] = 'L';
  header[3] = 0;
  // The numbers are stored in little-endian order at offsets 4 to 20, which together with the four
  // leading bytes fills the 24 bytes. Load reads back the one at 12, the directory size.
  StoreLE32(header + 4, GetClassId());
  StoreLE32(header + 8, 0);
  StoreLE32(header + 12, static_cast<uint32_t>(directory.GetSize()));
  StoreLE32(header + 16, static_cast<uint32_t>(data.GetSize()));
  StoreLE32(header + 20, 0);

  TEFileStream file;
  result = file.Open(TEFileStream::kModeCreate, path, false);
  if (Failed(result)) return result;
  // The parts are written in file order, and the first short write stops the chain.
  const bool written = file.Write(header, kLibraryHeaderSize) == kLibraryHeaderSize &&
                       file.Write(directory.GetBuffer(), directory.GetSize()) == directory.GetSize() &&
                       file.Write(data.GetBuffer(), data.GetSize()) == data.GetSize();
  // Closed before the result is looked at, so either way out leaves the file closed, and
  // AppendTrailer gets a path that is no longer open here.
  file.Close();
  if (!written) return E_FAIL;
  return AppendTrailer(path);
}

const char* TELibrary::GetFileExtension() { return ".clb"; }

const char* TELibrary::GetFileFilter() { return "Library (*.clb)|*.clb"; }

bool TELibrary::IsMyFileType(const char* path) {
  TEString extension;
  if (!path || Failed(ExtractFileExtension(path, extension))) return false;
  // Asked through the virtual method, so a derived library with another extension matches its own
  // files.
  const char* mine = GetFileExtension();
  return mine && strcasecmp(extension.CStr(), mine) == 0;
}

int32_t TELibrary::AddUse() {
  if (++useCount_ == 1) {
    // Set before the loop, so a resource added while it runs gets its use from AddResource; the
    // copied list does not contain it and gives no second one.
    flags_ |= kFlagInUse;
    TEResourceList resources;  // a use may change the list
    resources.AddList(resources_);
    for (int32_t i = 0; i < resources.GetCount(); ++i) {
      if (TEResource* resource = resources.GetResource(i)) {
        resource->AddUse();
        resource->SetSpareWord(0, 0);
      }
    }
  }
  return useCount_;
}

int32_t TELibrary::ReleaseUse() {
  if (useCount_ <= 0) return useCount_;
  if (--useCount_ == 0) {
    // Cleared before the loop, so a RemoveResource call made while it runs does not give back the
    // same use twice.
    flags_ &= ~kFlagInUse;
    TEResourceList resources;
    resources.AddList(resources_);
    for (int32_t i = 0; i < resources.GetCount(); ++i)
      if (TEResource* resource = resources.GetResource(i)) resource->ReleaseUse();
  }
  return useCount_;
}

void TELibrary::RemoveAllResources() {
  // The loops work on a copy, so calls into the manager cannot shift the entries. Registrations go
  // first, while the resources still name this library.
  TEResourceList resources;
  resources.AddList(resources_);
  if (IsAttached())
    for (int32_t i = 0; i < resources.GetCount(); ++i)
      if (TEResource* resource = resources.GetResource(i)) UnregisterFromManager(resource);
  for (int32_t i = 0; i < resources.GetCount(); ++i) {
    TEResource* resource = resources.GetResource(i);
    if (resource && resource->GetLibrary() == this) resource->SetLibrary(nullptr);
  }
  resources_.SetCount(0);
}

HRESULT TELibrary::AddResource(TEResource* resource, const char* name) {
  // A resource belongs to one library at a time and must leave the old one before it can be added
  // here.
  if (!resource || resource->GetLibrary()) return E_FAIL;
  TEString fullName("[");
  fullName.Append(name_);
  fullName.AppendChar(']');
  fullName.AppendCString(name);
  resource->SetLibrary(this);
  resources_.Add(resource);
  if (IsAttached() && manager_->RegisterResource(resource, fullName.CStr(), resource->GetId()) >= 0)
    registered_.Add(resource);
  // The last ReleaseUse takes one use from every resource in the list, so a late arrival needs one
  // of its own to balance that.
  if (flags_ & kFlagInUse) resource->AddUse();
  flags_ |= kFlagModified;
  return S_OK;
}

HRESULT TELibrary::RemoveResource(TEResource* resource) {
  if (!resource || resources_.IndexOf(resource) < 0) return E_FAIL;
  // Keeps the resource alive to the end, as the lists may hold its last references.
  TERef hold(resource);
  if (flags_ & kFlagInUse) resource->ReleaseUse();
  if (IsAttached()) UnregisterFromManager(resource);
  if (resource->GetLibrary() == this) resource->SetLibrary(nullptr);
  resources_.Remove(resource);
  flags_ |= kFlagModified;
  return S_OK;
}

HRESULT TELibrary::LoadAllData() {
  if (dataInFile_) {
    // First every block is read; only when all could be read do the
    // resources stop depending on the file.
    TEResourceList pulled;
    bool failed = false;
    for (int32_t i = 0; i < resources_.GetCount(); ++i) {
      TEResource* resource = resources_.GetResource(i);
      if (!resource || !resource->CanLoad()) continue;
      // A temporary use makes an unloaded resource read its block. The pulled list remembers which
      // ones got it, so exactly those uses are given back on success and on failure.
      if (!resource->IsDataLoaded()) {
        resource->AddUse();
        pulled.Add(resource);
      }
      if (resource->HasLoadFailed()) failed = true;
    }
    if (failed) {
      for (int32_t i = 0; i < pulled.GetCount(); ++i) pulled.GetResource(i)->ReleaseUse();
      return E_FAIL;
    }
    // The cleared offset keeps the data in memory when the use is given back.
    for (int32_t i = 0; i < resources_.GetCount(); ++i)
      if (TEResource* resource = resources_.GetResource(i)) resource->SetDataOffset(-1);
    for (int32_t i = 0; i < pulled.GetCount(); ++i) pulled.GetResource(i)->ReleaseUse();
    dataInFile_ = 0;
    return S_OK;
  }
  // Without a data file there is nothing to read and nothing can fail; only the offsets are
  // cleared.
  for (int32_t i = 0; i < resources_.GetCount(); ++i)
    if (TEResource* resource = resources_.GetResource(i)) resource->SetDataOffset(-1);
  return S_OK;
}

TEStream* TELibrary::OpenDataFile(int32_t offset) {
  // The offset comes from the file: it must lie inside the data area.
  if (offset < 0 || offset > fileSize_ - dataStart_) return nullptr;
  // With no request outstanding the file is opened afresh. Otherwise the callers share one stream,
  // and the seek below moves its position for all of them.
  if (openCount_ == 0) {
    delete dataFile_;
    dataFile_ = new TEFileStream;
    if (!dataFile_ || Failed(dataFile_->Open(TEFileStream::kModeRead, path_.CStr(), true))) {
      delete dataFile_;
      dataFile_ = nullptr;
      return nullptr;
    }
  }
  // With a data start of 124 and an offset of 10, the seek must answer 134.
  if (dataFile_->Seek(dataStart_ + offset, TEStream::kSeekBegin) != dataStart_ + offset) {
    // A failed first request closes the file it opened; a stream that others still hold stays
    // open.
    if (openCount_ == 0) {
      delete dataFile_;
      dataFile_ = nullptr;
    }
    return nullptr;
  }
  // Counted only on success, so a null result must not be given back with CloseDataFile.
  ++openCount_;
  return dataFile_;
}

void TELibrary::CloseDataFile() {
  // A surplus call is ignored and cannot drive the count below zero.
  if (openCount_ <= 0) return;
  if (--openCount_ == 0) {
    delete dataFile_;
    dataFile_ = nullptr;
  }
}

bool IsSafeContentFileName(const char* name) {
  if (!name || !name[0] || name[0] == '\\' || name[0] == '/' || std::strchr(name, ':')) return false;
  // No component that climbs: ".." or, since the file layer drops trailing
  // dots and spaces, anything made of dots and spaces with two dots or more.
  for (const char* p = name; *p;) {
    const char* end = p;
    int32_t dots = 0;
    bool onlyDots = true;
    for (; *end && *end != '\\' && *end != '/'; ++end) {
      if (*end == '.')
        ++dots;
      else if (*end != ' ')
        onlyDots = false;
    }
    // The component ".. " is refused, while "a..b" passes for its letters and "." for having a
    // single dot.
    if (onlyDots && dots >= 2) return false;
    // Steps over the separator, or stays on the terminating zero, which ends the outer loop.
    p = *end ? end + 1 : end;
  }
  return true;
}
