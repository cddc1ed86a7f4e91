/*
 * Turns OBJ text into collision shapes and keeps the parsed files for reuse. ParseObjFile reads
 * the text into one vertex list and named groups, RecognizeObjBoxes gives a box to the groups that
 * form one, and CookObjGroups then handles the groups still without a box, so the steps must run
 * in that order. AddObjGroupShape hands a group's result to an actor. The store's calls take one
 * lock, find the file by name or load it, and work on its groups. Triangles hold zero-based
 * indices into their own file's vertices, so a group means nothing without that file.
 */
#include "physics/ObjCollision.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "base/Memory/EHeap.h"
#include "physics/PhysicsActor.h"
#include "physics/PhysicsMemory.h"
#include "physics/XWorld.h"
#include "platform/File.h"
#include "render/Device/REDebugRenderer.h"

namespace pp = plat::physics;

namespace {

constexpr float kMergeDistance = 0.1f;
// Slack on the dot product of two unit normals. Near 1 it allows an angle of about 0.0045 radians,
// near 0 only about 0.00001, so the parallel test is much looser than the perpendicular one.
constexpr float kDirectionTolerance = 0.00001f;

// Finds or creates, so a name that comes back later in the text continues its earlier group.
// Groups are held by unique_ptr, which keeps the returned pointer good when the vector grows.
ObjGroup* GroupNamed(ObjFile* file, const std::string& name) {
  for (auto& group : file->groups)
    if (group->name == name) return group.get();
  file->groups.push_back(std::make_unique<ObjGroup>());
  file->groups.back()->name = name;
  return file->groups.back().get();
}

// Splits at every single space; two spaces in a row give an empty word.
void SplitWords(const std::string& line, std::vector<std::string>* words) {
  // The result has at least one word, even for an empty line, which is why ParseLine may read
  // words[0] unchecked. "f 1  2" gives "f", "1", "" and "2".
  words->clear();
  size_t start = 0;
  for (;;) {
    const size_t space = line.find(' ', start);
    words->push_back(line.substr(start, space == std::string::npos ? std::string::npos : space - start));
    if (space == std::string::npos) return;
    start = space + 1;
  }
}

// True for an empty line as well, since all_of over nothing holds.
bool IsBlank(const std::string& line) {
  return std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; });
}

// The leading integer of a face entry ("12/4/7" gives 12); false without one.
bool LeadingInteger(const std::string& word, long* value) {
  const char* begin = word.c_str();
  char* end = nullptr;
  // strtol reports overflow only through errno and never clears it, so it is reset first;
  // otherwise an older error would reject a good number.
  errno = 0;
  *value = std::strtol(begin, &end, 10);
  return end != begin && errno == 0;
}

// Handles one line by its first word; kinds other than "v", "g" and "f" are ignored without a
// warning. The caller must have set file->current, because a face may come before any group line.
void ParseLine(const std::string& line, ObjFile* file, std::vector<std::string>& words) {
  SplitWords(line, &words);
  const std::string& kind = words[0];
  if (kind == "v") {
    // The count includes the "v" itself. A trailing space or a fourth coordinate makes five words,
    // and the line is dropped, which moves the index of every later vertex down by one.
    if (words.size() != 4) {
      PhysicsWarn("Failed to read vertex line, doesn't contain %d words, expected 4...\n",
                  static_cast<int>(words.size()));
      return;
    }
    TEVector3 v;
    v.x = std::strtof(words[1].c_str(), nullptr);
    v.y = std::strtof(words[2].c_str(), nullptr);
    v.z = std::strtof(words[3].c_str(), nullptr);
    file->vertices.push_back(v);
  } else if (kind == "g") {
    if (words.size() < 2) {
      PhysicsWarn("Failed to read group line, line has only one word...\n");
      return;
    }
    std::string name = words[1];
    for (size_t i = 2; i < words.size(); ++i) name += " " + words[i];
    file->current = GroupNamed(file, name);
  } else if (kind == "f") {
    if (words.size() < 4) {
      PhysicsWarn("Failed to read face line, line hasn't enough words\n");
      return;
    }
    // Indices are gathered completely before any triangle is stored, so a bad entry late in the
    // line leaves no partial face in the group.
    std::vector<int32_t> indices;
    indices.reserve(words.size() - 1);
    for (size_t i = 1; i < words.size(); ++i) {
      long index = 0;
      // OBJ counts vertices from 1. With 8 vertices read so far, 1 to 8 pass and become 0 to 7; 0,
      // negative and larger numbers drop the face. Later code indexes the vertices unchecked and
      // relies on this test.
      if (!LeadingInteger(words[i], &index) || index < 1 ||
          index > static_cast<long>(file->vertices.size())) {
        PhysicsWarn("Face entry %s names no vertex of %s, face skipped\n", words[i].c_str(), file->name.c_str());
        return;
      }
      indices.push_back(static_cast<int32_t>(index - 1));
    }
    // "f 1 2 3 4" has indices 0, 1, 2, 3 and yields the triangles 0,1,2 and 0,2,3. A polygon of n
    // corners gives n - 2 triangles.
    for (size_t i = 2; i < indices.size(); ++i)
      file->current->triangles.push_back({indices[0], indices[i - 1], indices[i]});
  }
}

TEVector3 ObjSub(const TEVector3& a, const TEVector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float ObjDot(const TEVector3& a, const TEVector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
TEVector3 ObjCross(const TEVector3& a, const TEVector3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Starts from the first vertex rather than from zero, so the origin is not pulled into the bounds.
// Without indices the bounds are left as they were.
void BoundsOf(const ObjFile& file, const std::vector<int32_t>& indices, TREAABBox* bounds) {
  if (indices.empty()) return;
  bounds->minimum_ = bounds->maximum_ = file.vertices[indices[0]];
  for (int32_t index : indices) {
    const TEVector3& v = file.vertices[index];
    bounds->minimum_ = {std::min(bounds->minimum_.x, v.x), std::min(bounds->minimum_.y, v.y),
                        std::min(bounds->minimum_.z, v.z)};
    bounds->maximum_ = {std::max(bounds->maximum_.x, v.x), std::max(bounds->maximum_.y, v.y),
                        std::max(bounds->maximum_.z, v.z)};
  }
}

// Decides from the corner count and the triangle normals alone. On success it fills both box and
// bounds, because CookObjGroups skips groups that have a box; on failure the group is unchanged.
bool TryObjGroupAsBox(const ObjFile& file, ObjGroup* group) {
  const std::vector<int32_t> corners = ObjUniqueVertices(file, *group);
  if (corners.size() != 8) return false;
  std::vector<TEVector3> directions;
  for (const auto& t : group->triangles) {
    const TEVector3& a = file.vertices[t[0]];
    TEVector3 n = ObjCross(ObjSub(a, file.vertices[t[1]]), ObjSub(a, file.vertices[t[2]]));
    const float length = std::sqrt(ObjDot(n, n));
    // A triangle with zero area would divide by zero below. The negated comparison also skips a
    // length that is not a number.
    if (!(length > 0.0f)) continue;  // no area, no direction
    n = {n.x / length, n.y / length, n.z / length};
    bool known = false;
    for (const TEVector3& d : directions) {
      const float dot = ObjDot(n, d);
      // The absolute value makes opposite faces count as one direction, so the six sides of a box
      // reduce to three entries.
      if (std::fabs(std::fabs(dot) - 1.0f) <= kDirectionTolerance) {
        known = true;
        break;
      }
      if (!(std::fabs(dot) < kDirectionTolerance)) return false;  // neither parallel nor perpendicular
    }
    if (known) continue;
    if (directions.size() == 3) return false;
    directions.push_back(n);
  }
  // Eight corners are not enough: a group whose faces show fewer than three directions has no full
  // set of axes.
  if (directions.size() != 3) return false;
  auto box = std::make_unique<TREOrientedBox>();
  TEVector3 centre = {0.0f, 0.0f, 0.0f};
  for (int32_t index : corners) {
    centre.x += file.vertices[index].x;
    centre.y += file.vertices[index].y;
    centre.z += file.vertices[index].z;
  }
  centre = {centre.x / 8.0f, centre.y / 8.0f, centre.z / 8.0f};
  for (int i = 0; i < 3; ++i) {
    box->axes[i] = directions[i];
    // One corner is enough, as all corners of a box lie equally far from the centre along each
    // axis. For a 2 by 4 by 6 box the offset projects to 1, 2 and 3, the half sizes.
    box->extents[i] = std::fabs(ObjDot(directions[i], ObjSub(file.vertices[corners[0]], centre)));
  }
  box->centre = centre;
  BoundsOf(file, corners, &group->bounds);
  group->box = std::move(box);
  PhysicsWarn("Obj Group %s recognized as box!\n", group->name.c_str());
  return true;
}

std::unique_ptr<TREOrientedBox> BoxFromBounds(const TREAABBox& bounds) {
  auto box = std::make_unique<TREOrientedBox>();
  box->axes[0] = {1.0f, 0.0f, 0.0f};
  box->axes[1] = {0.0f, 1.0f, 0.0f};
  box->axes[2] = {0.0f, 0.0f, 1.0f};
  const TEVector3& lo = bounds.minimum_;
  const TEVector3& hi = bounds.maximum_;
  box->centre = {(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f};
  box->extents[0] = (hi.x - lo.x) * 0.5f;
  box->extents[1] = (hi.y - lo.y) * 0.5f;
  box->extents[2] = (hi.z - lo.z) * 0.5f;
  return box;
}

// An empty prefix matches every name, so the store's prefix calls treat a null prefix as all
// groups.
bool StartsWith(const std::string& name, const char* prefix) {
  const size_t length = std::strlen(prefix);
  return name.size() >= length && name.compare(0, length, prefix) == 0;
}

// The group of that name; null, traced, when the file has none.
ObjGroup* FindGroup(const ObjFile& file, const char* name) {
  const std::string wanted = name ? name : "";
  for (const auto& group : file.groups)
    if (group->name == wanted) return group.get();
  PhysicsWarn("Can't find a group called %s in file %s\n", wanted.c_str(), file.name.c_str());
  return nullptr;
}

void Grow(TREAABBox* bounds, const TREAABBox& by) {
  bounds->minimum_ = {std::min(bounds->minimum_.x, by.minimum_.x), std::min(bounds->minimum_.y, by.minimum_.y),
                      std::min(bounds->minimum_.z, by.minimum_.z)};
  bounds->maximum_ = {std::max(bounds->maximum_.x, by.maximum_.x), std::max(bounds->maximum_.y, by.maximum_.y),
                      std::max(bounds->maximum_.z, by.maximum_.z)};
}

}  // namespace

// Returns the first index met for each merged corner, in triangle order. Candidates are compared
// with kept corners only, so the result depends on order: x values 0, 0.08 and 0.16 keep 0 and
// 0.16, as 0.08 merged into 0. The search is quadratic in the number of kept corners.
std::vector<int32_t> ObjUniqueVertices(const ObjFile& file, const ObjGroup& group) {
  std::vector<int32_t> unique;
  for (const auto& t : group.triangles) {
    for (int32_t index : t) {
      const TEVector3& v = file.vertices[index];
      const bool listed = std::any_of(unique.begin(), unique.end(), [&](int32_t other) {
        if (other == index) return true;
        const TEVector3& w = file.vertices[other];
        return std::fabs(v.x - w.x) < kMergeDistance && std::fabs(v.y - w.y) < kMergeDistance &&
               std::fabs(v.z - w.z) < kMergeDistance;
      });
      if (!listed) unique.push_back(index);
    }
  }
  return unique;
}

// Replaces the earlier vertices and groups but leaves the file's name, which face warnings print.
// The "default" group is created first and stays even if no face lands in it.
void ParseObjText(const char* text, size_t size, ObjFile* file) {
  file->vertices.clear();
  file->groups.clear();
  file->current = GroupNamed(file, "default");
  std::vector<std::string> words;
  std::string line;
  size_t at = 0;
  while (at < size) {
    line.clear();
    while (at < size && text[at] != '\n') {
      // Carriage returns are dropped wherever they stand, so text with CR LF line ends parses like
      // text with LF alone.
      if (text[at] != '\r') line.push_back(text[at]);
      ++at;
    }
    ++at;  // the line feed
    if (!IsBlank(line)) ParseLine(line, file, words);
  }
}

bool ParseObjFile(const char* name, ObjFile* file) {
  file->name = name ? name : "";
  const plat::FileHandle handle =
      plat::OpenFile(file->name, plat::kAccessRead, plat::kShareRead, plat::FileCreation::OpenExisting);
  if (handle == plat::kInvalidFile) return false;
  uint64_t size = 0;
  std::string text;
  // The limit keeps the size within the 32-bit count that ReadFile takes, so the cast below loses
  // nothing.
  bool read = plat::GetFileSize64(handle, &size) && size < 0x7FFFFFFF;
  if (read) {
    text.resize(static_cast<size_t>(size));
    uint32_t got = 0;
    // An empty file counts as read and ends up with just an empty "default" group. A short read
    // fails the whole load.
    read = size == 0 || (plat::ReadFile(handle, text.data(), static_cast<uint32_t>(size), &got) && got == size);
  }
  plat::CloseFile(handle);
  if (!read) return false;
  ParseObjText(text.data(), text.size(), file);
  RecognizeObjBoxes(file);
  CookObjGroups(file);
  return true;
}

void RecognizeObjBoxes(ObjFile* file) {
  for (auto& group : file->groups) TryObjGroupAsBox(*file, group.get());
}

void CookObjGroups(ObjFile* file) {
  for (auto& group : file->groups) {
    // Groups without triangles get neither mesh nor box, and AddObjGroupShape refuses them.
    if (group->box || group->triangles.empty()) continue;
    const std::vector<int32_t> unique = ObjUniqueVertices(*file, *group);
    std::vector<pp::Vec3> points;
    points.reserve(unique.size());
    for (int32_t index : unique) points.push_back(ToSdk(file->vertices[index]));
    // Bounds are set before cooking because the fallback box is built from them.
    BoundsOf(*file, unique, &group->bounds);
    group->mesh = CookConvexMesh(points);
    if (!group->mesh) group->box = BoxFromBounds(group->bounds);
  }
}

// The box is tried before the mesh. The group's name is passed on as the shape's name.
HRESULT AddObjGroupShape(const ObjFile& file, ObjGroup* group, TPXCActor* actor) {
  if (group->triangles.empty()) return E_FAIL;
  if (group->box) {
    AddBoxRecordShape(*group->box, actor, group->name.c_str());
    return 0;
  }
  if (group->mesh) {
    actor->AddConvexShape(group->mesh, PhysicsPose{}, group->name.c_str());
    ReleaseConvexMeshHold(group->mesh);
    return 0;
  }
  PhysicsWarn("Failed to build mesh actor from %s in file %s\n", group->name.c_str(), file.name.c_str());
  return E_FAIL;
}

// ---------------------------------------------------------------------------

TXObjDataStore::TXObjDataStore() : heap_(GetThreadHeap()) {}

// Clears the files through Empty, so they are destroyed under the store's heap scope.
TXObjDataStore::~TXObjDataStore() { Empty(); }

// The caller must hold lock_ and the heap scope. The result stays valid only while the lock is
// held, since a reload or Empty on another thread destroys the file.
ObjFile* TXObjDataStore::FindOrLoad(const char* fileName, bool reload) {
  const std::string name = fileName ? fileName : "";
  for (auto it = files_.begin(); it != files_.end(); ++it) {
    if ((*it)->name != name) continue;
    if (!reload) return it->get();
    // The old copy goes before the new one is parsed, so a failed reload leaves the name unloaded.
    // Failures are not stored, and the next call reads the file again.
    files_.erase(it);
    break;
  }
  auto file = std::make_unique<ObjFile>();
  if (!ParseObjFile(name.c_str(), file.get())) {
    PhysicsWarn("Failed to parse OBJ file: %s!\n", name.c_str());
    return nullptr;
  }
  files_.push_back(std::move(file));
  return files_.back().get();
}

HRESULT TXObjDataStore::LoadFile(const char* fileName, bool reload) {
  std::lock_guard<std::mutex> guard(lock_);
  TEHeapScopeGuard scope(heap_);
  return FindOrLoad(fileName, reload) ? 0 : E_FAIL;
}

// Gives each group its own actor, all at the same pose. Actors made before a failed CreateActor
// stay in the world.
HRESULT TXObjDataStore::CreateActorsFromFile(const char* fileName, TPXCWorld* world, const PhysicsPose& pose,
                                             float density, int32_t shapeGroup) {
  std::lock_guard<std::mutex> guard(lock_);
  TEHeapScopeGuard scope(heap_);
  ObjFile* file = FindOrLoad(fileName, false);
  if (!file || !world) return E_FAIL;
  for (auto& group : file->groups) {
    TPXCActor* actor = world->CreateActor();
    if (!actor) return E_FAIL;
    actor->MakeDynamic(density, false);
    actor->SetInitialPose(pose);
    actor->SetShapeGroup(static_cast<uint8_t>(shapeGroup));
    // An empty "default" group, usual when the text names its groups before any face, ends here:
    // its actor is released and the loop goes on.
    if (Failed(AddObjGroupShape(*file, group.get(), actor))) {
      PhysicsWarn("Failed to build mesh %s from file %s!\n", group->name.c_str(), file->name.c_str());
      world->ReleaseActor(actor);
      continue;
    }
    actor->Sleep();
  }
  return 0;
}

HRESULT TXObjDataStore::AddGroupShape(const char* fileName, const char* groupName, TPXCActor* actor) {
  std::lock_guard<std::mutex> guard(lock_);
  TEHeapScopeGuard scope(heap_);
  ObjFile* file = FindOrLoad(fileName, false);
  ObjGroup* group = file ? FindGroup(*file, groupName) : nullptr;
  if (!group) return E_FAIL;
  // With a null actor the call still loads the file and checks that the group exists.
  if (actor) AddObjGroupShape(*file, group, actor);
  return 0;
}

HRESULT TXObjDataStore::AddGroupShapesByPrefix(const char* fileName, const char* prefix, TPXCActor* actor,
                                               TREAABBox* bounds) {
  std::lock_guard<std::mutex> guard(lock_);
  TEHeapScopeGuard scope(heap_);
  ObjFile* file = FindOrLoad(fileName, false);
  if (!file || !actor) return E_FAIL;
  int32_t added = 0;
  for (auto& group : file->groups) {
    if (!StartsWith(group->name, prefix ? prefix : "")) continue;
    if (Failed(AddObjGroupShape(*file, group.get(), actor))) continue;
    if (bounds) {
      // The first added shape overwrites the caller's bounds, later ones widen them. If nothing is
      // added, the bounds keep their old content.
      if (added == 0) {
        bounds->minimum_ = group->bounds.minimum_;
        bounds->maximum_ = group->bounds.maximum_;
      } else {
        Grow(bounds, group->bounds);
      }
    }
    ++added;
  }
  PhysicsWarn("Added %d shapes with base name %s to actor\n", added, prefix ? prefix : "");
  return added > 0 ? 0 : E_FAIL;
}

HRESULT TXObjDataStore::GetGroupBounds(const char* fileName, const char* groupName, TREAABBox* bounds) {
  std::lock_guard<std::mutex> guard(lock_);
  TEHeapScopeGuard scope(heap_);
  ObjFile* file = FindOrLoad(fileName, false);
  const ObjGroup* group = file ? FindGroup(*file, groupName) : nullptr;
  if (!group) return E_FAIL;
  if (bounds) {
    bounds->minimum_ = group->bounds.minimum_;
    bounds->maximum_ = group->bounds.maximum_;
  }
  return 0;
}

HRESULT TXObjDataStore::DrawGroupEdges(const char* fileName, const char* prefix, TREDebugRenderer* drawer) {
  std::lock_guard<std::mutex> guard(lock_);
  TEHeapScopeGuard scope(heap_);
  ObjFile* file = FindOrLoad(fileName, false);
  if (!file) return E_FAIL;
  bool matched = false;
  for (auto& group : file->groups) {
    if (!StartsWith(group->name, prefix ? prefix : "")) continue;
    // Set before the drawer is checked, so a null drawer can be used to ask whether any group
    // matches.
    matched = true;
    if (!drawer) continue;
    // The modulo closes the triangle: edge 2 runs from corner 2 back to corner 0. Edges shared by
    // two triangles are drawn twice.
    for (const auto& t : group->triangles)
      for (int edge = 0; edge < 3; ++edge)
        drawer->DrawLine(file->vertices[t[edge]], file->vertices[t[(edge + 1) % 3]], kEdgeColour, 0);
  }
  return matched ? 0 : E_FAIL;
}

// Takes lock_, which is not recursive, so it must not be called from a method that already holds
// it. File pointers from FindOrLoad are dead afterwards.
void TXObjDataStore::Empty() {
  std::lock_guard<std::mutex> guard(lock_);
  TEHeapScopeGuard scope(heap_);
  files_.clear();
}

int32_t TXObjDataStore::GetFileCount() {
  std::lock_guard<std::mutex> guard(lock_);
  return static_cast<int32_t>(files_.size());
}

// Joins the two parts without normalising: "packs" and "a/b.obj" give "packs\a/b.obj". An empty
// folder returns the name as it is.
std::string ResolveObjPath(const std::string& packFolder, const std::string& name) {
  if (name.empty() || name[0] == '\\' || name[0] == '/' || (name.size() >= 2 && name[1] == ':')) return {};
  size_t start = 0;
  for (;;) {
    const size_t end = name.find_first_of("\\/", start);
    // Compares whole components, the last one included, so "a/../b" is refused while "a..b"
    // passes.
    if (name.compare(start, end == std::string::npos ? std::string::npos : end - start, "..") == 0) return {};
    if (end == std::string::npos) break;
    start = end + 1;
  }
  std::string path = packFolder;
  if (!path.empty() && path.back() != '\\' && path.back() != '/') path += '\\';
  return path + name;
}
