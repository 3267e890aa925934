#pragma once
// Qt's own texts in the suite's language: the standard buttons of message boxes (确定,
// 取消, 是, 否), the standard dialogs and the context menus of text fields and web pages.
// The suite's own texts are Chinese whatever the desktop's locale, so Qt's are too.
#include <QStringList>

class QCoreApplication;

namespace QtTranslations {

// Installs Qt's Chinese catalogues (qtbase, and qtwebengine where it is installed) into
// app, from Qt's translations folder or a "translations" folder beside the program.
// Returns the catalogues installed; a missing one is logged and the English text stays.
QStringList install(QCoreApplication &app);

// The folders searched, in order.
QStringList searchFolders();

} // namespace QtTranslations
