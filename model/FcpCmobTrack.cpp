/*
 * Stores one composition track's values, pairing the two rate numbers as editRate.
 */
#include "model/FcpCmobTrack.h"

FcpCmobTrack::FcpCmobTrack(int32_t type, int32_t slot, int32_t numerator, int32_t denominator, uintptr_t seg)
    : slotId(slot), mediaType(type), editRate{numerator, denominator}, segment(seg) {}

FcpCmobTrack::~FcpCmobTrack() = default;
