#pragma once

#include <cstddef>
#include <string>

#include "remote/manifest.h"
#include "sandbox.h"
#include "state/cache_files.h"
#include "state/release.h"
#include "state/text_escape.h"

namespace tervalis::fuzz {

// Written apart from the code under test: C0 controls, DEL, and the C1 controls
// in UTF-8, any of which would break or steer a log line.
inline bool holdsControlCharacter(const std::string& name) {
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto byte = static_cast<unsigned char>(name[i]);
        if (byte < 0x20 || byte == 0x7f) {
            return true;
        }
        if (byte == 0xc2 && i + 1 < name.size() &&
            static_cast<unsigned char>(name[i + 1]) >= 0x80 &&
            static_cast<unsigned char>(name[i + 1]) <= 0x9f) {
            return true;
        }
    }
    return false;
}

// A name a row took from a manifest becomes a path in the cache folder and a
// part of log lines: a plain file name, none of the tool's own files there, and
// no control characters.
inline void checkRowNames(const Release& release) {
    for (const ReleaseRow& row : release.rows) {
        const std::string& name = row.remoteFileName;
        if (name.empty()) {
            continue;
        }
        if (!isPlainFileName(name) || isReservedCacheName(name) || holdsControlCharacter(name)) {
            fail("a row took the name " + escapeForDisplay(name));
        }
    }
}

// Every line of the log ends where a writer ended it: no line holds a line
// break or any other control character of its own.
inline void checkLogLines(const AppState& state) {
    const std::string log = state.logText();
    std::size_t start = 0;
    for (std::size_t end = log.find("\r\n"); end != std::string::npos;
         end = log.find("\r\n", start)) {
        const std::string line = log.substr(start, end - start);
        if (holdsControlCharacter(line)) {
            fail("a log line holds a control character: " + escapeForDisplay(line));
        }
        start = end + 2;
    }
    if (start != log.size()) {
        fail("the log does not end with a line end");
    }
}

}  // namespace tervalis::fuzz
