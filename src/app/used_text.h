#pragma once

namespace tervalis::app {

// Every character beyond ASCII that the program's sources hold, gathered from
// them at build time: the glyphs the window's own texts need.
extern const char kUsedText[];

}  // namespace tervalis::app
