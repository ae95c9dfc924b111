/*
 * Formats the rate fields of a fit result as TSV columns and as a JSON object. rateTsvHeader and
 * rateTsvFields walk the same kColumns table, which keeps names and values aligned, and each adds
 * the estimated column by hand at the end. rateJson does not use the table, so a field meant for
 * both formats has to be added in both places.
 */
#include "rate_record.hpp"

#include <cmath>

#include "text.hpp"

namespace tarnwick_cli {
namespace {

struct RateColumn {
    const char *column;
    int index;
    // Chooses tsvWhole over tsvReal for counts and flags, which the result array stores as doubles
    // like everything else.
    bool whole;
};

// The order here is the order of the output columns.
constexpr RateColumn kColumns[] = {
    {"gamma_shape", TARNWICK_FIT_GAMMA_SHAPE, false},
    {"gamma_shape_se", TARNWICK_FIT_GAMMA_SE, false},
    {"gamma_shape_lower", TARNWICK_FIT_GAMMA_LOWER, false},
    {"gamma_shape_upper", TARNWICK_FIT_GAMMA_UPPER, false},
    {"gamma_categories", TARNWICK_FIT_GAMMA_CATEGORIES, true},
    {"gamma_median", TARNWICK_FIT_GAMMA_MEDIAN, true},
    {"invariant", TARNWICK_FIT_INVARIANT, false},
    {"invariant_se", TARNWICK_FIT_INVARIANT_SE, false},
    {"invariant_lower", TARNWICK_FIT_INVARIANT_LOWER, false},
    {"invariant_upper", TARNWICK_FIT_INVARIANT_UPPER, false},
    {"rates_null_loglik", TARNWICK_FIT_RATES_NULL_LOGLIK, false},
    {"rates_statistic", TARNWICK_FIT_RATES_STATISTIC, false},
    {"rates_p", TARNWICK_FIT_RATES_P, false},
    {"rates_weak", TARNWICK_FIT_RATES_WEAK, true},
};

const char *estimatedName(double estimated) {
    return estimated == TARNWICK_RATES_ESTIMATE_GAMMA       ? "gamma"
           : estimated == TARNWICK_RATES_ESTIMATE_INVARIANT ? "invariant"
                                                            : "none";
}

}  // namespace

std::string rateTsvHeader() {
    // Starts with a tab, so the text is appended to a header that already has columns;
    // rateTsvFields does the same for the row.
    std::string header;
    for (const RateColumn &c : kColumns) {
        header += std::string("\t") + c.column;
    }
    return header + "\trates_estimated";
}

std::string rateTsvFields(const FitResult &r) {
    std::string row;
    for (const RateColumn &c : kColumns) {
        const double v = r[static_cast<size_t>(c.index)];
        row += "\t" + (c.whole ? tsvWhole(v) : tsvReal(v));
    }
    return row + "\t" + estimatedName(r[TARNWICK_FIT_RATES_ESTIMATED]);
}

std::string rateJson(const FitResult &r) {
    const auto real = [&](int index) { return jsonReal(r[static_cast<size_t>(index)]); };
    const double shape = r[TARNWICK_FIT_GAMMA_SHAPE];
    // Opens with a comma and so must follow another member of an enclosing object. An infinite
    // shape means one rate for all sites, which one_rate states outright. The flags become true
    // only for exactly 1.0, so NaN gives false, whereas the TSV writes gamma_median and rates_weak
    // as whole numbers.
    std::string text =
        ", \"rates\": {\"gamma_shape\": " + jsonReal(shape) +
        ", \"one_rate\": " + (std::isinf(shape) ? "true" : "false") +
        ", \"gamma_categories\": " + jsonWhole(r[TARNWICK_FIT_GAMMA_CATEGORIES]) +
        ", \"gamma_median\": " + (r[TARNWICK_FIT_GAMMA_MEDIAN] == 1.0 ? "true" : "false") +
        ", \"invariant\": " + real(TARNWICK_FIT_INVARIANT) + ", \"estimated\": \"" +
        estimatedName(r[TARNWICK_FIT_RATES_ESTIMATED]) + "\"";
    // Each interval is a pair in the order lower, upper.
    text += ", \"gamma_shape_se\": " + real(TARNWICK_FIT_GAMMA_SE) + ", \"gamma_shape_ci\": [" +
            real(TARNWICK_FIT_GAMMA_LOWER) + ", " + real(TARNWICK_FIT_GAMMA_UPPER) + "]";
    text += ", \"invariant_se\": " + real(TARNWICK_FIT_INVARIANT_SE) + ", \"invariant_ci\": [" +
            real(TARNWICK_FIT_INVARIANT_LOWER) + ", " + real(TARNWICK_FIT_INVARIANT_UPPER) + "]";
    // The last brace closes the "rates" object opened at the top.
    text += ", \"null_loglik\": " + real(TARNWICK_FIT_RATES_NULL_LOGLIK) +
            ", \"statistic\": " + real(TARNWICK_FIT_RATES_STATISTIC) +
            ", \"p\": " + real(TARNWICK_FIT_RATES_P) +
            ", \"weak\": " + (r[TARNWICK_FIT_RATES_WEAK] == 1.0 ? "true" : "false") + "}";
    return text;
}

}  // namespace tarnwick_cli
