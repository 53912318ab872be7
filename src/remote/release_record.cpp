/*
 * Converts the text of a release record into typed objects. parseReleaseRecord hands the JSON to
 * readRecord, which calls readAuthor and readAsset for the nested parts; a required member that
 * fails its check throws Invalid, and the whole record is then given up.
 */
#include "remote/release_record.h"

#include <utility>

#include "remote/json_fields.h"

namespace tervalis {

namespace {

using namespace json_fields;

quicktype::Author readAuthor(const nlohmann::json& json) {
    using quicktype::Author;
    // Pairs a JSON key with the string field it fills: the first row makes the loop below set
    // author.login from "login". A key listed here is a required one.
    static const std::pair<const char*, std::string Author::*> kTexts[] = {
        {"login", &Author::login},
        {"name", &Author::name},
        {"avatar_url", &Author::avatar_url},
        {"url", &Author::url},
        {"html_url", &Author::html_url},
        {"remark", &Author::remark},
        {"followers_url", &Author::followers_url},
        {"following_url", &Author::following_url},
        {"gists_url", &Author::gists_url},
        {"starred_url", &Author::starred_url},
        {"subscriptions_url", &Author::subscriptions_url},
        {"organizations_url", &Author::organizations_url},
        {"repos_url", &Author::repos_url},
        {"events_url", &Author::events_url},
        {"received_events_url", &Author::received_events_url},
        {"type", &Author::type},
    };
    Author author;
    author.id = int32(json, "id");
    for (const auto& [key, field] : kTexts) {
        author.*field = text(json, key);
    }
    return author;
}

quicktype::Asset readAsset(const nlohmann::json& json) {
    quicktype::Asset asset;
    asset.browser_download_url = text(json, "browser_download_url");
    // Presence is tested first because at() throws on a missing key, and readDocument catches only
    // Invalid. A name that is present but not a string, such as 5, rejects the record.
    if (json.contains("name") && !json.at("name").is_null()) {
        asset.name = std::make_shared<std::string>(text(json, "name"));
    }
    return asset;
}

quicktype::Giteejson readRecord(const nlohmann::json& json) {
    quicktype::Giteejson record;
    record.id = int32(json, "id");
    record.tag_name = text(json, "tag_name");
    record.target_commitish = text(json, "target_commitish");
    record.prerelease = boolean(json, "prerelease");
    record.name = text(json, "name");
    // Kept as raw text: applyManifest parses it later as a JSON document of its own, so a bad
    // manifest does not make the record unreadable.
    record.body = text(json, "body");
    record.author = readAuthor(member(json, "author"));
    record.created_at = text(json, "created_at");
    for (const nlohmann::json& asset : array(json, "assets")) {
        record.assets.push_back(readAsset(asset));
    }
    return record;
}

}  // namespace

std::optional<quicktype::Giteejson> parseReleaseRecord(const std::string& text) {
    return json_fields::readDocument(text, readRecord);
}

}  // namespace tervalis
