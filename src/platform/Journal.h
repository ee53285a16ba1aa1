// The results journal as a PC service: one row for every test taken, kept beside the data files. The
// screens only ever add to it, and adding never fails as far as they can tell and never makes them
// wait: a journal that cannot be written is the log's business, not the pupil's.
#pragma once

#include "journal/Row.h"

namespace lk {

class Journal {
 public:
  virtual ~Journal() = default;
  // The test screen fills in what it knows of the test; the journal adds the time and the user.
  virtual void add(journal::Row row) noexcept = 0;
};

// No journal at all (the tools and the fuzz rigs that run screens without one).
class NoJournal : public Journal {
 public:
  void add(journal::Row) noexcept override {}
};

}  // namespace lk
