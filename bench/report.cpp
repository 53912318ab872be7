/*
 * Turns benchmark outcomes into the rows of two Markdown tables and prints them. Each comparing
 * method formats its cells and settles its verdict at the moment it is called, so print() only
 * lays out stored text, in the order the rows were added. The methods differ in which way the
 * ratio is taken and in what the goal is held against: the ratio, or the time itself. Plain
 * figures go to a table of their own.
 */
#include "report.h"

#include <cstdio>

namespace tervalis::bench {

namespace {

// snprintf cuts the text at 63 characters instead of overrunning the buffer.
std::string fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// A denominator of zero or less yields 0, so the ratio cell never shows infinity or NaN.
double ratioOf(double numerator, double denominator) {
    return denominator > 0.0 ? numerator / denominator : 0.0;
}

// Cells are written as they come: a row needs as many as the header, and a "|" or line break
// inside one would split the table.
void printTable(std::ostream& out, const std::vector<std::string>& header,
                const std::vector<std::vector<std::string>>& rows) {
    std::string line = "|";
    std::string rule = "|";
    for (const std::string& cell : header) {
        line += " " + cell + " |";
        rule += " --- |";
    }
    out << line << "\n" << rule << "\n";
    for (const auto& row : rows) {
        line = "|";
        for (const std::string& cell : row) {
            line += " " + cell + " |";
        }
        out << line << "\n";
    }
}

const char* yesOrNo(bool met) {
    return met ? "yes" : "no";
}

std::string signOf(Goal::Kind kind) {
    return kind == Goal::Kind::AtLeast ? "≥ " : kind == Goal::Kind::Above ? "> " : "≤ ";
}

}  // namespace

// Judges the unrounded figure, while the table shows two decimals: 1.996 prints as 2.00 yet misses
// a goal of at least 2. AtLeast and AtMost include the limit itself, Above does not.
bool Goal::met(double figure) const {
    switch (kind) {
        case Kind::AtLeast:
            return figure >= value;
        case Kind::Above:
            return figure > value;
        case Kind::AtMost:
            return figure <= value;
    }
    return false;
}

std::string Goal::text() const {
    return signOf(kind) + fixed(value, 2);
}

// Switches unit at a tenth of a second: 0.25 gives "0.250 s", 0.0042 gives "4.200 ms".
std::string seconds(double value) {
    return value >= 0.1 ? fixed(value, 3) + " s" : fixed(value * 1000.0, 3) + " ms";
}

std::string spread(const Outcome& outcome) {
    // The median picks the unit for all three numbers, since only it carries one in the text: a
    // median of 0.12 with a fastest run of 0.09 gives "0.120 s (0.090–…)". The threshold has to
    // stay the same as in seconds(), or the brackets would be in another unit than the median.
    const bool inSeconds = outcome.seconds >= 0.1;
    const double unit = inSeconds ? 1.0 : 1000.0;
    return seconds(outcome.seconds) + " (" + fixed(outcome.fastest * unit, 3) + "–" +
           fixed(outcome.slowest * unit, 3) + ")";
}

std::string mebibytes(long kib) {
    return fixed(static_cast<double>(kib) / 1024.0, 1) + " MiB";
}

void Report::compare(const std::string& benchmark, const Outcome& ours, const Outcome& reference,
                     const std::optional<Goal>& goal, std::optional<long> peakLimitKiB) {
    // The reference is on top, so higher is better: 3 s against our 1.5 s gives 2.00. relate() and
    // bound() divide the other way round.
    const double ratio = ratioOf(reference.seconds, ours.seconds);
    std::string goalText = goal ? goal->text() : "—";
    std::string met = goal ? yesOrNo(goal->met(ratio)) : "—";
    if (peakLimitKiB) {
        // Without a time goal only the memory limit can fail, so the verdict is then "yes" or "no
        // (memory)". When both are missed it is a bare "no".
        const bool fast = !goal || goal->met(ratio);
        const bool light = ours.peakKiB <= *peakLimitKiB;
        goalText += ", peak ≤ " + mebibytes(*peakLimitKiB);
        met = fast && light ? "yes" : !fast && !light ? "no" : !fast ? "no (time)" : "no (memory)";
    }
    // The eight cells follow the header in print(); a column added or moved there must change in
    // all four methods that fill this table.
    comparisons_.push_back({benchmark, spread(ours), reference.name + " " + spread(reference),
                            fixed(ratio, 2), goalText, met, mebibytes(ours.peakKiB),
                            mebibytes(reference.peakKiB)});
}

void Report::relate(const std::string& benchmark, const Outcome& ours, const Outcome& base,
                    const Goal& goal) {
    // Ours is on top here, so lower is better: 1.2 s against a base of 1.0 s gives 1.20, which a
    // goal of at most 1.25 accepts.
    const double ratio = ratioOf(ours.seconds, base.seconds);
    comparisons_.push_back({benchmark, spread(ours), base.name + " " + spread(base),
                            fixed(ratio, 2), goal.text(), yesOrNo(goal.met(ratio)),
                            mebibytes(ours.peakKiB), mebibytes(base.peakKiB)});
}

void Report::relateMemory(const std::string& benchmark, const Outcome& ours, const Outcome& base,
                          const Goal& goal) {
    // Compares peaks instead of times, and the peaks also stand in the two columns where the other
    // rows show times.
    const double ratio =
        ratioOf(static_cast<double>(ours.peakKiB), static_cast<double>(base.peakKiB));
    comparisons_.push_back({benchmark, mebibytes(ours.peakKiB),
                            base.name + " " + mebibytes(base.peakKiB), fixed(ratio, 2), goal.text(),
                            yesOrNo(goal.met(ratio)), mebibytes(ours.peakKiB),
                            mebibytes(base.peakKiB)});
}

// The goal is held against our median in seconds, not the ratio, which is shown for information
// only. That is why its text is built with seconds() instead of Goal::text().
void Report::bound(const std::string& benchmark, const Outcome& ours, const Outcome& base,
                   const Goal& limitSeconds) {
    comparisons_.push_back({benchmark, spread(ours), base.name + " " + spread(base),
                            fixed(ratioOf(ours.seconds, base.seconds), 2),
                            signOf(limitSeconds.kind) + seconds(limitSeconds.value),
                            yesOrNo(limitSeconds.met(ours.seconds)), mebibytes(ours.peakKiB),
                            mebibytes(base.peakKiB)});
}

void Report::figure(const std::string& what, const std::string& value, const std::string& note) {
    figures_.push_back({what, value, note});
}

void Report::print(std::ostream& out, const std::string& machine) const {
    out << machine << "\n\n";
    // A table without rows is left out whole, along with the explanation that belongs to it.
    if (!comparisons_.empty()) {
        out << "Times: the median of the counted runs, the fastest and the slowest in brackets "
               "(same unit). Ratio: the reference's time over Tervalis's (above 1, Tervalis is "
               "faster); in the rows against another figure of Tervalis's or against the bare "
               "window, Tervalis's figure over that one, time or memory as the row says (below "
               "1, Tervalis costs less). A goal in seconds bounds Tervalis's time itself. A goal "
               "counts as met when the median meets it.\n\n";
        printTable(out,
                   {"Benchmark", "Tervalis", "Reference", "Ratio", "Goal", "Met",
                    "Peak memory, Tervalis", "Peak memory, reference"},
                   comparisons_);
        out << "\n";
    }
    if (!figures_.empty()) {
        printTable(out, {"Figure", "Value", "Note"}, figures_);
        out << "\n";
    }
}

}  // namespace tervalis::bench
