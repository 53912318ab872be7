#include "install/expected_layout.h"

#include <algorithm>
#include <optional>
#include <set>
#include <utility>
#include <variant>

#include "install/placement.h"

namespace tervalis {

namespace {

std::string parentOf(const std::string& path) {
    const std::size_t cut = path.rfind('\\');
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

bool isBeneath(const std::string& path, const std::string& folder) {
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           path[folder.size()] == '\\';
}

// Where a path leads once the links on its way are followed, or the part that
// stops it there.
struct Way {
    std::string path;
    std::optional<std::pair<std::string, Obstacle>> blocked;
};

// Plays the steps on names: copies never overwrite and renames never replace,
// as the file helpers do; a copy is the player's to keep when nothing in the
// plan before it made room for it. Paths go through the links inside the game
// folder to what they lead to, as the system's calls do.
class Simulation {
  public:
    Simulation(const PackageEntries& entries, FolderImage start, bool answer)
        : entries_(entries), image_(std::move(start)), answer_(answer) {}

    FolderImage run(const InstallPlan& plan) && {
        for (std::size_t index = 0; index < plan.steps.size(); ++index) {
            std::visit(*this, plan.steps[index]);
            index += skip_;
            skip_ = 0;
        }
        return std::move(image_);
    }

    // A link at the path goes itself, whatever it leads to, even nowhere; a
    // folder stays.
    void operator()(const DeleteFileStep& step) {
        const Way way = follow("", step.path, false, false);
        if (way.blocked) {
            return;
        }
        const std::string& path = way.path;
        if (image_.links.count(path) != 0 || image_.strayLinks.count(path) != 0) {
            eraseLink(path);
            cleared_.insert(path);
            return;
        }
        if (image_.folders.count(path) != 0) {
            image_.refused[path] = Obstacle::Folder;
            return;
        }
        if (image_.undeletable.count(path) != 0 && image_.files.count(path) != 0) {
            image_.refused[path] = Obstacle::KeptFile;
            return;
        }
        if (image_.files.count(path) != 0) {
            erase(path);
        }
        cleared_.insert(path);
    }
    // What the system keeps stays, and so do the folders above it. A link at
    // the folder's place goes alone.
    void operator()(const DeleteTreeStep& step) {
        const Way way = follow("", step.folder, false, false);
        if (way.blocked) {
            return;
        }
        const std::string& folder = way.path;
        clearedTrees_.push_back(folder + "\\");
        if (image_.links.count(folder) != 0 || image_.strayLinks.count(folder) != 0) {
            eraseLink(folder);
            return;
        }
        if (image_.folders.count(folder) == 0) {
            return;
        }
        const std::string prefix = folder + "\\";
        std::set<std::string> holding;
        for (auto it = image_.files.lower_bound(prefix);
             it != image_.files.end() && it->first.compare(0, prefix.size(), prefix) == 0;) {
            if (image_.undeletable.count(it->first) != 0) {
                image_.refused[it->first] = Obstacle::KeptFile;
                for (std::string above = it->first; above.size() > folder.size();) {
                    above.resize(above.rfind('\\'));
                    holding.insert(above);
                }
                ++it;
                continue;
            }
            wroteIn(parentOf(it->first));
            image_.unwritable.erase(it->first);
            it = image_.files.erase(it);
        }
        eraseLinksBeneath(image_.links, prefix);
        eraseLinksBeneath(image_.strayLinks, prefix);
        for (auto it = image_.folders.lower_bound(prefix);
             it != image_.folders.end() && it->compare(0, prefix.size(), prefix) == 0;) {
            if (holding.count(*it) != 0) {
                ++it;
                continue;
            }
            wroteIn(parentOf(*it));
            it = image_.folders.erase(it);
        }
        if (holding.count(folder) == 0) {
            wroteIn(parentOf(folder));
            image_.folders.erase(folder);
        }
    }
    void operator()(const MakeFoldersStep& step) { follow("", step.folder, true, true); }
    // The folders between the target and each entry are made on the way; what
    // stands where an entry goes fails the extraction there.
    void operator()(const ExtractStep& step) {
        const Way into = follow("", step.into, true, false);
        if (into.blocked || image_.files.count(into.path) != 0) {
            refuse(into.blocked.value_or(std::pair(into.path, Obstacle::File)));
            return;
        }
        const std::string& root = into.path;
        for (const std::string& entry : entries_[step.row]) {
            const bool folderEntry = entry.back() == '\\';
            const std::string name = folderEntry ? entry.substr(0, entry.size() - 1) : entry;
            const Way way = follow(root, "\\" + name, folderEntry, true, &root);
            if (way.blocked) {
                refuse(*way.blocked);
                return;
            }
            if (folderEntry) {
                continue;
            }
            if (const auto obstacle = obstacleToWriting(way.path)) {
                refuse({way.path, *obstacle});
                return;
            }
            place(way.path, PlacedFile{step.row, entry, false});
        }
    }
    void operator()(const RenameStep& step) { rename(step.from, step.to); }
    void operator()(const CopyStep& step) {
        const Way from = follow("", step.from, false, false);
        const Way to = follow("", step.to, false, false);
        if (from.blocked || image_.files.count(from.path) == 0) {
            return;
        }
        if (to.blocked) {
            refuse(*to.blocked);
            return;
        }
        const auto obstacle = obstacleToWriting(to.path);
        if (obstacle && *obstacle != Obstacle::KeptFile) {
            refuse({to.path, *obstacle});
            return;
        }
        if (image_.files.count(to.path) != 0 || !isFolder(parentOf(to.path))) {
            return;
        }
        PlacedFile file = image_.files.at(from.path);
        file.kept = !madeRoomFor(to.path);
        place(to.path, file);
    }
    void operator()(const CheckItemStep& step) {
        if (!step.renameFrom.empty()) {
            rename(step.renameFrom, step.keyFiles.front());
        }
    }
    void operator()(const QuestionStep& step) {
        if (!answer_) {
            skip_ = step.branch;
        }
    }
    // Steps that judge, wait or tell: nothing changes on names.
    template <typename Step>
    void operator()(const Step&) {}

  private:
    bool isFolder(const std::string& path) const {
        return path.empty() || image_.folders.count(path) != 0;
    }

    bool holdsEntry(const std::string& path) const {
        return image_.files.count(path) != 0 || image_.folders.count(path) != 0 ||
               image_.links.count(path) != 0 || image_.strayLinks.count(path) != 0;
    }

    // Follows `rest` ("\\a\\b") from the real folder `start`, each link on the
    // way to what it leads to (the last part too when `whole`); makes the
    // missing folders when `make`. Within an extraction's root no link may lead
    // out of it.
    Way follow(const std::string& start, const std::string& rest, bool whole, bool make,
               const std::string* root = nullptr) {
        Way way{start, std::nullopt};
        for (std::size_t at = 0; at < rest.size();) {
            const std::size_t next = rest.find('\\', at + 1);
            const bool last = next == std::string::npos;
            way.path += rest.substr(at, last ? std::string::npos : next - at);
            at = last ? rest.size() : next;
            if (last && !whole) {
                break;
            }
            const auto link = image_.links.find(way.path);
            if (link != image_.links.end()) {
                const bool leaves =
                    root != nullptr && !isBeneath(link->second, *root) && link->second != *root;
                if (leaves || !isFolder(link->second)) {
                    way.blocked = {{way.path, Obstacle::Link}};
                    return way;
                }
                way.path = link->second;
            } else if (image_.strayLinks.count(way.path) != 0) {
                way.blocked = {{way.path, Obstacle::Link}};
                return way;
            } else if (image_.files.count(way.path) != 0) {
                if (!last) {
                    way.blocked = {{way.path, Obstacle::File}};
                    return way;
                }
            } else if (image_.folders.count(way.path) == 0 && make) {
                wroteIn(parentOf(way.path));
                image_.folders.insert(way.path);
                madeFolders_.insert(way.path);
            }
        }
        return way;
    }

    // What keeps a file from being written at the path, if anything.
    std::optional<Obstacle> obstacleToWriting(const std::string& path) const {
        if (image_.folders.count(path) != 0 || image_.links.count(path) != 0) {
            return Obstacle::Folder;
        }
        if (image_.strayLinks.count(path) != 0) {
            return Obstacle::Link;
        }
        if (image_.unwritable.count(path) != 0 && image_.files.count(path) != 0) {
            return Obstacle::KeptFile;
        }
        return std::nullopt;
    }

    void refuse(const std::pair<std::string, Obstacle>& obstacle) {
        image_.refused[obstacle.first] = obstacle.second;
    }

    // A folder the plan made is this user's own: only those that stood
    // before are judged.
    void wroteIn(const std::string& folder) {
        if (madeFolders_.count(folder) == 0) {
            image_.writtenIn.insert(folder);
        }
    }

    void place(const std::string& path, const PlacedFile& file) {
        wroteIn(parentOf(path));
        image_.files[path] = file;
    }

    void erase(const std::string& path) {
        wroteIn(parentOf(path));
        image_.files.erase(path);
        image_.undeletable.erase(path);
        image_.unwritable.erase(path);
    }

    void eraseLink(const std::string& path) {
        wroteIn(parentOf(path));
        image_.links.erase(path);
        image_.strayLinks.erase(path);
    }

    template <typename Links>
    void eraseLinksBeneath(Links& links, const std::string& prefix) {
        for (auto it = links.lower_bound(prefix);
             it != links.end() && it->first.compare(0, prefix.size(), prefix) == 0;) {
            wroteIn(parentOf(it->first));
            it = links.erase(it);
        }
    }

    // A kept file may still be renamed: its marks go with it. A folder is no
    // file to rename.
    void rename(const std::string& fromPath, const std::string& toPath) {
        const Way from = follow("", fromPath, false, false);
        const Way to = follow("", toPath, false, false);
        if (from.blocked || to.blocked || image_.files.count(from.path) == 0 ||
            holdsEntry(to.path) || !isFolder(parentOf(to.path))) {
            return;
        }
        const PlacedFile file = image_.files.at(from.path);
        for (std::set<std::string>* marks : {&image_.undeletable, &image_.unwritable}) {
            if (marks->erase(from.path) != 0) {
                marks->insert(to.path);
            }
        }
        wroteIn(parentOf(from.path));
        image_.files.erase(from.path);
        place(to.path, file);
    }

    bool madeRoomFor(const std::string& path) const {
        // Only deletions played so far are known here, so a delete that comes after the copy does
        // not count.
        if (cleared_.count(path) != 0) {
            return true;
        }
        return std::any_of(
            clearedTrees_.begin(), clearedTrees_.end(),
            [&](const std::string& tree) { return path.compare(0, tree.size(), tree) == 0; });
    }

    const PackageEntries& entries_;
    FolderImage image_;
    bool answer_;
    std::set<std::string> cleared_;
    std::vector<std::string> clearedTrees_;
    std::set<std::string> madeFolders_;
    std::size_t skip_ = 0;
};

// Gives the path as a package entry, without the folder and the separator an ExtractStep puts in
// front. The path must begin with kConfigFolder, since its length is cut off unchecked.
std::string withoutConfigFolder(const char* path) {
    return std::string(path).substr(std::string(kConfigFolder).size() + 1);
}

}  // namespace

PackageEntries namesTheStepsUse() {
    PackageEntries entries;
    entries[kArcdps] = {"d3d9.dll"};
    // Relies on the arcdps extensions filling the rows from kArcdps + 1 to kLastArcdpsExtension
    // without a gap; each brings the one file its catalogue row names.
    for (std::size_t row = kArcdps + 1; row <= kLastArcdpsExtension; ++row) {
        entries[row] = {kCatalogue[row].fileName};
    }
    entries[kD912pxy] = {"d912pxy\\gw2addon_d912pxy.dll", "d912pxy\\dll\\release\\d3d9.dll"};
    entries[kReshade] = {kReshadeDll};
    entries[kSweetFx] = {kSweetFxChainload, "dxgi.dll"};
    entries[kLauncherD3d9] = {"wgd3d9.dll"};
    entries[kWrapper] = {"gw2addon_d3d9_wrapper.dll"};
    std::vector<std::string>& config = entries[kConfigurationRow];
    for (const PlacedCopy& file : kConfigFiles) {
        config.push_back(withoutConfigFolder(file.source));
    }
    for (const PlacedCopy& file : kDx11LoaderFiles) {
        config.push_back(withoutConfigFolder(file.source));
    }
    config.push_back(withoutConfigFolder(kDx9LoaderFiles[0].source));
    // Stops at the first number without a source, so profiles have to be numbered from 0 with no
    // gaps.
    for (std::int32_t profile = 0; d912pxyProfileSource(profile) != nullptr; ++profile) {
        config.push_back(withoutConfigFolder(d912pxyProfileSource(profile)));
    }
    return entries;
}

FolderImage simulateFolder(const InstallPlan& plan, const PackageEntries& entries,
                           FolderImage start, bool reinstall) {
    return Simulation(entries, std::move(start), reinstall).run(plan);
}

Layout simulatePlan(const InstallPlan& plan, const PackageEntries& entries, Layout start,
                    bool reinstall) {
    FolderImage image;
    for (const auto& [path, file] : start) {
        for (std::string folder = parentOf(path); !folder.empty(); folder = parentOf(folder)) {
            image.folders.insert(folder);
        }
    }
    image.files = std::move(start);
    return simulateFolder(plan, entries, std::move(image), reinstall).files;
}

PlanInputs planInputsOf(const LayoutChoices& choices) {
    PlanInputs inputs;
    inputs.troubleshoot = choices.troubleshoot;
    inputs.dxMode = choices.dxMode;
    inputs.d912pxyProfile = choices.d912pxyProfile;
    inputs.launcher = choices.launcher;
    inputs.selected = choices.selected;
    inputs.rows = catalogueRows();
    return inputs;
}

// Starts from an empty folder and answers no, so steps in a question's branch leave nothing in the
// result.
Layout expectedLayout(const LayoutChoices& choices, const PackageEntries& entries) {
    return simulatePlan(buildInstallPlan(planInputsOf(choices)), entries, {}, false);
}

}  // namespace tervalis
