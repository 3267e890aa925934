#include "status_panel_bar.h"

#include <QEvent>
#include <QLabel>

#include <algorithm>

namespace {

constexpr int Spacing = 2;

} // namespace

StatusPanelBar::StatusPanelBar(const QList<int> &designWidths, int raisedIndex, QWidget *parent)
    : QWidget(parent)
    , m_designWidths(designWidths)
    , m_grownWidths(designWidths)
{
    setObjectName(QStringLiteral("StatusPanels"));
    for (int i = 0; i < designWidths.size(); ++i) {
        auto *label = new QLabel(this);
        label->setObjectName(QStringLiteral("Panel%1").arg(i));
        label->setFrameStyle(QFrame::Panel | (i == raisedIndex ? QFrame::Raised : QFrame::Sunken));
        label->setMargin(1);
        m_panels.append(label);
    }
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int StatusPanelBar::panelWidth(int index) const
{
    // The text's own width in the panel's font, frame and margins included.
    const int needed = m_panels.at(index)->sizeHint().width();
    int &grown = m_grownWidths[index];
    grown = std::max({grown, needed, m_designWidths.at(index)});
    return grown;
}

QList<QRect> StatusPanelBar::placements(int width) const
{
    int rowHeight = 0;
    for (const QLabel *label : m_panels)
        rowHeight = std::max(rowHeight, label->sizeHint().height());

    QList<QRect> rects;
    int x = 0;
    int y = 0;
    for (int i = 0; i < m_panels.size(); ++i) {
        int w = panelWidth(i);
        if (x > 0 && x + w > width) {
            x = 0;
            y += rowHeight + Spacing;
        }
        if (i == m_panels.size() - 1)
            w = std::max(w, width - x);
        // Alone in its row and still too wide: the one case where a text is cut.
        if (x == 0)
            w = std::min(w, std::max(width, 1));
        rects.append(QRect(x, y, w, rowHeight));
        x += w + Spacing;
    }
    return rects;
}

int StatusPanelBar::heightForWidth(int width) const
{
    const QList<QRect> rects = placements(width);
    return rects.isEmpty() ? 0 : rects.last().bottom() + 1;
}

QSize StatusPanelBar::sizeHint() const
{
    int width = 0;
    for (int i = 0; i < m_panels.size(); ++i)
        width += panelWidth(i) + (i > 0 ? Spacing : 0);
    return {width, heightForWidth(width)};
}

QSize StatusPanelBar::minimumSizeHint() const
{
    // The bar never forces the window wider than the design does: below the widest
    // design width the panels take more rows.
    const int widest = m_designWidths.isEmpty()
                           ? 0 : *std::max_element(m_designWidths.begin(), m_designWidths.end());
    return {widest, placements(widest).value(0).height()};
}

bool StatusPanelBar::event(QEvent *event)
{
    // A panel's text changed its size: place the panels again and let the window
    // know the bar may need another row.
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        place();
    }
    return QWidget::event(event);
}

void StatusPanelBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void StatusPanelBar::place()
{
    // The window's status bar keeps at least this height, so a second row shows.
    const int height = heightForWidth(width());
    if (minimumHeight() != height)
        setMinimumHeight(height);
    const QList<QRect> rects = placements(width());
    for (int i = 0; i < m_panels.size(); ++i)
        m_panels.at(i)->setGeometry(rects.at(i));
}
