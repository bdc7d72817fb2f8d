#pragma once

#include <cstddef>
#include <cstdint>

// One block of samples or one video frame handed to the writers' media
// operations: the bytes and how many of them there are. The block belongs
// to the caller.
struct FcpMediaBlock {
  uint8_t* bytes = nullptr;
  size_t size = 0;
};
