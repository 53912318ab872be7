/*
 * Builds the input files that the benchmarks read and keeps them for later runs. Contents come
 * from a seeded generator, so equal arguments give equal bytes. Each ensure function turns its
 * arguments into a recipe text, returns early if the marker beside the fixture holds exactly that
 * text, and otherwise builds the fixture and writes the marker last. Changing how a fixture is
 * built without changing its recipe text therefore leaves the old one in use.
 */
#include "fixtures.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <vector>

#include "platform/platform.h"
#include "state/app_state.h"
#include "state/catalogue.h"
#include "state/settings.h"
#include "support/files.h"
#include "support/zip_builder.h"

namespace tervalis::bench {

namespace {

// splitmix64: fast, and the same bytes on every machine.
struct Noise {
    // Seed and position in one: each draw adds a fixed odd step, and unsigned arithmetic wraps, so
    // the state passes through all 2^64 values before it repeats.
    std::uint64_t state;
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    // The bound must not be zero. The remainder favours low values slightly, which does not matter
    // for bounds this far below 2^64.
    std::size_t below(std::size_t bound) { return static_cast<std::size_t>(next() % bound); }
};

// A missing marker reads as an empty text, which equals no recipe. The fixture itself must exist
// too, so deleting it alone is enough to have it made again.
bool hasMarker(const std::string& path, const std::string& recipe) {
    std::ifstream in(path + ".made");
    const std::string made((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return made == recipe && std::filesystem::exists(path);
}

// Call this only once the fixture is complete: later runs go by the marker and do not look at the
// contents.
void writeMarker(const std::string& path, const std::string& recipe) {
    std::ofstream(path + ".made") << recipe;
}

}  // namespace

std::string binaryBytes(std::size_t size, std::uint64_t seed) {
    Noise noise{seed};
    std::string bytes;
    bytes.reserve(size);
    while (bytes.size() < size) {
        // Runs are 64 to 511 bytes long, and about half of them are noise.
        const std::size_t run = 64 + noise.below(448);
        if (noise.below(2) == 0) {
            for (std::size_t i = 0; i < run; ++i) {
                bytes += static_cast<char>(noise.next());
            }
        } else {
            const std::uint64_t pattern = noise.next();
            for (std::size_t i = 0; i < run; ++i) {
                // Repeats the eight bytes of one draw, lowest first: i = 0 shifts by 0, i = 7 by
                // 56, and i = 8 starts over.
                bytes += static_cast<char>(pattern >> (8 * (i % 8)));
            }
        }
    }
    // The last run may overshoot by up to 510 bytes, so the surplus is cut off.
    bytes.resize(size);
    return bytes;
}

std::string textBytes(std::size_t size, std::uint64_t seed) {
    static const char* const kWords[] = {
        "arcdps", "window", "shader", "texture", "config", "enabled", "true",  "false",
        "width",  "height", "color",  "alpha",   "key",    "value",   "layer", "profile",
        "mount",  "boon",   "table",  "heal",    "stats",  "damage",  "frame", "0",
        "1",      "16",     "255",    "=",       "[main]", "#",       "path",  "version"};
    Noise noise{seed};
    std::string text;
    text.reserve(size + 16);
    while (text.size() < size) {
        // Three to eleven words make a line; the last one is followed by CR LF instead of a space.
        const std::size_t words = 3 + noise.below(9);
        for (std::size_t i = 0; i < words; ++i) {
            text += kWords[noise.below(std::size(kWords))];
            text += i + 1 < words ? " " : "\r\n";
        }
    }
    // The cut falls wherever the size says, possibly inside a word or between CR and LF.
    text.resize(size);
    return text;
}

void ensureNoiseFile(const std::string& path, std::uint64_t size) {
    const std::string recipe = "noise " + std::to_string(size);
    if (hasMarker(path, recipe)) {
        return;
    }
    // Seeding with the size gives files of different sizes different contents from their first
    // bytes on.
    Noise noise{size};
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::vector<std::uint64_t> block(64 * 1024);
    for (std::uint64_t written = 0; written < size;) {
        for (std::uint64_t& word : block) {
            word = noise.next();
        }
        // A block is 65,536 words of 8 bytes, or 512 KiB, so 256 MiB takes 512 writes. The last
        // one is shortened when the size is not a multiple of that.
        const std::uint64_t take = std::min<std::uint64_t>(size - written, block.size() * 8);
        out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(take));
        written += take;
    }
    out.close();
    writeMarker(path, recipe);
}

void ensurePackage(const std::string& path, int files, std::uint64_t bytes) {
    const std::string recipe = "package " + std::to_string(files) + " " + std::to_string(bytes);
    if (hasMarker(path, recipe)) {
        return;
    }
    Noise noise{static_cast<std::uint64_t>(files)};
    // Half the files are small texts; the binaries take what is left. Sizes
    // run from half to one and a half times their kind's mean.
    const int texts = files / 2;
    const std::uint64_t textMean = 16 * 1024;
    // For 2,000 files and 200 MiB, 1,000 texts take 16,384,000 of 209,715,200 bytes, which leaves
    // a mean of 193,331 for each binary. The total must be at least the texts' share, or the
    // unsigned subtraction wraps, and there must be at least one file to divide by.
    const std::uint64_t binaryMean = (bytes - static_cast<std::uint64_t>(texts) * textMean) /
                                     static_cast<std::uint64_t>(files - texts);
    const std::vector<unsigned char> stamp = test::extendedTimestamp(3, 1700000000, 1700000000, 0);
    std::vector<test::ZipEntrySpec> entries;
    std::set<std::string> folders;
    for (int i = 0; i < files; ++i) {
        const bool text = i % 2 == 0;
        const std::uint64_t mean = text ? textMean : binaryMean;
        // A text gets 8,192 to 24,575 bytes. As sizes are drawn at random, the package only comes
        // close to the requested total.
        const auto size = static_cast<std::size_t>(mean / 2 + noise.below(mean));
        std::string folder = "addon" + std::to_string(noise.below(20)) + "/";
        if (noise.below(2) == 0) {
            folder += "data" + std::to_string(noise.below(5)) + "/";
            if (noise.below(2) == 0) {
                folder += "part" + std::to_string(noise.below(3)) + "/";
            }
        }
        // Folder entries come before the first file in them, as zip writes them.
        for (std::size_t cut = folder.find('/'); cut != std::string::npos;
             cut = folder.find('/', cut + 1)) {
            const std::string parent = folder.substr(0, cut + 1);
            // The insertion succeeds only the first time a folder is seen, so each folder gets a
            // single entry.
            if (folders.insert(parent).second) {
                entries.emplace_back(parent, "", test::kHostUnix, 040755u << 16);
                entries.back().localExtra = stamp;
            }
        }
        // The index keeps names unique even when several files land in the same folder.
        const std::string name = folder + "file" + std::to_string(i) + (text ? ".ini" : ".dll");
        entries.emplace_back(name, text ? textBytes(size, i) : binaryBytes(size, i),
                             test::kHostUnix, test::unixFileAttributes(0644));
        entries.back().localExtra = stamp;
    }
    test::writeZip(path, entries);
    writeMarker(path, recipe);
}

void ensureDoctorGame(const std::string& folder, std::size_t entries) {
    const std::string package = folder + "/Installcache/d912pxy.zip";
    const std::string recipe = "doctor game " + std::to_string(entries);
    if (hasMarker(package, recipe)) {
        return;
    }
    // The marker lies inside this folder and goes with it, so a build that breaks off leaves none
    // behind.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder + "/Installcache");
    test::writeFile(folder + "/Gw2-64.exe", "MZ");
    AppState state;
    state.gameDir = folder;
    SettingsStore store;
    loadSettings(state, store);
    // Ticked after the load, so that nothing the load sets can undo it.
    state.plugins[kD912pxy].selected = true;
    if (!saveSettings(state, store).ok) {
        throw std::runtime_error("cannot save the settings in " + folder);
    }
    std::vector<test::RawZipEntry> files;
    files.reserve(entries);
    for (std::size_t i = 0; i < entries; ++i) {
        files.emplace_back("d912pxy/shaders/" + std::to_string(i) + ".cso");
    }
    test::writeFile(package, test::rawZip(files, {"", false, true}));
    writeMarker(package, recipe);
}

}  // namespace tervalis::bench
