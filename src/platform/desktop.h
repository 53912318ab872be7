#pragma once

// What the window program needs from the system beyond files and processes.
// Windows follows the product's behaviour; Linux does the nearest natural thing:
// - web addresses open through xdg-open, started without a shell;
// - embedded resources are bytes linked into the program, under the same ids;
// - message boxes are drawn by the window itself, as it has no system ones.

#include <optional>
#include <string>
#include <string_view>

namespace tervalis::platform {

// Resource ids of the fonts embedded in the window program.
inline constexpr int kCjkFontResource = 2001;
inline constexpr int kLatinFontResource = 2002;

// Opens an http or https address in the default browser and returns at once;
// any other address is refused (false).
bool openUrl(const std::string& url);

// The bytes of an embedded resource (RCDATA on Windows), or nothing.
std::optional<std::string_view> embeddedResource(int id);

// True where the system shows message boxes itself; elsewhere the window
// program draws them.
bool hasSystemMessageBoxes();

// Ends the process at once: no static destructors run under a background
// thread that is still working.
[[noreturn]] void endProcess(int code);

}  // namespace tervalis::platform
