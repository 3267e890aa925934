#pragma once

// The smoothed response time the tray tip shows: the first sample becomes the average,
// every later one counts 0.4 against 0.6 for the average so far.
struct ResponseStats
{
    int SampleCount = 0;
    double SpeedAverage = 0.0;

    void addSample(double seconds)
    {
        SpeedAverage = SampleCount > 0 ? 0.4 * seconds + 0.6 * SpeedAverage : seconds;
        ++SampleCount;
    }
};
