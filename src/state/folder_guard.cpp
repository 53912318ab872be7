#include "state/folder_guard.h"

#include "platform/platform.h"

namespace tervalis {

namespace {

// Outermost part first, so that the part named is the link itself.
std::optional<std::string> firstPartOutside(const AppState& state, const std::string& game,
                                            const std::string& folder) {
    for (std::size_t end = folder.find('\\', 1);; end = folder.find('\\', end + 1)) {
        const std::string part = folder.substr(0, end);
        const std::string path = gamePath(state, part);
        const bool link = platform::isLink(path);
        if (!link && !platform::pathExists(path)) {
            return std::nullopt;
        }
        const auto real = platform::realPath(path);
        if (!real) {
            // A link that leads nowhere now may lead out later; a folder the
            // system will not resolve (no right to pass it) cannot be written in.
            return link ? std::optional<std::string>(part) : std::nullopt;
        }
        if (!platform::isSameOrBeneath(*real, game)) {
            return part;
        }
        if (end == std::string::npos) {
            return std::nullopt;
        }
    }
}

bool inScope(const std::string& folder, const std::string& scope) {
    return scope.empty() || folder == scope || folder.rfind(scope + "\\", 0) == 0;
}

}  // namespace

std::optional<std::string> outsideLinkOn(const AppState& state, const std::string& folder) {
    const auto game = platform::realPath(state.gameDir);
    if (!game) {
        return std::nullopt;
    }
    return firstPartOutside(state, *game, folder);
}

Result<void, LockRefusal> writtenFoldersStayInside(const AppState& state,
                                                   const std::string& scope) {
    const auto game = platform::realPath(state.gameDir);
    if (!game) {
        return {};
    }
    for (const char* folder : kWrittenFolders) {
        if (!inScope(folder, scope)) {
            continue;
        }
        if (const auto link = firstPartOutside(state, *game, folder)) {
            return Error<LockRefusal>{LockRefusal::OutsideLink, gamePath(state, *link)};
        }
    }
    return {};
}

}  // namespace tervalis
