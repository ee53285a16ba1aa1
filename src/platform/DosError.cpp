#include "platform/DosError.h"

#include <cerrno>

namespace lk {

int dosErrorFromErrno(int err) {
  switch (err) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return dos::kDiskFull;
    case EROFS: return dos::kDiskWriteProtected;
    case EACCES:
    case EPERM:
    case EBUSY:
    case ETXTBSY:
    case EISDIR:  // a directory where a file was meant
      return dos::kPermissionDenied;
    case ENOENT: return dos::kFileNotFound;
    case ENOTDIR:
    case ELOOP: return dos::kPathNotFound;
    case ENAMETOOLONG:
    case EINVAL: return dos::kBadFileName;
    case EMFILE:
    case ENFILE: return dos::kTooManyFiles;
    case ENOMEM: return dos::kOutOfMemory;
    case EIO:
    case ENXIO: return dos::kDiskMediaError;
    case ENODEV:
    case ENOMEDIUM: return dos::kDiskNotReady;
    default: return dos::kOther;
  }
}

}  // namespace lk
