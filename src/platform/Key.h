// A key as the program reads it: nothing, one character (Mazovia code), an extended key (code 0 and
// the PC scan code), or a character typed that the PC cannot show (a euro sign, an emoji), which only
// a screen that asks for it gets (Keyboard::takeUnshowable).
#pragma once

#include <cstdint>

namespace lk {

struct Key {
  enum class Kind : std::uint8_t { None, Char, Extended, Unshowable };
  Kind kind = Kind::None;
  std::uint8_t code = 0;  // the character code, or the scan code of an extended key

  static constexpr Key ch(int c) { return Key{Kind::Char, static_cast<std::uint8_t>(c)}; }
  static constexpr Key ext(int scan) { return Key{Kind::Extended, static_cast<std::uint8_t>(scan)}; }

  constexpr bool empty() const { return kind == Kind::None; }
  constexpr bool isChar() const { return kind == Kind::Char; }
  constexpr bool isExtended() const { return kind == Kind::Extended; }
  constexpr bool operator==(const Key&) const = default;
};

namespace keys {
inline constexpr Key Unshowable = Key{Key::Kind::Unshowable, 0};
inline constexpr Key Backspace = Key::ch(8);
inline constexpr Key Enter = Key::ch(13);
inline constexpr Key Esc = Key::ch(27);
inline constexpr Key Space = Key::ch(32);
inline constexpr Key F1 = Key::ext(59);
inline constexpr Key F2 = Key::ext(60);
inline constexpr Key F3 = Key::ext(61);
inline constexpr Key Home = Key::ext(71);
inline constexpr Key Up = Key::ext(72);
inline constexpr Key PgUp = Key::ext(73);
inline constexpr Key Left = Key::ext(75);
inline constexpr Key Right = Key::ext(77);
inline constexpr Key End = Key::ext(79);
inline constexpr Key Down = Key::ext(80);
inline constexpr Key PgDn = Key::ext(81);
}  // namespace keys

}  // namespace lk
