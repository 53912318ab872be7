#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace tervalis {

// Where the install puts each file, as data: the install follows these tables,
// and the doctor derives from them the layout an install leaves. Paths are
// relative to the game folder, written with backslashes.

struct PlacedCopy {
    const char* source;
    const char* target;
};

// The catalogue row of the configuration package ("配置文件").
inline constexpr std::size_t kConfigurationRow = 15;

// The configuration package is extracted here and removed at the end of a run.
inline constexpr const char* kConfigFolder = "\\addons\\peizi";
inline constexpr const char* kScratchFolder = "\\addons\\chajian";
inline constexpr const char* kArcdpsFolder = "\\addons\\arcdps";
inline constexpr const char* kWrapperFolder = "\\addons\\d3d9_wrapper";
inline constexpr const char* kReshadeFolder = "\\addons\\ReShade64";
// The names the repository gives the configuration package and d912pxy.
inline constexpr const char* kConfigPackage = "peizi.zip";
inline constexpr const char* kD912pxyStandalonePackage = "d912pxy.zip";

inline constexpr std::array<PlacedCopy, 8> kConfigFiles = {{
    {"\\addons\\peizi\\arcdps_font.ttf", "\\addons\\arcdps\\arcdps_font.ttf"},
    {"\\addons\\peizi\\arcdps_lang.ini", "\\addons\\arcdps\\arcdps_lang.ini"},
    {"\\addons\\peizi\\arcdps_table_lang.ini", "\\addons\\arcdps\\arcdps_table_lang.ini"},
    {"\\addons\\peizi\\fanzhengmiaowu.ttf", "\\addons\\sct\\fonts\\fanzhengmiaowu.ttf"},
    {"\\addons\\peizi\\lang.ini", "\\addons\\sct\\lang.ini"},
    {"\\addons\\peizi\\sct.ini", "\\addons\\sct\\sct.ini"},
    {"\\addons\\peizi\\lang.json", "\\addons\\sct\\lang.json"},
    {"\\addons\\peizi\\sct.json", "\\addons\\sct\\sct.json"},
}};
// Deleted once the configuration files are in place: SCT writes its own.
inline constexpr const char* kDroppedConfigFile = "\\addons\\sct\\sct.ini";

// Language files are refreshed by every run; fonts and the player's settings stay.
bool isRefreshedConfigFile(const std::string& target);

inline constexpr PlacedCopy kAddonLoaderFile = {"\\addons\\peizi\\addonLoader.dll",
                                                "\\addonLoader.dll"};
inline constexpr std::array<PlacedCopy, 3> kDx11LoaderFiles = {{
    {"\\addons\\peizi\\d3d11.dll", "\\d3d11.dll"},
    {"\\addons\\peizi\\dxgi.dll", "\\dxgi.dll"},
    kAddonLoaderFile,
}};
inline constexpr std::array<PlacedCopy, 2> kDx9LoaderFiles = {{
    {"\\addons\\peizi\\d3d9.dll", "\\bin64\\d3d9.dll"},
    kAddonLoaderFile,
}};

// The launcher editions' d3d9 file, extracted into the game folder and renamed.
inline constexpr PlacedCopy kLauncherD3d9Rename = {"\\wgd3d9.dll", "\\d3d9.dll"};
// arcdps under the loader, and as the troubleshooting install's d3d11.dll.
inline constexpr PlacedCopy kArcdpsRename = {"\\addons\\arcdps\\d3d9.dll",
                                             "\\addons\\arcdps\\gw2addon_arcdps.dll"};
inline constexpr PlacedCopy kArcdpsTroubleshootRename = {"\\d3d9.dll", "\\d3d11.dll"};
inline constexpr PlacedCopy kReshadeTroubleshootRename = {"\\gw2addon_ReShade64.dll", "\\dxgi.dll"};
inline constexpr const char* kReshadeDll = "gw2addon_ReShade64.dll";
inline constexpr const char* kSweetFxChainload = "d3d9_chainload.dll";
inline constexpr const char* kSweetFxKeyFile = "d3d9.dll";

// The files a stand-alone graphics add-on replaces in the game's loading chain.
inline constexpr std::array<const char*, 5> kLoaderChainFiles = {
    "\\d3d9.dll", "\\dxgi.dll", "\\d3d11.dll", "\\bin64\\d3d9.dll", "\\addonLoader.dll"};

// The names through which the game loads add-ons, in each of these folders, in
// any letter case (Windows and Wine find a DLL so): the switch moves aside
// whatever stands at them, whoever put it there, since the saved mode need not
// say what an earlier install left.
inline constexpr std::array<const char*, 3> kEntryDllNames = {"d3d9.dll", "dxgi.dll", "d3d11.dll"};
inline constexpr std::array<const char*, 2> kEntryDllFolders = {"", "\\bin64"};

// d912pxy: the profile copied as its config.ini, and the proxy of the stand-alone placement.
inline constexpr const char* kD912pxyAddonConfig = "\\addons\\d912pxy\\config.ini";
inline constexpr const char* kD912pxyStandaloneConfig = "\\d912pxy\\config.ini";
inline constexpr PlacedCopy kD912pxyProxy = {"\\d912pxy\\dll\\release\\d3d9.dll",
                                             "\\bin64\\d3d9.dll"};
// The profile file for a saved profile number; nullptr for a number that names none.
const char* d912pxyProfileSource(std::int32_t profile);

// ReShade on its own in DX9 or DX11: extracted into a folder, its DLL renamed.
struct ReshadePlacement {
    const char* extractInto;  // relative; "" is the game folder
    int extractPause;
    const char* renameTo;
    int renamePause;
};
inline constexpr ReshadePlacement kReshadeDx11Standalone = {"", 200, "\\dxgi.dll", 100};
ReshadePlacement reshadeDx9Standalone(bool launcher, bool d912pxy);

// The cleanup: these names in each of these folders, then these folders whole
// (the d912pxy ones only while uninstalling).
inline constexpr std::array<const char*, 39> kCleanupFiles = {
    "d3d9.dll",
    "d3d9.dll.md5sum",
    "d3d9_arcdps_buildtemplates.dll",
    "d3d9_arcdps_extras.dll",
    "d3d9_arcdps_mechanicschs.dll",
    "d3d9_arcdps_mechanics.dll",
    "d3d9_arcdps_buildpad.dll",
    "d3d9_arcdps_sytool.dll",
    "d3d9_arcdps_ct.dll",
    "d3d9_arcdps_noex.dll",
    "d3d9_chainload.dll",
    "d3d9_chainload_noex.dll",
    "d3d9_arcdps_tablechs.dll",
    "d3d9_arcdps_table.dll",
    "d3d9_arcdps_sct.dll",
    "arcdps_healing_stats.dll",
    "ReShade64.dll",
    "ReShade.ini",
    "DefaultPreset.ini",
    "d3d9_mchain.dll",
    "SweetFX readme.txt",
    "SweetFX_preset.txt",
    "SweetFX_settings.txt",
    "dxgi.dll",
    "d3d9_ReShade641.zip",
    "d3d9_arcdps_MountTool.dll",
    "d3d9_arcdps_SY_CN_Tool.dll",
    "d912pxy.dll",
    "SweetFX.zip",
    "ReShade.fx",
    "Sweet.fx",
    "dxgi.log",
    "d3d9_mchain.log",
    "ReShade64.log",
    "log.log",
    "gw2addon_arcdps.dll",
    "addonLoader.dll",
    "d3d11.dll",
    "gw2addon_ReShade64.dll",
};
inline constexpr std::array<const char*, 3> kCleanupFolders = {"\\bin64", "", "\\addons\\arcdps"};
inline constexpr std::array<const char*, 6> kCleanupTrees = {
    "\\addons\\d3d9_wrapper", "\\addons\\ReShade64", "\\SweetFX",
    "\\bin64\\SweetFX",       "\\reshade-shaders",   "\\bin64\\reshade-shaders",
};
inline constexpr std::array<const char*, 2> kD912pxyTrees = {"\\d912pxy", "\\addons\\d912pxy"};

}  // namespace tervalis
