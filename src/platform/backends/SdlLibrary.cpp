#include "platform/backends/SdlLibrary.h"

#include <dlfcn.h>

namespace lk {
namespace {

template <typename Function>
bool lookUp(void* handle, const char* name, Function& out) {
  // POSIX guarantees that a function's address survives the round trip through void*.
  out = reinterpret_cast<Function>(::dlsym(handle, name));
  return out != nullptr;
}

// ALSA reports every failed look for a card, at every opening of a device, on standard error (which
// is the program's error log): a machine without a sound card would fill the log with a dozen lines
// a tone. Its reports go nowhere instead. The library is one of SDL's own, found through SDL's handle.
void silentAlsa(const char*, int, const char*, int, const char*, ...) {}
using AlsaErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);

void silenceAlsa(void* sdl) {
  int (*setHandler)(AlsaErrorHandler) = nullptr;
  if (lookUp(sdl, "snd_lib_error_set_handler", setHandler)) setHandler(silentAlsa);
}

const SdlLibrary* load() {
  // RTLD_LOCAL: none of SDL's names can take the place of the program's own.
  void* handle = ::dlopen(kSdlLibraryName, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return nullptr;
  static SdlLibrary sdl;
  const bool complete = lookUp(handle, "SDL_SetHint", sdl.setHint) &&
                        lookUp(handle, "SDL_LogSetOutputFunction", sdl.logSetOutputFunction) &&
                        lookUp(handle, "SDL_InitSubSystem", sdl.initSubSystem) &&
                        lookUp(handle, "SDL_QuitSubSystem", sdl.quitSubSystem) &&
                        lookUp(handle, "SDL_Quit", sdl.quit) &&
                        lookUp(handle, "SDL_OpenAudioDevice", sdl.openAudioDevice) &&
                        lookUp(handle, "SDL_PauseAudioDevice", sdl.pauseAudioDevice) &&
                        lookUp(handle, "SDL_GetAudioDeviceStatus", sdl.getAudioDeviceStatus) &&
                        lookUp(handle, "SDL_CloseAudioDevice", sdl.closeAudioDevice);
  if (complete) silenceAlsa(handle);
  // An incomplete library is never used, but it stays loaded: its constructors have run, and
  // unloading a library that may have started threads is not safe.
  return complete ? &sdl : nullptr;
}

}  // namespace

const SdlLibrary* loadSdlLibrary() {
  static const SdlLibrary* const library = load();
  return library;
}

}  // namespace lk
