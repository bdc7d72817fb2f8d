/*
 * Copies a project type in depth, with the copy constructor delegating to assignment so that both
 * clone the compression list, and supplies one shared empty instance.
 */
#include "model/FcpProjectInfo.h"

#include "share/TListIterator.h"

FcpProjectInfo::FcpProjectInfo(const FcpProjectInfo& other) : RootObject(other) { *this = other; }

FcpProjectInfo& FcpProjectInfo::operator=(const FcpProjectInfo& other) {
  // Without this check, removeAll below would empty the very list that is about to be copied.
  if (this == &other) return *this;
  name = other.name;
  enabled = other.enabled;
  editRate = other.editRate;
  width = other.width;
  height = other.height;
  fields = other.fields;
  compressions.removeAll(1);
  TListIterator<FcpCompressionInfo> it(other.compressions);
  for (FcpCompressionInfo* c = it.getFirst(); c; c = it.getNext()) compressions.addTail(new FcpCompressionInfo(*c));
  return *this;
}

FcpProjectInfo::~FcpProjectInfo() = default;

const FcpProjectInfo& FcpProjectInfo::sharedEmpty() {
  // Never deleted, so references to it stay valid even during static destruction.
  static const FcpProjectInfo* empty = new FcpProjectInfo();
  return *empty;
}
