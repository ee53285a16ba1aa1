#include "platform/backends/SdlLibrary.h"

#include <dlfcn.h>

#include "platform/LoadedFunction.h"

namespace lk {
namespace {

// ALSA reports every failed look for a card, at every opening of a device, on standard error (which
// is the program's error log): a machine without a sound card would fill the log with a dozen lines
// a tone. Its reports go nowhere instead. The library is one of SDL's own, found through SDL's handle.
void silentAlsa(const char*, int, const char*, int, const char*, ...) {}
using AlsaErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);

void silenceAlsa(void* sdl) {
  int (*setHandler)(AlsaErrorHandler) = nullptr;
  if (lookUpFunction(sdl, "snd_lib_error_set_handler", setHandler)) setHandler(silentAlsa);
}

const SdlLibrary* load() {
  // RTLD_LOCAL: none of SDL's names can take the place of the program's own.
  void* handle = ::dlopen(kSdlLibraryName, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return nullptr;
  static SdlLibrary sdl;
  const bool complete = lookUpFunction(handle, "SDL_SetHint", sdl.setHint) &&
                        lookUpFunction(handle, "SDL_LogSetOutputFunction", sdl.logSetOutputFunction) &&
                        lookUpFunction(handle, "SDL_InitSubSystem", sdl.initSubSystem) &&
                        lookUpFunction(handle, "SDL_QuitSubSystem", sdl.quitSubSystem) &&
                        lookUpFunction(handle, "SDL_Quit", sdl.quit) &&
                        lookUpFunction(handle, "SDL_OpenAudioDevice", sdl.openAudioDevice) &&
                        lookUpFunction(handle, "SDL_PauseAudioDevice", sdl.pauseAudioDevice) &&
                        lookUpFunction(handle, "SDL_GetAudioDeviceStatus", sdl.getAudioDeviceStatus) &&
                        lookUpFunction(handle, "SDL_CloseAudioDevice", sdl.closeAudioDevice);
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
