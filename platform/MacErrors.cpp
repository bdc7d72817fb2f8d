/*
 * Folds errno values into Mac result codes through one switch; several causes share a code, so the
 * errno cannot be recovered from the result.
 */
#include "platform/MacErrors.h"

#include <cerrno>

int macErrorFromErrno(int err) {
  switch (err) {
    case 0: return macNoErr;
    case ENOENT:
    case ENOTDIR: return macFnfErr;
    case EBUSY:
    case ETXTBSY:
    case ENOTEMPTY: return macFBsyErr;
    case EEXIST: return macDupFNErr;
    case EINVAL:
    case EFAULT:
    case EBADF: return macParamErr;
    case EACCES:
    case EPERM: return macPermErr;
    case EROFS: return macWPrErr;
    case ENOSPC:
    case EDQUOT: return macDskFulErr;
    case ENAMETOOLONG: return macBdNamErr;
    default: return macIoErr;
  }
}
