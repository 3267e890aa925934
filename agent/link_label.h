#pragma once
// A label that acts as a link: blue, underlined, hand cursor, and a click on
// it (button released over it) emits clicked().
#include <QLabel>

class LinkLabel : public QLabel {
    Q_OBJECT
public:
    explicit LinkLabel(const QString& text, QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
};
