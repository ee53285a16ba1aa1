// Failures of PC operations carry the classic PC error numbers. A failing operation throws DosError;
// the program's top-level loop hands it to the installed error handler.
#pragma once

namespace lk {

namespace dos {
inline constexpr int kIllegalFunctionCall = 5;  // an argument out of range
inline constexpr int kOutOfMemory = 7;
inline constexpr int kDeviceTimeout = 24;
inline constexpr int kBadFileNumber = 52;
inline constexpr int kFileNotFound = 53;
inline constexpr int kBadFileMode = 54;
inline constexpr int kFileAlreadyOpen = 55;
inline constexpr int kDeviceIoError = 57;
inline constexpr int kDiskFull = 61;
inline constexpr int kInputPastEnd = 62;
inline constexpr int kBadFileName = 64;
inline constexpr int kTooManyFiles = 67;
inline constexpr int kDiskWriteProtected = 70;
inline constexpr int kDiskNotReady = 71;
inline constexpr int kDiskMediaError = 72;
inline constexpr int kPermissionDenied = 75;
inline constexpr int kPathNotFound = 76;
inline constexpr int kOther = 51;  // an operating-system refusal with no number of its own
}  // namespace dos

// The error number for a host errno value.
int dosErrorFromErrno(int err);

struct DosError {
  int number;
  int place;  // identifies the failing place: the source line of the failing operation

  // The default place is the line that throws (a builtin both compilers know, unlike source_location).
  explicit DosError(int n, int where = __builtin_LINE()) : number(n), place(where) {}
};

}  // namespace lk
