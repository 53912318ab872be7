#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "compare.h"

namespace tervalis::bench {

// A speed goal as a ratio of the reference's time to Tervalis's (higher is
// faster) or of one Tervalis figure to another (lower is better).
struct Goal {
    enum class Kind { AtLeast, Above, AtMost };
    Kind kind;
    double value;
    bool met(double ratio) const;
    std::string text() const;
};

// The tables scripts/bench prints, in Markdown.
class Report {
  public:
    // Tervalis against a reference tool doing the same job; without a goal the
    // row only shows the cost.
    void compare(const std::string& benchmark, const Outcome& ours, const Outcome& reference,
                 const std::optional<Goal>& goal);
    // Two Tervalis figures whose ratio of times has a goal (a long log against
    // a short one): the ratio is `ours` over `base`, lower is better.
    void relate(const std::string& benchmark, const Outcome& ours, const Outcome& base,
                const Goal& goal);
    // A figure on its own.
    void figure(const std::string& what, const std::string& value, const std::string& note);

    void print(std::ostream& out, const std::string& machine) const;

  private:
    std::vector<std::vector<std::string>> comparisons_;
    std::vector<std::vector<std::string>> figures_;
};

std::string seconds(double value);
std::string mebibytes(long kib);

}  // namespace tervalis::bench
