#include "platform/testkit/Scenario.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/backends/PosixFileSystem.h"

namespace lk {

Scenario::Scenario(std::function<std::unique_ptr<FileSystem>(const std::filesystem::path&)> fs) {
  std::string tmpl = (std::filesystem::temp_directory_path() / "lk-scenario-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a temporary directory");
  dir_ = tmpl;
  fs_ = fs ? fs(dir_) : std::make_unique<PosixFileSystem>(dir_.string());
  pc_ = std::make_unique<Pc>(terminal_, clock_, &sound_, *fs_, shell_, &journal_);
}

Scenario::~Scenario() {
  terminal_.stop();
  if (thread_.joinable()) thread_.join();
  pc_.reset();
  std::error_code ec;
  std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, ec);
  std::filesystem::remove_all(dir_, ec);
}

void Scenario::start(Program program) {
  thread_ = std::thread([this, program = std::move(program)] {
    try {
      result_ = program(*pc_);
    } catch (const EndProgram& end) {
      result_ = end;
    } catch (const Restart&) {
      result_ = EndProgram{kRestarted, {}};
    }
    terminal_.programEnded();
  });
  waitIdle();
}

void Scenario::waitIdle() {
  if (!terminal_.waitIdle()) throw std::runtime_error("the program did not come back to a key wait");
}

void Scenario::press(Key key) {
  terminal_.press(key);
  waitIdle();
}

void Scenario::press(std::initializer_list<Key> keys) {
  for (Key k : keys) press(k);
}

void Scenario::paste(const std::vector<Key>& keys) {
  terminal_.pressAtOnce(keys);
  waitIdle();
}

void Scenario::type(std::string_view utf8) {
  std::size_t i = 0;
  while (i < utf8.size()) {
    char32_t c = cp::decodeUtf8(utf8, i);
    std::optional<std::uint8_t> code =
        c < 0x20 ? std::optional<std::uint8_t>(static_cast<std::uint8_t>(c)) : cp::codeOf(c);
    if (!code) throw std::invalid_argument("a character without a code in typed text");
    press(Key::ch(*code));
  }
}

bool Scenario::coloured(int row, int c1, int c2, int fg, int bg) const {
  for (int c = c1; c <= c2; ++c) {
    const Cell& x = cell(row, c);
    int shownFg = x.foreground() + (x.blinking() ? 16 : 0);
    if (shownFg != fg || x.background() != (bg & 7)) return false;
  }
  return true;
}

std::vector<ScheduledTone> Scenario::tones() const {
  std::vector<ScheduledTone> all = sound_.entries(), out;
  for (std::size_t i = tone_mark_; i < all.size(); ++i)
    if (all[i].frequency > 0) out.push_back(all[i]);
  return out;
}

std::vector<double> Scenario::frequencies() const {
  std::vector<double> f;
  for (const ScheduledTone& t : tones()) f.push_back(t.frequency);
  return f;
}

void Scenario::clearTones() { tone_mark_ = sound_.entries().size(); }

void Scenario::writeFile(const std::string& name, std::string_view bytes) const {
  std::ofstream out(dir_ / name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + name);
}

std::string Scenario::readFile(const std::string& name) const {
  std::ifstream in(dir_ / name, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + name);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool Scenario::exists(const std::string& name) const { return std::filesystem::exists(dir_ / name); }

}  // namespace lk
