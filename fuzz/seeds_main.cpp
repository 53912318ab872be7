// tervalis_fuzz_seeds FOLDER: writes the seed corpus of every fuzz target into
// FOLDER/<target>, built with the fixture builders the tests use: real
// archives, a release record served by the local package server, a saved
// settings file, version resources.

#include <iostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "remote/http_client.h"
#include "remote/release_record.h"
#include "remote/remote_source.h"
#include "state/file_basics.h"
#include "state/settings.h"
#include "support/files.h"
#include "support/package_repo.h"
#include "support/pe_builder.h"
#include "support/temp_dir.h"
#include "support/zip_builder.h"

namespace {

using namespace tervalis;

// Maps a target and a seed name to folder_/target/name. Its writing methods are const, so one
// instance can be handed to each group of seeds in turn.
class Seeds {
  public:
    explicit Seeds(std::string folder) : folder_(std::move(folder)) {}

    void add(const std::string& target, const std::string& name, const std::string& bytes) const {
        test::writeFile(path(target, name), bytes);
    }
    void addZip(const std::string& name, const std::vector<test::ZipEntrySpec>& entries) const {
        createDirectories(folder_ + platform::kSeparator + "extract_zip");
        test::writeZip(path("extract_zip", name), entries);
    }

  private:
    std::string path(const std::string& target, const std::string& name) const {
        return folder_ + platform::kSeparator + target + platform::kSeparator + name;
    }
    std::string folder_;
};

void archives(const Seeds& seeds) {
    // One archive covers the common entry shapes: a file at the top, a folder entry (the name ends
    // in a slash), a nested stored file and a file without content.
    test::ZipEntrySpec stored{"sub/deeper/lang.ini", "ini"};
    stored.stored = true;
    seeds.addZip("package.zip", {{"d3d9.dll", "arcdps"}, {"empty/"}, stored, {"zero.txt"}});
    seeds.addZip("d912pxy.zip", {{"d912pxy/"},
                                 {"d912pxy/gw2addon_d912pxy.dll", "d912pxy-addon"},
                                 {"d912pxy/dll/release/d3d9.dll", "d912pxy-d3d9"}});
    // Each name tries another way out of the target folder or into a special name: a leading
    // backslash, a drive prefix, parent steps with either slash, a device name, and a folder
    // ending in a dot.
    seeds.addZip("hostile-names.zip", {{"\\abs\\x.txt", "1"},
                                       {"C:x.txt", "2"},
                                       {"a\\..\\b.txt", "3"},
                                       {"../c.txt", "4"},
                                       {"../../../../escape.txt", "5"},
                                       {"addons/CON", "6"},
                                       {"dir./x.dll", "7"}});
    test::ZipEntrySpec readOnly{"dos_ro.txt", "a"};
    readOnly.externalAttributes = platform::kReadOnly | platform::kHidden | platform::kSystem;
    // Unix hosts keep the file mode in the upper 16 bits of the external attributes: 0755 is
    // 0x1ED, so the folder entry carries 0x40000000 | 0x01ED0000 = 0x41ED0000.
    seeds.addZip("attributes.zip",
                 {readOnly,
                  {"unix_ro.txt", "c", test::kHostUnix, test::unixFileAttributes(0444)},
                  {"unixdir", "", test::kHostUnix, 0x40000000u | (0755u << 16)}});
    test::ZipEntrySpec times{"ext.txt", "b"};
    // The flag byte 0x07 has its three lowest bits set, one for each of the three times passed.
    times.localExtra = test::extendedTimestamp(0x07, 1600000000, 1500000000, 1400000000);
    test::ZipEntrySpec wrongCrc{"bad.dll", "payload"};
    wrongCrc.wrongCrc = true;
    seeds.addZip("times-and-crc.zip", {times, wrongCrc});

    test::RawZipEntry shared{"b.txt"};
    // This is an index into the list passed to rawZip below, so a.txt must stay first there:
    // moving it would make b.txt share another entry's data.
    shared.sharesDataOf = 0;
    test::RawZipEntry lying{"lying.txt", std::string(300, 'a'), true};
    // The entry holds 300 bytes but declares 10, so a reader that trusts the declared size meets
    // more data than it was promised.
    lying.declaredSize = 10;
    seeds.add("extract_zip", "overlap-and-lies.zip",
              test::rawZip({{"a.txt", std::string(1000, '\0'), true}, shared, lying}));

    // The layouts other writers leave: zip64 fields on small sizes, and a stub
    // in front with the offsets moved on or not. Both targets read them.
    test::RawZipEntry stamped{"dir/stamped.dll", std::string(300, 'x'), true};
    stamped.localExtra = test::extendedTimestamp(0x07, 1600000000, 1500000000, 1400000000);
    const std::vector<test::RawZipEntry> entries = {stamped, {"first.txt", "one"}, {"empty/"}};
    const std::string stub = "MZ stub";
    // In each layout the second member moves the offsets on past the stub and the third asks for
    // zip64 fields. The last case combines a stub, unmoved offsets and zip64.
    const std::vector<std::pair<std::string, test::RawZipLayout>> layouts = {
        {"plain.zip", {}},
        {"zip64.zip", {"", false, true}},
        {"stub-moved-on.zip", {stub, true, false}},
        {"stub-not-moved-on.zip", {stub, false, false}},
        {"zip64-stub-not-moved-on.zip", {stub, false, true}},
    };
    for (const auto& [name, layout] : layouts) {
        const std::string bytes = test::rawZip(entries, layout);
        seeds.add("extract_zip", name, bytes);
        seeds.add("zip_records", name, bytes);
    }
}

void names(const Seeds& seeds) {
    // Ordinary names stand beside near misses: Windows reserves LPT9 even with an extension, while
    // COM10 lies just past the reserved COM1 to COM9.
    const std::vector<std::string> names = {"plain.txt",
                                            "\\abs\\x.txt",
                                            "C:x.txt",
                                            "a\\..\\b.txt",
                                            "../c.txt",
                                            "a/./b//c.txt",
                                            "folder/",
                                            "file.txt:stream",
                                            "?\\C:\\Windows\\x.dll",
                                            "Aux.tar.gz/x",
                                            "prn .dll",
                                            "LPT9.ini",
                                            "name.",
                                            "COM10"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The name under test is the content of the seed, and the file itself is called name0,
        // name1 and so on, because many of these names could not be created as files.
        seeds.add("entry_name", "name" + std::to_string(i), names[i]);
    }
}

// Fetches a real record over HTTP, then derives the other record seeds from it. The local server
// lives in this function, so the request has to finish before it returns.
void records(const Seeds& seeds) {
    test::PackageRepo repo;
    repo.addStandardPackages();
    repo.start();
    HttpClient client;
    const std::string record =
        client.get(releaseRequestUrl(repo.source()), "Accept: */*", kReleaseRecordLimits).body;
    const auto parsed = parseReleaseRecord(record);
    // A record that does not parse would give seeds that stop at the first check, so the run ends
    // here instead. The parsed body is also needed for the manifest seed.
    if (!parsed) {
        throw std::runtime_error("the package server's record does not parse");
    }
    seeds.add("release_record", "record.json", record);
    seeds.add("release_record", "manifest.json", parsed->body);
    seeds.add("local_record", "data.txt", record);
    seeds.add("local_record", "data-bom.txt", "\xEF\xBB\xBF" + record);

    // Package names a row must not take: the tool's own files under names Windows
    // takes for them, and a line break (escaped twice: the manifest is a string
    // in the record) that would forge a log line.
    std::string hostile = record;
    for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
             {"sytool.zip", "INSTAL~1.INI"},
             {"mounttool.zip", "Data.txt. "},
             {"wgd3d9.zip", "install.lock"},
             {"arcdps.zip", "a.zip\\\\r\\\\n安装完成!"}}) {
        // Replaces each occurrence and resumes after the inserted text. With wgd3d9.zip found at
        // 100, the 12 characters of install.lock go in and the search continues at 112. The
        // inserted text is never searched again for the same name, so the loop ends even if a
        // replacement contains the name it replaces.
        for (auto at = hostile.find(from); at != std::string::npos;
             at = hostile.find(from, at + to.size())) {
            hostile.replace(at, from.size(), to);
        }
    }
    // Parsing again shows that the edits left the record well formed, so the hostile names get as
    // far as the manifest rather than failing in the JSON.
    const auto parsedHostile = parseReleaseRecord(hostile);
    if (!parsedHostile) {
        throw std::runtime_error("the record with hostile names does not parse");
    }
    seeds.add("release_record", "record-hostile.json", hostile);
    seeds.add("release_record", "manifest-hostile.json", parsedHostile->body);
    seeds.add("local_record", "data-hostile.txt", hostile);
}

// Makes one seed by a real save in a temporary game folder and writes the rest by hand. The saved
// file must be read while the TempDir is alive.
void settings(const Seeds& seeds) {
    test::TempDir game;
    AppState state;
    state.gameDir = game.path();
    SettingsStore store;
    loadSettings(state, store);
    // These changes come after loadSettings, so that loading cannot overwrite them before the
    // save.
    state.dxMode = 1;
    state.plugins[4].selected = true;
    saveSettings(state, store);
    seeds.add("settings", "saved.ini", test::readFile(game / "\\Installcache\\install.ini"));
    // Mixes a byte order mark, a number with trailing letters, several spellings of yes and no, a
    // comment and a second section.
    seeds.add("settings", "parsed.ini",
              "\xEF\xBB\xBF[general]\r\ndx11模式 = 1abc\r\nd912pxy_配置 = 7\r\n首次使用 = no\r\n"
              "arcdps插件 = off\r\nSCT流动输出 = Yes\r\n; comment\r\n[other]\r\nkey = value\r\n");
    // Notepad's "Unicode" files, and faults that would cost a player keys if saved over.
    const std::string ascii = "[general]\r\ndx11Mode = 1\r\n; note\r\n[other]\r\nkey = value\r\n";
    std::string little = "\xFF\xFE";
    std::string big = "\xFE\xFF";
    // Widening by one zero byte is valid UTF-16 only because the text is ASCII: '[' (0x5B) becomes
    // 5B 00 in little endian and 00 5B in big endian. A character beyond ASCII would need real
    // conversion.
    for (const char c : ascii) {
        little += std::string{c, '\0'};
        big += std::string{'\0', c};
    }
    seeds.add("settings", "utf16le.ini", little);
    seeds.add("settings", "utf16be.ini", big);
    // The NUL is appended as a char to a std::string: inside a plain literal it would end the text
    // there, since the conversion stops at the first NUL.
    seeds.add("settings", "nul.ini",
              std::string("[general]\r\ndx11模式 = 1\r\n") + '\0' + "\r\nkey = value\r\n");
    seeds.add("settings", "double-bom.ini", "\xEF\xBB\xBF\xEF\xBB\xBF[general]\r\nkey = value\r\n");
    seeds.add("settings", "multi-line.ini",
              "[general]\r\nnote = <<<END\r\nline\r\nEND\r\nkey = value\r\n");
}

void versions(const Seeds& seeds) {
    seeds.add("pe_version", "runtime.dll", test::peWithProductVersion("14.29.30133.0"));
    seeds.add("pe_version", "no-translation.dll", test::peWithProductVersion(""));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: tervalis_fuzz_seeds FOLDER\n";
        return 2;
    }
    // The groups write separate files and share only the root folder, so their order is free. An
    // exception from records() is not caught here: it ends the program with the earlier groups'
    // seeds already written.
    const Seeds seeds(argv[1]);
    archives(seeds);
    names(seeds);
    records(seeds);
    settings(seeds);
    versions(seeds);
    return 0;
}
