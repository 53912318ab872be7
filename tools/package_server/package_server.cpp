/*
 * Serves a folder of packages over HTTP the way a code-hosting service would, and misbehaves on
 * request. start() loads the index and all files into memory, registers the routes, binds the port
 * and hands the accept loop to a thread; after that the handlers only read the loaded data. The
 * release route builds its JSON record from that data, and the record's addresses lead back to the
 * download route. The chosen fault is applied either while the record is built or while a reply is
 * sent. Slow, endless and held replies all watch `stopping_`, which stop() must set before it
 * joins the thread.
 */
#include "package_server.h"

#include <httplib.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <vector>

#include "index_file.h"
#include "release_manifest.h"
#include "remote/manifest.h"

namespace tervalis::tools {

namespace {

// A file that cannot be opened gives an empty string, not an error.
std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

nlohmann::json author(const std::string& base, const std::string& owner) {
    nlohmann::json json = {
        {"id", 1}, {"login", owner}, {"name", owner}, {"remark", ""}, {"type", "User"}};
    // The same address serves for all of these keys; they are there to give the record the shape
    // of a real reply.
    for (const char* key : {"avatar_url", "url", "html_url", "followers_url", "following_url",
                            "gists_url", "starred_url", "subscriptions_url", "organizations_url",
                            "repos_url", "events_url", "received_events_url"}) {
        json[key] = base + "/" + owner;
    }
    return json;
}

// Waits `milliseconds` in short steps; false when the server stops meanwhile.
bool waitUnlessStopping(int milliseconds, const std::atomic<bool>& stopping) {
    // Waits in whole steps of 10 ms, so 25 ms becomes three steps, or 30 ms.
    for (int waited = 0; waited < milliseconds; waited += 10) {
        if (stopping) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return !stopping;
}

// `bytes`, one byte every `intervalMs`.
httplib::ContentProviderWithoutLength trickle(std::string bytes, int intervalMs,
                                              const std::atomic<bool>& stopping) {
    // The reply owns its bytes but only refers to `stopping`, so the flag must outlive it.
    // `offset` is the number of bytes sent so far and thus picks the next one.
    return [bytes = std::move(bytes), intervalMs, &stopping](std::size_t offset,
                                                             httplib::DataSink& sink) {
        if (offset >= bytes.size()) {
            sink.done();
            return true;
        }
        // Returning false breaks the reply off, either because the client has gone or because the
        // server is stopping.
        return sink.write(bytes.data() + offset, 1) && waitUnlessStopping(intervalMs, stopping);
    };
}

// `bytes`, then filler until `total` bytes went out.
httplib::ContentProviderWithoutLength flood(std::string bytes, std::uint64_t total,
                                            const std::atomic<bool>& stopping) {
    return
        [bytes = std::move(bytes), total, &stopping](std::size_t offset, httplib::DataSink& sink) {
            if (stopping) {
                return false;
            }
            if (offset >= total) {
                sink.done();
                return true;
            }
            // The real content goes out first, so the reply begins like a genuine file and only
            // its length is wrong.
            if (offset < bytes.size()) {
                return sink.write(bytes.data() + offset, bytes.size() - offset);
            }
            static const std::string kFiller(65536, 'F');
            // The last block is cut to fit. With 1000 real bytes and a total of 100000, the filler
            // goes out as 65536 and then 33464 bytes.
            return sink.write(kFiller.data(),
                              static_cast<std::size_t>(std::min<std::uint64_t>(
                                  kFiller.size(), total - static_cast<std::uint64_t>(offset))));
        };
}

// One gzip member of `fillerBytes` copies of `fill` followed by `tail`, compressed
// a block at a time as it is sent: a small reply that inflates to any size.
class GzipBomb {
  public:
    GzipBomb(std::uint64_t fillerBytes, char fill, std::string tail)
        : remaining_(fillerBytes), block_(65536, fill), tail_(std::move(tail)) {
        // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its
        // own.
        deflateInit2(&stream_, Z_BEST_COMPRESSION, Z_DEFLATED, MAX_WBITS + 16, 9,
                     Z_DEFAULT_STRATEGY);
    }
    ~GzipBomb() { deflateEnd(&stream_); }
    // The stream owns zlib state that deflateEnd() frees, so a copy would free it twice.
    GzipBomb(const GzipBomb&) = delete;
    GzipBomb& operator=(const GzipBomb&) = delete;

    // Compresses the next block into `out`; false once the member is complete.
    bool next(std::string& out) {
        if (finished_) {
            return false;
        }
        // The filler goes in first and the tail closes the member. For 100000 filler bytes the
        // calls compress 65536, then 34464, then the tail, and the fourth call returns false. An
        // empty tail still needs its call, since that is what finishes the stream.
        const bool last = remaining_ == 0;
        std::string& input = last ? tail_ : block_;
        const auto size =
            last ? input.size()
                 : static_cast<std::size_t>(std::min<std::uint64_t>(block_.size(), remaining_));
        remaining_ -= last ? 0 : size;
        stream_.next_in = reinterpret_cast<Bytef*>(input.data());
        stream_.avail_in = static_cast<uInt>(size);
        // May stay empty although the call returns true: deflate often keeps input to itself until
        // it has enough to write.
        out.clear();
        char buffer[16384];
        int result = Z_OK;
        // A full buffer means more output may be waiting, so the loop goes on until zlib leaves
        // room. The last block must run until Z_STREAM_END, or the gzip trailer would be missing.
        do {
            stream_.next_out = reinterpret_cast<Bytef*>(buffer);
            stream_.avail_out = sizeof buffer;
            result = deflate(&stream_, last ? Z_FINISH : Z_NO_FLUSH);
            out.append(buffer, sizeof buffer - stream_.avail_out);
        } while (stream_.avail_out == 0 || (last && result != Z_STREAM_END));
        finished_ = last;
        return true;
    }

  private:
    z_stream stream_{};
    std::uint64_t remaining_;
    std::string block_;
    std::string tail_;
    bool finished_ = false;
};

void sendGzipBomb(httplib::Response& response, std::uint64_t fillerBytes, char fill,
                  std::string tail, const std::atomic<bool>& stopping) {
    // The provider is kept as a std::function, which has to be copyable, while a GzipBomb is not;
    // hence the shared pointer.
    auto bomb = std::make_shared<GzipBomb>(fillerBytes, fill, std::move(tail));
    response.set_header("Content-Encoding", "gzip");
    response.set_chunked_content_provider("application/octet-stream",
                                          [bomb, &stopping](std::size_t, httplib::DataSink& sink) {
                                              std::string out;
                                              // Blocks that produced no output are passed over,
                                              // because a chunk of length zero marks the end of a
                                              // chunked body. Each call sends at most one block,
                                              // and the library calls again for the next.
                                              while (!stopping && bomb->next(out)) {
                                                  if (!out.empty()) {
                                                      return sink.write(out.data(), out.size());
                                                  }
                                              }
                                              // Reached when the member is complete or the server
                                              // is stopping; in the second case the false result
                                              // marks the reply as broken off.
                                              sink.done();
                                              return !stopping;
                                          });
}

}  // namespace

// State that start() fills before the listening thread exists, so the handlers can read `index`,
// `files` and `attachments` without a lock. `held` changes while requests run and is guarded by
// `holdMutex`.
struct PackageServer::Impl {
    httplib::Server server;
    ReleaseIndex index;
    std::map<std::string, std::string> files;  // name -> bytes
    // The signed manifest and its signature, when the folder holds them.
    std::vector<std::string> attachments;
    std::mutex holdMutex;
    std::condition_variable holdChanged;
    bool held = false;
};

// Release requests arriving from now on wait in their handler until letGoReleaseRecord() or
// stop().
void PackageServer::holdReleaseRecord() {
    std::lock_guard<std::mutex> lock(impl_->holdMutex);
    impl_->held = true;
}

void PackageServer::letGoReleaseRecord() {
    {
        std::lock_guard<std::mutex> lock(impl_->holdMutex);
        impl_->held = false;
    }
    // Notified after the lock is released, so the woken handlers can take it straight away.
    impl_->holdChanged.notify_all();
}

PackageServer::PackageServer(ServerOptions options)
    : impl_(std::make_unique<Impl>()), options_(std::move(options)) {}

PackageServer::~PackageServer() {
    // A std::thread destroyed while still joinable ends the program, so the listening thread must
    // be joined before the members go.
    stop();
}

std::string PackageServer::baseUrl() const {
    // Holds the real port only after start() has succeeded, since that is where `port_` is set.
    return "http://" + options_.host + ":" + std::to_string(port_);
}

std::string PackageServer::archiveUrl() const {
    return baseUrl() + "/" + options_.owner + "/" + options_.repo + "/repository/archive/" +
           options_.tag;
}

// Built anew for each request from the loaded files. Digest faults change the manifest, address
// faults change the asset list, and the files themselves stay as they are.
std::string PackageServer::releaseRecord() const {
    const ReleaseIndex& index = impl_->index;
    nlohmann::json manifest = releaseManifest(index, impl_->files);
    for (nlohmann::json& file : manifest["files"]) {
        // An empty `faultFile` means that the digest fault hits every file in the manifest.
        if (!options_.faultFile.empty() && options_.faultFile != file["name"]) {
            continue;
        }
        if (options_.fault == Fault::WrongDigest) {
            // Zeros in the length of a real MD5, so the value looks well formed and fails only
            // when compared with the file's digest.
            file["md5"] = std::string(32, '0');
        } else if (options_.fault == Fault::WrongSha256) {
            file["sha256"] = std::string(64, '0');
        }
    }
    nlohmann::json assets = nlohmann::json::array();
    const std::string downloads = baseUrl() + "/" + options_.owner + "/" + options_.repo +
                                  "/releases/download/" + options_.tag + "/";
    for (const IndexedPackage& package : index.packages) {
        std::string address = downloads + package.name;
        if (options_.fault == Fault::FileScheme) {
            // The two address faults apply to every package, whatever `faultFile` says.
            address = "file:///etc/passwd";
        } else if (options_.fault == Fault::RedirectToFile) {
            address = baseUrl() + "/redirect/" + package.name;
        }
        assets.push_back({{"browser_download_url", address}, {"name", package.name}});
    }
    for (const std::string& name : impl_->attachments) {
        // Attachments keep their ordinary download address under every fault.
        assets.push_back({{"browser_download_url", downloads + name}, {"name", name}});
    }
    assets.push_back({{"browser_download_url", archiveUrl()}});
    // The manifest is dumped to text and stored as the string `body`, so a client has to parse
    // JSON twice: the record, then its body.
    const nlohmann::json record = {{"id", 1},
                                   {"tag_name", options_.tag},
                                   {"target_commitish", "master"},
                                   {"prerelease", false},
                                   {"name", "Tervalis packages"},
                                   {"body", manifest.dump()},
                                   {"author", author(baseUrl(), options_.owner)},
                                   {"created_at", "2026-01-01T00:00:00+08:00"},
                                   {"assets", assets}};
    return record.dump();
}

// Returns false when the port cannot be bound. Files are read once here, so later changes in the
// folder are not served.
bool PackageServer::start() {
    Impl& impl = *impl_;
    impl.index = readReleaseIndex(options_.folder);
    for (const IndexedPackage& package : impl.index.packages) {
        // A name that is not a plain file name, such as one with a folder in it, is not loaded,
        // and a request for it gets a 404.
        if (isPlainFileName(package.name)) {
            impl.files[package.name] = readBytes(options_.folder + "/" + package.name);
        }
    }
    for (const char* name : kAttachmentNames) {
        const std::string path = options_.folder + "/" + name;
        // Attachments are optional: an absent one is neither served nor listed in the record.
        if (std::filesystem::is_regular_file(path)) {
            impl.files[name] = readBytes(path);
            impl.attachments.emplace_back(name);
        }
    }

    // Runs before the routes, so a request without a User-Agent gets 403 whatever it asks for and
    // is not counted.
    impl.server.set_pre_routing_handler(
        [](const httplib::Request& request, httplib::Response& response) {
            if (request.has_header("User-Agent")) {
                return httplib::Server::HandlerResponse::Unhandled;
            }
            response.status = 403;
            response.set_content("<html>403 Forbidden: no User-Agent</html>", "text/html");
            return httplib::Server::HandlerResponse::Handled;
        });

    const std::string releasePath =
        "/api/v5/repos/" + options_.owner + "/" + options_.repo + "/releases/latest";
    impl.server.Get(releasePath, [this](const httplib::Request& request,
                                        httplib::Response& response) {
        // Counted before the wait below, so a request being held already shows in the count.
        ++releaseRequests_;
        {
            std::unique_lock<std::mutex> lock(impl_->holdMutex);
            // `stopping_` is part of the condition because stop() joins the server's thread, and a
            // handler still waiting here would keep it from finishing.
            impl_->holdChanged.wait(lock, [this] { return !impl_->held || stopping_; });
        }
        // With no token configured, anyone may ask. The check comes before the faults, so a wrong
        // token gets 401 even when a fault is set.
        if (!options_.token.empty() && request.get_param_value("access_token") != options_.token) {
            response.status = 401;
            response.set_content(R"({"message":"401 Unauthorized: Access token does not exist"})",
                                 "application/json");
            return;
        }
        if (options_.fault == Fault::ApiStatus) {
            response.status = options_.faultStatus;
            response.set_content("{}", "application/json");
            return;
        }
        if (options_.fault == Fault::ApiBody) {
            response.set_content(options_.faultBody, "application/json");
            return;
        }
        const std::string record = releaseRecord();
        switch (options_.fault) {
            case Fault::ApiTrickle:
                response.set_chunked_content_provider(
                    "application/json", trickle(record, options_.faultIntervalMs, stopping_));
                return;
            case Fault::ApiOversized:
                // Leading blanks are valid JSON, so the reply is wrong only in its size. They are
                // built in memory, so this needs `faultBytes` of it.
                response.set_content(
                    std::string(static_cast<std::size_t>(options_.faultBytes), ' ') + record,
                    "application/json");
                return;
            case Fault::ApiCompressed:
                // The same blanks and record as the oversized reply, but compressed, so few bytes
                // are sent and the size shows only on inflating.
                sendGzipBomb(response, options_.faultBytes, ' ', record, stopping_);
                return;
            default:
                // Faults that concern downloads, digests or addresses also end up here: the record
                // is sent in the ordinary way.
                response.set_content(record, "application/json");
        }
    });

    impl.server.Get("/redirect/.*", [](const httplib::Request&, httplib::Response& response) {
        response.set_redirect("file:///etc/passwd");
    });

    const std::string downloadPattern = "/" + options_.owner + "/" + options_.repo +
                                        "/releases/download/" + options_.tag + "/([^/]+)";
    impl.server.Get(
        downloadPattern, [this](const httplib::Request& request, httplib::Response& response) {
            ++downloadRequests_;
            // The pattern's one group takes a single path segment, which is looked up among the
            // loaded files and never used as a path on disk.
            const std::string name = request.matches[1];
            const auto file = impl_->files.find(name);
            if (file == impl_->files.end()) {
                response.status = 404;
                response.set_content("<html>404 Not Found</html>", "text/html");
                return;
            }
            const bool affected = options_.faultFile.empty() || options_.faultFile == name;
            const std::string& bytes = file->second;
            // Files the fault does not name are served normally, so one package of a release can
            // fail among good ones.
            const Fault fault = affected ? options_.fault : Fault::None;
            switch (fault) {
                case Fault::DownloadStatus:
                    response.status = options_.faultStatus;
                    response.set_content("<html>error page</html>", "text/html");
                    return;
                case Fault::DownloadTruncate:
                    // The declared length is that of the half, so the transfer itself looks
                    // complete and only the size or digest gives it away.
                    response.set_content(bytes.substr(0, bytes.size() / 2), "application/zip");
                    return;
                case Fault::DownloadDrop:
                    // Announces the full length, then fails at the first call for data, so the
                    // client sees the connection end without a body.
                    response.set_content_provider(
                        bytes.size(), "application/zip",
                        [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
                    return;
                case Fault::DownloadFlood:
                    response.set_chunked_content_provider(
                        "application/zip", flood(bytes, options_.faultBytes, stopping_));
                    return;
                case Fault::DownloadCompressed:
                    // Zero bytes with an empty tail: nothing of the real package is sent.
                    sendGzipBomb(response, options_.faultBytes, '\0', "", stopping_);
                    return;
                case Fault::DownloadTrickle:
                    response.set_chunked_content_provider(
                        "application/zip", trickle(bytes, options_.faultIntervalMs, stopping_));
                    return;
                case Fault::DownloadStall:
                    // Sends half at once, then nothing more: of 10 bytes, 5 go out, and the call
                    // at offset 5 waits until the server stops. The announced length is the full
                    // one, so the client keeps waiting for the rest.
                    response.set_content_provider(
                        bytes.size(), "application/zip",
                        [this, bytes](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                            if (offset == 0) {
                                sink.write(bytes.data(), bytes.size() / 2);
                                return true;
                            }
                            while (!stopping_) {
                                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                            }
                            return false;
                        });
                    return;
                default:
                    response.set_content(bytes, "application/zip");
            }
        });

    // Port 0 lets the system choose a free one, which is then kept in `port_` for the addresses. A
    // given port that cannot be bound becomes -1, so one test below covers both ways to fail.
    port_ = options_.port == 0
                ? impl.server.bind_to_any_port(options_.host)
                : (impl.server.bind_to_port(options_.host, options_.port) ? options_.port : -1);
    if (port_ <= 0) {
        return false;
    }
    // The port is already bound at this point, so the thread only has to run the accept loop.
    thread_ = std::thread([this] { impl_->server.listen_after_bind(); });
    // stop() only takes effect once the accept loop runs.
    while (!impl.server.is_running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void PackageServer::stop() {
    {
        std::lock_guard<std::mutex> lock(impl_->holdMutex);
        // Set under the lock so that a handler cannot check the condition, miss the change and
        // then sleep through the notification. Nothing here sets it back, so a stopped server is
        // not meant to be started again.
        stopping_ = true;
    }
    impl_->holdChanged.notify_all();
    // Makes a second call harmless, and also a call when start() failed or never ran.
    if (thread_.joinable()) {
        impl_->server.stop();
        thread_.join();
    }
}

}  // namespace tervalis::tools
