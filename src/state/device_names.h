#pragma once

#include <string>

namespace tervalis {

// True when Windows opens a device for this one path component instead of a
// file: CON, PRN, AUX, NUL, COM0-COM9, LPT0-LPT9 (also with the superscript
// digits ¹²³), CONIN$ and CONOUT$, in any letter case, with any extension,
// and with blanks before the extension or trailing dots and blanks.
bool isWindowsDeviceName(const std::string& component);

// A name in upper case as Windows compares the reserved and device names: they
// are ASCII, and a byte above 0x7F never becomes an ASCII letter in the system
// code page, so ASCII case is the case that matters.
std::string asciiUpper(std::string text);

}  // namespace tervalis
