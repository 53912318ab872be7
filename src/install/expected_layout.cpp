#include "install/expected_layout.h"

#include "install/placement.h"

namespace tervalis {

namespace {

class Simulation {
  public:
    explicit Simulation(const PackageEntries& entries) : entries_(entries) {}

    void extract(std::size_t row, const std::string& into) {
        for (const std::string& entry : entries_[row]) {
            files_[into + "\\" + entry] = PlacedFile{row, entry, false};
        }
    }
    void rename(const std::string& from, const std::string& to) {
        const auto found = files_.find(from);
        if (found == files_.end() || files_.count(to) != 0) {
            return;
        }
        const PlacedFile file = found->second;
        files_.erase(found);
        files_[to] = file;
    }
    void copy(const std::string& from, const std::string& to, bool kept = false) {
        const auto found = files_.find(from);
        if (found == files_.end() || files_.count(to) != 0) {
            return;
        }
        PlacedFile file = found->second;
        file.kept = kept;
        files_[to] = file;
    }
    void erase(const std::string& path) { files_.erase(path); }
    void eraseTree(const std::string& folder) {
        const std::string prefix = folder + "\\";
        for (auto it = files_.lower_bound(prefix);
             it != files_.end() && it->first.compare(0, prefix.size(), prefix) == 0;) {
            it = files_.erase(it);
        }
    }
    Layout take() { return std::move(files_); }

  private:
    const PackageEntries& entries_;
    Layout files_;
};

void placeConfiguration(Simulation& run) {
    run.extract(kConfigurationRow, kConfigFolder);
    for (const PlacedCopy& file : kConfigFiles) {
        run.copy(file.source, file.target, !isRefreshedConfigFile(file.target));
    }
    run.erase(kDroppedConfigFile);
}

void placeLauncherD3d9(Simulation& run) {
    run.extract(kLauncherD3d9, "");
    run.rename(kLauncherD3d9Rename.source, kLauncherD3d9Rename.target);
}

void placeProfile(Simulation& run, const LayoutChoices& choices, const char* target) {
    if (const char* source = d912pxyProfileSource(choices.d912pxyProfile)) {
        run.copy(source, target, true);
    }
}

void placeLoader(Simulation& run, const LayoutChoices& choices) {
    if (choices.dxMode == 1) {
        for (const PlacedCopy& file : kDx11LoaderFiles) {
            run.copy(file.source, file.target);
        }
        return;
    }
    run.copy(kDx9LoaderFiles[0].source, kDx9LoaderFiles[0].target);
    if (choices.launcher) {
        placeLauncherD3d9(run);
    }
    run.copy(kAddonLoaderFile.source, kAddonLoaderFile.target);
}

void eraseLoaderChain(Simulation& run) {
    for (const char* file : kLoaderChainFiles) {
        run.erase(file);
    }
}

void placeD912pxy(Simulation& run, const LayoutChoices& choices) {
    if (!choices.selected[kD912pxy]) {
        for (const char* folder : kD912pxyTrees) {
            run.eraseTree(folder);
        }
    } else if (choices.selected[kArcdps]) {
        run.eraseTree("\\d912pxy");
        run.extract(kD912pxy, "\\addons");
        placeProfile(run, choices, kD912pxyAddonConfig);
    } else {
        run.eraseTree("\\addons\\d912pxy");
        eraseLoaderChain(run);
        run.extract(kD912pxy, "");
        placeProfile(run, choices, kD912pxyStandaloneConfig);
        if (choices.launcher) {
            placeLauncherD3d9(run);
        }
        run.copy(kD912pxyProxy.source, kD912pxyProxy.target);
    }
}

void placeReshadeStandalone(Simulation& run, const ReshadePlacement& placement) {
    run.extract(kReshade, placement.extractInto);
    run.rename(std::string(placement.extractInto) + "\\" + kReshadeDll, placement.renameTo);
}

void placeReshade(Simulation& run, const LayoutChoices& choices) {
    if (!choices.selected[kReshade]) {
        run.eraseTree(kReshadeFolder);
        return;
    }
    if (choices.selected[kArcdps]) {
        run.extract(kReshade, kReshadeFolder);
        return;
    }
    run.eraseTree(kReshadeFolder);
    if (choices.dxMode == 1) {
        eraseLoaderChain(run);
        placeReshadeStandalone(run, kReshadeDx11Standalone);
    } else {
        placeReshadeStandalone(run,
                               reshadeDx9Standalone(choices.launcher, choices.selected[kD912pxy]));
    }
}

void placeSweetFx(Simulation& run, const LayoutChoices& choices) {
    if (!choices.selected[kSweetFx]) {
        return;
    }
    const std::string folder = choices.launcher ? "" : "\\bin64";
    run.extract(kSweetFx, folder);
    run.rename(folder + "\\" + kSweetFxChainload, folder + "\\" + kSweetFxKeyFile);
}

void placeNormal(Simulation& run, const LayoutChoices& choices) {
    bool anyArcdpsFamily = false;
    for (std::size_t row = kArcdps; row <= kLastArcdpsExtension; ++row) {
        if (!choices.selected[row]) {
            continue;
        }
        anyArcdpsFamily = true;
        run.extract(row, kArcdpsFolder);
        if (row == kArcdps) {
            run.rename(kArcdpsRename.source, kArcdpsRename.target);
        }
    }
    if (anyArcdpsFamily) {
        run.extract(kWrapper, kWrapperFolder);
    }
    if (choices.selected[kArcdps]) {
        placeLoader(run, choices);
    }
    if (choices.dxMode == 1) {
        for (const char* folder : kD912pxyTrees) {
            run.eraseTree(folder);
        }
        placeReshade(run, choices);
        return;
    }
    placeD912pxy(run, choices);
    placeReshade(run, choices);
    placeSweetFx(run, choices);
}

void placeTroubleshoot(Simulation& run, const LayoutChoices& choices) {
    if (choices.selected[kArcdps]) {
        run.extract(kArcdps, "");
        run.rename(kArcdpsTroubleshootRename.source, kArcdpsTroubleshootRename.target);
    }
    for (std::size_t row = kArcdps + 1; row <= kLastArcdpsExtension; ++row) {
        if (choices.selected[row]) {
            run.extract(row, "\\bin64");
        }
    }
    if (choices.selected[kReshade]) {
        run.extract(kReshade, "");
        run.rename(kReshadeTroubleshootRename.source, kReshadeTroubleshootRename.target);
    }
}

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

Layout expectedLayout(const LayoutChoices& choices, const PackageEntries& entries) {
    Simulation run(entries);
    placeConfiguration(run);
    if (choices.troubleshoot) {
        placeTroubleshoot(run, choices);
    } else {
        placeNormal(run, choices);
    }
    run.eraseTree(kConfigFolder);
    run.eraseTree(kScratchFolder);
    return run.take();
}

}  // namespace tervalis
