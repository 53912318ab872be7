#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace tervalis {

// Why something below the shell failed: a kind for the caller to branch on and
// a text that names what failed. Boxes and log lines are the shell's to make
// from it.
template <typename Kind>
struct Error {
    Kind kind;
    std::string text;
};

// How code below the shell fails: a value, or an Error. Reading the value of a
// failure, or the error of a success, throws.
template <typename T, typename Kind>
class [[nodiscard]] Result {
  public:
    Result(T value) : content_(std::in_place_index<0>, std::move(value)) {}
    Result(Error<Kind> error) : content_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return content_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(content_); }
    const T& value() const& { return std::get<0>(content_); }
    T&& value() && { return std::get<0>(std::move(content_)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    const Error<Kind>& error() const { return std::get<1>(content_); }

  private:
    std::variant<T, Error<Kind>> content_;
};

// A step that gives nothing back when it works.
template <typename Kind>
class [[nodiscard]] Result<void, Kind> {
  public:
    Result() = default;
    Result(Error<Kind> error) : error_(std::move(error)) {}

    bool ok() const { return !error_.has_value(); }
    explicit operator bool() const { return ok(); }

    const Error<Kind>& error() const { return error_.value(); }

  private:
    std::optional<Error<Kind>> error_;
};

}  // namespace tervalis
