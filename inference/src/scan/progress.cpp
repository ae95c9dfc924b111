#include "scan/progress.hpp"

#include <cmath>

namespace tarnwick_inference {
namespace {

constexpr std::chrono::milliseconds kRedrawInterval{250};
constexpr long long kSecondsPerMinute = 60;

}  // namespace

namespace {

// Three significant digits in decimal units: "1.5 MB", "230 kb".
std::string decimalText(double value, const char *const units[5]) {
    int unit = 0;
    while (value >= 1000.0 && unit < 4) {
        value /= 1000.0;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.3g %s", value, units[unit]);
    return text;
}

}  // namespace

std::string byteText(double bytes) {
    static const char *const units[] = {"B", "kB", "MB", "GB", "TB"};
    return decimalText(bytes, units);
}

std::string baseText(double bases) {
    static const char *const units[] = {"bp", "kb", "Mb", "Gb", "Tb"};
    return decimalText(bases, units);
}

std::string durationText(double seconds) {
    const long long whole = std::llround(std::fmax(0.0, seconds));
    const long long minutes = whole / kSecondsPerMinute;
    char text[32];
    if (minutes >= kSecondsPerMinute) {
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", minutes / kSecondsPerMinute,
                      minutes % kSecondsPerMinute, whole % kSecondsPerMinute);
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld", minutes, whole % kSecondsPerMinute);
    }
    return text;
}

ProgressLine::ProgressLine(std::FILE *terminal)
    : terminal_(terminal), begun_(std::chrono::steady_clock::now()), drawn_(begun_) {}

void ProgressLine::update(const ScanPlace &place) {
    if (place.chromosome != chromosome_) {
        positions_ += chromosomeEnd_;
        chromosome_ = place.chromosome;
    }
    chromosomeEnd_ = place.position;
    place_ = place;
    const auto now = std::chrono::steady_clock::now();
    if (now - drawn_ >= kRedrawInterval) {
        drawn_ = now;
        draw();
    }
}

// "scan: 1.2 GB of 3.4 GB (35%), 1200 windows, 250 MB/s, 0:09 left": the
// rate is bytes over the time since the scan began, the time left the
// bytes still to read at that rate. An input that counts no bytes shows
// the place reached and positions per second instead: "scan: chr2 at
// 12.5 Mb, 300 windows, 40.1 Mb/s".
void ProgressLine::draw() {
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begun_).count();
    const bool bytes = place_.read > 0;
    const double done =
        bytes ? static_cast<double>(place_.read) : static_cast<double>(positions_ + chromosomeEnd_);
    const double rate = elapsed > 0.0 ? done / elapsed : 0.0;
    std::string line = "scan: ";
    if (bytes) {
        line += byteText(done);
        if (place_.total > 0) {
            char percent[16];
            std::snprintf(percent, sizeof percent, " (%.0f%%)",
                          100.0 * done / static_cast<double>(place_.total));
            line += " of " + byteText(static_cast<double>(place_.total)) + percent;
        }
    } else {
        line += place_.chromosome + " at " + baseText(static_cast<double>(chromosomeEnd_));
    }
    line += ", " + std::to_string(place_.windows) + " windows";
    if (rate > 0.0) {
        line += ", " + (bytes ? byteText(rate) : baseText(rate)) + "/s";
        if (bytes && place_.total > place_.read) {
            line += ", " + durationText(static_cast<double>(place_.total - place_.read) / rate) +
                    " left";
        } else {
            line += ", " + durationText(elapsed) + " so far";
        }
    }
    // Carriage return, the line, and an erase to its end: the line redraws in place.
    std::fprintf(terminal_, "\r%s\033[K", line.c_str());
    std::fflush(terminal_);
    shown_ = true;
}

void ProgressLine::finish() {
    draw();
    if (shown_) {
        std::fputc('\n', terminal_);
        std::fflush(terminal_);
    }
}

}  // namespace tarnwick_inference
