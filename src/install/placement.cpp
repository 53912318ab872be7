/*
 * Answers the placement questions that depend on an input and so cannot be plain tables.
 */
#include "install/placement.h"

namespace tervalis {

bool isRefreshedConfigFile(const std::string& target) {
    // Matches anywhere in the path; "arcdps_table_lang.ini" needs its own test because it does not
    // contain "arcdps_lang.ini".
    return target.find("arcdps_lang.ini") != std::string::npos ||
           target.find("arcdps_table_lang.ini") != std::string::npos ||
           target.find("lang.json") != std::string::npos;
}

const char* d912pxyProfileSource(std::int32_t profile) {
    switch (profile) {
        case 0:
            return "\\addons\\peizi\\4_16_config.ini";
        case 1:
            return "\\addons\\peizi\\8_16_config.ini";
        case 2:
            return "\\addons\\peizi\\low_config.ini";
        default:
            return nullptr;
    }
}

ReshadePlacement reshadeDx9Standalone(bool launcher, bool d912pxy) {
    if (!launcher) {
        // With d912pxy, its proxy holds \bin64\d3d9.dll, so ReShade becomes \dxgi.dll in the game
        // folder.
        return d912pxy ? ReshadePlacement{"", 400, "\\dxgi.dll", 200}
                       : ReshadePlacement{"\\bin64", 400, "\\bin64\\d3d9.dll", 200};
    }
    return d912pxy ? ReshadePlacement{"", 200, "\\dxgi.dll", 100}
                   : ReshadePlacement{"", 200, "\\d3d9.dll", 100};
}

}  // namespace tervalis
