#include "scan/progress.hpp"

#include <cmath>

namespace tarnwick_inference {
namespace {

constexpr std::chrono::milliseconds kRedrawInterval{250};
constexpr long long kSecondsPerMinute = 60;

}  // namespace

std::string byteText(double bytes) {
    static const char *const units[] = {"B", "kB", "MB", "GB", "TB"};
    int unit = 0;
    while (bytes >= 1000.0 && unit < 4) {
        bytes /= 1000.0;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.3g %s", bytes, units[unit]);
    return text;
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

void ProgressLine::update(std::uint64_t read, std::uint64_t total, std::int64_t windows) {
    read_ = read;
    total_ = total;
    windows_ = windows;
    const auto now = std::chrono::steady_clock::now();
    if (now - drawn_ >= kRedrawInterval) {
        drawn_ = now;
        draw();
    }
}

// "scan: 1.2 GB of 3.4 GB (35%), 1200 windows, 250 MB/s, 0:09 left": the
// rate is bytes over the time since the scan began, the time left the
// bytes still to read at that rate.
void ProgressLine::draw() {
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begun_).count();
    const double rate = elapsed > 0.0 ? static_cast<double>(read_) / elapsed : 0.0;
    std::string line = "scan: " + byteText(static_cast<double>(read_));
    if (total_ > 0) {
        char percent[16];
        std::snprintf(percent, sizeof percent, " (%.0f%%)",
                      100.0 * static_cast<double>(read_) / static_cast<double>(total_));
        line += " of " + byteText(static_cast<double>(total_)) + percent;
    }
    line += ", " + std::to_string(windows_) + " windows";
    if (rate > 0.0) {
        line += ", " + byteText(rate) + "/s";
        if (total_ > read_) {
            line += ", " + durationText(static_cast<double>(total_ - read_) / rate) + " left";
        } else {
            line += ", " + durationText(elapsed) + " in all";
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
