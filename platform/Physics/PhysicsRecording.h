// The recording back end of the physics SDK, for tests of the wrapper: every
// call is logged (one text per call, bodies named "#n" by creation number),
// dynamic bodies only fall under gravity, and the reports a test injects are
// delivered at the scene's next FetchResults.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/Physics/Physics.h"

namespace plat::physics {

std::unique_ptr<Sdk> CreateRecordingSdk(Allocator* allocator);

// The calls of a recording SDK and of its scenes, bodies and joints.
std::vector<std::string> RecordingLog(const Sdk* sdk);  // a copy: scenes log from other threads
void ClearRecordingLog(Sdk* sdk);
// The log's entries that begin with `prefix`, in order.
std::vector<std::string> RecordingLogOf(const Sdk* sdk, const std::string& prefix);

// Reports delivered at the scene's next FetchResults, in the order injected.
void InjectContact(Scene* scene, Body* a, Body* b, uint32_t events, std::vector<ContactPoint> points = {});
void InjectTrigger(Scene* scene, Body* trigger, Body* other, uint32_t events);
void InjectJointBreak(Scene* scene, Joint* joint, float impulse = 0.0f);

// What the scene's GetDebugRenderable answers from now on (null: none).
void SetRecordingDebugRenderable(Scene* scene, const DebugRenderable* geometry);

// The next call of `operation` ("CreateScene", "CreateActor",
// "CreateConvexMesh", "CreateHeightField", "CreateJoint") answers null; asked twice, the
// next two.
void RefuseNext(Sdk* sdk, const std::string& operation);

// The creation number of a recording body ("#n" in the log).
uint64_t RecordingBodyNumber(const Body* body);

}  // namespace plat::physics
