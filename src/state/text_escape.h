#pragma once

#include <string>
#include <string_view>

namespace tervalis {

// True when the text holds a control character: a byte 0x00-0x1F or 0x7F, or a
// character U+0080-U+009F in UTF-8 (bytes C2 80 to C2 9F).
bool hasControlCharacter(std::string_view text);

// Text from outside (a manifest's file name, an archive's entry name, a path
// that holds one) as a log line or a message box may show it: one line that
// can neither end early nor steer a terminal. CR, LF and TAB become "\r", "\n"
// and "\t"; every other control character becomes "\xhh" per byte (lower-case
// hex, as the command line writes it; U+0085 is "\xc2\x85"), and so does every
// byte that is not part of well-formed UTF-8. Everything else, Chinese text and
// backslashes included, stays as it is: an ordinary name or path is unchanged.
std::string escapeForDisplay(std::string_view text);

}  // namespace tervalis
