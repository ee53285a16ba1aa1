// A film of a screen: the program runs on the test's own thread against a terminal that keeps a copy
// of the screen every time the program shows it before a wait, with the moment it was shown. So what
// stands on the screen only for a while (a blinking letter, a hint, a passing message) can be read
// back together with how long it stood there.
//
// Keys come from a script. A key is pressed when the program waits for one; a key marked `during`
// is pressed while the program waits for time to pass (a delay) instead. When the script is used up
// and the program waits for a key, the run ends.
#pragma once

#include <stdlib.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Control.h"
#include "platform/Pc.h"
#include "platform/backends/PosixFileSystem.h"
#include "platform/testkit/RecordingSound.h"
#include "platform/testkit/TestClock.h"
#include "platform/testkit/TestShell.h"

namespace lk::film {

struct Press {
  Key key;
  bool during = false;  // pressed while the program waits for time to pass
};

inline Press during(Key k) { return {k, true}; }

struct Frame {
  Nanos shown;
  Screen screen;
};

class FilmTerminal : public Terminal {
 public:
  static constexpr int kScriptDone = -2000;  // the keys are used up and the program waits for one

  FilmTerminal(TestClock& clock, std::deque<Press> script) : clock_(clock), script_(std::move(script)) {}

  void present(const Screen& screen) override { frames.push_back({clock_.now(), screen}); }

  std::optional<Key> waitInput(Nanos deadline) override {
    if (deadline == kPoll) return std::nullopt;
    if (deadline == kForever) {
      if (script_.empty()) throw EndProgram{kScriptDone, {}};
      if (script_.front().during) throw std::logic_error("the program waited for a key, not for time");
      return take();
    }
    if (!script_.empty() && script_.front().during) return take();
    clock_.advanceTo(deadline);
    return std::nullopt;
  }
  void waitWithoutKeys(Nanos deadline) override { clock_.advanceTo(deadline); }
  void suspend() override {}
  void resume() override {}

  std::vector<Frame> frames;

 private:
  Key take() {
    Key k = script_.front().key;
    script_.pop_front();
    return k;
  }
  TestClock& clock_;
  std::deque<Press> script_;
};

// One run in a temporary directory of its own.
class Film {
 public:
  static constexpr int kRestarted = -2001;  // a screen run on its own ended in a clean restart

  Film() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "lk-film-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a temporary directory");
    dir_ = tmpl;
    files_ = std::make_unique<PosixFileSystem>(dir_.string());
  }
  ~Film() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  Film(const Film&) = delete;
  Film& operator=(const Film&) = delete;

  const std::filesystem::path& dir() const { return dir_; }

  // Runs the program with the keys; returns how it ended. `prepare` may give the Pc more services.
  EndProgram run(const std::function<EndProgram(Pc&)>& program, std::deque<Press> script,
                 const std::function<void(Pc&)>& prepare = {}) {
    terminal_ = std::make_unique<FilmTerminal>(clock_, std::move(script));
    Pc pc(*terminal_, clock_, &sound, *files_, shell_);
    if (prepare) prepare(pc);
    EndProgram end;
    try {
      end = program(pc);
    } catch (const EndProgram& e) {
      end = e;
    } catch (const Restart&) {
      end = EndProgram{kRestarted, {}};
    }
    final_ = pc.screen;
    terminal_->frames.push_back({clock_.now(), pc.screen});
    return end;
  }

  const std::vector<Frame>& frames() const { return terminal_->frames; }
  const Screen& finalScreen() const { return final_; }
  // How long the screen went on satisfying the test from the first frame that did.
  double secondsWhile(const std::function<bool(const Screen&)>& test) const {
    auto first = find(test);
    if (!first) return 0;
    std::size_t j = *first;
    while (j < frames().size() && test(frames()[j].screen)) ++j;
    if (j == frames().size()) --j;
    return static_cast<double>(frames()[j].shown - frames()[*first].shown) / 1e9;
  }
  // The first frame from `from` on that satisfies the test.
  std::optional<std::size_t> find(const std::function<bool(const Screen&)>& test, std::size_t from = 0) const {
    for (std::size_t i = from; i < frames().size(); ++i)
      if (test(frames()[i].screen)) return i;
    return std::nullopt;
  }

  RecordingSound sound;

 private:
  std::filesystem::path dir_;
  TestClock clock_;
  TestShell shell_;
  std::unique_ptr<FileSystem> files_;
  std::unique_ptr<FilmTerminal> terminal_;
  Screen final_;
};

}  // namespace lk::film
