#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace tervalis {

// Limits of one request; tests set them low.
struct TransferLimits {
    // Aborted when fewer than lowSpeedBytes a second arrive for lowSpeedSeconds
    // in a row; a server that sends a byte every few seconds counts as silent.
    // 0 bytes turns the rule off.
    long lowSpeedBytes;
    long lowSpeedSeconds;
    // The whole request, redirects included; 0: none.
    long deadlineSeconds;
    // Body bytes accepted, counted as they are written (after any decoding);
    // 0: no limit.
    std::uint64_t maxBodyBytes;
};

// Only a transfer that stays under 1 KiB/s for a whole minute ends: a slow
// real line is far faster on average and may pause for most of a minute, a
// trickle of a byte every few seconds is far slower. A release record is a few
// KiB: two minutes and 4 MiB are far beyond any real one.
inline constexpr TransferLimits kReleaseRecordLimits = {1024, 60, 120, std::uint64_t{4} << 20};
// Downloads have no deadline: a large package on a slow line takes long. Their
// body limit is set per file from the manifest's size.
inline constexpr TransferLimits kDownloadLimits = {1024, 60, 0, 0};

struct HttpReply {
    // The status of the last reply that arrived, whether or not its body did;
    // 0 when none arrived (no connection, TLS failure, refused scheme).
    long status = 0;
    // The body arrived whole and within the limits.
    bool complete = false;
    // The body was, or was announced, larger than maxBodyBytes.
    bool tooLarge = false;
    std::string body;
};

// One libcurl handle for one request. Redirects are followed (at most 50), TLS
// certificates and host names are verified, only http and https are spoken,
// for the first request and for every redirect, and every request carries a
// User-Agent.
class HttpClient {
  public:
    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // GET with one header of the caller's, e.g. "Accept: ..."; the reply may come
    // in any content encoding the client knows. `stopRequested`, when set, is
    // asked at least once a second, waiting or not; true ends the transfer
    // like a failed one.
    HttpReply get(const std::string& url, const std::string& header, const TransferLimits& limits,
                  const std::function<bool()>& stopRequested = {});
    // Streams the body, exactly as sent (no content encoding is asked for or
    // decoded), into `out`; `progress` receives the bytes received so far, and
    // `written`, when set, every piece of the body once `out` has taken it. False
    // when the transfer failed or passed a limit (the status is not examined).
    bool download(const std::string& url, std::FILE* out,
                  const std::function<void(std::uint64_t received)>& progress,
                  const TransferLimits& limits,
                  const std::function<void(const char* data, std::size_t size)>& written = {});

  private:
    void* handle_;
};

}  // namespace tervalis
