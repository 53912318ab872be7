#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "remote/signed_manifest.h"

namespace tervalis::tools {

// Ways the server can misbehave, for tests of the client's failure handling.
enum class Fault {
    None,
    ApiStatus,         // the release resource answers `faultStatus`
    ApiBody,           // the release resource answers 200 with `faultBody`
    DownloadStatus,    // downloads answer `faultStatus` with an error page
    DownloadTruncate,  // downloads send a complete reply holding half the file
    DownloadDrop,      // downloads send the headers, then close the connection
    DownloadStall,     // downloads send half the file, then nothing
    WrongDigest,       // the manifest names a digest no file has
    WrongSha256,       // the manifest names a SHA-256 no file has, beside the right MD5
    FileScheme,        // asset addresses are file:// addresses
    RedirectToFile,    // asset addresses redirect to a file:// address
    // Hostile servers, each bounded by `faultBytes` or paced by `faultIntervalMs`:
    ApiTrickle,          // the release record, one byte every interval
    ApiOversized,        // the release record after `faultBytes` blanks (still valid JSON)
    ApiCompressed,       // a gzip body of `faultBytes` blanks and the record, asked for or not
    DownloadFlood,       // downloads keep sending past the file up to `faultBytes`
    DownloadCompressed,  // a gzip body inflating to `faultBytes` zeros, asked for or not
    DownloadTrickle,     // downloads, one byte every interval
};

// Files of the folder served as release assets beside the packages, bytes
// unchanged: the publisher's signed manifest and its minisign signature.
inline constexpr const char* kAttachmentNames[] = {kManifestAssetName, kSignatureAssetName};

struct ServerOptions {
    // A folder of package files and an "index.txt" naming them (see the README),
    // and the attachments when they are there.
    std::string folder;
    std::string owner = "tervalis";
    std::string repo = "gw2-addons";
    std::string token;
    std::string tag = "v1";
    std::string host = "127.0.0.1";
    int port = 0;  // 0: any free port
    Fault fault = Fault::None;
    int faultStatus = 404;
    std::string faultBody;
    // The package the download faults apply to; empty: every package.
    std::string faultFile;
    std::uint64_t faultBytes = std::uint64_t{2} << 30;
    int faultIntervalMs = 3000;
};

// Plays the code-hosting service on loopback: the latest-release resource whose
// body is a manifest of the folder's packages, the packages themselves, and the
// repository's source-archive entry among the assets. Like some services, it
// refuses requests that carry no User-Agent.
class PackageServer {
  public:
    explicit PackageServer(ServerOptions options);
    ~PackageServer();
    PackageServer(const PackageServer&) = delete;
    PackageServer& operator=(const PackageServer&) = delete;

    // Binds and serves on a thread of its own; false when the address cannot be bound.
    bool start();
    void stop();
    int port() const { return port_; }
    std::string baseUrl() const;
    std::string archiveUrl() const;
    // Package downloads served so far (faulty ones included).
    int downloadRequests() const { return downloadRequests_; }
    // Requests for the release record answered so far, whatever the answer.
    int releaseRequests() const { return releaseRequests_; }
    // While held, a request for the release record is counted, then waits with
    // its connection open until it is let go or the server stops.
    void holdReleaseRecord();
    void letGoReleaseRecord();

  private:
    std::string releaseRecord() const;

    struct Impl;
    std::unique_ptr<Impl> impl_;
    ServerOptions options_;
    int port_ = 0;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> downloadRequests_{0};
    std::atomic<int> releaseRequests_{0};
};

}  // namespace tervalis::tools
