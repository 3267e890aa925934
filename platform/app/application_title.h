#pragma once
// The program's application title: the caption of its plain message boxes (those the
// design gives no caption of their own). It is not appended to window titles, which
// show exactly the captions the windows are given.
#include <QString>

namespace ApplicationTitle {

QString get();
void set(const QString &title);

} // namespace ApplicationTitle
