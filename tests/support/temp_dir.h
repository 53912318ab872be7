#pragma once

#include <string>

namespace tervalis::test {

// A fresh folder under the system's temporary folder, removed with everything
// in it when the object goes.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // path() followed by a relative path written with backslashes, in native form.
    std::string operator/(const std::string& relative) const;

  private:
    std::string path_;
};

}  // namespace tervalis::test
