#include "report.h"

#include <cstdio>

namespace tervalis::bench {

namespace {

std::string fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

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

}  // namespace

bool Goal::met(double ratio) const {
    switch (kind) {
        case Kind::AtLeast:
            return ratio >= value;
        case Kind::Above:
            return ratio > value;
        case Kind::AtMost:
            return ratio <= value;
    }
    return false;
}

std::string Goal::text() const {
    const char* sign = kind == Kind::AtLeast ? "≥ " : kind == Kind::Above ? "> " : "≤ ";
    return sign + fixed(value, 2);
}

std::string seconds(double value) {
    return value >= 0.1 ? fixed(value, 3) + " s" : fixed(value * 1000.0, 3) + " ms";
}

std::string mebibytes(long kib) {
    return fixed(static_cast<double>(kib) / 1024.0, 1) + " MiB";
}

void Report::compare(const std::string& benchmark, const Outcome& ours, const Outcome& reference,
                     const std::optional<Goal>& goal) {
    const double ratio = ours.seconds > 0.0 ? reference.seconds / ours.seconds : 0.0;
    const char* met = !goal ? "—" : goal->met(ratio) ? "yes" : "no";
    comparisons_.push_back({benchmark, seconds(ours.seconds),
                            reference.name + " " + seconds(reference.seconds), fixed(ratio, 2),
                            goal ? goal->text() : "—", met, mebibytes(ours.peakKiB),
                            mebibytes(reference.peakKiB)});
}

void Report::relate(const std::string& benchmark, const Outcome& ours, const Outcome& base,
                    const Goal& goal) {
    const double ratio = base.seconds > 0.0 ? ours.seconds / base.seconds : 0.0;
    comparisons_.push_back({benchmark, seconds(ours.seconds),
                            base.name + " " + seconds(base.seconds), fixed(ratio, 2), goal.text(),
                            goal.met(ratio) ? "yes" : "no", mebibytes(ours.peakKiB),
                            mebibytes(base.peakKiB)});
}

void Report::figure(const std::string& what, const std::string& value, const std::string& note) {
    figures_.push_back({what, value, note});
}

void Report::print(std::ostream& out, const std::string& machine) const {
    out << machine << "\n\n";
    if (!comparisons_.empty()) {
        out << "Ratio: the reference's time over Tervalis's (above 1, Tervalis is faster); for "
               "the log rows, the long log's frame time over the short log's.\n\n";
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
