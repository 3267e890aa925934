#pragma once

#include <QList>

// Where the message window stands and how it moves, in work-area coordinates: the window
// slides up above the notification area, counts down and parks itself to the right of the
// visible desktop. Kept apart from the window so the rules can be checked without a screen.
class MessageWindowMotion
{
public:
    void setWorkArea(int width, int height) { m_workWidth = width; m_workHeight = height; }
    void setWindowSize(int width, int height) { m_width = width; m_height = height; }
    int workAreaWidth() const { return m_workWidth; }
    int workAreaHeight() const { return m_workHeight; }

    // Parked while the window is created and while its page loads.
    int loadingLeft() const { return m_workWidth + m_width + 30; }
    int loadingTop() const { return m_workHeight - m_height - 3; }
    // Parked after it hid itself.
    int hiddenLeft() const { return m_workWidth + 20; }
    int shownLeft() const { return m_workWidth - m_width - 2; }
    // The top the slide starts from, just below the work area.
    int slideStartTop() const { return m_workHeight + m_height + 10; }
    // Tops of the slide steps, 15 px apart; the last one is where the window stays: the
    // first step above its exact resting place, or the 21st step.
    QList<int> slideTops() const;

    // A poll or a tray click treats the window as showing messages.
    bool inView(int left) const { return left < m_workWidth - 100; }
    // Shown or on its way in: a second opening does nothing.
    bool openingOrShown(int left) const { return left < m_workWidth - 10; }
    // At its shown place, where the countdown runs.
    bool atShownPlace(int left) const { return left <= m_workWidth - m_width + 10; }

private:
    int m_workWidth = 0;
    int m_workHeight = 0;
    int m_width = 250;
    int m_height = 184;
};

// The seconds left before the shown window hides. Page activity and mouse movement set
// it back to its start; -1 asks for hiding at the next tick.
class HideCountdown
{
public:
    static constexpr int Start = 30;
    enum class Tick { Counting, Hide };

    int value() const { return m_value; }
    void restart() { m_value = Start; }
    void hideAtNextTick() { m_value = -1; }
    // One second passed. `atShownPlace` says whether the window stands where the countdown
    // runs; elsewhere the countdown is held at its start. The caller shows value() before.
    Tick tick(bool atShownPlace);

private:
    int m_value = 0;
};
