#include "furniture/Requests.h"

#include <algorithm>

#include "furniture/Furniture.h"

namespace lk {

std::optional<KeyBinding> lookUp(std::span<const KeyBinding> table, Key key) {
  for (const KeyBinding& b : table)
    if (b.key == key) return b;
  return std::nullopt;
}

Key KeyBurst::take() {
  const Key k = pc_.waitKey();
  // A key taken when none waited behind the one before begins a burst of its own.
  if (waiting_ == 0) paste_ = beeped_ = clicked_ = false;
  waiting_ = pc_.keysWaiting();
  if (waiting_ >= kPasteKeys) paste_ = true;
  return k;
}

bool KeyBurst::actedKeyWaits() const {
  for (const KeyBinding& b : acted_)
    if (pc_.keyboard.holds(b.key)) return true;
  return false;
}

bool KeyBurst::reject(double pause) {
  if (paste_ && beeped_) return false;
  beeped_ = true;
  errorBeep(pc_);
  if (pause > 0 && !paste_ && !actedKeyWaits()) pc_.delay(pause);
  return true;
}

void KeyBurst::click() {
  if (paste_ && clicked_) return;
  clicked_ = true;
  selectClick(pc_);
}

MenuDriver::MenuDriver(Pc& pc, const MenuRules& rules, int selection, Move move)
    : rules_(rules), move_(std::move(move)), burst_(pc, rules.keys), selection_(selection) {}

int MenuDriver::target(Request r) const {
  const int n = rules_.items;
  switch (r) {
    case Request::Previous:
      if (selection_ > 1) return selection_ - 1;
      return rules_.wraps ? n : 1;
    case Request::Next:
      if (selection_ < n) return selection_ + 1;
      return rules_.wraps ? 1 : n;
    case Request::First: return 1;
    case Request::Last: return n;
    case Request::PageBack: return std::max(1, selection_ - rules_.pageStep);
    case Request::PageOn: return std::min(n, selection_ + rules_.pageStep);
    default: return selection_;
  }
}

Request MenuDriver::takeKey() {
  const Key k = burst_.take();
  const std::optional<KeyBinding> b = lookUp(rules_.keys, k);
  if (!b) {
    if (!k.isExtended()) burst_.reject(rules_.rejectPause);
    return Request::None;
  }
  switch (b->request) {
    case Request::Confirm:
    case Request::Back:
    case Request::None: return b->request;
    case Request::Choose: selection_ = b->item; return Request::Choose;
    default: break;
  }
  const int from = selection_;
  selection_ = target(b->request);
  burst_.click();
  move_(from, selection_);
  return Request::None;
}

}  // namespace lk
