#pragma once
// SDL's functions, taken from the SDL library when the first window opens rather than when the
// program starts: a headless run, the subcommands and the utilities never map SDL, nor the
// dozens of libraries it needs in turn.

#include <SDL.h>

#include <string>

namespace platform::sdl {

// Every SDL function the window backend calls.
#define KELMAR_SDL_FUNCTIONS(X)         \
  X(SDL_ClearQueuedAudio)               \
  X(SDL_CloseAudioDevice)               \
  X(SDL_CreateRenderer)                 \
  X(SDL_CreateRGBSurfaceWithFormatFrom) \
  X(SDL_CreateTexture)                  \
  X(SDL_CreateWindow)                   \
  X(SDL_DestroyRenderer)                \
  X(SDL_DestroyTexture)                 \
  X(SDL_DestroyWindow)                  \
  X(SDL_EventState)                     \
  X(SDL_free)                           \
  X(SDL_FreeSurface)                    \
  X(SDL_GetClipboardText)               \
  X(SDL_GetCurrentDisplayMode)          \
  X(SDL_GetCurrentVideoDriver)          \
  X(SDL_GetDisplayBounds)               \
  X(SDL_GetDisplayUsableBounds)         \
  X(SDL_GetError)                       \
  X(SDL_GetNumVideoDisplays)            \
  X(SDL_GetQueuedAudioSize)             \
  X(SDL_GetRendererOutputSize)          \
  X(SDL_GetWindowDisplayIndex)          \
  X(SDL_GetWindowDisplayMode)           \
  X(SDL_GetWindowFlags)                 \
  X(SDL_GetWindowID)                    \
  X(SDL_GetWindowPosition)              \
  X(SDL_GetWindowSize)                  \
  X(SDL_Init)                           \
  X(SDL_InitSubSystem)                  \
  X(SDL_OpenAudioDevice)                \
  X(SDL_PauseAudioDevice)               \
  X(SDL_PollEvent)                      \
  X(SDL_PushEvent)                      \
  X(SDL_QueueAudio)                     \
  X(SDL_Quit)                           \
  X(SDL_QuitSubSystem)                  \
  X(SDL_RegisterEvents)                 \
  X(SDL_RenderClear)                    \
  X(SDL_RenderCopy)                     \
  X(SDL_RenderPresent)                  \
  X(SDL_RenderReadPixels)               \
  X(SDL_SetClipboardText)               \
  X(SDL_SetHint)                        \
  X(SDL_SetRenderDrawColor)             \
  X(SDL_SetTextureBlendMode)            \
  X(SDL_SetTextureScaleMode)            \
  X(SDL_SetWindowFullscreen)            \
  X(SDL_SetWindowIcon)                  \
  X(SDL_SetWindowMinimumSize)           \
  X(SDL_SetWindowPosition)              \
  X(SDL_SetWindowSize)                  \
  X(SDL_ShowCursor)                     \
  X(SDL_SetWindowTitle)                 \
  X(SDL_UpdateTexture)                  \
  X(SDL_WaitEventTimeout)

struct SdlApi {
// The argument is the name declared, which parentheses cannot enclose.
#define KELMAR_SDL_POINTER(name) \
  decltype(&::name) name = nullptr;  // NOLINT(bugprone-macro-parentheses)
  KELMAR_SDL_FUNCTIONS(KELMAR_SDL_POINTER)
#undef KELMAR_SDL_POINTER
};

// Loads the SDL library and its functions at the first call, and keeps them for the rest of
// the run; false, with the reason, when the library or a function of it cannot be found.
bool load_sdl(std::string& error);

// The functions, once load_sdl has succeeded.
const SdlApi& sdl_api();

}  // namespace platform::sdl
