#pragma once

#include <functional>
#include <string>

#include "shell/doctor_report.h"
#include "shell/job.h"
#include "state/app_state.h"

namespace tervalis {

// The window's question at start when the journal cannot be read, naming the
// folder in Installcache ("damaged-1") it would go to.
inline constexpr const char* kSetAsideCaption = "是否移开损坏的记录?";
std::string setAsideQuestion(const std::string& folderName);

// The box once it has gone there: the run it recorded may have left part of
// its files, which nothing puts back now, so the box lists what the check finds
// in the folder as it is and says where to look and what to press.
inline constexpr const char* kSetAsideDoneCaption = "已移开损坏的记录";
std::string setAsideDoneText(const std::string& folderName, const DoctorReport& report);

// Asks; on Yes moves the journal and its store aside, then checks the folder
// on a job whose box lists the problems. The window is handed the job, so that
// its end waits for it.
using SetAsideCheckStarted = std::function<void(Job<bool> check)>;
void offerToSetAside(AppState& state, const SetAsideCheckStarted& started);

}  // namespace tervalis
