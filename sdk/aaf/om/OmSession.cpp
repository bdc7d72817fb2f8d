/*
 * Builds the baseline definitions from static tables, finds definitions by identifier and hands
 * out property ids. The constructor makes its definitions through the same new* methods that are
 * open to callers, so a definition enters the owned list once, when it is made. Registering is a
 * separate step that makes a class or type findable by its auid. It must fill both the ordered map
 * and the hash index, since listing reads the one and lookup the other.
 */
#include "sdk/aaf/om/OmSession.h"

#include "sdk/aaf/gen/AafModelTables.h"
#include "sdk/aaf/impl/ImplClassDef.h"
#include "sdk/aaf/impl/ImplPropertyDef.h"
#include "sdk/aaf/impl/ImplTypeDef.h"
#include "sdk/aaf/om/OmText.h"

OmSession::OmSession(const std::string& spoolFolder) : _spoolFolder(spoolFolder) {
  buildBaseline();
}

OmSpool* OmSession::spool() {
  // The session's own reference is taken here and dropped when the session goes; later calls
  // return the same spool.
  if (!_spool) _spool = new OmSpool(_spoolFolder);
  return _spool.get();
}

OmSession::~OmSession() {
  // The owned list decides what is destroyed, not the maps, so definitions that were made but
  // never registered go too.
  for (ImplMetaDefinition* d : _owned) d->destroy();
}

void OmSession::buildBaseline() {
  // Table rows name each other by index, so types[i] and classes[i] must stay in step with row i.
  std::vector<ImplTypeDef*> types(static_cast<size_t>(AafModelTypeCount));
  for (int i = 0; i < AafModelTypeCount; ++i) {
    const AafModelType& t = AafModelTypes[i];
    types[size_t(i)] = newTypeDef(int(t.kind));
    types[size_t(i)]->setBaseline(t, omWideFromAscii(t.name));
  }
  std::vector<ImplClassDef*> classes(static_cast<size_t>(AafModelClassCount));
  for (int i = 0; i < AafModelClassCount; ++i) classes[size_t(i)] = newClassDef();
  // All class objects exist before this loop, so a parent may stand later in the table than its
  // child.
  for (int i = 0; i < AafModelClassCount; ++i) {
    const AafModelClass& c = AafModelClasses[i];
    // A root class is its own parent in stored files.
    ImplClassDef* parent = c.parent >= 0 ? classes[size_t(c.parent)] : classes[size_t(i)];
    classes[size_t(i)]->setBaseline(c.auid, omWideFromAscii(c.name), parent, c.concrete);
  }
  // Links are set in a second pass because an element, member or target class may be any row,
  // including one further down.
  for (int i = 0; i < AafModelTypeCount; ++i) {
    const AafModelType& t = AafModelTypes[i];
    ImplTypeDef* d = types[size_t(i)];
    if (t.element >= 0) d->setElement(types[size_t(t.element)]);
    if (t.targetClass >= 0) d->setTarget(classes[size_t(t.targetClass)]);
    for (int m = 0; m < t.memberCount; ++m) {
      switch (t.kind) {
        case AafTypeKind::Record: {
          const AafModelMember& mm = AafModelMembers[t.firstMember + m];
          d->addMember(omWideFromAscii(mm.name), types[size_t(mm.type)]);
          break;
        }
        case AafTypeKind::Enum: {
          const AafModelEnumElement& e = AafModelEnumElements[t.firstMember + m];
          d->addEnumElement(omWideFromAscii(e.name), e.value);
          break;
        }
        case AafTypeKind::ExtEnum: {
          const AafModelExtEnumElement& e = AafModelExtEnumElements[t.firstMember + m];
          d->addExtElement(omWideFromAscii(e.name), e.auid);
          break;
        }
        default:
          break;
      }
    }
    if (t.kind == AafTypeKind::WeakRef) {
      std::vector<uint16_t> path(AafModelPathPids + t.firstPathPid,
                                 AafModelPathPids + t.firstPathPid + t.pathLength);
      std::vector<aafUID_t> set(AafModelAuids + t.firstTargetSet,
                                AafModelAuids + t.firstTargetSet + t.targetSetLength);
      d->setTargetPath(path, set);
    }
    d->setRegistered();
    _types[d->auid()] = d;
    _typeIndex[d->auid()] = d;
  }
  for (int i = 0; i < AafModelPropertyCount; ++i) {
    const AafModelProperty& p = AafModelProperties[i];
    ImplPropertyDef* d = newPropertyDef();
    ImplClassDef* owner = classes[size_t(p.owner)];
    d->set(p.auid, omWideFromAscii(p.name), types[size_t(p.type)], p.pid, p.optional, p.unique,
           owner, true);
    d->setRegistered();
    owner->addProperty(d);
  }
  for (ImplClassDef* c : classes) {
    c->setRegistered();
    _classes[c->auid()] = c;
    _classIndex[c->auid()] = c;
  }
}

ImplClassDef* OmSession::classDef(const aafUID_t& id) const {
  auto it = _classIndex.find(id);
  return it == _classIndex.end() ? nullptr : it->second;
}

ImplTypeDef* OmSession::typeDef(const aafUID_t& id) const {
  auto it = _typeIndex.find(id);
  return it == _typeIndex.end() ? nullptr : it->second;
}

// A second definition with the same auid takes the first one's place in both maps; the first stays
// owned until the session ends.
void OmSession::registerClass(ImplClassDef* def) {
  def->setRegistered();
  _classes[def->auid()] = def;
  _classIndex[def->auid()] = def;
}

void OmSession::registerType(ImplTypeDef* def) {
  def->setRegistered();
  _types[def->auid()] = def;
  _typeIndex[def->auid()] = def;
}

ImplClassDef* OmSession::newClassDef() {
  auto* d = new ImplClassDef(this);
  own(d);
  return d;
}

ImplTypeDef* OmSession::newTypeDef(int kind) {
  auto* d = new ImplTypeDef(this, AafTypeKind(kind));
  own(d);
  return d;
}

ImplPropertyDef* OmSession::newPropertyDef() {
  auto* d = new ImplPropertyDef(this);
  own(d);
  return d;
}

// With no ids in use, the first call gives 0xFFFF and the next 0xFFFE; ids taken through usePid
// are skipped. Nothing below 0x8000 is handed out, so 0 can only mean that the range is used up.
uint16_t OmSession::allocatePid() {
  for (uint32_t pid = 0xFFFF; pid >= 0x8000; --pid)
    if (!_pids.count(uint16_t(pid))) {
      _pids.insert(uint16_t(pid));
      return uint16_t(pid);
    }
  return 0;
}
