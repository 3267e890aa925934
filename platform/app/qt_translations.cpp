#include "qt_translations.h"

#include "app_log.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace QtTranslations {

namespace {

// qtbase: message box buttons, standard dialogs, the edit menus of text fields;
// qtwebengine: the context menu of the web pages (Back, Reload, View page source).
const char *const Catalogues[] = {"qtbase", "qtwebengine"};

} // namespace

QStringList searchFolders()
{
    return {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations"))};
}

QStringList install(QCoreApplication &app)
{
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    const QStringList folders = searchFolders();
    QStringList installed;
    for (const char *name : Catalogues) {
        const QString catalogue = QString::fromLatin1(name);
        auto *translator = new QTranslator(&app);
        bool loaded = false;
        for (const QString &folder : folders) {
            if (translator->load(chinese, catalogue, QStringLiteral("_"), folder)) {
                loaded = true;
                break;
            }
        }
        if (loaded && app.installTranslator(translator)) {
            installed.append(catalogue);
        } else {
            qCInfo(lcApp) << "no Chinese catalogue" << catalogue << "in" << folders
                          << "- Qt's standard texts stay English";
            delete translator;
        }
    }
    return installed;
}

} // namespace QtTranslations
