#include "platform/media/QtErrors.h"

#include <cerrno>

#include "platform/MacErrors.h"

int32_t qtErrorFromErrno(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR:
      return qtFileNotFound;
    case EACCES:
    case EPERM:
      // The readers tell access denied from the File Manager's -5000, not
      // from the -54 of a permission error.
      return qtAccessDenied;
    default:
      return macErrorFromErrno(err);
  }
}
