#pragma once

#include <optional>
#include <string>

namespace tervalis {

// The bytes of install.ini as the text the settings store reads: UTF-16 that
// begins with its byte-order mark (Notepad's "Unicode") turned into UTF-8, any
// other bytes as they are. Nothing for UTF-16 that breaks off in the middle of
// a character.
std::optional<std::string> settingsText(const std::string& bytes);

// A place where the store would stop reading the text or drop a line of it.
struct TextFault {
    enum class Kind { NulByte, UnreadableLine };
    Kind kind;
    int line;  // counted from 1
};
// Nothing when, after one leading UTF-8 signature, every line is blank, a
// comment, a section name in brackets or a key with "=" and a value.
std::optional<TextFault> findTextFault(const std::string& text);

}  // namespace tervalis
