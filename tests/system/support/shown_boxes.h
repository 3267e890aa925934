#pragma once
// The message boxes a program showed inside a test, read through the box's test seam
// (AppMessageBox::setHeadless). Header only, for tests that link the application layer.

#include "app_message_box.h"

#include <QStringList>

namespace TestBoxes {

// "caption|text" of every box shown since AppMessageBox::clearShownBoxes(), in order.
inline QStringList shown()
{
    QStringList boxes;
    for (const AppMessageBox::Record &record : AppMessageBox::shownBoxes())
        boxes << record.caption + u'|' + record.text;
    return boxes;
}

} // namespace TestBoxes
