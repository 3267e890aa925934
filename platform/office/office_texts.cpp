/*
 * Builds the messages shown to the user, one function per conversion failure; paths first pass
 * through shown().
 */
#include "office_texts.h"

#include <QDir>

namespace {
// On Windows, "C:/a/b.doc" shows as "C:\a\b.doc"; elsewhere the path stays as it is.
QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}
}

namespace OfficeTexts {

QString documentMissing(const QString &path)
{
    return QStringLiteral("文件“%1”不存在！").arg(shown(path));
}

QString documentUnreadable(const QString &path)
{
    return QStringLiteral("文件“%1”无法读取，可能正被其他程序使用或没有读取权限！").arg(shown(path));
}

QString documentEmpty(const QString &path)
{
    return QStringLiteral("文件“%1”是空文件，不能转换！").arg(shown(path));
}

QString notAnOfficeDocument(const QString &path)
{
    return QStringLiteral("文件“%1”不是Office文档，不能转换！").arg(shown(path));
}

QString officeMissing(const QString &program)
{
    // The program is used as given, since it may be a bare name looked up on PATH.
    return QStringLiteral("未找到LibreOffice（%1），不能转换文件！").arg(program);
}

QString officeNotStarted(const QString &program, const QString &reason)
{
    // The two-argument arg() fills both places in one pass, so a "%1" inside the reason stays as
    // it is.
    return QStringLiteral("LibreOffice（%1）不能启动：%2").arg(program, reason);
}

QString timedOut(int seconds)
{
    // The converter rounds its limit up to whole seconds: 120000 ms gives 120, and 1500 ms gives
    // 2.
    return QStringLiteral("文件转换超过%1秒仍未完成，已终止转换！").arg(seconds);
}

QString notConverted(const QString &path)
{
    return QStringLiteral("LibreOffice不能转换文件“%1”，文件可能已损坏、设有密码或与扩展名不符！").arg(shown(path));
}

QString officeCrashed(const QString &path)
{
    return QStringLiteral("LibreOffice转换文件“%1”时异常退出！").arg(shown(path));
}

QString folderNotWritable(const QString &folder)
{
    return QStringLiteral("临时文件夹“%1”不可写，不能转换文件！").arg(shown(folder));
}

QString htmlNotWritten(const QString &path)
{
    return QStringLiteral("不能写入临时文件“%1”！").arg(shown(path));
}

QString cancelled()
{
    return QStringLiteral("文件转换已取消！");
}

QString busy()
{
    return QStringLiteral("上一个文件尚在转换中！");
}

} // namespace OfficeTexts
