#pragma once

#include <map>
#include <string>
#include <vector>

#include "state/app_state.h"
#include "state/file_basics.h"
#include "support/recorders.h"
#include "support/temp_dir.h"
#include "support/zip_builder.h"

namespace tervalis::test {

// A temporary game folder with Gw2-64.exe and a cache folder, an AppState
// pointing at it, and the dialog and pause recorders in place.
class GameFixture {
  public:
    GameFixture();
    GameFixture(const GameFixture&) = delete;
    GameFixture& operator=(const GameFixture&) = delete;

    // Writes a row's package as a real ZIP archive and names it in the row
    // ("row<id>.zip" unless `fileName` says).
    void addPackage(std::size_t position, const std::vector<ZipEntrySpec>& entries,
                    const std::string& fileName = "");
    void addCachedFile(const std::string& name, const std::vector<ZipEntrySpec>& entries);
    // Every package with exactly the names the install steps rely on; each file's
    // content tells where it came from ("arcdps", "loader-d3d9", "reshade", ...),
    // followed by `padding` (packages of a realistic size, for the benchmarks).
    void addStandardPackages(const std::string& padding = {});
    void select(std::initializer_list<std::size_t> positions);
    // The release names each cached package by its digest, as a fetch would.
    void nameCachedDigests();

    std::string path(const std::string& relative) const { return dir / relative; }
    bool exists(const std::string& relative) const;
    std::string read(const std::string& relative) const;
    void write(const std::string& relative, const std::string& content) const;
    // The log without the construction line.
    std::string log() const;
    const Dialog& lastDialog() const;
    // Work on the folder as a run the shell started, outside a journal: its
    // boxes and questions reach the dialog recorder.
    RunContext run();

    TempDir dir;
    AppState state;
    DialogRecorder dialogs;
    PauseRecorder pauses;

  private:
    mutable std::vector<Dialog> lastDialogs_;
};

}  // namespace tervalis::test
