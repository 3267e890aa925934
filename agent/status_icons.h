#pragma once

#include <QIcon>

// The pictures the tray shows. Drawn rather than shipped so that every size a tray host
// asks for (16 px on a plain panel, 32 px and more on HiDPI) stays crisp.
enum class StatusPicture {
    Application, // the program's own icon, used while the icon is added or removed
    Unreachable, // dimmed grey envelope
    Quiet,       // yellow and teal eye
    Normal,      // grey envelope with a yellow dotted flap
    NewMessages, // yellow envelope with a stamp
};

QIcon statusIcon(StatusPicture picture);
// One rendering at an exact pixel size; the icon above is assembled from these.
QPixmap statusPixmap(StatusPicture picture, int size);
