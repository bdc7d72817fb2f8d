#pragma once
// Writes the objects of a file of the KLV kind as an MXF OP-Atom file:
//
//   header partition pack (closed complete), fill, primer pack, header
//   metadata (the Header as the Preface first, then every object reached
//   through strong references, one local set each), fill,
//   body partition pack, the essence element (clip-wrapped, 9-byte length),
//   fill, footer partition pack, fill, the stored sample index (index table
//   segments), random index pack.
//
// The sets come from the object model: the set key is the object's class id,
// an item's local tag is the property's local id and its UL (in the primer)
// the property id; values are turned from their stored form into big-endian
// MXF form by their type (integers, records, texts as UTF-16BE, arrays as
// batches, strong references as the target's InstanceUID, weak references to
// definitions as their identifier). A few items that MXF needs and the AAF
// model does not hold are added: the Preface's EssenceContainers and
// DMSchemes, a Sequence around a track's segment that is none, EssenceContainerData's
// BodySID and IndexSID, every track's
// TrackNumber, and the file descriptor's LinkedTrackID and coding-specific
// EssenceContainer. The Dictionary, indirect and opaque values are left out.
//
// The essence data's stream is copied from its spool file in blocks, never
// held whole. The essence element's value starts at byte 0x80000 of the
// file (a header metadata that leaves no room for that is refused), so that
// positions in the essence (which count from the element's key, 25 bytes
// before its value) plus 0x80000 - 25 are file offsets. Every KLV length has the 9-byte form:
// from the end of the essence, the footer partition pack and the index
// table segment are found by stepping over whole items (fill, pack, fill).

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "sdk/aaf/AAFTypes.h"
#include "sdk/aaf/om/OmBytes.h"

class ImplObject;
class ImplTypeDef;
class OmSession;

class MxfStoreWriter {
 public:
  explicit MxfStoreWriter(OmSession* session) : _session(session) {}

  AAFRESULT write(ImplObject* header, const std::string& path);
  const std::string& error() const { return _error; }

  // Where the essence element's value starts when the header fits before it.
  static constexpr uint64_t kEssenceValueOffset = 0x80000;

 private:
  struct Item {
    uint16_t tag;
    std::vector<uint8_t> value;
  };

  bool plan(ImplObject* header);
  void collect(ImplObject* o);
  bool setOf(ImplObject* o, std::vector<uint8_t>& out);
  bool valueOf(const ImplTypeDef* type, const uint8_t* p, size_t n, std::vector<uint8_t>& out) const;
  bool weakKeys(const ImplTypeDef* type, const OmBytes& keys, bool single,
                std::vector<uint8_t>& out) const;
  void useTag(uint16_t tag, const aafUID_t& propertyId);
  void useTag(uint16_t tag, const uint8_t ul[16]);

  OmSession* _session;
  std::string _error;

  std::vector<ImplObject*> _objects;  // the Header first
  std::map<const ImplObject*, std::vector<uint8_t>> _uids;
  std::map<uint16_t, std::vector<uint8_t>> _primer;
  // Tracks whose segment is no sequence get one around it (MXF readers
  // expect a Sequence there): the track -> the sequence's InstanceUID.
  std::map<const ImplObject*, std::vector<uint8_t>> _wrappers;

  // The essence of the file, its file mob, that mob's track and descriptor.
  ImplObject* _essence = nullptr;
  ImplObject* _fileMob = nullptr;
  ImplObject* _fileSlot = nullptr;
  ImplObject* _descriptor = nullptr;
  uint32_t _trackNumber = 0;
  const uint8_t* _keyPrefix = nullptr;  // the essence element key's first 12 bytes
  std::vector<uint8_t> _containerLabel;
  std::vector<uint8_t> _index;  // the stored sample index, whole KLV packets
};
