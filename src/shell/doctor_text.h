#pragma once

#include <string>

#include "shell/doctor_report.h"

namespace tervalis {

// The command line speaks English, the window Chinese; both say the same.
enum class DoctorLanguage { English, Chinese };

// A moment as the report writes it: "2026-12-02 08:00:00".
std::string timeText(const platform::LocalDate& date);
// One line: what is wrong and what to do. Names and paths escaped.
std::string problemLine(const DoctorProblem& problem, DoctorLanguage language);
// The whole report as lines ending in "\n", to print or to paste into a chat.
std::string doctorText(const DoctorReport& report, DoctorLanguage language);

}  // namespace tervalis
