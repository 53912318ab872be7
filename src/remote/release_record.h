#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quicktype {

class Author {
  public:
    virtual ~Author() = default;
    std::int32_t id = 0;
    std::string login;
    std::string name;
    std::string avatar_url;
    std::string url;
    std::string html_url;
    std::string remark;
    std::string followers_url;
    std::string following_url;
    std::string gists_url;
    std::string starred_url;
    std::string subscriptions_url;
    std::string organizations_url;
    std::string repos_url;
    std::string events_url;
    std::string received_events_url;
    std::string type;
};

class Asset {
  public:
    virtual ~Asset() = default;
    std::string browser_download_url;
    // Absent or null gives an empty reference.
    std::shared_ptr<std::string> name;
};

class Giteejson {
  public:
    virtual ~Giteejson() = default;
    std::int32_t id = 0;
    std::string tag_name;
    std::string target_commitish;
    bool prerelease = false;
    std::string name;
    std::string body;
    Author author;
    std::string created_at;
    std::vector<Asset> assets;
};

}  // namespace quicktype

namespace tervalis {

// The whole record, or nothing when the text is not JSON or a required member
// is missing or of the wrong kind.
std::optional<quicktype::Giteejson> parseReleaseRecord(const std::string& text);

}  // namespace tervalis
