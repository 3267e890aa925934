/*
 * Opens Skivara in direct-login mode from a given directory. A missing file is reported first. An
 * open direct-login window, found by bus class and caption, is brought forward rather than
 * starting a second copy. Otherwise the program starts with the launch code as its only argument,
 * and a failed start is logged.
 */
#include "direct_login_launch.h"

#include "bus_classes.h"
#include "companion_log.h"
#include "desk_bus.h"
#include "launch_code.h"
#include "shell_services.h"

#include <QFileInfo>

namespace DirectLoginLaunch {

Result open(const QString &programDirectory)
{
    const QString program = programDirectory + QLatin1String(ProgramName);
    if (!QFileInfo(program).isFile())
        return Result::Missing;
    const DeskHandle running = DeskBus::findWindow(QString::fromLatin1(BusClass::Skivara),
                                                   skivaraCaption(LaunchCode::DirectLogin));
    if (!running.isNull()) {
        DeskBus::activate(running);
        return Result::BroughtForward;
    }
    if (!Shell::startProgram(program, {QString::fromLatin1(LaunchCode)})) {
        qCWarning(lcCompanion) << "could not start" << program;
        return Result::StartFailed;
    }
    return Result::Started;
}

QString missingProgramText(const QString &programDirectory)
{
    return QStringLiteral("系统关联程序文件\"") + programDirectory + QLatin1String(ProgramName)
           + QStringLiteral("\"丢失，请与系统管理员联系！");
}

} // namespace DirectLoginLaunch
