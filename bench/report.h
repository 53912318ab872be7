#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "compare.h"

namespace tervalis::bench {

// A bound on a row's figure: a ratio, or a time in seconds.
struct Goal {
    enum class Kind { AtLeast, Above, AtMost };
    Kind kind;
    double value;
    bool met(double figure) const;
    std::string text() const;
};

// The tables scripts/bench prints, in Markdown. A goal is met when the median
// meets it; the fastest and slowest runs stand beside each median.
class Report {
  public:
    // Tervalis against a reference tool doing the same job: the ratio is the
    // reference's time over Tervalis's (higher is faster). Without a goal the
    // row only shows the cost; with a memory limit, Tervalis's peak must stay
    // within it as well.
    void compare(const std::string& benchmark, const Outcome& ours, const Outcome& reference,
                 const std::optional<Goal>& goal, std::optional<long> peakLimitKiB = std::nullopt);
    // A figure of Tervalis's against another, or against a bare program doing
    // less (a long log against a short one, the window against a bare one):
    // the ratio is `ours` over `base`, lower is better.
    void relate(const std::string& benchmark, const Outcome& ours, const Outcome& base,
                const Goal& goal);
    // As relate, for the peak memory.
    void relateMemory(const std::string& benchmark, const Outcome& ours, const Outcome& base,
                      const Goal& goal);
    // Tervalis's time itself has the goal; `base` shows what the same moment
    // costs without what the row measures.
    void bound(const std::string& benchmark, const Outcome& ours, const Outcome& base,
               const Goal& limitSeconds);
    // A figure on its own.
    void figure(const std::string& what, const std::string& value, const std::string& note);

    void print(std::ostream& out, const std::string& machine) const;

  private:
    std::vector<std::vector<std::string>> comparisons_;
    std::vector<std::vector<std::string>> figures_;
};

std::string seconds(double value);
// The median time with the fastest and slowest runs beside it.
std::string spread(const Outcome& outcome);
std::string mebibytes(long kib);

}  // namespace tervalis::bench
