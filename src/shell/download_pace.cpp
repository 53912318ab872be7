#include "shell/download_pace.h"

#include <algorithm>
#include <cstdio>

namespace tervalis {

namespace {

struct Unit {
    double size;
    const char* full;
    const char* brief;
};

constexpr Unit kUnits[] = {{1.0, "B", "B"},
                           {1024.0, "KiB", "K"},
                           {1024.0 * 1024.0, "MiB", "M"},
                           {1024.0 * 1024.0 * 1024.0, "GiB", "G"}};

// The largest unit that leaves the value at 1 or more.
const Unit& unitFor(double bytes) {
    const Unit* unit = &kUnits[0];
    for (const Unit& larger : kUnits) {
        if (bytes >= larger.size) {
            unit = &larger;
        }
    }
    return *unit;
}

std::string fixed(double value, int decimals) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

// Bytes in a unit: whole bytes, else one decimal.
std::string inUnit(double bytes, const Unit& unit) {
    return fixed(bytes / unit.size, unit.size == 1.0 ? 0 : 1);
}

}  // namespace

std::string humanBytes(double bytes) {
    const Unit& unit = unitFor(bytes);
    return inUnit(bytes, unit) + " " + unit.full;
}

PaceCaption paceCaption(double received, double total, std::optional<double> bytesPerSecond) {
    const double fraction = total > 0.0 ? std::clamp(received / total, 0.0, 1.0) : 0.0;
    const std::string percent = fixed(fraction * 100.0, 0) + "%";
    const Unit& sizeUnit = unitFor(total);
    PaceCaption caption{percent, percent + " " + inUnit(received, sizeUnit) + "/" +
                                     inUnit(total, sizeUnit) + " " + sizeUnit.full};
    if (bytesPerSecond) {
        const Unit& rateUnit = unitFor(*bytesPerSecond);
        const double value = *bytesPerSecond / rateUnit.size;
        // "1.4M/s" but "812K/s": three figures at most.
        const std::string figures = fixed(value, value < 10.0 && rateUnit.size > 1.0 ? 1 : 0);
        caption.shortText += " " + figures + rateUnit.brief + "/s";
        caption.fullText += " " + figures + " " + rateUnit.full + "/s";
    }
    return caption;
}

void DownloadPace::observe(const AppState& state, const Release& release, Clock::time_point now) {
    std::optional<std::size_t> downloading;
    for (std::size_t position = 0; position < state.plugins.size(); ++position) {
        const PluginEntry& row = state.plugins[position];
        if (row.selected && row.downloading && !row.downloadDone) {
            downloading = position;
            break;
        }
    }
    now_ = now;
    if (!downloading) {
        row_.reset();
        return;
    }
    const PluginEntry& row = state.plugins[*downloading];
    total_ = std::max(0, releaseRow(state, release, row).expectedSize);
    received_ = static_cast<double>(row.progress) * total_;
    if (row_ != downloading) {
        row_ = downloading;
        since_ = now;
        firstReceived_ = received_;
    }
}

std::optional<PaceCaption> DownloadPace::caption(std::size_t position) const {
    if (row_ != position) {
        return std::nullopt;
    }
    const double seconds = std::chrono::duration<double>(now_ - since_).count();
    std::optional<double> rate;
    if (seconds > 0.0) {
        rate = std::max(0.0, received_ - firstReceived_) / seconds;
    }
    return paceCaption(received_, total_, rate);
}

}  // namespace tervalis
