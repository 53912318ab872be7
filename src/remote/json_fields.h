#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace tervalis::json_fields {

// Every required member is checked for presence and kind; anything else makes
// the whole document unreadable.
struct Invalid : std::runtime_error {
    using std::runtime_error::runtime_error;
};

inline const nlohmann::json& member(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) {
        throw Invalid("not an object");
    }
    const auto found = object.find(key);
    if (found == object.end()) {
        throw Invalid(std::string("missing ") + key);
    }
    return *found;
}

inline std::string text(const nlohmann::json& object, const char* key) {
    const nlohmann::json& value = member(object, key);
    if (!value.is_string()) {
        throw Invalid(std::string("not a string: ") + key);
    }
    return value.get<std::string>();
}

// An optional member: nothing when absent, and when present checked like a
// required one.
inline std::optional<std::string> optionalText(const nlohmann::json& object, const char* key) {
    if (object.is_object() && !object.contains(key)) {
        return std::nullopt;
    }
    return text(object, key);
}

inline bool boolean(const nlohmann::json& object, const char* key) {
    const nlohmann::json& value = member(object, key);
    if (!value.is_boolean()) {
        throw Invalid(std::string("not a boolean: ") + key);
    }
    return value.get<bool>();
}

inline std::int32_t int32(const nlohmann::json& object, const char* key) {
    const nlohmann::json& value = member(object, key);
    if (!value.is_number()) {
        throw Invalid(std::string("not a number: ") + key);
    }
    const double number = value.get<double>();
    if (number < -2147483648.0 || number > 2147483647.0) {
        throw Invalid(std::string("out of range: ") + key);
    }
    return value.is_number_float() ? static_cast<std::int32_t>(number)
                                   : static_cast<std::int32_t>(value.get<std::int64_t>());
}

inline const nlohmann::json& array(const nlohmann::json& object, const char* key) {
    const nlohmann::json& value = member(object, key);
    if (!value.is_array()) {
        throw Invalid(std::string("not an array: ") + key);
    }
    return value;
}

// Parses one JSON object and reads it with `read`: nothing when the text is not
// JSON, not an object, or `read` finds a member missing or of the wrong kind.
template <class Read>
auto readDocument(const std::string& text, Read read)
    -> std::optional<decltype(read(std::declval<const nlohmann::json&>()))> {
    const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        return std::nullopt;
    }
    try {
        return read(json);
    } catch (const Invalid&) {
        return std::nullopt;
    }
}

}  // namespace tervalis::json_fields
