#pragma once

// The Mac result codes that callers branch on, and the mapping of POSIX
// errno values onto them. 0 is success.
enum MacResultCode {
  macNoErr = 0,
  macDskFulErr = -34,    // disk full
  macIoErr = -36,        // any other I/O error
  macBdNamErr = -37,     // bad (too long) name
  macWPrErr = -44,       // volume is read-only
  macFnfErr = -43,       // file or folder not found
  macFBsyErr = -47,      // file busy, or a folder that is not empty
  macDupFNErr = -48,     // the name exists already
  macParamErr = -50,     // bad parameter
  macPermErr = -54,      // no permission
};

// ENOENT and ENOTDIR give -43, EBUSY, ETXTBSY and ENOTEMPTY -47, EEXIST
// -48, EINVAL, EFAULT and EBADF -50, EACCES and EPERM -54, EROFS -44,
// ENOSPC and EDQUOT -34, ENAMETOOLONG -37, 0 gives 0 and every other value
// -36.
int macErrorFromErrno(int err);
