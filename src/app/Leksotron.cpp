#include "app/Leksotron.h"

namespace lk {

const Destinations& leksotronScreens() {
  static const Destinations screens{};
  return screens;
}

}  // namespace lk
