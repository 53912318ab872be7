#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "support/temp_dir.h"

namespace tervalis::test {

// A game folder as a player on Linux has it, inside a Wine prefix's drive_c
// with a current runtime DLL in the prefix's system folder: Gw2-64.exe, the
// program copied beside it, and settings with the order puzzle solved.
class SampleGame {
  public:
    SampleGame(const std::string& program, std::int32_t dxMode,
               std::initializer_list<std::size_t> ticked);

    const std::string& folder() const { return folder_; }
    const std::string& program() const { return program_; }
    std::string path(const std::string& relative) const;

  private:
    TempDir root_;
    std::string folder_;
    std::string program_;
};

// Copies the program into a folder, as a player puts it beside the game; gives
// the copy's path.
std::string copyProgramTo(const std::string& program, const std::string& folder);

}  // namespace tervalis::test
