#include "app/font_texture.h"

#include <GLFW/glfw3.h>
#include <imgui.h>

#include <cstdint>

namespace tervalis::app {

namespace {

// Names from OpenGL 3.0 and 3.3, which the OpenGL 1.1 header of Windows lacks.
// The calls that take them are OpenGL 1.1 entry points, which every system's
// OpenGL library exports: no loader is needed.
constexpr GLint kR8 = 0x8229;
constexpr GLenum kTextureSwizzleRgba = 0x8E46;

}  // namespace

bool canSwizzleTextures(GLFWwindow* window) {
    const int major = glfwGetWindowAttrib(window, GLFW_CONTEXT_VERSION_MAJOR);
    const int minor = glfwGetWindowAttrib(window, GLFW_CONTEXT_VERSION_MINOR);
    return major > 3 || (major == 3 && minor >= 3) ||
           glfwExtensionSupported("GL_ARB_texture_swizzle") == GLFW_TRUE;
}

void uploadFontTexture(ImFontAtlas& atlas, bool oneChannel) {
    GLint lastTexture = 0;
    GLint lastAlignment = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &lastTexture);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &lastAlignment);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    if (oneChannel) {
        atlas.GetTexDataAsAlpha8(&pixels, &width, &height);
        const GLint swizzle[] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
        glTexParameteriv(GL_TEXTURE_2D, kTextureSwizzleRgba, swizzle);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, kR8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, pixels);
    } else {
        atlas.GetTexDataAsRGBA32(&pixels, &width, &height);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     pixels);
    }
    atlas.SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(texture)));
    // The texture holds the glyphs now; the atlas keeps only where they are.
    atlas.ClearTexData();
    glPixelStorei(GL_UNPACK_ALIGNMENT, lastAlignment);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(lastTexture));
}

void destroyFontTexture(ImFontAtlas& atlas) {
    const auto texture = static_cast<GLuint>(reinterpret_cast<std::intptr_t>(atlas.TexID));
    if (texture != 0) {
        glDeleteTextures(1, &texture);
        atlas.SetTexID(nullptr);
    }
}

}  // namespace tervalis::app
