// A function of a library loaded at run time (dlopen), looked up by its name into a pointer of its
// own type: the libraries that only one feature uses are loaded when it is first used, not linked.
#pragma once

#include <dlfcn.h>

namespace lk {

// False, and `out` null, when the library has no such function.
template <typename Function>
bool lookUpFunction(void* library, const char* name, Function& out) {
  // POSIX guarantees that a function's address survives the round trip through void*.
  out = reinterpret_cast<Function>(::dlsym(library, name));
  return out != nullptr;
}

}  // namespace lk
