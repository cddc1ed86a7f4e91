/*
 * Keeps five switches that decide which transportables are accepted. They are stored under
 * numbered fields, edited as named properties and looked up by kind number.
 */
#include "game/Machines/CommitFilter.h"

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"

// The numbers identify the fields in stored data, so changing one would lose the switch in
// existing archives.
void TTransportableCommitAcceptFilter::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeBool(generic, 40);
  stream->SerializeBool(towerPart, 41);
  stream->SerializeBool(food, 42);
  stream->SerializeBool(wheelSpoke, 43);
  stream->SerializeBool(subduedCharacters, 44);
}

void TTransportableCommitAcceptFilter::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Bool("Generic", "Accept generic transportables.", &generic);
  answer.Bool("Tower Part", "Accept tower part transportables.", &towerPart);
  answer.Bool("Food", "Accept food transportables.", &food);
  answer.Bool("Wheel Spoke", "Accept wheel spoke transportables.", &wheelSpoke);
  answer.Bool("Subdued Characters", "Accept subdued character transportables.", &subduedCharacters);
}

// Kind n reads the switch stored under 40 + n, so kind 3 answers wheelSpoke, field 43. Negative
// kinds and those above 4 are refused.
bool TTransportableCommitAcceptFilter::Accepts(int32_t kind) const {
  switch (kind) {
    case 0: return generic;
    case 1: return towerPart;
    case 2: return food;
    case 3: return wheelSpoke;
    case 4: return subduedCharacters;
    default: return false;
  }
}
