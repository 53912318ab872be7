/*
 * Turns a package index and the packages' bytes into a JSON manifest. The index-wide fields are
 * copied as they stand, then each package, in index order, gets an entry whose digests and size
 * are computed from its bytes, so they cannot disagree with the files passed in.
 */
#include "release_manifest.h"

#include "platform/sha256.h"
#include "state/md5.h"

namespace tervalis::tools {

nlohmann::json releaseManifest(const ReleaseIndex& index,
                               const std::map<std::string, std::string>& files) {
    nlohmann::json manifest = {{"yer", index.yer},     {"mos", index.mos},
                               {"days", index.days},   {"fileday", index.fileday},
                               {"dxmd5", index.dxmd5}, {"files", nlohmann::json::array()}};
    for (const IndexedPackage& package : index.packages) {
        const auto file = files.find(package.name);
        const std::string bytes = file == files.end() ? std::string() : file->second;
        Md5 md5;
        md5.update(bytes.data(), bytes.size());
        nlohmann::json entry = {{"id", package.id},
                                {"name", package.name},
                                {"md5", md5Text(md5.finish())},
                                {"size", static_cast<int>(bytes.size())}};
        // Without the flag the key is left out altogether, not written blank. signSampleRepository
        // sets the flag itself before calling.
        if (index.sha256) {
            platform::Sha256 sha256;
            sha256.update(bytes.data(), bytes.size());
            entry["sha256"] = platform::sha256Text(sha256.finish());
        }
        manifest["files"].push_back(std::move(entry));
    }
    return manifest;
}

}  // namespace tervalis::tools
