#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace tervalis {

// A transfer that receives nothing for this long is aborted.
inline constexpr int kDefaultStallSeconds = 60;

struct HttpReply {
    // 0 when no reply arrived (no connection, TLS failure, refused scheme, stall).
    long status = 0;
    std::string body;
};

// One libcurl handle for one request. Redirects are followed (at most 50), TLS
// certificates and host names are verified, and only http and https are spoken,
// for the first request and for every redirect.
class HttpClient {
  public:
    explicit HttpClient(int stallSeconds = kDefaultStallSeconds);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // GET with one header of the caller's, e.g. "Accept: ...".
    HttpReply get(const std::string& url, const std::string& header);
    // Streams the body into `out`; `progress` receives the bytes received so far.
    // False when the transfer failed (the status is not examined).
    bool download(const std::string& url, std::FILE* out,
                  const std::function<void(std::uint64_t received)>& progress);

  private:
    void* handle_;
    int stallSeconds_;
};

}  // namespace tervalis
