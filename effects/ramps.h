// Ramps: demoTime turned into a 0-to-1 fade value, for the scenes and the
// timeline alike.
#pragma once

// 0 below start, 1 from end on, linear in between (in double, rounded once).
inline float rampBetween(float start, float end, float t) {
    if (t < start)
        return 0.0f;
    if (t < end)
        return static_cast<float>((static_cast<double>(t) - start) /
                                  (static_cast<double>(end) - start));
    return 1.0f;
}
