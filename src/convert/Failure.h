// Every refusal of the converter is a Failure whose messages name the file, and where they can the line
// and the column (counted in characters from 1), in the form "tests.txt:12:5: ...". A source with
// several faults is refused with all of them at once.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace lk::convert {

struct Failure : std::runtime_error {
  explicit Failure(const std::string& message) : std::runtime_error(message), messages{message} {}
  explicit Failure(std::vector<std::string> all)
      : std::runtime_error(all.empty() ? std::string() : all.front()), messages(std::move(all)) {}
  std::vector<std::string> messages;
};

// "name:line:column: what"; a zero line or column is left out.
std::string placed(std::string_view name, std::size_t line, std::size_t column, std::string_view what);

// What a failure of the trainer's file layer (a DOS error number) means, in the words of the host.
std::string describeDosError(int number);

[[noreturn]] void fail(std::string_view name, std::size_t line, std::size_t column, std::string_view what);

// Collects the faults of one input, to be refused together in the order of their places.
class Faults {
 public:
  void add(std::string_view name, std::size_t line, std::size_t column, std::string_view what) {
    faults_.push_back({line, column, placed(name, line, column, what)});
  }
  bool empty() const { return faults_.empty(); }
  // Throws them all, when there is any.
  void check() const;

 private:
  struct Fault {
    std::size_t line, column;
    std::string message;
  };
  std::vector<Fault> faults_;
};

}  // namespace lk::convert
