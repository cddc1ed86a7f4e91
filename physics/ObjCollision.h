// Collision pieces from OBJ text files ("v", "g" and "f" lines): each named
// group of faces is one piece, a box when its faces form one, otherwise the
// convex hull of its vertices. One store per process keeps the files parsed
// by name; it is emptied when the last world goes.
//
// Line rules: a line is split at every single space (two spaces give an
// empty word, which counts). "v" needs exactly 4 words; "g" names the group
// by the remaining words joined by one space; "f" needs 4 words or more, each
// entry's leading integer minus 1 is a vertex index, and the polygon is
// fanned from its first vertex. A face naming a vertex outside the file's
// vertices (so far) is skipped. Faces before any "g" are in "default".
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "physics/PhysicsWorld.h"
#include "render/Device/REBoxTests.h"
#include "render/Geometry/REGeometry.h"

class TREDebugRenderer;

struct ObjGroup {
  std::string name;
  std::vector<std::array<int32_t, 3>> triangles;
  std::unique_ptr<TREOrientedBox> box;
  plat::physics::ConvexMesh* mesh = nullptr;  // held until a shape takes it
  TREAABBox bounds;
};

struct ObjFile {
  std::string name;
  std::vector<TEVector3> vertices;
  std::vector<std::unique_ptr<ObjGroup>> groups;
  ObjGroup* current = nullptr;
};

// The "default" group, then the text's lines; no boxes or meshes yet.
void ParseObjText(const char* text, size_t size, ObjFile* file);
// Reads the file whole (through the engine's paths) and parses it, then
// recognises boxes and cooks the rest. False when it cannot be read.
bool ParseObjFile(const char* name, ObjFile* file);
// Every group whose distinct corners (0.1 apart on some axis) are eight and
// whose faces point three perpendicular ways becomes a box.
void RecognizeObjBoxes(ObjFile* file);
// Every other group with triangles gets a cooked hull, or a box from its
// bounds when cooking fails.
void CookObjGroups(ObjFile* file);
// The group's shape on the actor: E_FAIL without triangles or shape.
HRESULT AddObjGroupShape(const ObjFile& file, ObjGroup* group, TPXCActor* actor);

// The corners of a group's triangles, merged within 0.1 on every axis.
std::vector<int32_t> ObjUniqueVertices(const ObjFile& file, const ObjGroup& group);

class TPXCObjDataStore {
 public:
  virtual ~TPXCObjDataStore() = default;
  virtual HRESULT LoadFile(const char* fileName, bool reload) = 0;
  // One dynamic actor per group, asleep at the next step.
  virtual HRESULT CreateActorsFromFile(const char* fileName, TPXCWorld* world, const PhysicsPose& pose, float density,
                                       int32_t shapeGroup) = 0;
  virtual HRESULT AddGroupShape(const char* fileName, const char* groupName, TPXCActor* actor) = 0;
  virtual HRESULT AddGroupShapesByPrefix(const char* fileName, const char* prefix, TPXCActor* actor,
                                         TREAABBox* bounds) = 0;
  virtual HRESULT GetGroupBounds(const char* fileName, const char* groupName, TREAABBox* bounds) = 0;
  virtual HRESULT DrawGroupEdges(const char* fileName, const char* prefix, TREDebugRenderer* drawer) = 0;
};

class TXObjDataStore final : public TPXCObjDataStore {
 public:
  static constexpr uint32_t kEdgeColour = 0xFFFF00FF;

  TXObjDataStore();
  ~TXObjDataStore() override;
  HRESULT LoadFile(const char* fileName, bool reload) override;
  HRESULT CreateActorsFromFile(const char* fileName, TPXCWorld* world, const PhysicsPose& pose, float density,
                               int32_t shapeGroup) override;
  HRESULT AddGroupShape(const char* fileName, const char* groupName, TPXCActor* actor) override;
  HRESULT AddGroupShapesByPrefix(const char* fileName, const char* prefix, TPXCActor* actor,
                                 TREAABBox* bounds) override;
  HRESULT GetGroupBounds(const char* fileName, const char* groupName, TREAABBox* bounds) override;
  HRESULT DrawGroupEdges(const char* fileName, const char* prefix, TREDebugRenderer* drawer) override;

  // Destroys every loaded file (the last world went).
  void Empty();
  int32_t GetFileCount();

 private:
  ObjFile* FindOrLoad(const char* fileName, bool reload);

  TEHeap* heap_;
  std::vector<std::unique_ptr<ObjFile>> files_;
  std::mutex lock_;
};

// The process's store (null outside InitializePXC ... ShutdownPXC).
TXObjDataStore* GetObjDataStore();

// The path of an OBJ file named by pack data, inside the pack's folder:
// empty for an absolute name or one with a ".." component.
std::string ResolveObjPath(const std::string& packFolder, const std::string& name);
