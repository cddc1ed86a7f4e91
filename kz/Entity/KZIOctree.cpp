/*
 * Files images by bounding sphere into the nodes of a loose-octree grid and answers frustum,
 * sphere and ray queries over them. Each query gives the grid a visitor: the grid offers it nodes,
 * the visitor turns away those the query misses, and ForEachImage goes through the images of the
 * rest. Link and Unlink keep the node lists and raise a change count that running walks watch, so
 * a callback may insert, move or remove images. An image must have its bounding sphere set before
 * it is inserted, and MoveImage must follow a later change of that sphere.
 */
#include "kz/Entity/KZIOctree.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "base/Memory/EHeap.h"

namespace {

// Images still linked in a released node lose their node.
void ReleaseImages(TKZOctreeNode* node) {
  // The next pointer is read before the image's own links are cleared. An image let go here has a
  // null octreeNode, so InsertImage will take it again.
  for (TKZIOctreeImage* image = node->firstImage; image;) {
    TKZIOctreeImage* next = image->next;
    image->octreeNode = nullptr;
    image->previous = image->next = nullptr;
    image = next;
  }
  node->firstImage = nullptr;
}

// Hands each image the node held on entry to the function, in list order,
// safe against the function unlinking or linking images (the visited one or
// any other, which may then be released): once the octree's change count has
// moved, an image is visited only when it is still in the node's list; images
// linked meanwhile are not visited. False when the function asked to stop.
template <class Fn>
bool ForEachImage(TKZOctreeNode& node, const uint32_t& changes, Fn fn) {
  // The list is copied before the first call. A list of up to 16 images fits the array on the
  // stack; a seventeenth sends the whole copy to the vector. Each call has its own copy, so a
  // callback may start another walk.
  int32_t count = 0;
  for (const TKZIOctreeImage* image = node.firstImage; image; image = image->next) ++count;
  constexpr int32_t kInline = 16;
  TKZIOctreeImage* inlined[kInline];
  std::vector<TKZIOctreeImage*> spilled;
  TKZIOctreeImage** held = inlined;
  if (count > kInline) {
    spilled.resize(static_cast<size_t>(count));
    held = spilled.data();
  }
  int32_t n = 0;
  for (TKZIOctreeImage* image = node.firstImage; image; image = image->next) held[n++] = image;
  const uint32_t start = changes;
  for (int32_t i = 0; i < count; ++i) {
    // Say the node holds A, B and C, and the call for A unlinks B. The count has moved, B is not
    // found in the list and is skipped, and C is found and visited. Addresses are compared without
    // reading held[i], which may be gone by then.
    if (changes != start) {
      const TKZIOctreeImage* linked = node.firstImage;
      while (linked && linked != held[i]) linked = linked->next;
      if (!linked) continue;
    }
    if (!fn(held[i])) return false;
  }
  return true;
}

// The walk over the images of the nodes a query enters; the visitor's test
// and the callback decide, a set stop flag ends everything.
class ImageVisitor : public TKZOctreeVisitor {
 public:
  ImageVisitor(const uint32_t& changes, TKZIOctreeCallback callback, void* user)
      : changes_(changes), callback_(callback), user_(user) {}
  virtual bool Passes(const TKZIOctreeImage& image) const = 0;
  bool VisitContent(TKZOctreeNode& node) override {
    // The result false travels from the callback's stop flag through ForEachImage to the grid's
    // walk. An image that fails Passes yields true, so it does not end the walk.
    return ForEachImage(node, changes_, [&](TKZIOctreeImage* image) {
      if (!Passes(*image)) return true;
      bool stop = false;
      callback_(image, user_, &stop);
      return !stop;
    });
  }

 private:
  const uint32_t& changes_;
  TKZIOctreeCallback callback_;
  void* user_;
};

}  // namespace

bool TKZIOctreeImage::AcceptsQuery(uint32_t) { return true; }
void TKZIOctreeImage::PickTest(const TKZPickProbe&, TKZPickResult*) {}

// The grid is given freeNodes_, which is declared before it and so is built earlier and destroyed
// later. ReleaseImages goes in as a hook, through which the grid has images let go of their node.
TKZIOctree::TKZIOctree()
    : grid_(this, freeNodes_, TKZOctreeGrid::Hooks{&CreateOctreeNodeBuffer<TKZIOctreeNodeBuffer>, &ReleaseImages}) {}

TKZIOctree::~TKZIOctree() { grid_.FreeGrid(); }

bool TKZIOctree::SetupGrid(int32_t cellSize, int32_t smallestNodeSize, const TEVector3& minimum,
                           const TEVector3& maximum) {
  return grid_.SetupGrid(cellSize, smallestNodeSize, minimum, maximum);
}

void TKZIOctree::FreeGrid() { grid_.FreeGrid(); }

void TKZIOctree::Link(TKZOctreeNode* node, TKZIOctreeImage* image) {
  ++changes_;
  image->previous = nullptr;
  image->next = node->firstImage;
  if (node->firstImage) node->firstImage->previous = image;
  node->firstImage = image;
  image->octreeNode = node;
}

// The image must be in a node, since octreeNode is read without a test. The head, previous and
// next cases are independent, so a sole image passes the first and leaves the list empty.
void TKZIOctree::Unlink(TKZIOctreeImage* image) {
  ++changes_;
  TKZOctreeNode* node = image->octreeNode;
  if (node->firstImage == image) node->firstImage = image->next;
  if (image->previous) image->previous->next = image->next;
  if (image->next) image->next->previous = image->previous;
  image->octreeNode = nullptr;
  image->previous = image->next = nullptr;
}

void TKZIOctree::InsertImage(TKZIOctreeImage* image) {
  // An image that already has a node is left where it is, even if its sphere has changed;
  // MoveImage deals with that.
  if (!image || image->octreeNode) return;
  Link(grid_.FindNode(image->boundingSphere.centre, image->boundingSphere.radius), image);
}

void TKZIOctree::RemoveImage(TKZIOctreeImage* image) {
  // The node is taken first because Unlink clears octreeNode, and pruning still needs it.
  TKZOctreeNode* node = image ? image->octreeNode : nullptr;
  if (!node) return;
  Unlink(image);
  if (node->owner) node->owner->PruneIfEmpty(node);
}

void TKZIOctree::MoveImage(TKZIOctreeImage* image) {
  TKZOctreeNode* node = image ? image->octreeNode : nullptr;
  if (!node) return;
  const TRESphere& sphere = image->boundingSphere;
  // The usual small move ends here without touching a list: the radius still asks for this depth
  // and the centre still fits. The outside and big nodes never take this way out, so an image in
  // them is looked up afresh on every move.
  if (grid_.WantedDepth(sphere.radius) == node->depth && node != grid_.GetOutsideNode() &&
      node != grid_.GetBigNode() && TKZOctreeGrid::Fits(*node, sphere.centre))
    return;
  // The old node is still used after the search and the unlinking, so it is pinned until then. The
  // pin is dropped before PruneIfEmpty, so that it does not count as a use of the node.
  ++node->pinCount;
  TKZOctreeNode* target = grid_.FindNode(sphere.centre, sphere.radius);
  if (target != node) {
    Unlink(image);
    Link(target, image);
  }
  --node->pinCount;
  grid_.PruneIfEmpty(node);
}

void TKZIOctree::VisitFrustum(const TREViewFrustum& frustum, TKZIOctreeCallback callback, void* user) {
  if (!callback) return;
  class FrustumVisitor final : public ImageVisitor {
   public:
    FrustumVisitor(const uint32_t& n, const TREViewFrustum& f, TKZIOctreeCallback c, void* u)
        : ImageVisitor(n, c, u), f_(f) {}
    bool Enters(const TKZOctreeNode& node) override { return ViewFrustumTestBox(f_, node.maximum, node.minimum); }
    bool Passes(const TKZIOctreeImage& image) const override {
      return ViewFrustumTestSphere(f_, image.boundingSphere.centre, image.boundingSphere.radius);
    }

   private:
    const TREViewFrustum& f_;
  } visitor(changes_, frustum, callback, user);
  // The box around the frustum bounds the walk coarsely; Enters then tests node boxes and Passes
  // the image spheres against the planes. The helpers used here take the maximum before the
  // minimum.
  TEVector3 low, high;
  ViewFrustumGetBounds(frustum, &high, &low);
  grid_.Walk(low, high, visitor, true);
}

void TKZIOctree::VisitSphere(const TRESphere& sphere, TKZIOctreeCallback callback, void* user) {
  if (!callback) return;
  class SphereVisitor final : public ImageVisitor {
   public:
    SphereVisitor(const uint32_t& n, const TRESphere& s, TKZIOctreeCallback c, void* u)
        : ImageVisitor(n, c, u), s_(s) {}
    bool Enters(const TKZOctreeNode& node) override { return SphereIntersectsBox(s_, node.minimum, node.maximum); }
    bool Passes(const TKZIOctreeImage& image) const override { return SpheresOverlap(image.boundingSphere, s_); }

   private:
    // Held by value, so a callback that changes the caller's sphere, perhaps an image's own
    // bounding sphere, does not alter the query halfway.
    TRESphere s_;
  } visitor(changes_, sphere, callback, user);
  const TEVector3 low = {sphere.centre.x - sphere.radius, sphere.centre.y - sphere.radius,
                         sphere.centre.z - sphere.radius};
  const TEVector3 high = {sphere.centre.x + sphere.radius, sphere.centre.y + sphere.radius,
                          sphere.centre.z + sphere.radius};
  grid_.Walk(low, high, visitor, true);
}

bool TKZIOctree::PickRay(const TKZPickProbe& probe, TKZPickResult* result) {
  if (!result) return false;
  const TKZPickResult start = *result;
  // An endless ray gets a finite length, because the end point below multiplies it by the
  // direction: a zero component times infinity would give NaN.
  const float length = std::isfinite(probe.length) ? probe.length : 65535.0f;
  class RayVisitor final : public TKZOctreeVisitor {
   public:
    RayVisitor(const uint32_t& n, const TKZPickProbe& p, TKZPickResult* r, float length)
        : changes_(n), p_(p), r_(r), length_(length) {}
    bool Enters(const TKZOctreeNode& node) override {
      float entry;
      // A node that the ray enters beyond the nearest hit is skipped. With a hit at 10, a node
      // entered at 12 is left out, while one entered at exactly 10 is still searched.
      return SegmentBoxEntry(p_.origin, p_.direction, length_, node.minimum, node.maximum, &entry) &&
             !(r_->distance < entry);
    }
    bool VisitContent(TKZOctreeNode& node) override {
      return ForEachImage(node, changes_, [&](TKZIOctreeImage* image) {
        // The cheap tests come before the image's own PickTest. The walk goes on after a hit,
        // since an image visited later may be nearer.
        if ((!p_.accept || p_.accept(image->GetImageObject(), p_.acceptUser)) && image->AcceptsQuery(p_.filter) &&
            RaySphereDistance(image->boundingSphere, p_.origin, p_.direction) <= length_)
          image->PickTest(p_, r_);
        return true;
      });
    }

   private:
    const uint32_t& changes_;
    const TKZPickProbe& p_;
    TKZPickResult* r_;
    float length_;
  } visitor(changes_, probe, result, length);
  const TEVector3 end = {probe.origin.x + probe.direction.x * length, probe.origin.y + probe.direction.y * length,
                         probe.origin.z + probe.direction.z * length};
  const TEVector3 low = {std::fmin(probe.origin.x, end.x), std::fmin(probe.origin.y, end.y),
                         std::fmin(probe.origin.z, end.z)};
  const TEVector3 high = {std::fmax(probe.origin.x, end.x), std::fmax(probe.origin.y, end.y),
                          std::fmax(probe.origin.z, end.z)};
  grid_.Walk(low, high, visitor, true);
  // Tells whether this pick changed the result. If the caller passes in an earlier hit and nothing
  // beats it, the answer is false.
  return result->object != start.object || result->distance != start.distance;
}
