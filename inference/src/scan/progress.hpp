// A progress line for a terminal: bytes of the input read (or, for inputs
// that count none, the place reached on the reference), windows fitted,
// the reading rate and the time left, redrawn in place on standard error.
#ifndef TARNWICK_INFERENCE_SCAN_PROGRESS_HPP
#define TARNWICK_INFERENCE_SCAN_PROGRESS_HPP

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

#include "scan/scan.hpp"

namespace tarnwick_inference {

class ProgressLine {
public:
    explicit ProgressLine(std::FILE *terminal);
    // Redraws the line, at most a few times a second.
    void update(const ScanPlace &place);
    // Draws the last state and ends the line.
    void finish();

private:
    void draw();

    std::FILE *terminal_;
    std::chrono::steady_clock::time_point begun_;
    std::chrono::steady_clock::time_point drawn_;
    ScanPlace place_;
    std::int64_t positions_ = 0;  // positions passed on earlier chromosomes
    std::string chromosome_;
    std::int64_t chromosomeEnd_ = 0;
    bool shown_ = false;
};

// "1.5 MB", "230 kB": bytes in decimal units, three significant digits.
std::string byteText(double bytes);
// "12.5 Mb", "900 bp": positions on a reference, likewise.
std::string baseText(double bases);
// "1:05:09", "4:02", "0:07": a duration in whole seconds.
std::string durationText(double seconds);

}  // namespace tarnwick_inference

#endif
