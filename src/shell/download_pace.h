#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "state/app_state.h"
#include "state/release.h"

namespace tervalis {

// "2.4 MiB", "812 B": a byte count as a person reads it.
std::string humanBytes(double bytes);

// A download's caption: the short one fits its row's bar, the full one is
// the bar's tooltip.
struct PaceCaption {
    std::string shortText;  // "62% 812K/s"
    std::string fullText;   // "62% 1.4/2.3 MiB 812 KiB/s"
};

// The caption of a download that has reached `received` of `total` bytes at
// `bytesPerSecond`; without a speed yet, the percentage and the bytes alone.
PaceCaption paceCaption(double received, double total, std::optional<double> bytesPerSecond);

// The pace of the download under way, told from the bytes it has received
// since it was first seen, by the clock the caller reads.
class DownloadPace {
  public:
    using Clock = std::chrono::steady_clock;

    // Looks at the rows once a frame: which one downloads, and how far.
    void observe(const AppState& state, const Release& release, Clock::time_point now);
    // The caption of the row's bar while it downloads; nothing otherwise (the
    // bar shows its own percentage).
    std::optional<PaceCaption> caption(std::size_t position) const;

  private:
    std::optional<std::size_t> row_;
    Clock::time_point since_;
    double firstReceived_ = 0.0;
    double received_ = 0.0;
    double total_ = 0.0;
    Clock::time_point now_;
};

}  // namespace tervalis
