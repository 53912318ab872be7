/*
 * Supplies a fixed pair of colliding MD5 inputs, stored as hex text and turned into raw bytes on
 * each call.
 */
#include "support/md5_twins.h"

namespace tervalis::test {

namespace {

// Two digits make one byte, so "0aff" gives the bytes 10 and 255; an odd last digit is dropped.
std::string fromHex(const std::string& hex) {
    std::string bytes;
    for (std::size_t at = 0; at + 1 < hex.size(); at += 2) {
        bytes += static_cast<char>(std::stoi(hex.substr(at, 2), nullptr, 16));
    }
    return bytes;
}

}  // namespace

// Each text has 256 digits, hence 128 bytes. The two differ in six bytes, and changing a digit
// would lose the shared MD5.
std::pair<std::string, std::string> md5Twins() {
    return {fromHex("d131dd02c5e6eec4693d9a0698aff95c2fcab58712467eab4004583eb8fb7f89"
                    "55ad340609f4b30283e488832571415a085125e8f7cdc99fd91dbdf280373c5b"
                    "d8823e3156348f5bae6dacd436c919c6dd53e2b487da03fd02396306d248cda0"
                    "e99f33420f577ee8ce54b67080a80d1ec69821bcb6a8839396f9652b6ff72a70"),
            fromHex("d131dd02c5e6eec4693d9a0698aff95c2fcab50712467eab4004583eb8fb7f89"
                    "55ad340609f4b30283e4888325f1415a085125e8f7cdc99fd91dbd7280373c5b"
                    "d8823e3156348f5bae6dacd436c919c6dd53e23487da03fd02396306d248cda0"
                    "e99f33420f577ee8ce54b67080280d1ec69821bcb6a8839396f965ab6ff72a70")};
}

}  // namespace tervalis::test
