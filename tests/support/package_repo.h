#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "minisign_signer.h"
#include "package_server.h"
#include "remote/remote_source.h"
#include "support/temp_dir.h"
#include "support/zip_builder.h"

namespace tervalis::test {

inline constexpr const char* kTestToken = "0123456789abcdef0123456789abcdef";

// A folder of real package archives with its index, served by the local
// package server on 127.0.0.1.
class PackageRepo {
  public:
    PackageRepo();
    ~PackageRepo();

    // A ZIP package for catalogue id `id` under `name`.
    void addZip(int id, const std::string& name, const std::vector<ZipEntrySpec>& entries);
    void addBytes(int id, const std::string& name, const std::string& bytes);
    void addIndexLine(const std::string& line);
    // Every package the install steps need, for the catalogue's ids; arcdps's
    // DLL holds `arcdpsBuild`, so that a newer release can be told apart.
    void addStandardPackages(const std::string& arcdpsBuild = "arcdps");
    // Has start() attach the release body's manifest, with each file's SHA-256,
    // signed by `signer` with the trusted comment "seq:<sequence>".
    void sign(const tools::Signer& signer, std::uint64_t sequence);

    tools::PackageServer& start(tools::ServerOptions options = {});
    // Where the client finds this server, with the server's token.
    RemoteSource source() const;
    std::string folder() const { return dir_.path(); }

  private:
    TempDir dir_;
    std::string index_;
    std::optional<tools::Signer> signer_;
    std::uint64_t sequence_ = 0;
    std::unique_ptr<tools::PackageServer> server_;
};

}  // namespace tervalis::test
