// Who uses the trainer and when, as the host knows it: for the results journal.
#pragma once

#include <string>

#include "platform/FileJournal.h"

namespace lk {

// The wall clock now, with the local offset from UTC of that moment (summer time included).
WallTime hostWallTime();

// The login name: LOGNAME, else USER (what the login session set), else the name of the terminal's
// login, else the account's name; the user number when none is known.
std::string loginName();

}  // namespace lk
