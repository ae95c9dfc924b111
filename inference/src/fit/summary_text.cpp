#include "fit/summary_text.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "common/report.hpp"
#include "common/spelling.hpp"
#include "fit/inflation.hpp"
#include "fit/rate_fit.hpp"
#include "fit/result_layout.hpp"
#include "math/student_t.hpp"
#include "tarnwick_inference.h"

namespace tarnwick_inference {
namespace {

// Widths of the parameter table's columns.
constexpr std::size_t kNameWidth = 11;
constexpr std::size_t kEstimateWidth = 28;
// Two positive numbers such as 1.2345e-05 with brackets and comma take 24 characters, so the
// method column normally stays aligned.
constexpr std::size_t kIntervalWidth = 28;

// The level below which a p raises the goodness-of-fit warning and turns the rooting warning into
// its firm wording.
constexpr double kAlpha = TARNWICK_SUMMARY_ALPHA;
// Passed to withAdjusted for the half that should be left out.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// One row of the parameter table: the printed name, and the offset added to the start of each
// per-parameter run of the result array.
struct Shown {
    const char *name;
    int index;  // TARNWICK_PARAM_*
};

bool tiedTheta(int mode) {
    return mode == TARNWICK_FIT_ONE_THETA || mode == TARNWICK_FIT_FIXED_THETA;
}

// tau and m12 lead; one theta stands for both in the modes that tie them.
std::vector<Shown> shownParameters(int mode) {
    // The thetaRoot entry speaks for both thetas here, so the thetaInner entry is not read in
    // these modes.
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
                                         "tau fixed, free t12, thetaRoot, thetaInner",
                                         "two thetas, free tau, t12, thetaRoot, thetaInner"};
    return kModes[mode];
}

// The method is a code stored as a double. It must not be NaN, whose conversion to int is
// undefined; trusted() returns before calling this in that case. An unknown code gives an empty
// text.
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
    // NaN and infinities are spelled out here because printf's own spelling differs between C
    // libraries. Finite values follow %g: 0.00123456 becomes 0.0012346 and 1234567 becomes
    // 1.2346e+06.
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

// A log-likelihood to two decimals.
std::string hundredths(double value) {
    char text[40];
    // snprintf cuts a number too long for the buffer instead of writing past it.
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// A count or a number of sites: whole ones in full, expected counts to ten digits.
std::string amount(double value) {
    char text[40];
    // A whole number avoids the exponent form: 12000000000 sites print in full, where %.10g would
    // give 1.2e+10. An expected count such as 1234.5 prints as 1234.5.
    std::snprintf(text, sizeof text, value == std::floor(value) ? "%.0f" : "%.10g", value);
    return text;
}

// The parts one after another. Every line of the summary is built by this
// one function rather than by chains of string additions, each of which
// the compiler would expand in place.
std::string cat(std::initializer_list<std::string_view> parts) {
    // Adds up the sizes first so that the text is allocated once. The parts are only views, which
    // is enough because temporaries in the braces live until the call returns; the result is a new
    // string, so a caller may assign it to one of the parts.
    std::size_t size = 0;
    for (const std::string_view part : parts) {
        size += part.size();
    }
    std::string text;
    text.reserve(size);
    for (const std::string_view part : parts) {
        text.append(part.data(), part.size());
    }
    return text;
}

std::string padded(std::string_view text, std::size_t width) {
    std::string out(text);
    // A text that fills or exceeds the width still gets one space, so neighbouring cells never run
    // together: thetaInner, 10 characters in a column of 11, gets one, and so would a name of 15.
    out.append(out.size() < width ? width - out.size() : 1, ' ');
    return out;
}

std::string listed(const std::vector<std::string> &names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Gives "t12", "t12 and theta", or "t12, thetaRoot and thetaInner". The first name is
        // tested before the last, so a single name gets no "and".
        text += i == 0 ? "" : i + 1 == names.size() ? " and " : ", ";
        text += names[i];
    }
    return text;
}

// The parts of the fit's caveat (parts joined by "; ") that the summary
// says in its own words already: a rooting the counts favour, a rejected
// goodness of fit, an estimate at its lower limit.
// The summary shows no Wald or jackknife interval, so says nothing of one withheld.
constexpr const char *kSaidAlready[] = {"the counts favour the tree", "swap taxa ",
                                        "the model does not fit these counts",
                                        "no Wald or jackknife interval of "};

// Splits the caveat at "; " and keeps the parts the summary does not state itself, in their order:
// "swap taxa 2 and 3; few sites" leaves "few sites". The prefixes must match the wording of
// whoever writes the caveat, or a part is printed twice in different words.
std::string unsaidCaveats(const std::string &caveat) {
    std::string rest;
    for (std::size_t start = 0; start < caveat.size();) {
        // find gives npos when no separator is left; min turns that into the end of the text.
        const std::size_t end = std::min(caveat.find("; ", start), caveat.size());
        const std::string_view part = std::string_view(caveat).substr(start, end - start);
        // rfind with position 0 can match only at the start, so this tests for a prefix without
        // searching the whole part.
        bool said = part.rfind("the estimate of ", 0) == 0 &&
                    part.find(" is at the boundary ") != std::string_view::npos;
        for (const char *prefix : kSaidAlready) {
            said = said || part.rfind(prefix, 0) == 0;
        }
        if (!said && !part.empty()) {
            rest = cat({rest, rest.empty() ? "" : "; ", part});
        }
        // Steps over the two characters of the separator; after the last part this lies past the
        // end and stops the loop.
        start = end + 2;
    }
    return rest;
}

// The order of the taxa in rooting r (0: ((1,2),3), 1: ((1,3),2), 2: ((2,3),1)).
constexpr int kOrder[3][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}};
// The counts of rooting r in the classes of ((1,2),3): its xxy is xyx for
// ((1,3),2) and yxx for ((2,3),1).
constexpr const char *kRelabelled[3] = {"", "nXXX,nXYX,nYXX,nXXY,nXYZ", "nXXX,nYXX,nXYX,nXXY,nXYZ"};

class Summary {
public:
    explicit Summary(const SummaryInput &in) : in_(in), fit_(unpackFit(in.result)) {
        const double mode = fit_.mode;
        // Four free parameters are a fit of loci only.
        const int last = fit_.loci.likelihood == TARNWICK_LIKELIHOOD_LOCI ? TARNWICK_FIT_ALL_FREE
                                                                          : TARNWICK_FIT_FIX_TAU;
        if (!(mode >= TARNWICK_FIT_ONE_THETA && mode <= last) || mode != std::floor(mode)) {
            throw badArgument(
                cat({"result holds no fit: its mode (result[", std::to_string(kModeField), "]) is ",
                     numberText(mode), ", not a fitting mode from 0 to 5"}));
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
        out_ += rateSummaryText(fit_);
        for (const std::string &w : warnings_) {
            line({"warning: ", w});
        }
        const std::string rest = unsaidCaveats(in_.caveat);
        if (!rest.empty()) {
            line({"caveat: ", rest});
        }
        return out_;
    }

private:
    const ParameterFit &param(int index) const {
        return fit_.parameters[static_cast<std::size_t>(index)];
    }
    // The method of the interval to trust, NaN where the result holds none.
    double trustedMethod(int index) const {
        return param(index).trustedGiven ? param(index).trustedMethod : kNaN;
    }

    void line(std::initializer_list<std::string_view> parts) {
        out_ += cat(parts);
        out_ += '\n';
    }

    std::string tree(int rooting) const {
        // With taxa A, B and C, rooting 1 has the order 0, 2, 1 and prints ((A, C), B).
        const int *o = kOrder[rooting];
        return cat({"((", taxa_[o[0]], ", ", taxa_[o[1]], "), ", taxa_[o[2]], ")"});
    }

    // How to ask for rooting r: the taxa in its order, or the counts relabelled.
    std::string orderOf(int rooting) const {
        const int *o = kOrder[rooting];
        if (in_.named) {
            const std::string order = cat({taxa_[o[0]], ",", taxa_[o[1]], ",", taxa_[o[2]]});
            return cat({"the taxa in the order ", order, " (", typed(Argument::Taxa, order), ")"});
        }
        return cat({"the taxa in the order ", taxa_[o[0]], ", ", taxa_[o[1]], ", ", taxa_[o[2]],
                    " (the counts in the order ", kRelabelled[rooting], ")"});
    }

    void heading() {
        if (!in_.label.empty()) {
            line({"data set ", in_.label});
        }
        const double blocks = fit_.blocks;
        if (fit_.loci.likelihood == TARNWICK_LIKELIHOOD_LOCI) {
            line({"tree ", tree(0), "; ", modeText(mode_), "; full likelihood of ",
                  amount(fit_.loci.loci), " loci (", amount(fit_.sites), " sites) in ",
                  amount(blocks), blocks == 1.0 ? " block" : " blocks"});
            return;
        }
        line({"tree ", tree(0), "; ", modeText(mode_), "; ", amount(fit_.sites), " sites in ",
              amount(blocks), blocks == 1.0 ? " block" : " blocks"});
    }

    // The cell of the interval to trust, and its method.
    std::string trusted(const Shown &p, bool lost, bool weak) const {
        const double method = trustedMethod(p.index);
        if (std::isnan(method)) {
            return "not available";
        }
        if (method == TARNWICK_INTERVAL_NONE) {
            return lost ? "none: not identifiable here" : weak ? "none: weakly determined" : "none";
        }
        // The factor the critical value was widened by: a weak parameter's
        // is the inflation of the well-determined directions, a
        // well-determined one's its own (SE_jackknife / SE_Wald)^2; the
        // critical value is Student's t on B - 1 df.
        const double factor =
            weak ? fit_.inflation
                 : ownInflation(static_cast<std::size_t>(fit_.blocks),
                                fit_.parameters[static_cast<std::size_t>(p.index)]);
        const bool inflated = method == TARNWICK_INTERVAL_PROFILE_INFLATED && std::isfinite(factor);
        return cat(
            {padded(cat({"[", readable(param(p.index).trusted.lower), ", ",
                         readable(param(p.index).trusted.upper), "]"}),
                    kIntervalWidth),
             methodText(method),
             inflated ? cat({" (x", readable(factor), ", t on ", amount(fit_.blocks - 1.0), " df)"})
                      : "",
             weak ? ", weakly determined" : ""});
    }

    void parameters() {
        line({padded("", kNameWidth), padded("estimate", kEstimateWidth),
              padded(cat({readable(100.0 * fit_.level), "% interval"}), kIntervalWidth), "from"});
        std::vector<std::string> untrusted;
        const bool lost = fit_.identifiabilityLost;
        for (const Shown &p : shownParameters(mode_)) {
            const std::string estimate = readable(param(p.index).estimate);
            if (!param(p.index).free) {
                line({padded(p.name, kNameWidth), estimate, " (fixed)"});
                continue;
            }
            const bool weak = param(p.index).weak;
            const bool limit = param(p.index).atBoundary;
            line({padded(p.name, kNameWidth),
                  padded(cat({estimate, limit ? " (at the lower limit)" : ""}), kEstimateWidth),
                  trusted(p, lost, weak)});
            if (!lost && trustedMethod(p.index) == TARNWICK_INTERVAL_NONE) {
                untrusted.push_back(p.name);
            }
        }
        if (!untrusted.empty()) {
            const bool several = untrusted.size() > 1;
            line({listed(untrusted), several ? " are" : " is",
                  " weakly determined: the data fix tau and m12, the mean age of the "
                  "coalescence of taxa 1 and 2, and only the rare xyz class says how m12 "
                  "splits into ",
                  tiedTheta(mode_) ? "t12 and theta" : "t12, thetaRoot and thetaInner",
                  ", so no interval of ", several ? "theirs" : "its", " holds its level",
                  mode_ == TARNWICK_FIT_ONE_THETA
                      ? "; fix theta at a value known from elsewhere to determine t12"
                      : ""});
        }
    }

    void bootstrap() {
        if (!(fit_.replicates > 0.0)) {
            return;
        }
        std::string text = cat({"block bootstrap, ", amount(fit_.replicates), " replicates:"});
        for (const Shown &p : shownParameters(mode_)) {
            if (param(p.index).free) {
                text += cat({" ", p.name, " SE ", readable(param(p.index).seBootstrap), " [",
                             readable(param(p.index).bootstrap.lower), ", ",
                             readable(param(p.index).bootstrap.upper), "]"});
            }
        }
        line({text});
    }

    // A p and, where there are blocks, the p adjusted for linked sites.
    static std::string withAdjusted(std::string_view lead, double p, double adjusted) {
        // Each half disappears when its p is NaN: p 0.03 with no adjusted value gives just the
        // lead and 0.03. The lead carries its own comma because the callers place it differently.
        return cat({std::isnan(p) ? "" : cat({lead, readable(p)}),
                    std::isnan(adjusted)
                        ? ""
                        : cat({", adjusted for linked sites p ", readable(adjusted)})});
    }

    // The p that judges the goodness of fit: the one adjusted for linked
    // sites where there are blocks, else the plain one.
    void likelihood() {
        const double p = fit_.goodnessP;
        const double adjusted = fit_.goodnessAdjustedP;
        if (fit_.loci.likelihood == TARNWICK_LIKELIHOOD_LOCI) {
            // No saturated model of loci: the likelihood and the probability
            // of incomplete lineage sorting at the estimate.
            line({"log-likelihood ", hundredths(fit_.logLikelihood), " (",
                  amount(fit_.loci.distinctLoci),
                  " distinct loci); incomplete lineage sorting 2/3 exp(-2 tau / thetaInner) ",
                  readable(fit_.loci.ils)});
            if (!std::isnan(p)) {
                line({"spread of 1-2 differences over loci against the model: chi-square ",
                      readable(fit_.loci.goodnessStatistic), " on ", amount(fit_.loci.goodnessDf),
                      " df", withAdjusted(", goodness of fit p ", p, adjusted)});
                const double judged = std::isnan(adjusted) ? p : adjusted;
                if (judged < kAlpha) {
                    warnings_.push_back(
                        cat({"the model does not fit how the differences spread over loci "
                             "(goodness of fit p ",
                             readable(judged),
                             "): its estimates and intervals describe a model the "
                             "data reject"}));
                }
            }
            return;
        }
        line({"log-likelihood ", hundredths(fit_.logLikelihood), "; deviance ",
              readable(fit_.deviance), " on ", amount(fit_.df), " df",
              withAdjusted(", goodness of fit p ", p, adjusted)});
        const double judged = std::isnan(adjusted) ? p : adjusted;
        if (judged < kAlpha) {
            warnings_.push_back(
                cat({"the model does not fit these counts (goodness of fit p ", readable(judged),
                     "): its estimates and intervals describe a model the data "
                     "reject"}));
        }
    }

    void tauZero() {
        if (!param(TARNWICK_PARAM_TAU).free) {
            return;
        }
        const double statistic = fit_.tauZero.statistic;
        if (std::isnan(statistic)) {
            line({"tau = 0: not available"});
            return;
        }
        line({"tau = 0: likelihood ratio ", readable(statistic),
              withAdjusted(", p ", fit_.tauZero.p, kNaN), " (half chi-square 0, half chi-square 1)",
              withAdjusted("", kNaN, fit_.tauZero.adjustedP)});
    }

    void symmetry() {
        if (std::isnan(fit_.symmetry.d)) {
            return;
        }
        // With blocks the test that allows for linked sites leads: the
        // jackknife's z on Student's t with B - 1 df. The binomial p counts
        // every site as independent, and rejects far too often where
        // neighbouring sites share genealogies.
        const double z = fit_.symmetry.z;
        const std::string pair =
            in_.named ? cat({taxa_[0], " and ", taxa_[1]}) : std::string("taxa 1 and 2");
        const std::string d = readable(fit_.symmetry.d);
        const std::string binomial = readable(fit_.symmetry.p);
        if (std::isnan(z)) {
            line({"symmetry of ", pair, ": D ", d, ", binomial p ", binomial});
            return;
        }
        const double blocks = fit_.blocks;
        line({"symmetry of ", pair, ": D ", d, ", jackknife z ", readable(z), ", p ",
              readable(studentTwoSided(z, blocks - 1.0)), " allowing for linked sites (t on ",
              amount(blocks - 1.0), " df); binomial p ", binomial, " assuming independent sites"});
    }

    void rooting() {
        const double favoured = fit_.rootings.favoured;
        if (std::isnan(fit_.rootings.logLikelihood[0]) || !(favoured >= 0.0 && favoured <= 2.0)) {
            return;
        }
        const int best = static_cast<int>(favoured);
        // Linked sites: the block-jackknife p judges where there are blocks.
        const double plain = fit_.rootings.p;
        const double adjusted = fit_.rootings.adjustedP;
        const double p = std::isnan(adjusted) ? plain : adjusted;
        const bool tested = best != 0 && !std::isnan(plain);
        line({"rootings, log-likelihood: ", tree(0), " ",
              hundredths(fit_.rootings.logLikelihood[0]), ", ", tree(1), " ",
              hundredths(fit_.rootings.logLikelihood[1]), ", ", tree(2), " ",
              hundredths(fit_.rootings.logLikelihood[2]), "; the data favour ",
              best == 0 ? "the one fitted" : tree(best),
              tested ? cat({withAdjusted(" (p ", plain, adjusted), ")"}) : ""});
        if (best == 0) {
            return;
        }
        // The tree comes first: every other warning presumes it.
        const std::string shownP = std::isnan(p) ? "" : cat({" (p ", readable(p), ")"});
        warnings_.insert(
            warnings_.begin(),
            p < kAlpha
                ? cat({"the data favour the tree ", tree(best), " over the one fitted, ", tree(0),
                       shownP, ": its estimates describe the wrong tree; fit again with ",
                       orderOf(best)})
                : cat({"the tree ", tree(best),
                       " fits these counts a little better than the one fitted, ", tree(0),
                       ", though not significantly", shownP, "; it is fitted with ",
                       orderOf(best)}));
    }

    const SummaryInput &in_;
    const FitValues fit_;
    int mode_ = 0;
    std::string taxa_[3];
    std::string out_;
    std::vector<std::string> warnings_;
};

}  // namespace

std::string summaryText(const SummaryInput &input) { return Summary(input).text(); }

}  // namespace tarnwick_inference
