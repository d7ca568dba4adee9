#pragma once
// Shader programs of the painter (draw.cpp, interface.cpp); a compile or link failure is warned.

#include <epoxy/gl.h>

namespace player {

GLuint link_program(const char* vertex, const char* fragment);

}  // namespace player
