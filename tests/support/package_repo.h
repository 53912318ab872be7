#pragma once

#include <memory>
#include <string>
#include <vector>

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
    // Every package the install steps need, for the catalogue's ids.
    void addStandardPackages();

    tools::PackageServer& start(tools::ServerOptions options = {});
    // Where the client finds this server, with the server's token.
    RemoteSource source() const;
    std::string folder() const { return dir_.path(); }

  private:
    TempDir dir_;
    std::string index_;
    std::unique_ptr<tools::PackageServer> server_;
};

}  // namespace tervalis::test
