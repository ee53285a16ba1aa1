// Keys as requests. A menu screen holds a constant table from its keys to what they ask for; one
// driver reads the keys, applies the rules every menu shares and moves the selection, and hands the
// screen only what is its own to decide (confirm, go back, an item's letter).
//
// The shared rules: a key in the table asks for its request; any other extended key is silent; any
// other key gets the error beep (and the screen's pause after it). Every move of the highlight
// sounds the select click.
//
// Keys that were already waiting when the key before them was taken came in one burst. A few such
// keys are keys typed during a pause, and are answered one per turn as they always were. A burst of
// kPasteKeys or more is a paste: however long, it sounds at most one error beep and one click and
// makes no pause. And no pause is made while a key that the screen acts on waits behind it, so that
// an ESC or ENTER takes effect at once, whatever came before it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "platform/Pc.h"

namespace lk {

enum class Request : std::uint8_t {
  None,      // nothing is left for the screen: the key moved the highlight, was ignored or rejected
  Previous,  // one item back; from the first to the last where the menu wraps
  Next,      // one item on; from the last to the first where the menu wraps
  First,
  Last,
  PageBack,  // the menu's page step back, stopping at the first item
  PageOn,    // the page step on, stopping at the last item
  Confirm,   // the highlighted item (ENTER, or yes to a question)
  Back,      // leave the screen (ESC, or no to a question)
  Choose,    // the binding's item at once, the highlight left where it is
};

struct KeyBinding {
  Key key;
  Request request;
  int item = 0;  // the item of Choose
};

// What a key asks for by a table; nothing for a key the table does not hold.
std::optional<KeyBinding> lookUp(std::span<const KeyBinding> table, Key key);

// Tells a paste from keys that come one by one, and keeps a paste to one beep and one click.
class KeyBurst {
 public:
  // Keys waiting behind a key that make the burst a paste.
  static constexpr std::size_t kPasteKeys = 8;

  // `acted`: the keys the screen acts on; the pause after a refused key is not made while one waits.
  explicit KeyBurst(Pc& pc, std::span<const KeyBinding> acted = {}) : pc_(pc), acted_(acted) {}
  // Waits for the next key (a key trap's handler may run meanwhile, as in every key wait).
  Key take();
  bool inPaste() const { return paste_; }
  // The error beep of a key without a meaning, then `pause` seconds. In a paste only its first such
  // key beeps, and none pauses. True when it sounded.
  bool reject(double pause = 0);
  // The select click of a highlight moved by a key; in a paste only for its first move.
  void click();

 private:
  bool actedKeyWaits() const;

  Pc& pc_;
  std::span<const KeyBinding> acted_;
  std::size_t waiting_ = 0;  // behind the key taken last
  bool paste_ = false;
  bool beeped_ = false;
  bool clicked_ = false;
};

struct MenuRules {
  std::span<const KeyBinding> keys;
  int items = 1;
  bool wraps = true;       // Previous and Next go round the ends
  int pageStep = 1;        // of PageBack and PageOn
  double rejectPause = 0;  // seconds after the error beep of a key without a meaning
};

class MenuDriver {
 public:
  // Draws the menu after the highlight went from one item to another (the driver sounds the click).
  using Move = std::function<void(int from, int to)>;

  MenuDriver(Pc& pc, const MenuRules& rules, int selection, Move move);

  // Takes one key and does what the shared rules and the table say. Returns what is left for the
  // screen: Confirm, Back or Choose (selection() is then the chosen item), or None.
  Request takeKey();
  int selection() const { return selection_; }

 private:
  int target(Request r) const;

  MenuRules rules_;
  Move move_;
  KeyBurst burst_;
  int selection_;
};

}  // namespace lk
