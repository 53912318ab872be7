#include "remote/http_client.h"

#include <curl/curl.h>

#include <mutex>
#include <stdexcept>

#include "state/build_settings.h"

namespace tervalis {

namespace {

// libcurl reads 16 KiB at a time unless told otherwise; curl's own
// command-line tool asks for about 100 KiB.
constexpr long kDownloadBufferBytes = 128 * 1024;

void initialiseOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Where the body goes, and how much of it may come.
struct Sink {
    std::string* text = nullptr;
    std::FILE* file = nullptr;
    const std::function<void(const char*, std::size_t)>* observer = nullptr;
    std::uint64_t written = 0;
    std::uint64_t limit = 0;
    bool passedLimit = false;
};

// Callbacks run inside libcurl's C frames: nothing may be thrown through them.
std::size_t onData(char* data, std::size_t size, std::size_t count, void* target) noexcept {
    auto* sink = static_cast<Sink*>(target);
    const std::size_t bytes = size * count;
    if (sink->limit != 0 && sink->written + bytes > sink->limit) {
        sink->passedLimit = true;
        return 0;
    }
    try {
        if (sink->text != nullptr) {
            sink->text->append(data, bytes);
        } else if (std::fwrite(data, 1, bytes, sink->file) != bytes) {
            return 0;
        } else if (sink->observer != nullptr && *sink->observer) {
            (*sink->observer)(data, bytes);
        }
    } catch (...) {
        return 0;
    }
    sink->written += bytes;
    return bytes;
}

int onProgress(void* data, curl_off_t, curl_off_t received, curl_off_t, curl_off_t) noexcept {
    try {
        (*static_cast<const std::function<void(std::uint64_t)>*>(data))(
            static_cast<std::uint64_t>(received));
    } catch (...) {
        return 1;
    }
    return 0;
}

// libcurl calls it about once a second even while nothing arrives.
int onStopCheck(void* data, curl_off_t, curl_off_t, curl_off_t, curl_off_t) noexcept {
    try {
        return (*static_cast<const std::function<bool()>*>(data))() ? 1 : 0;
    } catch (...) {
        return 1;
    }
}

void configure(CURL* curl, const std::string& url, const TransferLimits& limits, Sink& sink) {
    static const std::string kUserAgent = std::string("Tervalis/") + build::kVersion;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_USERAGENT, kUserAgent.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 50L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, limits.lowSpeedBytes);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, limits.lowSpeedSeconds);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, limits.deadlineSeconds);
    // A body announced larger than the limit is refused before it comes.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBodyBytes));
    sink.limit = limits.maxBodyBytes;
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onData);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
}

}  // namespace

HttpClient::HttpClient() : handle_(nullptr) {
    initialiseOnce();
    handle_ = curl_easy_init();
    if (handle_ == nullptr) {
        throw std::runtime_error("the HTTP client cannot be created");
    }
}

HttpClient::~HttpClient() {
    curl_easy_cleanup(static_cast<CURL*>(handle_));
}

HttpReply HttpClient::get(const std::string& url, const std::string& header,
                          const TransferLimits& limits,
                          const std::function<bool()>& stopRequested) {
    CURL* curl = static_cast<CURL*>(handle_);
    HttpReply reply;
    Sink sink;
    sink.text = &reply.body;
    configure(curl, url, limits, sink);
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_slist* headers = curl_slist_append(nullptr, header.c_str());
    if (headers == nullptr) {
        throw std::runtime_error("the request header cannot be prepared");
    }
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    if (stopRequested) {
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onStopCheck);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &stopRequested);
    }
    const CURLcode result = curl_easy_perform(curl);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(headers);
    // Whatever became of the body, the status shows what the server answered.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
    reply.complete = result == CURLE_OK;
    reply.tooLarge = result == CURLE_FILESIZE_EXCEEDED || sink.passedLimit;
    if (!reply.complete) {
        reply.body.clear();
    }
    return reply;
}

bool HttpClient::download(const std::string& url, std::FILE* out,
                          const std::function<void(std::uint64_t)>& progress,
                          const TransferLimits& limits,
                          const std::function<void(const char*, std::size_t)>& written) {
    CURL* curl = static_cast<CURL*>(handle_);
    Sink sink;
    sink.file = out;
    sink.observer = &written;
    configure(curl, url, limits, sink);
    // A compressed reply is kept as it came: it cannot inflate on the disk.
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, nullptr);
    curl_easy_setopt(curl, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    // Larger reads mean fewer system calls and fewer writes per package;
    // the buffer is the same whatever the file's size.
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, kDownloadBufferBytes);
    if (progress) {
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &progress);
    }
    return curl_easy_perform(curl) == CURLE_OK;
}

}  // namespace tervalis
