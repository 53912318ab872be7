#include "benchmarks.h"
#include "fixtures.h"

namespace tervalis::bench {

// The doctor over a cached package of 200,000 entries against one of 20,000:
// reading the central directory and judging every entry's place is linear in
// the entries, so ten times the entries cost at most about ten times as long.
void doctorBenchmark(Context& context) {
    const auto game = [&](std::size_t entries) {
        const std::string folder = context.work + "/doctor-" + std::to_string(entries);
        ensureDoctorGame(folder, entries);
        return Command{{context.programs.cli, "doctor", "--game", folder}};
    };
    const Command large = game(200000);
    const Command small = game(20000);
    const auto outcomes = interleave({{"200,000 entries", nullptr, [&] { return timed(large); }},
                                      {"20,000 entries", nullptr, [&] { return timed(small); }}},
                                     context.rounds);
    context.report.relate("Doctor over a 200,000-entry package, against 20,000", outcomes[0],
                          outcomes[1], Goal{Goal::Kind::AtMost, 12.0});
}

}  // namespace tervalis::bench
