#pragma once

// The height rule of one waveform bar. Heights are fractions of the full 40 px bar.
namespace AudioBar {

inline constexpr double restingHeight = 0.05;
inline constexpr double fullHeight = 40;
inline constexpr double width = 3;

// The bar's new height for input level `level` at position `index` of `totalBars`, with the random
// factor `r` (0.6 to 1.4): resting under 0.02; else tallest in the middle of the row, within 0.05…1.
double nextHeight(float level, int index, int totalBars, double r);
// The drawn height in pixels: at least 2.
double pixelHeight(double animatedHeight);
// A fresh uniform draw from 0.6 to 1.4.
double randomFactor();

} // namespace AudioBar
