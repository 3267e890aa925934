#pragma once

#include <QRect>
#include <QWidget>

class WebBrowser;

// The window a page opens for itself (window.open, target="_blank") when the
// program has no window of its own for it: a plain window of the same program,
// so it shares the login; a page script that closes it closes it.
class WebPopupWindow : public QWidget
{
    Q_OBJECT

public:
    // geometry: what the page asked for; empty for the default size.
    explicit WebPopupWindow(const QRect &geometry = {}, QWidget *parent = nullptr);

    WebBrowser *browser() const;

private:
    WebBrowser *m_browser;
};
