#pragma once

#include <cstdint>
#include <cstdio>

#include "media/OpStackData.h"
#include "share/Rational.h"
#include "share/RootObject.h"
#include "share/TStack.h"

// The stack that a chain's operations pass packets on.
typedef TStack<OpStackData> OpStack;

// The forms OpBase::getData converts a sound packet to.
enum OpDataTarget : int32_t {
  OpData16 = 4,      // 16-bit integers
  OpData24 = 5,      // 24-bit integers
  OpDataDouble = 7,  // doubles in 16-bit units
};

// One operation of a media chain. The runner constructs it, opens it once,
// executes it once per cycle until it answers false, closes it once and
// deletes it. An execute step pops the packets it consumes and pushes what
// it produces. Problems are status bits (OpStatus.h), never exceptions.
class OpBase : public RootObject {
 public:
  // The output rate (0/0 is taken as 0/1), bits per sample (-1 for video)
  // and the count the operation is to deliver.
  OpBase(uint32_t rateNumerator, uint32_t rateDenominator, int32_t bits, int32_t count, FILE* log,
         const char* name);
  // Rate 0/1, bits and count 0.
  OpBase(FILE* log, const char* name);
  ~OpBase() override;

  // Takes the sample format from the top packet's source description (the
  // codec of a video packet, the sound format of a sound packet) and
  // answers false.
  virtual bool open(OpStack* stack);
  // Answers false.
  virtual bool execute(OpStack* stack);
  // ORs the status into the top packet; true (also on an empty stack).
  virtual bool close(OpStack* stack);
  virtual Rational rate();
  virtual int32_t bits();
  virtual int32_t count();

  // The packet in the target form (OpDataTarget). Video packets, packets
  // already in that form and packets of a size no conversion takes come
  // back unchanged; otherwise the packet goes through the conversion
  // operation of its sizes, which deletes it when it makes a new one (the
  // caller then holds the returned packet only). The conversion's status
  // bits join this operation's.
  OpStackData* getData(int32_t target, OpStackData* packet);

  FILE* log = nullptr;
  const char* name = "";
  uint32_t sampleFormat;  // four-char code, '????' until an open step sets it
  uint32_t opRate[2] = {0, 1};
  int32_t opBits = 0;
  int32_t opCount = 0;
  uint32_t status = 0;
  // The source's 32-bit samples are floats (set by open from the source's
  // sound format); getData passes it to the conversions of 32-bit input.
  uint8_t sourceIsFloat = 0;
};
