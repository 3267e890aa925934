#pragma once

#include <QList>

// Where the message window stands and how it moves, in work-area coordinates: the window
// slides up above the notification area, counts down and parks itself again. Kept apart
// from the window so the rules can be checked without a screen.
//
// Where it stands is the agent's own state, never read back from the window system: a
// window manager does not let a window live off the screen and pulls a parked window back
// into view. A parked window is hidden; sizes and positions are those of the whole window,
// frame included.
class MessageWindowMotion
{
public:
    enum class Place {
        Parked,  // hidden: at start, while its page loads, after the countdown or a close
        Sliding, // shown, moving up to its place
        Shown,   // at its place; the countdown runs
    };

    void setWorkArea(int width, int height) { m_workWidth = width; m_workHeight = height; }
    void setWindowSize(int width, int height) { m_width = width; m_height = height; }
    Place place() const { return m_place; }
    void setPlace(Place place) { m_place = place; }
    int workAreaWidth() const { return m_workWidth; }
    int workAreaHeight() const { return m_workHeight; }

    int shownLeft() const { return m_workWidth - m_width - 2; }
    // The top the slide starts from, just below the work area.
    int slideStartTop() const { return m_workHeight + m_height + 10; }
    // Tops of the slide steps, 15 px apart; the last one is where the window stays: the
    // first step above its exact resting place, or the 21st step.
    QList<int> slideTops() const;

    // A poll or a tray click treats the window as showing messages.
    bool inView() const { return m_place != Place::Parked; }
    // Shown or on its way in: a second opening does nothing.
    bool openingOrShown() const { return m_place != Place::Parked; }
    // At its shown place, where the countdown runs. While it slides its left edge is
    // already there; the countdown is off then.
    bool atShownPlace() const { return m_place != Place::Parked; }

private:
    Place m_place = Place::Parked;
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
