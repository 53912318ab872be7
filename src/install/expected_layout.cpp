#include "install/expected_layout.h"

#include <algorithm>
#include <set>
#include <utility>
#include <variant>

#include "install/placement.h"

namespace tervalis {

namespace {

// Plays the steps on names: copies never overwrite and renames never replace,
// as the file helpers do; a copy is the player's to keep when nothing in the
// plan before it made room for it.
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

    void operator()(const DeleteFileStep& step) {
        if (image_.undeletable.count(step.path) != 0 && image_.files.count(step.path) != 0) {
            image_.refused.insert(step.path);
            return;
        }
        erase(step.path);
        cleared_.insert(step.path);
    }
    // What the system keeps stays, and so do the folders above it.
    void operator()(const DeleteTreeStep& step) {
        const std::string prefix = step.folder + "\\";
        std::set<std::string> holding;
        for (auto it = image_.files.lower_bound(prefix);
             it != image_.files.end() && it->first.compare(0, prefix.size(), prefix) == 0;) {
            if (image_.undeletable.count(it->first) != 0) {
                image_.refused.insert(it->first);
                for (std::string above = it->first; above.size() > step.folder.size();) {
                    above.resize(above.rfind('\\'));
                    holding.insert(above);
                }
                ++it;
                continue;
            }
            image_.unwritable.erase(it->first);
            it = image_.files.erase(it);
        }
        for (auto it = image_.folders.lower_bound(prefix);
             it != image_.folders.end() && it->compare(0, prefix.size(), prefix) == 0;) {
            it = holding.count(*it) != 0 ? std::next(it) : image_.folders.erase(it);
        }
        if (holding.count(step.folder) == 0) {
            image_.folders.erase(step.folder);
        }
        clearedTrees_.push_back(prefix);
    }
    void operator()(const MakeFoldersStep& step) { addFolders(step.folder, 1); }
    // The folders between the target and each file are made on the way; a
    // file the system keeps fails the extraction there.
    void operator()(const ExtractStep& step) {
        for (const std::string& entry : entries_[step.row]) {
            const std::string path = step.into + "\\" + entry;
            addFolders(path.substr(0, path.find_last_of('\\')), step.into.size() + 1);
            if (image_.unwritable.count(path) != 0 && image_.files.count(path) != 0) {
                image_.refused.insert(path);
                return;
            }
            image_.files[path] = PlacedFile{step.row, entry, false};
        }
    }
    void operator()(const RenameStep& step) { rename(step.from, step.to); }
    void operator()(const CopyStep& step) {
        const auto found = image_.files.find(step.from);
        if (found == image_.files.end() || image_.files.count(step.to) != 0) {
            return;
        }
        PlacedFile file = found->second;
        file.kept = !madeRoomFor(step.to);
        image_.files[step.to] = file;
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
    // The folder and each one above it from `from` on: a separator at or after
    // that position ends a folder's name.
    void addFolders(const std::string& folder, std::size_t from) {
        for (std::size_t cut = folder.find('\\', from);; cut = folder.find('\\', cut + 1)) {
            const std::string prefix = folder.substr(0, cut);
            if (!prefix.empty()) {
                image_.folders.insert(prefix);
            }
            if (cut == std::string::npos) {
                return;
            }
        }
    }

    void erase(const std::string& path) {
        image_.files.erase(path);
        image_.undeletable.erase(path);
        image_.unwritable.erase(path);
    }

    // A kept file may still be renamed: its marks go with it.
    void rename(const std::string& from, const std::string& to) {
        const auto found = image_.files.find(from);
        if (found == image_.files.end() || image_.files.count(to) != 0) {
            return;
        }
        const PlacedFile file = found->second;
        for (std::set<std::string>* marks : {&image_.undeletable, &image_.unwritable}) {
            if (marks->erase(from) != 0) {
                marks->insert(to);
            }
        }
        image_.files.erase(found);
        image_.files[to] = file;
    }

    bool madeRoomFor(const std::string& path) const {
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
    std::size_t skip_ = 0;
};

std::string withoutConfigFolder(const char* path) {
    return std::string(path).substr(std::string(kConfigFolder).size() + 1);
}

}  // namespace

PackageEntries namesTheStepsUse() {
    PackageEntries entries;
    entries[kArcdps] = {"d3d9.dll"};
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

Layout expectedLayout(const LayoutChoices& choices, const PackageEntries& entries) {
    return simulatePlan(buildInstallPlan(planInputsOf(choices)), entries, {}, false);
}

}  // namespace tervalis
