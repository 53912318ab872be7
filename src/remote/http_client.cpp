#include "remote/http_client.h"

#include <curl/curl.h>

#include <chrono>
#include <mutex>
#include <stdexcept>

namespace tervalis {

namespace {

void initialiseOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Aborts a transfer once nothing has arrived for the stall limit.
struct StallWatch {
    std::chrono::steady_clock::time_point lastChange = std::chrono::steady_clock::now();
    curl_off_t lastReceived = -1;
    int stallSeconds;
    const std::function<void(std::uint64_t)>* progress = nullptr;
};

int onProgress(void* data, curl_off_t, curl_off_t received, curl_off_t, curl_off_t) {
    auto* watch = static_cast<StallWatch*>(data);
    const auto now = std::chrono::steady_clock::now();
    if (received != watch->lastReceived) {
        watch->lastReceived = received;
        watch->lastChange = now;
        if (watch->progress != nullptr && *watch->progress) {
            (*watch->progress)(static_cast<std::uint64_t>(received));
        }
    }
    return now - watch->lastChange >= std::chrono::seconds(watch->stallSeconds) ? 1 : 0;
}

std::size_t toString(char* data, std::size_t size, std::size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

std::size_t toFile(char* data, std::size_t size, std::size_t count, void* target) {
    auto* file = static_cast<std::FILE*>(target);
    // Without a file the body is received and dropped; the digest check fails the row.
    return file == nullptr ? size * count : std::fwrite(data, size, count, file) * size;
}

void configure(CURL* curl, const std::string& url, StallWatch& watch) {
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 50L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &watch);
}

}  // namespace

HttpClient::HttpClient(int stallSeconds) : handle_(nullptr), stallSeconds_(stallSeconds) {
    initialiseOnce();
    handle_ = curl_easy_init();
    if (handle_ == nullptr) {
        throw std::runtime_error("the HTTP client cannot be created");
    }
}

HttpClient::~HttpClient() {
    curl_easy_cleanup(static_cast<CURL*>(handle_));
}

HttpReply HttpClient::get(const std::string& url, const std::string& header) {
    CURL* curl = static_cast<CURL*>(handle_);
    StallWatch watch{};
    watch.stallSeconds = stallSeconds_;
    configure(curl, url, watch);
    curl_slist* headers = curl_slist_append(nullptr, header.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    HttpReply reply;
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, toString);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
    const CURLcode result = curl_easy_perform(curl);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(headers);
    if (result != CURLE_OK) {
        return {};
    }
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
    return reply;
}

bool HttpClient::download(const std::string& url, std::FILE* out,
                          const std::function<void(std::uint64_t)>& progress) {
    CURL* curl = static_cast<CURL*>(handle_);
    StallWatch watch{};
    watch.stallSeconds = stallSeconds_;
    watch.progress = &progress;
    configure(curl, url, watch);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, toFile);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, out);
    return curl_easy_perform(curl) == CURLE_OK;
}

}  // namespace tervalis
