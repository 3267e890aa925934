#pragma once

#include <QList>
#include <QWidget>

class QLabel;

// The status panels of a window, side by side. Each panel is at least as wide as the
// window's design gives it and as wide as its text needs in the font actually in use (a
// panel never narrows again, so a ticking clock does not make its neighbours jump); the
// last one takes the rest of its row. When the window is too narrow for all of them, the
// panels that do not fit go on to a second row: no text is cut, and the window keeps its
// size.
class StatusPanelBar : public QWidget
{
    Q_OBJECT
public:
    // One panel per width; the panel at raisedIndex is raised, the others sunken.
    explicit StatusPanelBar(const QList<int> &designWidths, int raisedIndex = -1,
                            QWidget *parent = nullptr);

    QLabel *panel(int index) const { return m_panels.value(index); }
    int count() const { return int(m_panels.size()); }

    // Where each panel goes in a bar of that width, in the bar's coordinates.
    QList<QRect> placements(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int panelWidth(int index) const;
    void place();

    QList<QLabel *> m_panels;
    QList<int> m_designWidths;
    mutable QList<int> m_grownWidths;
};
