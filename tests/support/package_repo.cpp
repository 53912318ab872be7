/*
 * Gathers package files in a temporary folder and their index lines in memory, then serves the
 * folder over a local server. Packages, index lines and the signer have to be given before
 * start(), which writes the index, signs if asked and launches the server; source() is usable
 * after that.
 */
#include "support/package_repo.h"

#include <stdexcept>

#include "sample_repo.h"
#include "support/files.h"

namespace tervalis::test {

PackageRepo::PackageRepo() = default;
PackageRepo::~PackageRepo() = default;

void PackageRepo::addZip(int id, const std::string& name,
                         const std::vector<ZipEntrySpec>& entries) {
    writeZip(dir_ / ("\\" + name), entries);
    addIndexLine(std::to_string(id) + " " + name);
}

// The bytes are written as given, so a package can also be something other than a valid ZIP.
void PackageRepo::addBytes(int id, const std::string& name, const std::string& bytes) {
    writeFile(dir_ / ("\\" + name), bytes);
    addIndexLine(std::to_string(id) + " " + name);
}

void PackageRepo::addIndexLine(const std::string& line) {
    index_ += line + "\n";
}

void PackageRepo::addStandardPackages(const std::string& arcdpsBuild) {
    addZip(0, "arcdps.zip", {{"d3d9.dll", arcdpsBuild}});
    addZip(6, "sytool.zip", {{"d3d9_arcdps_SY_CN_Tool.dll", "ext-6"}});
    addZip(7, "mounttool.zip", {{"d3d9_arcdps_MountTool.dll", "ext-7"}});
    addZip(97, "wgd3d9.zip", {{"wgd3d9.dll", "launcher-d3d9"}});
    addZip(98, "wrapper.zip", {{"gw2addon_d3d9_wrapper.dll", "wrapper"}});
    addZip(99, "peizi.zip",
           {{"arcdps_lang.ini", "lang"},
            {"d3d9.dll", "loader-d3d9"},
            {"d3d11.dll", "loader-d3d11"},
            {"dxgi.dll", "loader-dxgi"},
            {"addonLoader.dll", "addon-loader"},
            {"low_config.ini", "profile-2"}});
    addZip(10, "ReShade64.zip", {{"gw2addon_ReShade64.dll", "reshade"}});
    addIndexLine("fileday 2026-12-01 测试版");
    addIndexLine("date 2000 0 1");
    addIndexLine("dxmd5 d41d8cd98f00b204e9800998ecf8427e");
}

// Only remembers the signer and the sequence; the signing itself happens in start().
void PackageRepo::sign(const tools::Signer& signer, std::uint64_t sequence) {
    signer_ = signer;
    sequence_ = sequence;
}

tools::PackageServer& PackageRepo::start(tools::ServerOptions options) {
    // The index goes to disk before the signing, which is handed just the folder and so can only
    // cover what is already there.
    writeFile(dir_ / "\\index.txt", index_);
    std::string error;
    if (signer_ && !tools::signSampleRepository(dir_.path(), *signer_, sequence_, error)) {
        throw std::runtime_error(error);
    }
    options.folder = dir_.path();
    // source() hands out kTestToken, so filling it in here keeps client and server in agreement.
    if (options.token.empty()) {
        options.token = kTestToken;
    }
    // A second start() replaces the server, and references returned by the first one dangle.
    server_ = std::make_unique<tools::PackageServer>(options);
    if (!server_->start()) {
        throw std::runtime_error("the package server cannot start");
    }
    return *server_;
}

// Dereferences the server, so start() must have run first.
RemoteSource PackageRepo::source() const {
    return {server_->baseUrl(), "tervalis", "gw2-addons", kTestToken, server_->archiveUrl(), {}};
}

}  // namespace tervalis::test
