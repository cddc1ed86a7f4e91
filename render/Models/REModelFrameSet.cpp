/*
 * Keeps a model's frames as a flat array joined by parent, first child and next sibling indices,
 * and computes their matrices from it. Frames enter one at a time, by merging the frames of meshes
 * by name, or from a stream, where the links are checked before use. Name hashes and the matrix
 * count are derived from the array and must be rebuilt after changes; suspending delays this until
 * the last matching resume. Once the meshes are merged, a matrix map can be built that leads from
 * a mesh's bone slots to the model's matrix indices.
 */
#include "render/Models/REModelFrameSet.h"

#include <strings.h>

#include <cstring>
#include <string>
#include <unordered_map>

#include "base/Storage/EStorageStream.h"
#include "base/System/EDebug.h"
#include "base/Text/EString.h"
#include "render/Models/REModelLinks.h"
#include "render/Resources/REMeshResource.h"

namespace {

// Small sets grow in fixed steps and large ones by a quarter. Starting from 0 the capacities run
// 4, 8, 12, 28, 44, 60, 76, 95.
int32_t GrownCapacity(int32_t capacity) {
  if (capacity < 9) return capacity + 4;
  if (capacity < 65) return capacity + 16;
  return capacity + capacity / 4;
}

}  // namespace

uint32_t FrameNameHash(const char* name) {
  const uint32_t hash = HashStringDjb2(name);
  // Zero is never returned for a name, so a zero entry in the hash array cannot match one.
  return hash == 0 ? 1 : hash;
}

void TREModelFrameSet::SetCapacity(int32_t n) {
  // A request below the current count is raised to it, so no frame is lost. A change of capacity
  // moves the frames, which ends the life of pointers and references into the array.
  if (n < GetCount()) n = GetCount();
  if (n == capacity_) return;
  std::vector<TREModelFrame> grown;
  grown.reserve(static_cast<size_t>(n));
  grown.assign(frames_.begin(), frames_.end());
  frames_.swap(grown);
  capacity_ = n;
}

int32_t TREModelFrameSet::AddFrame(const TEMatrix4x4& local, const char* name, int32_t parent) {
  const int32_t count = GetCount();
  // A parent must already be in the set, so frames added here stand after their parent in the
  // array. Parent -1 makes a root.
  if (parent != -1 && (parent < 0 || parent >= count)) return -1;

  // The record is filled before the array grows: the matrix and the name may
  // be one of this set's own frames, which growing moves.
  TREModelFrame frame;
  // SerializeFields writes whole records as raw bytes, so the unused tail of the name and the
  // fields not set below need defined values.
  std::memset(&frame, 0, sizeof frame);
  frame.local = local;
  QuaternionFromRotationMatrix(frame.local, &frame.rotation);
  // The translation is row 3 of the matrix. Rotation and position are taken from the local matrix
  // once, here, so they do not follow later changes to it.
  frame.position = {frame.local.m[3][0], frame.local.m[3][1], frame.local.m[3][2]};
  if (name) {
    std::strncpy(frame.name, name, sizeof frame.name - 1);
    frame.name[sizeof frame.name - 1] = 0;
  }
  frame.matrixIndex = -1;
  frame.parent = parent;
  frame.nextSibling = -1;
  frame.firstChild = -1;
  if (count == capacity_) SetCapacity(GrownCapacity(capacity_));
  frames_.push_back(frame);

  // Taken after the push, because growing the array would leave the pointer dangling. The walk
  // goes to the end of the chain, so siblings keep the order in which they were added.
  int32_t* link = parent == -1 ? &firstRoot_ : &frames_[static_cast<size_t>(parent)].firstChild;
  while (*link != -1) link = &frames_[static_cast<size_t>(*link)].nextSibling;
  *link = count;

  if (suspendCount_ == 0) RebuildDerived();
  return count;
}

void TREModelFrameSet::AssignMatrixIndex(int32_t frame) {
  if (frame < 0 || frame >= GetCount()) return;
  // Hands out the next free index. The caller must make sure that the frame has none yet, since a
  // second call would replace its index and leave the old one unused.
  frames_[static_cast<size_t>(frame)].matrixIndex = matrixCount_++;
}

void TREModelFrameSet::RebuildDerived() {
  matrixCount_ = 0;
  hashes_.resize(frames_.size());
  for (size_t i = 0; i < frames_.size(); ++i) {
    // The count is the highest index plus one, not the number of frames that have a matrix:
    // indices 0, 3 and -1 give 4. Arrays indexed by matrix index need that size.
    if (frames_[i].matrixIndex + 1 > matrixCount_) matrixCount_ = frames_[i].matrixIndex + 1;
    hashes_[i] = FrameNameHash(frames_[i].name);
  }
}

void TREModelFrameSet::Resume() {
  // Suspensions nest, and only the last resume rebuilds. A resume without a suspension does
  // nothing.
  if (suspendCount_ > 0 && --suspendCount_ == 0) RebuildDerived();
}

void TREModelFrameSet::Clear() {
  // Swapping with an empty vector gives the memory back, which clear() alone would not do. The
  // suspend count is kept, so a pending resume still matches.
  std::vector<TREModelFrame>().swap(frames_);
  std::vector<uint32_t>().swap(hashes_);
  capacity_ = 0;
  firstRoot_ = -1;
  matrixCount_ = 0;
}

int32_t TREModelFrameSet::FindFrame(const char* name) const {
  if (!name) return -1;
  const uint32_t hash = FrameNameHash(name);
  // Searches from the end, so the last of several equal names wins, as in NameIndex.
  for (int32_t i = GetCount() - 1; i >= 0; --i) {
    // The hash narrows an exact-case match; names differing in case only are
    // compared in full.
    const TREModelFrame& frame = frames_[static_cast<size_t>(i)];
    // The size test covers frames added while suspended, which have no hash yet. A missing or
    // stale hash costs only the shortcut, since the full comparison below still finds the name.
    if (static_cast<size_t>(i) < hashes_.size() && hashes_[static_cast<size_t>(i)] == hash &&
        std::strcmp(frame.name, name) == 0)
      return i;
    if (strcasecmp(frame.name, name) == 0) return i;
  }
  return -1;
}

// Asking for -1 finds the last frame that has no matrix, so callers should pass a real index.
int32_t TREModelFrameSet::FindFrameByMatrixIndex(int32_t matrixIndex) const {
  for (int32_t i = GetCount() - 1; i >= 0; --i)
    if (frames_[static_cast<size_t>(i)].matrixIndex == matrixIndex) return i;
  return -1;
}

// The result -1 covers two cases: no frame has the name, or the frame exists but has no matrix.
int32_t TREModelFrameSet::GetFrameMatrixIndex(const char* name) const {
  const int32_t frame = FindFrame(name);
  return frame < 0 ? -1 : frames_[static_cast<size_t>(frame)].matrixIndex;
}

// Writes only the entries of frames that have a matrix, so out must hold GetMatrixCount() matrices
// and the other entries keep their old content. A null parent matrix leaves the start frame at its
// local matrix.
int32_t TREModelFrameSet::ComputeFrameMatrices(int32_t frame, const TEMatrix4x4* parentMatrix,
                                               TEMatrix4x4* out) const {
  // Depth-first over the subtree with an explicit path: 64 steps on the
  // stack, deeper paths moved to the heap. A stored set may be one chain of
  // thousands of frames, and poses are built on the simulation thread's
  // small stack.
  const int32_t count = GetCount();
  if (frame < 0 || frame >= count) return 0;
  struct Step {
    int32_t frame;
    TEMatrix4x4 result;
  };
  auto compute = [&](int32_t f, const TEMatrix4x4* parent, Step* step) {
    const TREModelFrame& record = frames_[static_cast<size_t>(f)];
    step->frame = f;
    if (parent)
      MatrixMultiply(record.local, *parent, &step->result);
    else
      step->result = record.local;
    // A frame without a matrix index still has its result kept on the path, because its children
    // are placed relative to it.
    if (record.matrixIndex >= 0) out[record.matrixIndex] = step->result;
  };
  auto valid = [count](int32_t f) { return f >= 0 && f < count; };
  constexpr size_t kInlineSteps = 64;
  Step inlineSteps[kInlineSteps];
  std::vector<Step> heapSteps;
  Step* path = inlineSteps;
  size_t capacity = kInlineSteps;
  size_t depth = 0;
  auto push = [&](const Step& step) {
    if (depth == capacity) {
      // The inline steps are copied only at the first overflow, when 64 become 128. Later
      // doublings rely on resize to keep what the vector already holds.
      if (path == inlineSteps) heapSteps.assign(inlineSteps, inlineSteps + depth);
      capacity *= 2;
      heapSteps.resize(capacity);
      path = heapSteps.data();
    }
    path[depth++] = step;
  };
  // Results are computed into this separate step and then pushed, since a push may move the path
  // while the parent's matrix is still being read from it.
  Step step;
  compute(frame, parentMatrix, &step);
  push(step);
  int32_t next = frames_[static_cast<size_t>(frame)].firstChild;
  for (;;) {
    if (valid(next)) {
      compute(next, &path[depth - 1].result, &step);
      push(step);
      next = frames_[static_cast<size_t>(next)].firstChild;
      continue;
    }
    // The top frame's subtree is done: on to its next sibling (the start
    // frame's siblings are not part of its subtree).
    if (depth == 1) return 0;
    // Read before the pop, so the sibling is then computed against the parent that becomes the
    // top. With frame 0 over 1 and 2, the path 0, 1 shrinks to 0 and frame 2 uses the result of 0.
    next = frames_[static_cast<size_t>(path[depth - 1].frame)].nextSibling;
    --depth;
  }
}

int32_t TREModelFrameSet::ComputeAllFrameMatrices(TEMatrix4x4* out) const {
  // Roots are chained through nextSibling like children. Having no parent matrix, their results
  // are in model space.
  for (int32_t root = firstRoot_; root >= 0 && root < GetCount(); root = frames_[static_cast<size_t>(root)].nextSibling)
    ComputeFrameMatrices(root, nullptr, out);
  return 0;
}

int32_t TREModelFrameSet::ComputeFrameModelMatrix(int32_t frame, TEMatrix4x4* out) const {
  if (frame < 0 || frame >= GetCount()) return -1;
  TEMatrix4x4 result = frames_[static_cast<size_t>(frame)].local;
  // Walks up the parents and multiplies from the right: for a chain 2 under 1 under 0 the result
  // is local 2 times local 1 times local 0. This needs no matrix index, so it works for frames
  // that have none.
  for (int32_t p = frames_[static_cast<size_t>(frame)].parent; p >= 0; p = frames_[static_cast<size_t>(p)].parent)
    MatrixMultiply(result, frames_[static_cast<size_t>(p)].local, &result);
  *out = result;
  return 0;
}

// Guards the walks in this class, which follow links without looking for loops. An empty set is
// valid only without a first root.
bool TREModelFrameSet::LinksAreValid() const {
  const int32_t count = GetCount();
  auto inRange = [count](int32_t i) { return i >= -1 && i < count; };
  if (count == 0) return firstRoot_ == -1;
  if (firstRoot_ < 0 || firstRoot_ >= count) return false;
  for (const TREModelFrame& f : frames_)
    if (!inRange(f.parent) || !inRange(f.nextSibling) || !inRange(f.firstChild) || !inRange(f.matrixIndex))
      return false;
  // Every frame reached exactly once from the roots, each under its parent.
  std::vector<uint8_t> seen(static_cast<size_t>(count), 0);
  std::vector<int32_t> pending;
  int32_t reached = 0;
  for (int32_t r = firstRoot_; r != -1; r = frames_[static_cast<size_t>(r)].nextSibling) {
    // The test for seen frames comes before the next step, so a chain that loops back on itself is
    // refused instead of being followed forever.
    if (seen[static_cast<size_t>(r)] || frames_[static_cast<size_t>(r)].parent != -1) return false;
    seen[static_cast<size_t>(r)] = 1;
    ++reached;
    pending.push_back(r);
  }
  while (!pending.empty()) {
    const int32_t f = pending.back();
    pending.pop_back();
    for (int32_t c = frames_[static_cast<size_t>(f)].firstChild; c != -1;
         c = frames_[static_cast<size_t>(c)].nextSibling) {
      if (seen[static_cast<size_t>(c)] || frames_[static_cast<size_t>(c)].parent != f) return false;
      seen[static_cast<size_t>(c)] = 1;
      ++reached;
      pending.push_back(c);
    }
  }
  // Frames that only link to each other are never reached: with 3 frames where 1 and 2 form such a
  // loop beside root 0, reached is 1 and the set is refused.
  return reached == count;
}

void TREModelFrameSet::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeIntDefault(firstRoot_, -1, 20);
  int32_t count = GetCount();
  stream->SerializeInt(count, 21);
  const bool reading = stream->HasMode(kStorageModeRead);
  if (reading) {
    // Computed in 64 bits so that a huge stored count cannot overflow the product and pass the
    // size test. The test comes before the allocation, so the count cannot ask for more memory
    // than the stream has data for.
    const int64_t bytes = static_cast<int64_t>(count) * static_cast<int64_t>(sizeof(TREModelFrame));
    if (count < 0 || bytes > stream->GetAvailableBytes(22)) {
      if (count != 0) DebugPrintf("Frame set: stored count %d does not fit its block\n", 1, count);
      count = 0;
    }
    frames_.assign(static_cast<size_t>(count), TREModelFrame{});
    capacity_ = count;
  }
  if (!frames_.empty())
    stream->SerializeBytes(frames_.data(), static_cast<int32_t>(frames_.size() * sizeof(TREModelFrame)), 22,
                           "32c23f4i4c");
  // Writing ends here; the checks and the rebuild below concern only frames that were just read.
  if (!reading) return;
  // A stored name may fill its whole field, and the lookups read names as terminated strings.
  for (TREModelFrame& frame : frames_) frame.name[sizeof frame.name - 1] = 0;
  if (stream->HasFailed() || !LinksAreValid()) {
    if (!frames_.empty() || firstRoot_ != -1) DebugPrintf("Frame set: stored links refused\n", 1);
    // A set with bad links is dropped whole, and the reader goes on with an empty one.
    Clear();
  }
  RebuildDerived();
}

// ---- Merging mesh frames -----------------------------------------------------

namespace {

// Copies the mesh's stored floats into the matrix type that AddFrame takes.
TEMatrix4x4 MeshFrameLocal(const TREMeshFrame& frame) {
  TEMatrix4x4 m;
  std::memcpy(m.m, frame.local, sizeof m.m);
  return m;
}

// The mesh frame's name, terminated inside its field.
const char* MeshFrameName(const TREMeshFrame& frame, char (&buffer)[32]) {
  std::memcpy(buffer, frame.name, sizeof buffer);
  buffer[sizeof buffer - 1] = 0;
  return buffer;
}

}  // namespace

// The model frames by name with case folded, the last of equal names kept:
// the lookups of a merge while the set is suspended and its hashes are stale.
class TREModelFrameSet::NameIndex {
 public:
  explicit NameIndex(const TREModelFrameSet& set) {
    for (int32_t i = 0; i < set.GetCount(); ++i) Insert(set.GetFrame(i).name, i);
  }
  // A later insert replaces an earlier one, which is what keeps the last of equal names.
  void Insert(const char* name, int32_t index) { indices_[Folded(name)] = index; }
  int32_t Find(const char* name) const {
    const auto found = indices_.find(Folded(name));
    return found == indices_.end() ? -1 : found->second;
  }

 private:
  static std::string Folded(const char* name) {
    std::string folded(name);
    // Only A to Z are folded; other bytes have to match exactly.
    for (char& c : folded)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return folded;
  }
  std::unordered_map<std::string, int32_t> indices_;
};

// Finds or adds the model frame with the mesh frame's name. An existing frame keeps its own local
// matrix and parent, so the first mesh to bring a name decides its place; later ones can only
// raise its level or give it a matrix.
int32_t TREModelFrameSet::MergeOneMeshFrame(const TREMeshFrameSet& mesh, int32_t frame, std::vector<uint8_t>& visited,
                                            NameIndex& names) {
  const TREMeshFrame& source = mesh.frames[static_cast<size_t>(frame)];
  visited[static_cast<size_t>(frame)] = 1;
  const int32_t meshCount = static_cast<int32_t>(mesh.frames.size());
  char name[32];
  MeshFrameName(source, name);
  int32_t index = names.Find(name);
  if (index < 0) {
    // The parent is looked up by name in the model, not by its mesh index. If the mesh frame has
    // no parent, or the model does not know it, the new frame becomes a root.
    int32_t parent = -1;
    if (source.parent >= 0 && source.parent < meshCount) {
      char parentName[32];
      parent = names.Find(MeshFrameName(mesh.frames[static_cast<size_t>(source.parent)], parentName));
    }
    index = AddFrame(MeshFrameLocal(source), name, parent);
    if (index < 0) return -1;
    // Indexed at once, so that children merged next can find this frame as their parent.
    names.Insert(frames_[static_cast<size_t>(index)].name, index);
  }
  TREModelFrame& target = frames_[static_cast<size_t>(index)];
  if (source.level > target.level) target.level = source.level;
  const int32_t slots = mesh.GetBoneSlotCount();
  // A matrix is given when the frame's flag bit 0 is set, when the mesh has bone slots and the
  // frame owns one, or when the mesh has no slots but names a frameIndexB. In the last case every
  // frame merged from that mesh gets one. Frames that already have an index keep it, so earlier
  // maps stay valid.
  if (target.matrixIndex < 0 &&
      ((source.flags & 1) != 0 || (slots > 0 && source.matrixIndex >= 0) || (slots == 0 && mesh.frameIndexB != -1)))
    AssignMatrixIndex(index);
  return index;
}

int32_t TREModelFrameSet::MergeMeshFrame(const TREMeshFrameSet& mesh, int32_t frame, std::vector<uint8_t>& visited,
                                         NameIndex& names) {
  const int32_t index = MergeOneMeshFrame(mesh, frame, visited, names);
  if (index < 0) return -1;
  // Depth first with one child cursor per level on the heap, so that a long
  // mesh chain does not deepen the call stack. A child that cannot be added
  // ends its parent's chain.
  const int32_t meshCount = static_cast<int32_t>(mesh.frames.size());
  std::vector<int32_t> cursors;
  cursors.push_back(mesh.frames[static_cast<size_t>(frame)].firstChild);
  while (!cursors.empty()) {
    const int32_t child = cursors.back();
    // The visited marks end chains that loop in the mesh data, and out-of-range links end a chain
    // in the same way as -1.
    if (child < 0 || child >= meshCount || visited[static_cast<size_t>(child)]) {
      cursors.pop_back();
      continue;
    }
    // The cursor moves on before the child's own children are pushed, since the push may move the
    // vector and the level must resume at the next sibling.
    cursors.back() = mesh.frames[static_cast<size_t>(child)].nextSibling;
    if (MergeOneMeshFrame(mesh, child, visited, names) < 0) {
      cursors.pop_back();
      continue;
    }
    cursors.push_back(mesh.frames[static_cast<size_t>(child)].firstChild);
  }
  return index;
}

int32_t TREModelFrameSet::MergeMeshFrameSet(const TREMeshFrameSet& mesh) {
  const int32_t meshCount = static_cast<int32_t>(mesh.frames.size());
  if (mesh.frameIndexA < 0 || mesh.frameIndexA >= meshCount) return -1;
  // Without the suspension each added frame would rebuild all hashes. The matrix count stays right
  // meanwhile, because AssignMatrixIndex advances it itself.
  Suspend();
  NameIndex names(*this);
  std::vector<uint8_t> visited(static_cast<size_t>(meshCount), 0);
  int32_t result = -1;
  // The result is the model index for the last root merged, or -1 if that one could not be added.
  for (int32_t root = mesh.frameIndexA; root >= 0 && root < meshCount && !visited[static_cast<size_t>(root)];
       root = mesh.frames[static_cast<size_t>(root)].nextSibling)
    result = MergeMeshFrame(mesh, root, visited, names);
  Resume();
  return result;
}

// Looks frames up by name in the model, so the mesh should be merged first; names that are not
// found give -1, which drawing turns into the identity. The old content of the map is dropped.
void BuildMatrixMap(TREModelMatrixMap* map, const TREMeshFrameSet& mesh, const TREModelFrameSet& model) {
  map->SetCount(0);
  const int32_t slots = mesh.GetBoneSlotCount();
  const int32_t meshCount = static_cast<int32_t>(mesh.frames.size());
  char name[32];
  if (slots == 0) {
    // A mesh without slots or a frameIndexB gets an empty map and is drawn at the model's world
    // matrix. With a frameIndexB it gets exactly one entry, the case in which a rigid mesh follows
    // a frame.
    if (mesh.frameIndexB == -1) return;
    int32_t index = -1;
    if (mesh.frameIndexB >= 0 && mesh.frameIndexB < meshCount)
      index = model.GetFrameMatrixIndex(MeshFrameName(mesh.frames[static_cast<size_t>(mesh.frameIndexB)], name));
    map->Add(index);
    return;
  }
  map->SetCount(slots);
  // A slot past the offsets grows the map, but no further than one slot per
  // frame beyond them: a damaged slot number does not size the map.
  const int64_t limit = static_cast<int64_t>(slots) + meshCount;
  for (const TREMeshFrame& frame : mesh.frames) {
    // With 4 slots and 10 mesh frames the limit is 14: slot 13 is still stored, while slot 14 is
    // ignored.
    if (frame.matrixIndex < 0 || frame.matrixIndex >= limit) continue;
    map->SetAt(frame.matrixIndex, model.GetFrameMatrixIndex(MeshFrameName(frame, name)));
  }
}
