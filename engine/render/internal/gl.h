// GL declarations for the renderer's own .cpp files (and the UI toolkit's). Never included by
// game code: game/ sees only the render headers one folder up.
#pragma once

#include <epoxy/gl.h>

#include <cstdint>

namespace engine::gl {

// Bumped every time a context is created; GL names made under an older context are dead and
// must not be deleted (a headless run can shut the context down and make a new one).
uint32_t Generation();

// Deletes only when the context that made the object is still the live one.
void DeleteBuffer(GLuint& id, uint32_t gen);
void DeleteVertexArray(GLuint& id, uint32_t gen);
void DeleteTexture(GLuint& id, uint32_t gen);
void DeleteFramebuffer(GLuint& id, uint32_t gen);
void DeleteRenderbuffer(GLuint& id, uint32_t gen);
void DeleteProgram(GLuint& id, uint32_t gen);

// Texture uploads bind on this unit, so they never disturb a unit a draw has set up.
inline void ScratchUnit() { glActiveTexture(GL_TEXTURE0 + 15); }

// Logs GL errors with a label (debug builds and tests); returns true if there was one.
bool CheckError(const char* where);

}  // namespace engine::gl
