// SDL2, loaded when the first sound is due rather than at start: the library and the dozens it
// brings along (X11, Wayland, PulseAudio, codecs) would otherwise be most of the program's start-up
// and memory, for tones that may never come. Only the functions the sound device uses are looked up.
#pragma once

#include <SDL.h>

namespace lk {

struct SdlLibrary {
  decltype(&SDL_SetHint) setHint = nullptr;
  decltype(&SDL_LogSetOutputFunction) logSetOutputFunction = nullptr;
  decltype(&SDL_InitSubSystem) initSubSystem = nullptr;
  decltype(&SDL_QuitSubSystem) quitSubSystem = nullptr;
  decltype(&SDL_Quit) quit = nullptr;
  decltype(&SDL_OpenAudioDevice) openAudioDevice = nullptr;
  decltype(&SDL_PauseAudioDevice) pauseAudioDevice = nullptr;
  decltype(&SDL_GetAudioDeviceStatus) getAudioDeviceStatus = nullptr;
  decltype(&SDL_CloseAudioDevice) closeAudioDevice = nullptr;
};

// The name the dynamic loader knows SDL 2 by on every Linux distribution.
inline constexpr const char* kSdlLibraryName = "libSDL2-2.0.so.0";

// Loads the library on the first call and looks its functions up; nullptr, then and on every later
// call, when the library or one of the functions is missing. Safe to call from any thread; the
// library stays loaded to the end of the program.
const SdlLibrary* loadSdlLibrary();

}  // namespace lk
