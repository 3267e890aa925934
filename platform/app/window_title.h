#pragma once
// Window titles exactly as the program gives them. Qt on X11 never leaves a title empty:
// a window without a caption would show the program's name. Several of the suite's
// message boxes have no caption at all, and that is what the title bar shows.
class QWidget;

namespace WindowTitle {

// Makes the window's title empty on the window system (the window is created if it
// is not yet). Call again after a later setWindowTitle().
void showEmpty(QWidget *window);

} // namespace WindowTitle
