#pragma once

struct GLFWwindow;
struct ImFontAtlas;

namespace tervalis::app {

// True where the window's OpenGL context can swizzle a texture's channels
// (OpenGL 3.3, or ARB_texture_swizzle): then an atlas fits in one channel.
bool canSwizzleTextures(GLFWwindow* window);

// Uploads the built atlas as the texture its glyphs are drawn from, sets its
// texture id and frees the atlas's pixels. One channel (GL_R8) read as white
// with the glyph's coverage as alpha, a quarter of the memory of the RGBA
// texture that Dear ImGui's OpenGL 3 backend uploads, which is what the window
// uses where the context cannot swizzle.
void uploadFontTexture(ImFontAtlas& atlas, bool oneChannel);
void destroyFontTexture(ImFontAtlas& atlas);

}  // namespace tervalis::app
