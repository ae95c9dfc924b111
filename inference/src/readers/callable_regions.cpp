/*
 * Reads a BED file line by line through htslib, gathers the intervals by chromosome in file order,
 * then sorts and merges each list once after the last line. The lists are therefore unordered and
 * may overlap until that final step. A separate vector keeps the order in which chromosomes first
 * appear, which the hash map cannot. Without htslib the reader throws for every path, while the
 * lookup works the same in both builds.
 */
#include "readers/callable_regions.hpp"

#include <algorithm>
#include <charconv>

#include "common/report.hpp"

#ifdef TARNWICK_HAVE_HTSLIB
#include <htslib/hts.h>
#include <htslib/kseq.h>
#include <htslib/kstring.h>
#endif

namespace tarnwick_inference {

// Looks up with find so that asking never adds an entry. The static empty list gives a missing
// chromosome a reference that stays valid.
const std::vector<CallableSpan> &CallableRegions::of(const std::string &chromosome) const {
    static const std::vector<CallableSpan> kNone;
    const auto found = intervals.find(chromosome);
    return found == intervals.end() ? kNone : found->second;
}

#ifdef TARNWICK_HAVE_HTSLIB

namespace {

// Counting the carriage return as blank keeps it out of the last column of files with CRLF line
// ends.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Runs of blanks separate fields once, and no field is ever empty, so the caller may read
// columns[0][0] after checking that there is a column.
std::vector<std::string> fields(const char *line, size_t length, size_t wanted) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < length && out.size() < wanted) {
        while (i < length && isBlank(line[i])) {
            ++i;
        }
        const size_t start = i;
        while (i < length && !isBlank(line[i])) {
            ++i;
        }
        if (i > start) {
            out.emplace_back(line + start, i - start);
        }
    }
    return out;
}

// from_chars reports values beyond 64 bits, and the end test refuses trailing characters such as
// 12x.
bool wholeNumber(const std::string &text, std::int64_t &value) {
    const char *end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    return result.ec == std::errc() && result.ptr == end && value >= 0;
}

bool startsWith(const std::string &text, const char *prefix) { return text.rfind(prefix, 0) == 0; }

// Sorts and merges the intervals of every chromosome.
void normalise(CallableRegions &regions) {
    for (auto &entry : regions.intervals) {
        std::vector<CallableSpan> &list = entry.second;
        std::sort(list.begin(), list.end(),
                  [](const CallableSpan &a, const CallableSpan &b) { return a.start < b.start; });
        std::vector<CallableSpan> merged;
        for (const CallableSpan &interval : list) {
            // Touching intervals merge as well: [0,10) and [10,20) become [0,20), while [11,20)
            // would stay apart.
            if (!merged.empty() && interval.start <= merged.back().end) {
                // The maximum matters when one interval lies inside another: [0,100) followed by
                // [20,30) must still end at 100.
                merged.back().end = std::max(merged.back().end, interval.end);
            } else {
                merged.push_back(interval);
            }
        }
        list.swap(merged);
    }
}

}  // namespace

CallableRegions readCallableRegions(const std::string &path) {
    const std::string label = "callable regions '" + path + "'";
    hts_set_log_level(HTS_LOG_OFF);
    htsFile *file = hts_open(path.c_str(), "r");
    if (file == nullptr) {
        throw Failure(TARNWICK_STATUS_FILE_ERROR, "cannot open " + label);
    }
    CallableRegions regions;
    regions.path = path;
    kstring_t line = KS_INITIALIZE;
    int lineNumber = 0;
    int status = 0;
    try {
        while ((status = hts_getline(file, KS_SEP_LINE, &line)) >= 0) {
            ++lineNumber;
            const std::vector<std::string> columns = fields(line.s, line.l, 3);
            if (columns.empty() || columns[0][0] == '#' || startsWith(columns[0], "track") ||
                startsWith(columns[0], "browser")) {
                continue;
            }
            const std::string place = label + " line " + std::to_string(lineNumber);
            CallableSpan interval;
            if (columns.size() < 3) {
                throw badData(place + ": expected chromosome, start and end");
            }
            if (!wholeNumber(columns[1], interval.start) ||
                !wholeNumber(columns[2], interval.end)) {
                throw badData(place + ": start and end must be whole numbers");
            }
            if (interval.start > interval.end) {
                throw badData(place + ": the start comes after the end");
            }
            // Skipped before the chromosome is recorded, so one with only empty intervals is not
            // listed.
            if (interval.start == interval.end) {
                continue;
            }
            auto inserted = regions.intervals.emplace(columns[0], std::vector<CallableSpan>());
            if (inserted.second) {
                regions.chromosomes.push_back(columns[0]);
            }
            inserted.first->second.push_back(interval);
        }
    } catch (...) {
        // The htslib handles have no destructors, so they are released here before the failure
        // travels on.
        ks_free(&line);
        hts_close(file);
        throw;
    }
    ks_free(&line);
    const int closed = hts_close(file);
    // hts_getline returns -1 at the end of the file and lower values for errors.
    if (status < -1 || closed != 0) {
        throw Failure(TARNWICK_STATUS_FILE_ERROR, "cannot read " + label + " after line " +
                                                      std::to_string(lineNumber) +
                                                      " (truncated or corrupt)");
    }
    normalise(regions);
    return regions;
}

#else

CallableRegions readCallableRegions(const std::string &path) {
    throw badData("callable regions '" + path +
                  "': this build reads them only with htslib (Debian: libhts-dev)");
}

#endif

}  // namespace tarnwick_inference
