// The save log: what a save writes down before its first change, so that whoever comes next can undo
// it or finish it. Its text is a first line of our own, one line per step and a checksum; the names in
// it are as seen from the log's folder (or absolute for a file that lies elsewhere).
//
// A log lies in a folder that others may write to, so a log found there is read as a claim, not as an
// order: it is acted on only when every name in it is one that a save of this place writes (the
// place's own data files, resolved as the save resolves them, and the save's own temporary names
// beside them) and what it says about the files still holds (a length to cut back to is no longer
// than the file).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "collection/SaveTransaction.h"
#include "platform/FileSystem.h"
#include "platform/Text.h"

namespace lk::save {

inline constexpr std::string_view kPreparedLog = ".leksotron-save";
inline constexpr std::string_view kCommittedLog = ".leksotron-save-done";
inline constexpr std::string_view kTempPrefix = ".leksotron-";
inline constexpr std::string_view kNewKind = ".new";  // a replacement being written
inline constexpr std::string_view kOldKind = ".old";  // the second name of a replaced file

struct Plan {
  struct Addition {
    std::string path;
    std::int64_t cut = 0;  // the length the file is cut back to before the new bytes
    Text tail;             // the bytes that stood from there (a byte 26 and line ends), put back by an undo
  };
  struct Replacement {
    std::string target;
    std::string temp;
    std::string backup;
    bool existed = false;
  };
  bool keepBackups = false;
  std::vector<Addition> additions;
  std::vector<Replacement> replacements;
};

std::string logName(const std::string& folder, std::string_view name);

// A temporary name of a save: the prefix, the process number, a number of the save's own and the kind,
// always of the same length, so that the logs of two runs of the same save are of the same length too.
std::string temporaryName(const std::string& folder, unsigned number, std::string_view kind);

// The log's text for a plan whose paths are as the file system takes them.
std::string encode(FileSystem& fs, const std::string& folder, const Plan& plan);

enum class LogState { Ours, Incomplete, NotOurs };

// Reads a log's text into a plan whose names are as the log notes them (not yet paths).
LogState decode(const std::string& bytes, Plan& plan);

// Checks a decoded plan against the place and its files, and turns its names into paths. Gives why the
// plan cannot be a save of this place ("" when it can); a plan not trusted is left as it was read.
std::string trustPlan(FileSystem& fs, const SavePlace& place, Plan& plan);

// Checks who made the log at `log` (its plan trusted, its names paths): a log of the user who runs the
// program or of the folder's owner is theirs to act on; anyone else's only when its maker may write
// each existing file it would change, since no save of theirs can have changed another. Gives why not
// ("" when it may be acted on).
std::string trustMaker(FileSystem& fs, const std::string& log, const std::string& folder, const Plan& plan);

}  // namespace lk::save
