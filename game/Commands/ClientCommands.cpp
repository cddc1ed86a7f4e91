/*
 * Gives the client commands their type ids and flags, moves their fields to and from a stream, and
 * registers their classes. One SerializeFields serves both directions: the stream's mode decides
 * whether values are written or filled in, the base class goes first, and the fields follow under
 * fixed numbers. HasChangedFrom lets a caller tell a repeated command from a new one by comparing
 * it with the one before. Registration runs once, object classes first and then the network
 * classes, whose order must be the same on every peer.
 */
#include "game/Commands/ClientCommands.h"

#include "base/Storage/EStorageStream.h"
#include "kz/Network/KZNetCommandClassTable.h"

namespace {

// The values are sums of bits: 1 networked, 2 state, 4 queued and 8 held. So 7 is 1 + 2 + 4, and
// 15 is the same with held added.
constexpr uint8_t kFlagsHeld = 15;      // networked, state, queued, held
constexpr uint8_t kFlagsState = 7;      // networked, state, queued
constexpr uint8_t kFlagsNetworked = 1;  // networked, neither state nor queued
constexpr uint8_t kFlagsLocal = 4;      // queued, never networked

// The previous command as T when it is of T's class, else null.
template <class T>
const T* Same(TKZClientCommand* previous) {
  // The class is tested before the cast, so a previous command of another type gives null, as a
  // missing one does. The callers take null as a change.
  return previous && previous->IsKindOf(T::kClassId) ? static_cast<const T*>(previous) : nullptr;
}

// An exact comparison without tolerance: the smallest difference in either part counts as a
// change.
bool Equal(const TEVector2& a, const TEVector2& b) { return a.x == b.x && a.y == b.y; }

// No root is taken, so the limits this is compared with have to be squares as well.
float SquaredDistance(const TEVector3& a, const TEVector3& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz;
}

bool IsReading(TEStorageStream* stream) { return stream->HasMode(kStorageModeRead); }

}  // namespace

// ---------------------------------------------------------------------------

TMoveCommand::TMoveCommand() : TClientCommand(1, kFlagsHeld) {}
// The same calls write and read, so the order and the numbers are the format. Altering either here
// changes both directions at once, and a peer built with the former layout no longer agrees.
void TMoveCommand::SerializeFields(TEStorageStream* stream) {
  TClientCommand::SerializeFields(stream);
  stream->SerializeVector2Alias(direction, 21);
  stream->SerializeFloatAlias(strength, 22);
}
bool TMoveCommand::HasChangedFrom(TKZClientCommand* previous) {
  const auto* last = Same<TMoveCommand>(previous);
  // Null has to be ruled out first, as the other tests read through last. The first command of a
  // run therefore counts as changed.
  return !last || last->strength != strength || !Equal(last->direction, direction);
}

TActionCommand::TActionCommand() : TClientCommand(2, kClientCommandFlagsDefault) {}
void TActionCommand::SerializeFields(TEStorageStream* stream) {
  TClientCommand::SerializeFields(stream);
  stream->SerializeFloat(valueA, 20);
  stream->SerializeFloat(valueB, 21);
  // Number 22 is not used between 21 and 23; closing the gap would change the format.
  stream->SerializeEnum(&action, 4, 23);
  stream->SerializeByte(option, 24);
}

TSkillCommand::TSkillCommand() : TClientCommand(3, kClientCommandFlagsDefault) {}
void TSkillCommand::SerializeFields(TEStorageStream* stream) {
  TClientCommand::SerializeFields(stream);
  stream->SerializeInt(skill, 20);
  stream->SerializeByte(option, 21);
}

TItemRackCommand::TItemRackCommand() : TClientCommand(7, kClientCommandFlagsDefault) {}
void TItemRackCommand::SerializeFields(TEStorageStream* stream) {
  TClientCommand::SerializeFields(stream);
  stream->SerializeEnum(&operation, 4, 20);
  // The item is a member of the command and is passed by address, with the command itself as its
  // owner.
  stream->SerializeEmbedded(&item, this, 21);
}

TForgeItemCommand::TForgeItemCommand() : TClientCommand(8, kClientCommandFlagsDefault) {}
void TForgeItemCommand::SerializeFields(TEStorageStream* stream) {
  TClientCommand::SerializeFields(stream);
  stream->SerializeEnum(&operation, 4, 20);
  // The four values take numbers 22 to 25, which leaves 21 unused and puts the flag right behind
  // them at 26. A fifth value would run into the flag's number.
  for (int32_t i = 0; i < 4; ++i) stream->SerializeInt(values[i], 22 + i);
  stream->SerializeByte(flag, 26);
}

TCheatCommand::TCheatCommand() : TClientCommand(9, kClientCommandFlagsDefault) {}
void TCheatCommand::SerializeFields(TEStorageStream* stream) {
  TClientCommand::SerializeFields(stream);
  stream->SerializeEnum(&cheat, 4, 20);
}

TFrustumCommand::TFrustumCommand() : TClientCommand(11, kFlagsNetworked) {}
// Works on a copy of the frustum, so that writing leaves the command as it was; only reading
// stores the result back.
void TFrustumCommand::SerializeFields(TEStorageStream* stream) {
  TClientCommand::SerializeFields(stream);
  const bool reading = IsReading(stream);
  TREFrustumRecord values;
  // When an invalid frustum is written, the copy keeps its initial values and those go out in
  // place of the stale ones. When reading, the copy starts from the present frustum, and the
  // fields are then read over it.
  if (reading || frustum.valid) values = frustum;
  stream->SerializeVector3Alias(values.forward, 101);
  stream->SerializeVector3(values.position, 102);
  stream->SerializeVector3Alias(values.right, 103);
  stream->SerializeVector3Alias(values.up, 104);
  stream->SerializeFloat(values.aspect, 105);
  stream->SerializeFloat(values.farDistance, 106);
  stream->SerializeFloat(values.fieldOfView, 107);
  stream->SerializeFloat(values.nearDistance, 108);
  if (!reading) return;
  // The corners come from the normalised axes; the axes stay as read, so
  // that the command writes again bit for bit as it was written and every
  // station works from the same values.
  frustum = values;
  // The rebuild needs the complete record, so it comes after the copy and before the axes are put
  // back. With the axes restored first, it would overwrite them with the normalised ones.
  FrustumRecordRebuild(&frustum);
  // For example, a forward axis read as (0, 0, 2) counts as (0, 0, 1) for the corners but is kept
  // as (0, 0, 2).
  frustum.forward = values.forward;
  frustum.up = values.up;
  frustum.right = values.right;
}

TSetupMapCommand::TSetupMapCommand() : TClientCommand(12, kClientCommandFlagsDefault) {}
void TSetupMapCommand::SerializeFields(TEStorageStream* stream) {
  TClientCommand::SerializeFields(stream);
  stream->SerializeByte(byteA, 20);
  stream->SerializeByte(byteB, 21);
  // The location sits between the second and third byte, both in order and in number.
  stream->SerializeEmbedded(&location, this, 22);
  stream->SerializeByte(byteC, 23);
}

TLockTargetCommand::TLockTargetCommand() : TClientCommand(15, kClientCommandFlagsDefault) {}
void TLockTargetCommand::SerializeFields(TEStorageStream* stream) {
  TClientCommand::SerializeFields(stream);
  stream->SerializeEnum(&mode, 4, 20);
}

TSweepCommand::TSweepCommand() : TClientCommand(16, kFlagsHeld) {}
void TSweepCommand::SerializeFields(TEStorageStream* stream) {
  TClientCommand::SerializeFields(stream);
  stream->SerializeFloat(x, 29);
  stream->SerializeFloat(y, 30);
  stream->SerializeByte(phase, 31);
}
bool TSweepCommand::HasChangedFrom(TKZClientCommand* previous) {
  const auto* last = Same<TSweepCommand>(previous);
  // Any change of phase counts, even at the same point, and so does the slightest movement within
  // a phase.
  return !last || last->phase != phase || last->x != x || last->y != y;
}

TConsoleCommand::TConsoleCommand() : TClientCommand(17, kFlagsLocal) {}
void TConsoleCommand::SerializeFields(TEStorageStream* stream) {
  TClientCommand::SerializeFields(stream);
  stream->SerializeString(commandLine, 20);
}

TTeleportToGateCommand::TTeleportToGateCommand() : TClientCommand(19, kClientCommandFlagsDefault) {}
void TTeleportToGateCommand::SerializeFields(TEStorageStream* stream) {
  TClientCommand::SerializeFields(stream);
  stream->SerializeInt(gate, 20);
}

TMinionSelectCommand::TMinionSelectCommand() : TClientCommand(20, kClientCommandFlagsDefault) {}
void TMinionSelectCommand::SerializeFields(TEStorageStream* stream) {
  TClientCommand::SerializeFields(stream);
  // The three values take numbers 20, 21 and 22.
  for (int32_t i = 0; i < 3; ++i) stream->SerializeEnum(&values[i], 4, 20 + i);
}

TFrustumUpdateCommand::TFrustumUpdateCommand() : TClientCommand(22, kFlagsState) {}
void TFrustumUpdateCommand::SerializeFields(TEStorageStream* stream) {
  TClientCommand::SerializeFields(stream);
  stream->SerializeVector3Alias(direction, 20);
  // The limits 0 and 512 belong to the format, as a reader has to use the same ones as the writer.
  stream->SerializeVector3InRange(position, 0.0f, 512.0f, 21);
}
// Unlike the move commands, this one allows small differences. Both limits are squared distances,
// so the change in position has to reach about 0.0071: a step of 0.01 gives 0.0001 and counts, a
// step of 0.005 gives 0.000025 and does not. For directions of unit length, 1.0 is reached when
// they are 60 degrees apart. Each limit is tested on its own, so either is enough.
bool TFrustumUpdateCommand::HasChangedFrom(TKZClientCommand* previous) {
  const auto* last = Same<TFrustumUpdateCommand>(previous);
  return !last || SquaredDistance(last->direction, direction) >= 1.0f ||
         SquaredDistance(last->position, position) >= 0.00005f;
}
// Derives the two missing axes from the direction alone, for a camera without roll. The field of
// view in the frame is left untouched; the derived command below sets it.
void TFrustumUpdateCommand::FillCameraFrame(TCameraFrame* frame) const {
  frame->position = position;
  frame->direction = direction;
  // Level and at a right angle to the direction, since -z * x + x * z is 0. A direction of (0, 0,
  // 1) gives right (-1, 0, 0) and then up (0, 1, 0). The direction must not point straight up or
  // down, as this vector would then have no length to normalise.
  TEVector3 right = {-direction.z, 0.0f, direction.x};
  NormalizeVector3(&right);
  frame->right = right;
  CrossProductNormalized(direction, right, &frame->up);  // right x direction
}

TCameraSequenceCompleteCommand::TCameraSequenceCompleteCommand() : TClientCommand(23, kClientCommandFlagsDefault) {}
void TCameraSequenceCompleteCommand::SerializeFields(TEStorageStream* stream) {
  TClientCommand::SerializeFields(stream);
  // Writing and reading must agree on the default of -1, which the single shared call sees to.
  stream->SerializeIntDefault(sequence, -1, 20);
}

TEndSfxStreamCommand::TEndSfxStreamCommand() : TClientCommand(24, kClientCommandFlagsDefault) {}
void TEndSfxStreamCommand::SerializeFields(TEStorageStream* stream) {
  TClientCommand::SerializeFields(stream);
  // The parameter hides the member of the same name, so without this-> the call would name the
  // storage stream itself.
  stream->SerializeInt(this->stream, 20);
}

TSelectDungeonEnemyTypeCommand::TSelectDungeonEnemyTypeCommand() : TClientCommand(25, kClientCommandFlagsDefault) {}
void TSelectDungeonEnemyTypeCommand::SerializeFields(TEStorageStream* stream) {
  TClientCommand::SerializeFields(stream);
  // The numbers start at 22 here; 20 and 21 are not used by this class.
  stream->SerializeInt(enemy, 22);
  stream->SerializeEnumDefault(&kind, 4, 0, 23);
}

TCutSceneCommand::TCutSceneCommand() : TClientCommand(26, kClientCommandFlagsDefault) {}
void TCutSceneCommand::SerializeFields(TEStorageStream* stream) {
  TClientCommand::SerializeFields(stream);
  for (int32_t i = 0; i < 2; ++i) stream->SerializeEnum(&values[i], 4, 20 + i);
}

TInputDeviceTypeCommand::TInputDeviceTypeCommand() : TClientCommand(31, kClientCommandFlagsDefault) {}
void TInputDeviceTypeCommand::SerializeFields(TEStorageStream* stream) {
  TClientCommand::SerializeFields(stream);
  stream->SerializeEnum(&deviceType, 4, 20);
}

TEnableTriggerStrafeCommand::TEnableTriggerStrafeCommand() : TClientCommand(32, kClientCommandFlagsDefault) {}
void TEnableTriggerStrafeCommand::SerializeFields(TEStorageStream* stream) {
  TClientCommand::SerializeFields(stream);
  stream->SerializeByte(enabled, 20);
}

TBuyableCommand::TBuyableCommand() : TClientCommand(33, kClientCommandFlagsDefault) {}
void TBuyableCommand::SerializeFields(TEStorageStream* stream) {
  TClientCommand::SerializeFields(stream);
  stream->SerializeEnum(&operation, 4, 20);
  // With -1 as the default, item 0 remains an ordinary value.
  stream->SerializeIntDefault(item, -1, 21);
}

TEndSpeechCommand::TEndSpeechCommand() : TClientCommand(34, kFlagsLocal) {}
void TEndSpeechCommand::SerializeFields(TEStorageStream* stream) {
  TClientCommand::SerializeFields(stream);
  stream->SerializeInt(speech, 20);
}

TUpgradeItemCommand::TUpgradeItemCommand() : TClientCommand(35, kClientCommandFlagsDefault) {}
void TUpgradeItemCommand::SerializeFields(TEStorageStream* stream) {
  TClientCommand::SerializeFields(stream);
  // The values take numbers 20 to 23, so the item has to follow at 24. A longer array would need
  // the item moved, and that changes the format.
  for (int32_t i = 0; i < 4; ++i) stream->SerializeInt(values[i], 20 + i);
  stream->SerializeInt(item, 24);
}

TQACheatCommand::TQACheatCommand() : TClientCommand(37, kClientCommandFlagsDefault) {}
void TQACheatCommand::SerializeFields(TEStorageStream* stream) {
  TClientCommand::SerializeFields(stream);
  stream->SerializeEmbedded(&cheatData, this, 20);
}

TForgeWinCommand::TForgeWinCommand() : TClientCommand(38, kClientCommandFlagsDefault) {}
void TForgeWinCommand::SerializeFields(TEStorageStream* stream) {
  TClientCommand::SerializeFields(stream);
  stream->SerializeEnum(&result, 4, 20);
}

TDebugInfoCommand::TDebugInfoCommand() : TClientCommand(39, kClientCommandFlagsDefault) {}
void TDebugInfoCommand::SerializeFields(TEStorageStream* stream) {
  TClientCommand::SerializeFields(stream);
  for (int32_t i = 0; i < 2; ++i) stream->SerializeEnum(&values[i], 4, 20 + i);
}

TMachineMoveCommand::TMachineMoveCommand() : TClientCommand(43, kFlagsState) {}
void TMachineMoveCommand::SerializeFields(TEStorageStream* stream) {
  TClientCommand::SerializeFields(stream);
  // Strength goes before direction here, and direction has number 23, whereas TMoveCommand writes
  // direction first under 21. The two layouts cannot stand in for each other.
  stream->SerializeFloatAlias(strength, 22);
  stream->SerializeVector2(direction, 23);
}
bool TMachineMoveCommand::HasChangedFrom(TKZClientCommand* previous) {
  const auto* last = Same<TMachineMoveCommand>(previous);
  return !last || last->strength != strength || !Equal(last->direction, direction);
}

TMachineRotationCommand::TMachineRotationCommand() : TClientCommand(44, kFlagsState) {}
// Uses the same fields, order and numbers as TMoveCommand; the flags differ, as this command is
// not held.
void TMachineRotationCommand::SerializeFields(TEStorageStream* stream) {
  TClientCommand::SerializeFields(stream);
  stream->SerializeVector2Alias(direction, 21);
  stream->SerializeFloatAlias(strength, 22);
}
bool TMachineRotationCommand::HasChangedFrom(TKZClientCommand* previous) {
  const auto* last = Same<TMachineRotationCommand>(previous);
  return !last || last->strength != strength || !Equal(last->direction, direction);
}

TMapTransitionCommand::TMapTransitionCommand() : TClientCommand(46, kClientCommandFlagsDefault) {}
void TMapTransitionCommand::SerializeFields(TEStorageStream* stream) {
  TClientCommand::SerializeFields(stream);
  stream->SerializeEmbedded(&transition, this, 20);
}

// Takes over the location through its setter and then the flag. Nothing else in the transition is
// assigned here, so a member added to it has to be copied here too.
void TMapTransitionCommand::SetTransition(const TGameTransitionInfo& from) {
  transition.SetLocation(from.location);
  transition.flag = from.flag;
}

TGraveyardCommand::TGraveyardCommand() : TClientCommand(47, kClientCommandFlagsDefault) {}
void TGraveyardCommand::SerializeFields(TEStorageStream* stream) {
  TClientCommand::SerializeFields(stream);
  stream->SerializeIntDefault(entry, -1, 20);
}

TAudienceCommand::TAudienceCommand() : TClientCommand(48, kClientCommandFlagsDefault) {}
void TAudienceCommand::SerializeFields(TEStorageStream* stream) {
  TClientCommand::SerializeFields(stream);
  stream->SerializeEnum(&operation, 4, 20);
  stream->SerializeIntDefault(entry, -1, 21);
}

TChangeViewRadiusCommand::TChangeViewRadiusCommand() : TClientCommand(50, kClientCommandFlagsDefault) {}
void TChangeViewRadiusCommand::SerializeFields(TEStorageStream* stream) {
  TClientCommand::SerializeFields(stream);
  // The radius has number 21; 20 is not used by this class.
  stream->SerializeFloat(radius, 21);
}

TSpellUpgradeCommand::TSpellUpgradeCommand() : TClientCommand(51, kClientCommandFlagsDefault) {}
void TSpellUpgradeCommand::SerializeFields(TEStorageStream* stream) {
  TClientCommand::SerializeFields(stream);
  stream->SerializeEnumDefault(&spell, 4, 0, 20);
}

TSelectQuestCommand::TSelectQuestCommand() : TClientCommand(54, kClientCommandFlagsDefault) {}
void TSelectQuestCommand::SerializeFields(TEStorageStream* stream) {
  TClientCommand::SerializeFields(stream);
  stream->SerializeIntDefault(quest, -1, 20);
}

TSelectMistressCommand::TSelectMistressCommand() : TClientCommand(55, kClientCommandFlagsDefault) {}
void TSelectMistressCommand::SerializeFields(TEStorageStream* stream) {
  TClientCommand::SerializeFields(stream);
  stream->SerializeEnum(&choice, 4, 20);
}

TTowerEventCommand::TTowerEventCommand() : TClientCommand(58, kClientCommandFlagsDefault) {}
void TTowerEventCommand::SerializeFields(TEStorageStream* stream) {
  TClientCommand::SerializeFields(stream);
  stream->SerializeIntDefault(entity, -1, 20);
  stream->SerializeIntDefault(event, -1, 21);
  // The data take numbers 22 to 24 and default to 0, while the entity and the event before them
  // default to -1.
  for (int32_t i = 0; i < 3; ++i) stream->SerializeIntDefault(data[i], 0, 22 + i);
}

// The base constructor has already set type 22 and the state flags. Only the type is replaced, so
// the command is still networked, state and queued.
TFrustumFOVUpdateCommand::TFrustumFOVUpdateCommand() { typeId = 57; }
void TFrustumFOVUpdateCommand::SerializeFields(TEStorageStream* stream) {
  TFrustumUpdateCommand::SerializeFields(stream);
  // The factor is 1 / pi, so an angle in radians from 0 to pi travels as a fraction from 0 to 1. A
  // field of view of 1.5708, a right angle, is written as 0.5 and read back as about 1.5708.
  float fraction = fieldOfView * 0.31830987f;
  stream->SerializeFloatAlias(fraction, 40);
  // Only a reader stores the result. A writer keeps its exact angle, which multiplying by the
  // rounded factors could otherwise shift slightly.
  if (IsReading(stream)) fieldOfView = fraction * 3.1415927f;
}
bool TFrustumFOVUpdateCommand::HasChangedFrom(TKZClientCommand* previous) {
  const auto* last = Same<TFrustumFOVUpdateCommand>(previous);
  // A plain frustum update as the previous command has no field of view to compare and so counts
  // as a change. The angle is compared exactly, while direction and position keep the limits of
  // the base class.
  return !last || last->fieldOfView != fieldOfView || TFrustumUpdateCommand::HasChangedFrom(previous);
}
void TFrustumFOVUpdateCommand::FillCameraFrame(TCameraFrame* frame) const {
  // The base fills position and axes but not the field of view, which is added after it.
  TFrustumUpdateCommand::FillCameraFrame(frame);
  frame->fieldOfView = fieldOfView;
}

TAimCommand::TAimCommand() : TClientCommand(138, kFlagsHeld) {}
void TAimCommand::SerializeFields(TEStorageStream* stream) {
  TClientCommand::SerializeFields(stream);
  stream->SerializeFloatAlias(strength, 22);
  stream->SerializeVector2(aim, 23);
  stream->SerializeFloat(value, 24);
}
bool TAimCommand::HasChangedFrom(TKZClientCommand* previous) {
  const auto* last = Same<TAimCommand>(previous);
  // All three values are compared exactly, so value alone can make the command count as changed.
  return !last || last->strength != strength || !Equal(last->aim, aim) || last->value != value;
}

TAimSelectCommand::TAimSelectCommand() : TClientCommand(139, kClientCommandFlagsDefault) {}
void TAimSelectCommand::SerializeFields(TEStorageStream* stream) {
  TClientCommand::SerializeFields(stream);
  stream->SerializeEnum(&targetKind, 4, 22);
}
bool TAimSelectCommand::HasChangedFrom(TKZClientCommand* previous) {
  const auto* last = Same<TAimSelectCommand>(previous);
  // The target kind is the only field, so selecting the same kind again is no change.
  return !last || last->targetKind != targetKind;
}

// ---------------------------------------------------------------------------

void TStartSimulationTCD::SerializeFields(TEStorageStream* stream) {
  TKZStartSimulationTCD::SerializeFields(stream);
  // The start data is handled as an object of its own with this command as its owner, unlike the
  // embedded members of the commands above.
  stream->SerializeObject(startData, this, 42);
}

void TCutScenePreviewTCD::SerializeFields(TEStorageStream* stream) {
  TKZThreadCommandData::SerializeFields(stream);
  stream->SerializeString(alias, 30);
  // Both numbers default to -1, which keeps 0 free as an ordinary start index.
  stream->SerializeIntDefault(startIndex, -1, 31);
  stream->SerializeIntDefault(value, -1, 32);
}

// ---------------------------------------------------------------------------

namespace {

// Turns true once, at the end of a complete registration, and nothing here sets it back.
bool g_clientCommandsRegistered = false;

}  // namespace

// Calling this again does nothing, so the network classes are not entered a second time.
void RegisterClientCommandClasses() {
  if (g_clientCommandsRegistered) return;
  // The order of these lines does not set the network indices; kNetworkOrder below does. A new
  // command that is sent over the network needs an entry in both.
  RegisterObjectClass<TClientCommand>();
  RegisterObjectClass<TMoveCommand>();
  RegisterObjectClass<TActionCommand>();
  RegisterObjectClass<TSkillCommand>();
  RegisterObjectClass<TSkillCancelCommand>();
  RegisterObjectClass<TResetSweepCommand>();
  RegisterObjectClass<TBeginCallBackMinionsCommand>();
  RegisterObjectClass<TEndCallBackMinionsCommand>();
  RegisterObjectClass<TBeginSendMinionsCommand>();
  RegisterObjectClass<TEndSendMinionsCommand>();
  RegisterObjectClass<TStartGameCommand>();
  RegisterObjectClass<TItemRackCommand>();
  RegisterObjectClass<TUpgradeItemCommand>();
  RegisterObjectClass<TForgeItemCommand>();
  RegisterObjectClass<TForgeWinCommand>();
  RegisterObjectClass<TBuyableCommand>();
  RegisterObjectClass<TGraveyardCommand>();
  RegisterObjectClass<TSelectQuestCommand>();
  RegisterObjectClass<TSelectMistressCommand>();
  RegisterObjectClass<TTowerEventCommand>();
  RegisterObjectClass<TCheatCommand>();
  RegisterObjectClass<TFrustumCommand>();
  RegisterObjectClass<TFrustumUpdateCommand>();
  RegisterObjectClass<TConsoleCommand>();
  RegisterObjectClass<TSetupMapCommand>();
  RegisterObjectClass<TSpawnFlagCommand>();
  RegisterObjectClass<TLockTargetCommand>();
  RegisterObjectClass<TSweepCommand>();
  RegisterObjectClass<TTeleportToGateCommand>();
  RegisterObjectClass<TMinionSelectCommand>();
  RegisterObjectClass<TCameraSequenceCompleteCommand>();
  RegisterObjectClass<TEndSfxStreamCommand>();
  RegisterObjectClass<TCutSceneCommand>();
  RegisterObjectClass<TSelectDungeonEnemyTypeCommand>();
  RegisterObjectClass<TSpellUpgradeCommand>();
  RegisterObjectClass<TInputDeviceTypeCommand>();
  RegisterObjectClass<TEnableTriggerStrafeCommand>();
  RegisterObjectClass<TEndSpeechCommand>();
  RegisterObjectClass<TQACheatCommand>();
  RegisterObjectClass<TDebugInfoCommand>();
  RegisterObjectClass<TMachineActionCommand>();
  RegisterObjectClass<TMachineToggleCameraCommand>();
  RegisterObjectClass<TMachineUseCommand>();
  RegisterObjectClass<TMachineEndUseCommand>();
  RegisterObjectClass<TMachineMoveCommand>();
  RegisterObjectClass<TMachineRotationCommand>();
  RegisterObjectClass<TMachineCancelCommand>();
  RegisterObjectClass<TMapTransitionCommand>();
  RegisterObjectClass<THaloSpellCommand>();
  RegisterObjectClass<TAudienceCommand>();
  RegisterObjectClass<TChangeViewRadiusCommand>();
  RegisterObjectClass<TMapSelectedCommand>();
  RegisterObjectClass<TSpinAttackCommand>();
  RegisterObjectClass<TAimCommand>();
  RegisterObjectClass<TAimSelectCommand>();
  RegisterObjectClass<TFrustumFOVUpdateCommand>();

  // The network command classes, after the engine's two. The four ids that
  // name no class hold their places, so that indices match every peer's.
  static constexpr uint32_t kNetworkOrder[] = {
      0x460800, 0x460801, 0x460802, 0x460803, 0x460814, 0x460805, 0x46081f, 0x460820, 0x460806, 0x460804,
      0x46081d, 0x46081e, 0x460808, 0x460809, 0x460826, 0x46080a, 0x460829, 0x460824, 0x460836, 0x46083d,
      0x46083e, 0x46080b, 0x460828, 0x46080e, 0x460818, 0x460813, 0x46080f, 0x460810, 0x460812, 0x46080c,
      0x460815, 0x460816, 0x460817, 0x460819, 0x46081a, 0x46081c, 0x460821, 0x460839, 0x460822, 0x460823,
      0x46082b, 0x46082f, 0x46083c, 0x460830, 0x460834, 0x460831, 0x460833, 0x460832, 0x460835, 0x46bccf,
      0x460837, 0x460838, 0x46083a, 0x46be1c, 0x46083f, 0x460840, 0x460811, 0x460841,
      0x460842};
  // A class's index follows from its place in this walk, so 0x460800 comes third, behind the
  // engine's two. An id inserted or removed in the middle would shift all those after it and make
  // peers read one command as another; new ids belong at the end.
  for (uint32_t classId : kNetworkOrder) RegisterNetCommandClass(classId);
  // Set last, so that the flag does not report success before both the object classes and the
  // network classes are in.
  g_clientCommandsRegistered = true;
}

// Lets other code check that registration has finished without starting it.
bool AreClientCommandClassesRegistered() { return g_clientCommandsRegistered; }
