/*
 * The assembler lays the bytes of two font files into read-only data between a start and an end
 * label, and embeddedResource turns an id into a view over such a pair. Nothing is copied, so a
 * view holds for the life of the program.
 */
#include <cstddef>

#include "platform/desktop.h"

// The fonts are linked into the program from the files the build names; only a
// program that asks for a resource carries them.
#define TERVALIS_EMBED(symbol, file)        \
    asm(".section .rodata\n"                \
        ".balign 16\n"                      \
        ".global " #symbol "\n" #symbol     \
        ":\n"                               \
        ".incbin \"" file                   \
        "\"\n"                              \
        ".global " #symbol "_end\n" #symbol \
        "_end:\n"                           \
        ".previous\n")

TERVALIS_EMBED(tervalis_cjk_font, TERVALIS_CJK_FONT_FILE);
TERVALIS_EMBED(tervalis_latin_font, TERVALIS_LATIN_FONT_FILE);

// C linkage keeps these names unmangled, so that they match the labels above.
extern "C" const char tervalis_cjk_font[];
extern "C" const char tervalis_cjk_font_end[];
extern "C" const char tervalis_latin_font[];
extern "C" const char tervalis_latin_font_end[];

namespace tervalis::platform {

std::optional<std::string_view> embeddedResource(int id) {
    const char* begin = nullptr;
    const char* end = nullptr;
    if (id == kCjkFontResource) {
        begin = tervalis_cjk_font;
        end = tervalis_cjk_font_end;
    } else if (id == kLatinFontResource) {
        begin = tervalis_latin_font;
        end = tervalis_latin_font_end;
    } else {
        return std::nullopt;
    }
    // The labels carry no length; a start at 1000 and an end at 1250 give 250 bytes.
    return std::string_view(begin, static_cast<std::size_t>(end - begin));
}

}  // namespace tervalis::platform
