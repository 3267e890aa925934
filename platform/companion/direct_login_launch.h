#pragma once

#include <QString>

// The agent's direct-login command: Skivara from the agent's directory with the
// launch code "9000", or its open window brought forward.
namespace DirectLoginLaunch {

enum class Result {
    BroughtForward, // a direct-login window was open
    Started,
    Missing,        // no Skivara in the directory: show missingProgramText
    StartFailed,    // it is there but could not be started (logged)
};

inline constexpr char ProgramName[] = "Skivara";
inline constexpr char LaunchCode[] = "9000";

// programDirectory ends with "/". The open window is found by the caption Skivara
// gives it ("Tandora—直登OA"), the same test Skivara makes on its own start.
Result open(const QString &programDirectory);

// "系统关联程序文件" + '"' + the program's path + '"' + "丢失，请与系统管理员联系！"
QString missingProgramText(const QString &programDirectory);

} // namespace DirectLoginLaunch
