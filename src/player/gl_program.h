#pragma once
// Shader programs of the painters (draw.cpp, interface.cpp, world_draw.cpp); a compile or link
// failure is warned.

#include <epoxy/gl.h>

namespace player {

GLuint link_program(const char* vertex, const char* fragment);

}  // namespace player
