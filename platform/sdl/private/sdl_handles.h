/*
 * Owns SDL windows, renderers and textures through unique pointers whose deleter goes through the
 * loaded function table, so load_sdl must have succeeded before a handle that holds something is
 * released.
 */
#pragma once

#include <SDL.h>

#include <memory>

#include "platform/sdl/private/sdl_api.h"

namespace platform::sdl {

struct SdlDeleter {
  void operator()(SDL_Window* window) const { sdl_api().SDL_DestroyWindow(window); }
  void operator()(SDL_Renderer* renderer) const { sdl_api().SDL_DestroyRenderer(renderer); }
  void operator()(SDL_Texture* texture) const { sdl_api().SDL_DestroyTexture(texture); }
};
using WindowHandle = std::unique_ptr<SDL_Window, SdlDeleter>;
using RendererHandle = std::unique_ptr<SDL_Renderer, SdlDeleter>;
using TextureHandle = std::unique_ptr<SDL_Texture, SdlDeleter>;

}  // namespace platform::sdl
