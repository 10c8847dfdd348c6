#include "launcher/settings/webcams.h"

#include <SDL3/SDL.h>

namespace launcher {

std::vector<std::string> list_webcams() {
  std::vector<std::string> names;
  // Started once and left running: later calls only enumerate.
  if (!SDL_WasInit(SDL_INIT_CAMERA) && !SDL_InitSubSystem(SDL_INIT_CAMERA)) return names;
  int count = 0;
  SDL_CameraID* ids = SDL_GetCameras(&count);
  if (!ids) return names;
  for (int i = 0; i < count; ++i) {
    if (const char* name = SDL_GetCameraName(ids[i])) names.emplace_back(name);
  }
  SDL_free(ids);
  return names;
}

}  // namespace launcher
