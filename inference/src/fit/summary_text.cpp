#include "fit/summary_text.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "common/report.hpp"
#include "tarnwick_inference.h"

namespace tarnwick_inference {
namespace {

// Widths of the parameter table's columns.
constexpr std::size_t kNameWidth = 11;
constexpr std::size_t kEstimateWidth = 28;
constexpr std::size_t kIntervalWidth = 28;

constexpr double kAlpha = TARNWICK_SUMMARY_ALPHA;

struct Shown {
    const char *name;
    int index;  // TARNWICK_PARAM_*
};

bool tiedTheta(int mode) {
    return mode == TARNWICK_FIT_ONE_THETA || mode == TARNWICK_FIT_FIXED_THETA;
}

// tau and m12 lead; one theta stands for both in the modes that tie them.
std::vector<Shown> shownParameters(int mode) {
    if (tiedTheta(mode)) {
        return {{"tau", TARNWICK_PARAM_TAU},
                {"m12", TARNWICK_PARAM_M12},
                {"t12", TARNWICK_PARAM_T12},
                {"theta", TARNWICK_PARAM_THETA_ROOT}};
    }
    return {{"tau", TARNWICK_PARAM_TAU},
            {"m12", TARNWICK_PARAM_M12},
            {"t12", TARNWICK_PARAM_T12},
            {"thetaRoot", TARNWICK_PARAM_THETA_ROOT},
            {"thetaInner", TARNWICK_PARAM_THETA_INNER}};
}

const char *modeText(int mode) {
    static const char *const kModes[] = {"one theta (thetaRoot = thetaInner), free tau, t12, theta",
                                         "theta fixed (thetaRoot = thetaInner), free tau, t12",
                                         "thetaRoot fixed, free tau, t12, thetaInner",
                                         "thetaInner fixed, free tau, t12, thetaRoot",
                                         "t12 fixed, free tau, thetaRoot, thetaInner",
                                         "tau fixed, free t12, thetaRoot, thetaInner"};
    return kModes[mode];
}

const char *methodText(double method) {
    switch (static_cast<int>(method)) {
        case TARNWICK_INTERVAL_WALD:
            return "Wald";
        case TARNWICK_INTERVAL_JACKKNIFE:
            return "jackknife";
        case TARNWICK_INTERVAL_PROFILE:
            return "profile";
        case TARNWICK_INTERVAL_BOOTSTRAP:
            return "bootstrap";
        case TARNWICK_INTERVAL_PROFILE_INFLATED:
            return "profile, widened for linked sites";
        default:
            return "";
    }
}

// Five significant digits for a reader; NA where a value does not apply.
std::string readable(double value) {
    if (std::isnan(value)) {
        return "NA";
    }
    if (std::isinf(value)) {
        return value > 0 ? "Inf" : "-Inf";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.5g", value);
    return text;
}

// A count or a number of sites: whole ones in full, expected counts to ten digits.
std::string amount(double value) {
    char text[40];
    std::snprintf(text, sizeof text, value == std::floor(value) ? "%.0f" : "%.10g", value);
    return text;
}

std::string padded(std::string text, std::size_t width) {
    text.append(text.size() < width ? width - text.size() : 1, ' ');
    return text;
}

std::string listed(const std::vector<std::string> &names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    }
    return text;
}

// The parts of the fit's caveat (parts joined by "; ") that the summary
// says in its own words already: a rooting the counts favour, a rejected
// goodness of fit, an estimate at its lower limit.
constexpr const char *kSaidAlready[] = {"the counts favour the tree", "swap taxa ",
                                        "the model does not fit these counts"};

std::string unsaidCaveats(const std::string &caveat) {
    std::string rest;
    for (std::size_t start = 0; start < caveat.size();) {
        const std::size_t end = std::min(caveat.find("; ", start), caveat.size());
        const std::string part = caveat.substr(start, end - start);
        bool said = part.rfind("the estimate of ", 0) == 0 &&
                    part.find(" is at the boundary ") != std::string::npos;
        for (const char *prefix : kSaidAlready) {
            said = said || part.rfind(prefix, 0) == 0;
        }
        if (!said && !part.empty()) {
            rest += (rest.empty() ? "" : "; ") + part;
        }
        start = end + 2;
    }
    return rest;
}

class Summary {
public:
    explicit Summary(const SummaryInput &in) : in_(in), r_(in.result) {
        const double mode = r_[TARNWICK_FIT_MODE];
        if (!(mode >= TARNWICK_FIT_ONE_THETA && mode <= TARNWICK_FIT_FIX_TAU) ||
            mode != std::floor(mode)) {
            throw badArgument("result holds no fit: its mode (result[" +
                              std::to_string(TARNWICK_FIT_MODE) + "]) is " + numberText(mode) +
                              ", not a fitting mode from 0 to 5");
        }
        mode_ = static_cast<int>(mode);
        for (int t = 0; t < 3; ++t) {
            taxa_[t] = in.named ? in.taxa[t] : std::to_string(t + 1);
        }
    }

    std::string text() {
        heading();
        parameters();
        bootstrap();
        likelihood();
        tauZero();
        symmetry();
        rooting();
        for (const std::string &w : warnings_) {
            out_ += "warning: " + w + "\n";
        }
        const std::string rest = unsaidCaveats(in_.caveat);
        if (!rest.empty()) {
            out_ += "caveat: " + rest + "\n";
        }
        return out_;
    }

private:
    double at(int field) const { return r_[field]; }
    double at(int field, int index) const { return r_[field + index]; }
    bool flag(int field, int index) const { return at(field, index) == 1.0; }

    // The tree with the pair of rooting r (0: (1,2), 1: (1,3), 2: (2,3)) inside.
    std::string tree(int rooting) const {
        static const int kOrder[3][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}};
        const int *o = kOrder[rooting];
        return "((" + taxa_[o[0]] + ", " + taxa_[o[1]] + "), " + taxa_[o[2]] + ")";
    }

    // How to ask for rooting r: the taxa in its order, or the counts relabelled.
    std::string orderOf(int rooting) const {
        static const int kOrder[3][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}};
        static const char *const kCounts[3] = {"", "nXXX,nXYX,nYXX,nXXY,nXYZ",
                                               "nXXX,nYXX,nXYX,nXXY,nXYZ"};
        const int *o = kOrder[rooting];
        if (in_.named) {
            const std::string order = taxa_[o[0]] + "," + taxa_[o[1]] + "," + taxa_[o[2]];
            return "the taxa in the order " + order + " (--taxa " + order + ")";
        }
        return "the taxa in the order " + taxa_[o[0]] + ", " + taxa_[o[1]] + ", " + taxa_[o[2]] +
               " (the counts in the order " + kCounts[rooting] + ")";
    }

    void heading() {
        if (!in_.label.empty()) {
            out_ += "data set " + in_.label + "\n";
        }
        const double blocks = at(TARNWICK_FIT_BLOCKS);
        out_ += "tree " + tree(0) + "; " + modeText(mode_) + "; " + amount(at(TARNWICK_FIT_SITES)) +
                " sites in " + amount(blocks) + (blocks == 1.0 ? " block\n" : " blocks\n");
    }

    void parameters() {
        const std::string level = readable(100.0 * at(TARNWICK_FIT_LEVEL)) + "% interval";
        out_ += padded("", kNameWidth) + padded("estimate", kEstimateWidth) +
                padded(level, kIntervalWidth) + "from\n";
        std::vector<std::string> untrusted;
        bool lost = at(TARNWICK_FIT_IDENTIFIABILITY) == 1.0;
        for (const Shown &p : shownParameters(mode_)) {
            const double estimate = at(TARNWICK_FIT_ESTIMATE, p.index);
            std::string line = padded(p.name, kNameWidth);
            if (!flag(TARNWICK_FIT_FREE, p.index)) {
                out_ += line + readable(estimate) + " (fixed)\n";
                continue;
            }
            const bool weak = flag(TARNWICK_FIT_WEAK, p.index);
            std::string value = readable(estimate);
            if (flag(TARNWICK_FIT_AT_BOUNDARY, p.index)) {
                value += " (at the lower limit)";
            }
            line += padded(value, kEstimateWidth);
            const double method = at(TARNWICK_FIT_TRUSTED_METHOD, p.index);
            if (std::isnan(method)) {
                line += "not available";
            } else if (method == TARNWICK_INTERVAL_NONE) {
                line += lost   ? "none: not identifiable here"
                        : weak ? "none: weakly determined"
                               : "none";
                if (!lost) {
                    untrusted.push_back(p.name);
                }
            } else {
                line += padded("[" + readable(at(TARNWICK_FIT_TRUSTED_LOWER, p.index)) + ", " +
                                   readable(at(TARNWICK_FIT_TRUSTED_UPPER, p.index)) + "]",
                               kIntervalWidth) +
                        methodText(method);
                if (method == TARNWICK_INTERVAL_PROFILE_INFLATED &&
                    std::isfinite(at(TARNWICK_FIT_INFLATION))) {
                    line += " (x" + readable(at(TARNWICK_FIT_INFLATION)) + ")";
                }
                if (weak) {
                    line += ", weakly determined";
                }
            }
            out_ += line + "\n";
        }
        if (!untrusted.empty()) {
            const bool several = untrusted.size() > 1;
            out_ += listed(untrusted) + (several ? " are" : " is") +
                    " weakly determined: the data fix tau and m12, the mean age of the "
                    "coalescence of taxa 1 and 2, and only the rare xyz class says how m12 "
                    "splits into " +
                    (tiedTheta(mode_) ? "t12 and theta" : "t12, thetaRoot and thetaInner") +
                    ", so no interval of " + (several ? "theirs" : "its") + " holds its level";
            out_ += mode_ == TARNWICK_FIT_ONE_THETA
                        ? "; fix theta at a value known from elsewhere to determine t12\n"
                        : "\n";
        }
    }

    void bootstrap() {
        if (!(at(TARNWICK_FIT_REPLICATES) > 0.0)) {
            return;
        }
        out_ += "block bootstrap, " + amount(at(TARNWICK_FIT_REPLICATES)) + " replicates:";
        for (const Shown &p : shownParameters(mode_)) {
            if (flag(TARNWICK_FIT_FREE, p.index)) {
                out_ += std::string(" ") + p.name + " SE " +
                        readable(at(TARNWICK_FIT_SE_BOOTSTRAP, p.index)) + " [" +
                        readable(at(TARNWICK_FIT_BOOTSTRAP_LOWER, p.index)) + ", " +
                        readable(at(TARNWICK_FIT_BOOTSTRAP_UPPER, p.index)) + "]";
            }
        }
        out_ += "\n";
    }

    // The p that judges the goodness of fit: the one adjusted for linked
    // sites where there are blocks, else the plain one.
    void likelihood() {
        char logLikelihood[40];
        std::snprintf(logLikelihood, sizeof logLikelihood, "%.2f", at(TARNWICK_FIT_LOGLIK));
        std::string line = std::string("log-likelihood ") + logLikelihood + "; deviance " +
                           readable(at(TARNWICK_FIT_DEVIANCE)) + " on " +
                           amount(at(TARNWICK_FIT_DF)) + " df";
        const double p = at(TARNWICK_FIT_GOF_P);
        const double adjusted = at(TARNWICK_FIT_GOF_P_ADJUSTED);
        if (!std::isnan(p)) {
            line += ", goodness of fit p " + readable(p);
        }
        if (!std::isnan(adjusted)) {
            line += ", adjusted for linked sites p " + readable(adjusted);
        }
        out_ += line + "\n";
        const double judged = std::isnan(adjusted) ? p : adjusted;
        if (judged < kAlpha) {
            warnings_.push_back("the model does not fit these counts (goodness of fit p " +
                                readable(judged) +
                                "): its estimates and intervals describe a model the data "
                                "reject");
        }
    }

    void tauZero() {
        if (!flag(TARNWICK_FIT_FREE, TARNWICK_PARAM_TAU)) {
            return;
        }
        const double statistic = at(TARNWICK_FIT_TAU0_STATISTIC);
        if (std::isnan(statistic)) {
            out_ += "tau = 0: not available\n";
            return;
        }
        std::string line = "tau = 0: likelihood ratio " + readable(statistic) + ", p " +
                           readable(at(TARNWICK_FIT_TAU0_P)) +
                           " (half chi-square 0, half chi-square 1)";
        const double adjusted = at(TARNWICK_FIT_TAU0_P_ADJUSTED);
        if (!std::isnan(adjusted)) {
            line += ", adjusted for linked sites p " + readable(adjusted);
        }
        out_ += line + "\n";
    }

    void symmetry() {
        if (std::isnan(at(TARNWICK_FIT_SYMMETRY_D))) {
            return;
        }
        const std::string pair = in_.named ? taxa_[0] + " and " + taxa_[1] : "taxa 1 and 2";
        std::string line = "symmetry of " + pair + ": D " + readable(at(TARNWICK_FIT_SYMMETRY_D)) +
                           ", binomial p " + readable(at(TARNWICK_FIT_SYMMETRY_P));
        if (!std::isnan(at(TARNWICK_FIT_SYMMETRY_Z))) {
            line += ", jackknife z " + readable(at(TARNWICK_FIT_SYMMETRY_Z));
        }
        out_ += line + "\n";
    }

    void rooting() {
        const double favoured = at(TARNWICK_FIT_TREE_FAVOURED);
        if (std::isnan(at(TARNWICK_FIT_TREE_LOGLIK)) || !(favoured >= 0.0 && favoured <= 2.0)) {
            return;
        }
        std::string line = "rootings, log-likelihood:";
        for (int t = 0; t < 3; ++t) {
            char value[40];
            std::snprintf(value, sizeof value, "%.2f", at(TARNWICK_FIT_TREE_LOGLIK + t));
            line += std::string(t == 0 ? " " : ", ") + tree(t) + " " + value;
        }
        const int best = static_cast<int>(favoured);
        // Linked sites: the block-jackknife p judges where there are blocks.
        const double plain = at(TARNWICK_FIT_TREE_P);
        const double adjusted = at(TARNWICK_FIT_TREE_P_ADJUSTED);
        const double p = std::isnan(adjusted) ? plain : adjusted;
        std::string test;
        if (best != 0 && !std::isnan(plain)) {
            test = " (p " + readable(plain) +
                   (std::isnan(adjusted) ? ""
                                         : ", adjusted for linked sites p " + readable(adjusted)) +
                   ")";
        }
        out_ +=
            line + "; the data favour " + (best == 0 ? "the one fitted" : tree(best)) + test + "\n";
        if (best == 0) {
            return;
        }
        // The tree comes first: every other warning presumes it.
        if (p < kAlpha) {
            warnings_.insert(warnings_.begin(),
                             "the data favour the tree " + tree(best) + " over the one fitted, " +
                                 tree(0) + " (p " + readable(p) +
                                 "): its estimates describe the wrong tree; fit again with " +
                                 orderOf(best));
        } else {
            warnings_.insert(warnings_.begin(),
                             "the tree " + tree(best) +
                                 " fits these counts a little better "
                                 "than the one fitted, " +
                                 tree(0) + ", though not significantly" +
                                 (std::isnan(p) ? "" : " (p " + readable(p) + ")") +
                                 "; it is fitted with " + orderOf(best));
        }
    }

    const SummaryInput &in_;
    const double *r_;
    int mode_ = 0;
    std::string taxa_[3];
    std::string out_;
    std::vector<std::string> warnings_;
};

}  // namespace

std::string summaryText(const SummaryInput &input) { return Summary(input).text(); }

}  // namespace tarnwick_inference

namespace {

// The text of a string argument passed by address: "" for none.
std::string argumentText(const char *const *text) {
    return text != nullptr && *text != nullptr ? std::string(*text) : std::string();
}

}  // namespace

extern "C" void tarnwick_fit_summary(const double *result, const char *const *taxa,
                                     const char *const *label, const char *const *caveat,
                                     char *text, const int *textSize, int *textLength, int *status,
                                     char *message, const int *messageSize) {
    using namespace tarnwick_inference;
    Report report(status, message, messageSize);
    report.run([&] {
        if (result == nullptr || textSize == nullptr || textLength == nullptr ||
            (text == nullptr && *textSize > 0)) {
            throw badArgument("result, text, textSize and textLength must be given");
        }
        SummaryInput input;
        input.result = result;
        const std::string names = argumentText(taxa);
        if (!names.empty()) {
            std::size_t start = 0;
            int t = 0;
            for (; t < 3; ++t) {
                const std::size_t comma = names.find(',', start);
                input.taxa[t] =
                    names.substr(start, comma == std::string::npos ? comma : comma - start);
                if (input.taxa[t].empty() || (t < 2) == (comma == std::string::npos)) {
                    break;
                }
                start = comma + 1;
            }
            if (t < 3) {
                throw badArgument("taxa must be three non-empty names NAME1,NAME2,NAME3, not '" +
                                  names + "'");
            }
            input.named = true;
        }
        input.label = argumentText(label);
        input.caveat = argumentText(caveat);
        const std::string summary = summaryText(input);
        const long needed = static_cast<long>(summary.size()) + 1;
        *textLength = needed > 0x7fffffffL ? 0x7fffffff : static_cast<int>(needed);
        if (needed > *textSize) {
            throw Failure(TARNWICK_STATUS_TOO_SMALL, "the summary needs " + std::to_string(needed) +
                                                         " bytes, the text holds " +
                                                         std::to_string(*textSize));
        }
        copyText(summary, text, textSize);
    });
}
