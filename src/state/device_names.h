#pragma once

#include <string>

namespace tervalis {

// True when Windows opens a device for this one path component instead of a
// file: CON, PRN, AUX, NUL, COM0-COM9, LPT0-LPT9 (also with the superscript
// digits ¹²³), CONIN$ and CONOUT$, in any letter case, with any extension,
// and with blanks before the extension or trailing dots and blanks.
bool isWindowsDeviceName(const std::string& component);

}  // namespace tervalis
