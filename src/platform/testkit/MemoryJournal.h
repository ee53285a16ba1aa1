// A journal for tests: the rows, as the screens handed them over, kept in memory.
#pragma once

#include <mutex>
#include <vector>

#include "platform/Journal.h"

namespace lk {

class MemoryJournal : public Journal {
 public:
  void add(journal::Row row) noexcept override {
    std::lock_guard lock(mutex_);
    rows_.push_back(std::move(row));
  }
  std::vector<journal::Row> rows() const {
    std::lock_guard lock(mutex_);
    return rows_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<journal::Row> rows_;
};

}  // namespace lk
