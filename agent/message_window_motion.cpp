/*
 * Computes the message window's slide steps and runs its hide countdown.
 */
#include "message_window_motion.h"

QList<int> MessageWindowMotion::slideTops() const
{
    QList<int> tops;
    for (int i = 0; i <= 20; ++i) {
        const int top = m_workHeight - 15 * i;
        tops.append(top);
        // With work height 600 and window height 184, 405 is the first top below 416; it is
        // appended and ends the list.
        if (top < m_workHeight - m_height)
            break;
    }
    return tops;
}

HideCountdown::Tick HideCountdown::tick(bool atShownPlace)
{
    if (!atShownPlace) {
        m_value = Start;
        return Tick::Counting;
    }
    if (m_value > 0) {
        --m_value;
        return Tick::Counting;
    }
    return Tick::Hide;
}
