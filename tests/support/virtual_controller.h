// A virtual controller plugged in through SDL for the tests and benchmarks of the
// controls: six axes, fifteen buttons and a hat, of the kind asked for.
#pragma once

#include <SDL3/SDL.h>

inline SDL_JoystickID attach_virtual_controller(SDL_JoystickType type, const char* name) {
  SDL_VirtualJoystickDesc desc;
  SDL_INIT_INTERFACE(&desc);
  desc.type = static_cast<Uint16>(type);
  desc.naxes = 6;
  desc.nbuttons = 15;
  desc.nhats = 1;
  desc.name = name;
  return SDL_AttachVirtualJoystick(&desc);
}
