#pragma once

namespace rastel {

// The whole percentage a gauge shows of its range, truncated: both gauges
// draw from it (the bar's fill and text, the needle's angle).
inline int GaugePercent(int value, int min, int max) { return max > min ? (value - min) * 100 / (max - min) : 0; }

}  // namespace rastel
