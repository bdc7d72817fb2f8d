#pragma once
// Reads the header metadata of an MXF file back into objects: the packages
// become mobs of the header (with their tracks, sequences, clips, timecode,
// descriptors and locators), each set an object of the class its key names,
// each item the property its tag (or, for dynamic tags, the primer's UL)
// names, the values turned back from big-endian MXF form by the property's
// type. Sets of classes the model does not know and items of no property are
// passed over. The essence itself is not read.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "sdk/aaf/AAFTypes.h"
#include "sdk/aaf/om/OmRef.h"

class ImplClassDef;
class ImplHeader;
class ImplPropertyDef;
class ImplObject;
class ImplTypeDef;
class OmSession;

class MxfStoreReader {
 public:
  explicit MxfStoreReader(OmSession* session) : _session(session) {}

  // Whether the file begins (after at most 64 KiB of run-in) with an MXF
  // header partition pack.
  static bool recognises(const std::string& path);

  // Reads the primer and the sets of the header partition.
  AAFRESULT load(const std::string& path);
  // Builds the packages' mobs into the header.
  AAFRESULT build(ImplHeader* header);
  const std::string& error() const { return _error; }

 private:
  struct Set {
    aafUID_t classId;
    std::map<uint16_t, std::vector<uint8_t>> items;
  };
  ImplObject* object(const std::vector<uint8_t>& iid, int depth);
  // A picture extension property the file holds, registered when missing.
  ImplPropertyDef* extension(ImplClassDef* c, const aafUID_t& id);
  bool fromMxf(const ImplTypeDef* type, const uint8_t* p, size_t n, std::vector<uint8_t>& out) const;

  OmSession* _session;
  std::string _error;
  std::map<uint16_t, std::vector<uint8_t>> _primer;
  std::map<std::vector<uint8_t>, Set> _sets;
  std::vector<std::vector<uint8_t>> _order;
  std::map<std::vector<uint8_t>, OmRef<ImplObject>> _built;
};
