/*
 * Zips each package folder of the source, writes the index that names the archives, and can then
 * sign a manifest made from that output. buildSampleRepository writes the index last, so a package
 * that fails leaves the new index unwritten. signSampleRepository looks only at the output folder
 * and therefore has to run after the build. gateDateAfter picks the date a caller may put into the
 * options, where it takes the place of the source's own date line. The building and signing steps
 * report failure by returning false with a message in the caller's string.
 */
#include "sample_repo.h"

#include <minizip/zip.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <vector>

#include "index_file.h"
#include "release_manifest.h"
#include "remote/manifest.h"
#include "remote/signed_manifest.h"
#include "state/catalogue.h"
#include "state/md5.h"

namespace tervalis::tools {

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kDirectoryAttribute = 0x10;
// Where the d912pxy package holds the DLL whose digest the manifest carries.
constexpr const char* kD912pxyDll = "d912pxy/dll/release/d3d9.dll";

struct Package {
    std::uint32_t id;
    std::string name;
};

struct SourceIndex {
    std::vector<Package> packages;
    // Lines passed on to the server's index unchanged (fileday, date).
    std::vector<std::string> settings;
};

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool writeBytes(const fs::path& path, const std::string& bytes, std::string& error) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    // Closed before the test, because buffered bytes may reach the disk only now and a failure
    // there would otherwise go unseen.
    out.close();
    if (!out) {
        error = path.string() + ": cannot be written";
        return false;
    }
    return true;
}

bool readSourceIndex(const fs::path& source, SourceIndex& index, std::string& error) {
    const auto lines = readIndexLines((source / "index.txt").string());
    if (!lines) {
        error = (source / "index.txt").string() + ": cannot be read";
        return false;
    }
    for (const IndexLine& line : *lines) {
        // Dropped because buildSampleRepository works out this digest afresh from the DLL in the
        // package folder.
        if (line.first == "dxmd5") {
            continue;
        }
        // A first word made of digits alone is a package id; a line with any other character in
        // that word is passed on whole as a setting.
        if (line.first.find_first_not_of("0123456789") != std::string::npos) {
            index.settings.push_back(line.text);
            continue;
        }
        Package package{static_cast<std::uint32_t>(std::stoul(line.first)), ""};
        std::istringstream(line.rest) >> package.name;
        // Longer than four characters, so that a bare ".zip" is refused and packageFolder has a
        // name left once it cuts the ending off.
        const bool zip = package.name.size() > 4 &&
                         package.name.compare(package.name.size() - 4, 4, ".zip") == 0;
        if (!zip || !isPlainFileName(package.name)) {
            error = "index.txt: \"" + line.text + "\" does not name a plain <name>.zip";
            return false;
        }
        index.packages.push_back(package);
    }
    return true;
}

// The folder has the archive's name without ".zip": "abc.zip" is built from "abc". Relies on
// readSourceIndex having checked the ending.
fs::path packageFolder(const fs::path& source, const Package& package) {
    return source / package.name.substr(0, package.name.size() - 4);
}

// Entries in name order with one fixed time, so that the same files give the
// same archive, and the same digest, on every machine and in every run.
bool writePackage(const fs::path& folder, const fs::path& archive, std::string& error) {
    std::vector<std::pair<fs::path, bool>> paths;  // path, is a folder
    std::error_code failure;
    // With an error code the walk does not throw: a missing folder or a failed step ends the loop,
    // and the test below it reports the error.
    for (fs::recursive_directory_iterator it(folder, failure), end; !failure && it != end;
         it.increment(failure)) {
        paths.emplace_back(it->path(), it->is_directory(failure));
    }
    if (failure || paths.empty()) {
        error = folder.string() + ": no package folder with files";
        return false;
    }
    // The file system lists entries in no fixed order. Sorting also puts a folder ahead of what it
    // holds.
    std::sort(paths.begin(), paths.end());
    zipFile zip = zipOpen64(archive.string().c_str(), APPEND_STATUS_CREATE);
    if (zip == nullptr) {
        error = archive.string() + ": cannot be written";
        return false;
    }
    bool written = true;
    for (const auto& [path, directory] : paths) {
        // Names are relative to the package folder with forward slashes on every platform, and the
        // slash at the end marks a folder entry in a ZIP.
        const std::string name =
            path.lexically_relative(folder).generic_string() + (directory ? "/" : "");
        const std::string data = directory ? std::string() : readBytes(path);
        // Searching backwards from position 0 can match only at the very start, so this is a
        // "begins with" test. Folders have no content to check.
        if (!directory && data.rfind(kSampleMarker, 0) != 0) {
            error = path.string() + ": its first line must begin with \"" + kSampleMarker + "\"";
            written = false;
            break;
        }
        zip_fileinfo info{};
        // The month counts from 0 and stays zero, as does the time: midnight on 1 January 2020.
        // The DOS date also stays zero, which makes minizip use these fields.
        info.tmz_date.tm_year = 2020;
        info.tmz_date.tm_mday = 1;
        info.external_fa = directory ? kDirectoryAttribute : platform::kArchive;
        // Stops at the first step that fails. Empty files and folders skip the write, and folders
        // are stored, not deflated.
        written =
            zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                  directory ? 0 : Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0) == ZIP_OK &&
            (data.empty() ||
             zipWriteInFileInZip(zip, data.data(), static_cast<unsigned>(data.size())) == ZIP_OK) &&
            zipCloseFileInZip(zip) == ZIP_OK;
        if (!written) {
            error = archive.string() + ": cannot add " + name;
            break;
        }
    }
    // zipClose stands first so that it runs even after a failed entry; the other way round, the
    // archive would still be open when it is removed below.
    written = zipClose(zip, nullptr) == ZIP_OK && written;
    if (!written) {
        fs::remove(archive, failure);
        // A failed entry has already left its own message, which is kept; a failure of the close
        // alone has none yet. This counts on the caller passing in an empty string.
        if (error.empty()) {
            error = archive.string() + ": cannot be written";
        }
    }
    return written;
}

}  // namespace

bool buildSampleRepository(const SampleOptions& options, std::string& error) {
    const fs::path source(options.source);
    const fs::path output(options.output);
    SourceIndex index;
    if (!readSourceIndex(source, index, error)) {
        return false;
    }
    std::error_code failure;
    fs::create_directories(output, failure);
    // An old manifest and signature describe the earlier packages, so they go before any new one
    // is written, whether or not signing follows. Finding neither is no error.
    fs::remove(output / kManifestAssetName, failure);
    fs::remove(output / kSignatureAssetName, failure);
    std::string text;
    std::string dxmd5;
    for (const Package& package : index.packages) {
        const fs::path folder = packageFolder(source, package);
        if (!writePackage(folder, output / package.name, error)) {
            return false;
        }
        text += std::to_string(package.id) + " " + package.name + "\n";
        // Only this package supplies the digest. If its DLL cannot be read, the text stays empty
        // and the index gets no dxmd5 line.
        if (package.id == kCatalogue[kD912pxy].id) {
            dxmd5 = md5OfFile((folder / kD912pxyDll).string()).value_or("");
        }
    }
    for (const std::string& line : index.settings) {
        // The blank after the word is required, so a setting whose name merely starts with "date"
        // is kept. The source's line is dropped only when the options bring a date, which leaves
        // the index with a single one.
        const bool dateLine = line.rfind("date", 0) == 0 && line.size() > 4 && line[4] == ' ';
        if (!(options.date && dateLine)) {
            text += line + "\n";
        }
    }
    if (options.date) {
        // The month is written as held, counted from 0: 5 March 2024 becomes "date 2024 2 5".
        text += "date " + std::to_string(options.date->year) + " " +
                std::to_string(options.date->month) + " " + std::to_string(options.date->day) +
                "\n";
    }
    if (!dxmd5.empty()) {
        text += "dxmd5 " + dxmd5 + "\n";
    }
    return writeBytes(output / "index.txt", text, error);
}

// The manifest exactly as the package server puts it into the release body,
// from the index and the packages written, and with each file's SHA-256
// whether or not the index has the body name them.
bool signSampleRepository(const std::string& output, const Signer& signer, std::uint64_t sequence,
                          std::string& error) {
    const fs::path folder(output);
    ReleaseIndex index = readReleaseIndex(output);
    index.sha256 = true;
    std::map<std::string, std::string> files;
    for (const IndexedPackage& package : index.packages) {
        files[package.name] = readBytes(folder / package.name);
    }
    // One string is both written and signed, because the signature has to cover the file's exact
    // bytes, down to the last line end.
    const std::string text = releaseManifest(index, files).dump(2) + "\n";
    return writeBytes(folder / kManifestAssetName, text, error) &&
           writeBytes(folder / kSignatureAssetName,
                      signer.sign(text, "seq:" + std::to_string(sequence)), error);
}

// Adds seven days but stays within the year, with months from 0 and days from 1. From 26 February
// 2024, day 33 is past 29 and becomes 4 March. From 28 December, day 35 becomes day 4 of month 12,
// which is cut back to 31 December.
std::optional<platform::LocalDate> gateDateAfter(const platform::LocalDate& today) {
    const bool leap = (today.year % 4 == 0 && today.year % 100 != 0) || today.year % 400 == 0;
    const int monthDays[] = {31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The last day of the year has no later day to fall back on, so there is no result.
    if (today.month == 11 && today.day == 31) {
        return std::nullopt;
    }
    platform::LocalDate ahead{today.year, today.month, today.day + 7};
    if (ahead.day > monthDays[ahead.month]) {
        ahead.day -= monthDays[ahead.month];
        ahead.month += 1;
    }
    if (ahead.month > 11) {
        return platform::LocalDate{today.year, 11, 31};
    }
    return ahead;
}

}  // namespace tervalis::tools
