/*
 * Stores the bytes of one medium, and an optional sample index beside them, in two streams kept as
 * property values of the object. initDefaults makes the essence stream when the object is made;
 * the index stream appears with the first WriteSampleIndex. Reads, writes and position calls go to
 * the stream concerned, and essence positions are shifted by positionBase on the way in and out.
 * The link to the describing file mob is just its mob id, which GetFileMob resolves through the
 * session's header.
 */
#include "sdk/aaf/impl/ImplEssenceData.h"

#include "sdk/aaf/impl/ImplHeader.h"
#include "sdk/aaf/impl/ImplSourceMob.h"
#include "sdk/aaf/om/OmStream.h"

void* ImplEssenceData::queryInterface(REFIID riid) {
  if (riid == IID_IAAFEssenceData) return static_cast<IAAFEssenceData*>(this);
  return ImplObject::queryInterface(riid);
}

void ImplEssenceData::initDefaults() {
  // Setting empty bytes creates the property, so that the find on the next line has an entry to
  // hang the stream on.
  setBytes(PID_EssenceData_Data, {});
  find(PID_EssenceData_Data)->value.stream = new OmStream(session()->spool());
}

// The stream stays owned by the property; callers get a borrowed pointer, or null when the
// property or its stream is absent, which they report as AAFRESULT_NOT_INITIALIZED.
OmStream* ImplEssenceData::stream() const {
  const OmProperty* p = find(PID_EssenceData_Data);
  return p ? p->value.stream.get() : nullptr;
}

HRESULT ImplEssenceData::Initialize(IAAFSourceMob* pFileMob) { return SetFileMob(pFileMob); }

HRESULT ImplEssenceData::Write(aafUInt32 count, aafDataBuffer_t buffer, aafUInt32* bytesWritten) {
  if ((!buffer && count) || !bytesWritten) return AAFRESULT_NULL_PARAM;
  *bytesWritten = 0;
  OmStream* s = stream();
  if (!s) return AAFRESULT_NOT_INITIALIZED;
  AAFRESULT r = s->write(buffer, count);
  // All or nothing: the count is reported only when the whole write succeeds, otherwise it stays
  // 0.
  if (!r) *bytesWritten = count;
  return r;
}

HRESULT ImplEssenceData::Read(aafUInt32 count, aafDataBuffer_t buffer, aafUInt32* bytesRead) {
  if ((!buffer && count) || !bytesRead) return AAFRESULT_NULL_PARAM;
  OmStream* s = stream();
  if (!s) return AAFRESULT_NOT_INITIALIZED;
  size_t got = 0;
  AAFRESULT r = s->read(buffer, count, &got);
  *bytesRead = aafUInt32(got);
  return r;
}

aafPosition_t ImplEssenceData::positionBase() const { return session()->klv ? 25 : 0; }

HRESULT ImplEssenceData::SetPosition(aafPosition_t offset) {
  OmStream* s = stream();
  if (!s) return AAFRESULT_NOT_INITIALIZED;
  // With a base of 25, offset 25 is stream position 0 and offset 24 is refused. The test must come
  // before the subtraction is cast to unsigned, where a negative result would become a huge
  // position.
  if (offset < positionBase()) return AAFRESULT_BADINDEX;
  return s->setPosition(uint64_t(offset - positionBase()));
}

HRESULT ImplEssenceData::GetPosition(aafPosition_t* pOffset) {
  if (!pOffset) return AAFRESULT_NULL_PARAM;
  OmStream* s = stream();
  if (!s) return AAFRESULT_NOT_INITIALIZED;
  *pOffset = aafPosition_t(s->position()) + positionBase();
  return AAFRESULT_SUCCESS;
}

// The size is the plain byte count without positionBase, so in a KLV session the end position is
// 25 more than the size.
HRESULT ImplEssenceData::GetSize(aafLength_t* pSize) {
  if (!pSize) return AAFRESULT_NULL_PARAM;
  OmStream* s = stream();
  if (!s) return AAFRESULT_NOT_INITIALIZED;
  *pSize = aafLength_t(s->size());
  return AAFRESULT_SUCCESS;
}

HRESULT ImplEssenceData::SetFileMob(IAAFSourceMob* pFileMob) {
  auto* m = implCast<ImplSourceMob>(pFileMob);
  if (!m) return AAFRESULT_NULL_PARAM;
  // An id is only meaningful within the session whose header resolves it, so a mob of another
  // session is refused.
  if (m->session() != session()) return AAFRESULT_INVALID_OBJ;
  aafMobID_t to = m->mobId(), from{};
  // getPod returns zero on success, so had means that an id was already stored.
  bool had = !getPod(PID_EssenceData_MobID, &from);
  if (had && from == to) return AAFRESULT_SUCCESS;
  // The header hears of a change before the new id is stored and can refuse it, in which case the
  // old id stays. A first id replaces nothing and is stored without asking.
  if (had && session()->header) {
    AAFRESULT r = session()->header->essenceIdChanging(this, from, to);
    if (r) return r;
  }
  return setPod(PID_EssenceData_MobID, to);
}

HRESULT ImplEssenceData::GetFileMob(IAAFSourceMob** ppFileMob) {
  if (!ppFileMob) return AAFRESULT_NULL_PARAM;
  aafMobID_t id;
  AAFRESULT r = getPod(PID_EssenceData_MobID, &id);
  if (r) return AAFRESULT_NOT_INITIALIZED;
  ImplHeader* h = session()->header;
  ImplMob* m = h ? h->findMob(id) : nullptr;
  if (!m) return AAFRESULT_MOB_NOT_FOUND;
  // Finding a mob by id does not prove its kind; the query for IAAFSourceMob decides that.
  return omQueryInterface(m, IID_IAAFSourceMob, reinterpret_cast<void**>(ppFileMob));
}

HRESULT ImplEssenceData::GetFileMobID(aafMobID_t* p) { return getPod(PID_EssenceData_MobID, p); }

// With create false an absent index stays absent, so reading or asking for its size does not add
// the property to the object.
OmStream* ImplEssenceData::sampleIndex(bool create) {
  OmProperty* p = find(PID_EssenceData_SampleIndex);
  if (p && p->value.stream) return p->value.stream.get();
  if (!create) return nullptr;
  if (setBytes(PID_EssenceData_SampleIndex, {})) return nullptr;
  p = find(PID_EssenceData_SampleIndex);
  p->value.stream = new OmStream(session()->spool());
  return p->value.stream.get();
}

HRESULT ImplEssenceData::WriteSampleIndex(aafUInt32 count, aafDataBuffer_t buffer,
                                          aafUInt32* bytesWritten) {
  if ((!buffer && count) || !bytesWritten) return AAFRESULT_NULL_PARAM;
  *bytesWritten = 0;
  OmStream* s = sampleIndex(true);
  if (!s) return AAFRESULT_NOMEMORY;
  AAFRESULT r = s->write(buffer, count);
  if (!r) *bytesWritten = count;
  return r;
}

HRESULT ImplEssenceData::ReadSampleIndex(aafUInt32 count, aafDataBuffer_t buffer,
                                         aafUInt32* bytesRead) {
  if ((!buffer && count) || !bytesRead) return AAFRESULT_NULL_PARAM;
  *bytesRead = 0;
  OmStream* s = sampleIndex(false);
  if (!s) return AAFRESULT_PROP_NOT_PRESENT;
  size_t got = 0;
  AAFRESULT r = s->read(buffer, count, &got);
  *bytesRead = aafUInt32(got);
  return r;
}

HRESULT ImplEssenceData::SetSampleIndexPosition(aafPosition_t offset) {
  if (offset < 0) return AAFRESULT_BADINDEX;
  OmStream* s = sampleIndex(false);
  // An absent index behaves as an empty one at position 0, so moving to 0 succeeds and any other
  // position is out of range.
  if (!s) return offset == 0 ? AAFRESULT_SUCCESS : AAFRESULT_BADINDEX;
  return s->setPosition(uint64_t(offset));
}

HRESULT ImplEssenceData::GetSampleIndexPosition(aafPosition_t* pOffset) {
  if (!pOffset) return AAFRESULT_NULL_PARAM;
  OmStream* s = sampleIndex(false);
  *pOffset = s ? aafPosition_t(s->position()) : 0;
  return AAFRESULT_SUCCESS;
}

HRESULT ImplEssenceData::GetSampleIndexSize(aafLength_t* pSize) {
  if (!pSize) return AAFRESULT_NULL_PARAM;
  OmStream* s = sampleIndex(false);
  *pSize = s ? aafLength_t(s->size()) : 0;
  return AAFRESULT_SUCCESS;
}
