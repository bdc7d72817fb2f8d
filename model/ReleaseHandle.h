#pragma once

#include <cstdint>

#include "model/FcpBaseExport.h"

// Gives a writer handle back through the writer and clears it; a null
// handle (nothing was made, or it was given back already) is left alone.
inline void releaseHandle(FcpBaseExport* writer, uintptr_t* handle) {
  if (writer && handle && *handle) writer->ReleaseObject(handle);
}
