#pragma once
// A list of essence format specifiers (identifier, value bytes), in the
// order they were added; adding a specifier again replaces its value.

#include <utility>
#include <vector>

#include "sdk/aaf/impl/ImplUnknown.h"

class ImplEssenceFormat : public ImplUnknown, public IAAFEssenceFormat {
 public:
  AAF_IMPLEMENT_IUNKNOWN

  AAFMETHOD(AddFormatSpecifier)(aafUID_constref essenceFormatCode, aafInt32 valueSize,
                                aafDataBuffer_t value) override;
  AAFMETHOD(GetFormatSpecifier)(aafUID_constref essenceFormatCode, aafInt32 valueSize,
                                aafDataBuffer_t value, aafInt32* bytesRead) override;
  AAFMETHOD(NumFormatSpecifiers)(aafInt32* numSpecifiers) override;
  AAFMETHOD(GetIndexedFormatSpecifier)(aafInt32 index, aafUID_t* essenceFormatCode,
                                       aafInt32 valueSize, aafDataBuffer_t value,
                                       aafInt32* bytesRead) override;

  const std::vector<std::pair<aafUID_t, std::vector<uint8_t>>>& specifiers() const {
    return _specifiers;
  }

 protected:
  void* queryInterface(REFIID riid) override;

 private:
  std::vector<std::pair<aafUID_t, std::vector<uint8_t>>> _specifiers;
};
