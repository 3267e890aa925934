#pragma once

// The smoothed response time the tray tip shows: the first sample becomes the average,
// every later one counts 0.4 against 0.6 for the average so far.
struct ResponseStats
{
    int sampleCount = 0;
    double speedAverage = 0.0;

    void addSample(double seconds)
    {
        speedAverage = sampleCount > 0 ? 0.4 * seconds + 0.6 * speedAverage : seconds;
        ++sampleCount;
    }
};
