/*
 * Turns one FitRecord into a TSV row with its header, a JSON object, or text laid out by the
 * inference library. The values sit in one flat result array: a per-parameter value is at a field
 * offset plus a parameter index, the others at fixed indices. parametersOf chooses the parameters
 * by mode, and the same constant tables drive the TSV header and row, which keeps them aligned.
 * The JSON functions spell out their keys themselves, so a new field must be added there too. A
 * failed fit keeps its full TSV row but shrinks to its error in JSON and text.
 */
#include "fit_record.hpp"

#include <cmath>
#include <cstdio>
#include <vector>

#include "failure.hpp"
#include "formats.hpp"
#include "rate_record.hpp"
#include "text.hpp"

namespace tarnwick_cli {
namespace {

// Pairs the name written for a parameter with its place inside each per-parameter run of the
// result array.
struct Parameter {
    const char *name;
    int index;  // TARNWICK_PARAM_*
};

// tau and m12 lead; one theta stands for both in the modes that tie them.
std::vector<Parameter> parametersOf(int mode) {
    // With tied thetas the shared value is read from the root's slot and written as "theta", and
    // the inner slot is not written at all.
    if (mode == TARNWICK_FIT_ONE_THETA || mode == TARNWICK_FIT_FIXED_THETA) {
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

// The default also takes in any mode value without a case of its own, so a new mode needs a case
// here or it is reported as "all-free".
const char *modeName(int mode) {
    switch (mode) {
        case TARNWICK_FIT_ONE_THETA:
            return "one-theta";
        case TARNWICK_FIT_FIXED_THETA:
            return "fixed-theta";
        case TARNWICK_FIT_FIX_THETA_ROOT:
            return "fixed-thetaRoot";
        case TARNWICK_FIT_FIX_THETA_INNER:
            return "fixed-thetaInner";
        case TARNWICK_FIT_FIX_T12:
            return "fixed-t12";
        case TARNWICK_FIT_FIX_TAU:
            return "fixed-tau";
        default:
            return "all-free";
    }
}

// A per-parameter field of the result, in the order of the TSV columns.
struct Field {
    const char *suffix;  // of the TSV column
    // Start of a run with one slot per parameter; adding Parameter::index gives the slot to read.
    int offset;          // TARNWICK_FIT_*
};

// The order of entries here and in the next tables is the column order of the TSV. Header and row
// both loop over them, so moving an entry moves its name and its value together.
constexpr Field kFlags[] = {{"_free", TARNWICK_FIT_FREE},
                            {"_weak", TARNWICK_FIT_WEAK},
                            {"_boundary", TARNWICK_FIT_AT_BOUNDARY}};
constexpr Field kReals[] = {
    {"_se_wald", TARNWICK_FIT_SE_WALD},
    {"_se_jackknife", TARNWICK_FIT_SE_JACKKNIFE},
    {"_se_bootstrap", TARNWICK_FIT_SE_BOOTSTRAP},
    {"_wald_lower", TARNWICK_FIT_WALD_LOWER},
    {"_wald_upper", TARNWICK_FIT_WALD_UPPER},
    {"_jackknife_lower", TARNWICK_FIT_JACKKNIFE_LOWER},
    {"_jackknife_upper", TARNWICK_FIT_JACKKNIFE_UPPER},
    {"_profile_lower", TARNWICK_FIT_PROFILE_LOWER},
    {"_profile_upper", TARNWICK_FIT_PROFILE_UPPER},
    {"_bootstrap_lower", TARNWICK_FIT_BOOTSTRAP_LOWER},
    {"_bootstrap_upper", TARNWICK_FIT_BOOTSTRAP_UPPER},
};

// The interval to trust of each parameter: TSV columns after the others.
constexpr Field kTrustedEnds[] = {{"_trusted_lower", TARNWICK_FIT_TRUSTED_LOWER},
                                  {"_trusted_upper", TARNWICK_FIT_TRUSTED_UPPER}};

// How the library formed the interval to trust, by TARNWICK_INTERVAL_*.
constexpr const char *kIntervalMethods[] = {"none",    "wald",      "jackknife",
                                            "profile", "bootstrap", "profile-inflated"};
// The rootings the library compares, by their index.
constexpr const char *kRootings[] = {"((1,2),3)", "((1,3),2)", "((2,3),1)"};

// A code of the result as its name, or NA where it is not one of `names`.
template <size_t N>
std::string codeName(double code, const char *const (&names)[N]) {
    // The range and wholeness tests come before the cast, so it only sees a valid index. With the
    // three rootings, 2.0 gives "((2,3),1)", while 1.5, 3.0 and NaN give "NA"; NaN fails the first
    // comparison.
    return code >= 0.0 && code < static_cast<double>(N) && code == std::floor(code)
               ? names[static_cast<size_t>(code)]
               : "NA";
}

// The scalar fields after the parameters: TSV column, result index, kind.
enum class Kind { kReal, kWhole, kRooting };
// Describes one column that occurs once per fit; the kind decides whether fitTsvRow writes a real
// number, a whole number or the name of a rooting.
struct Scalar {
    const char *column;
    int index;
    Kind kind;
};

// The three rooting log-likelihoods are consecutive slots, in the same order as the names in
// kRootings.
constexpr Scalar kScalars[] = {
    {"loglik", TARNWICK_FIT_LOGLIK, Kind::kReal},
    {"deviance", TARNWICK_FIT_DEVIANCE, Kind::kReal},
    {"df", TARNWICK_FIT_DF, Kind::kWhole},
    {"sites", TARNWICK_FIT_SITES, Kind::kReal},
    {"blocks", TARNWICK_FIT_BLOCKS, Kind::kWhole},
    {"level", TARNWICK_FIT_LEVEL, Kind::kReal},
    {"tau0_statistic", TARNWICK_FIT_TAU0_STATISTIC, Kind::kReal},
    {"tau0_p", TARNWICK_FIT_TAU0_P, Kind::kReal},
    {"tau0_p_adjusted", TARNWICK_FIT_TAU0_P_ADJUSTED, Kind::kReal},
    {"symmetry_D", TARNWICK_FIT_SYMMETRY_D, Kind::kReal},
    {"symmetry_p", TARNWICK_FIT_SYMMETRY_P, Kind::kReal},
    {"symmetry_z", TARNWICK_FIT_SYMMETRY_Z, Kind::kReal},
    {"gof_p", TARNWICK_FIT_GOF_P, Kind::kReal},
    {"gof_p_adjusted", TARNWICK_FIT_GOF_P_ADJUSTED, Kind::kReal},
    {"inflation", TARNWICK_FIT_INFLATION, Kind::kReal},
    {"rooting_loglik_12", TARNWICK_FIT_TREE_LOGLIK, Kind::kReal},
    {"rooting_loglik_13", TARNWICK_FIT_TREE_LOGLIK + 1, Kind::kReal},
    {"rooting_loglik_23", TARNWICK_FIT_TREE_LOGLIK + 2, Kind::kReal},
    {"rooting_favoured", TARNWICK_FIT_TREE_FAVOURED, Kind::kRooting},
    {"rooting_p", TARNWICK_FIT_TREE_P, Kind::kReal},
    {"rooting_p_adjusted", TARNWICK_FIT_TREE_P_ADJUSTED, Kind::kReal},
    {"iterations", TARNWICK_FIT_ITERATIONS, Kind::kWhole},
    {"evaluations", TARNWICK_FIT_EVALUATIONS, Kind::kWhole},
    {"replicates", TARNWICK_FIT_REPLICATES, Kind::kWhole},
};

// NaN compares unequal to 1, so a missing flag reads as false. Callers that must tell "no" from
// "unknown" have to check for a failed fit first.
bool flag(double value) { return value == 1.0; }

// A count: whole ones without a decimal point, expected counts n p in full.
std::string tsvCount(double n) { return std::floor(n) == n ? tsvWhole(n) : tsvReal(n); }
// 12.0 is written as a whole number and 12.5 as a real. NaN is not equal to its own floor, so it
// takes the real branch.
std::string jsonCount(double n) { return std::floor(n) == n ? jsonWhole(n) : jsonReal(n); }

// The library's flag is set where the free set is not identifiable.
bool identifiable(const FitRecord &r) { return !flag(r.result[TARNWICK_FIT_IDENTIFIABILITY]); }

// A TSV field holds no tab or line end.
std::string tsvText(std::string text) {
    for (char &c : text) {
        if (c == '\t' || c == '\n' || c == '\r') {
            // Each such character becomes one space, so an error message of several lines still
            // fills a single field and cannot shift the columns after it.
            c = ' ';
        }
    }
    return text;
}

// Takes the offsets of two runs, the lower and the upper ends, and reads the same parameter's slot
// in both.
std::string jsonPair(const FitRecord &r, int lower, int upper, int index) {
    return "[" + jsonReal(r.result[static_cast<size_t>(lower + index)]) + ", " +
           jsonReal(r.result[static_cast<size_t>(upper + index)]) + "]";
}

std::string jsonParameter(const FitRecord &r, const Parameter &p) {
    // Binds the parameter's index, so the code below names only the run it wants.
    const auto at = [&](int offset) { return r.result[static_cast<size_t>(offset + p.index)]; };
    const auto boolean = [&](int offset) { return flag(at(offset)) ? "true" : "false"; };
    std::string text = "{\"name\": \"" + std::string(p.name) +
                       "\", \"estimate\": " + jsonReal(at(TARNWICK_FIT_ESTIMATE));
    text += std::string(", \"free\": ") + boolean(TARNWICK_FIT_FREE) +
            ", \"weak\": " + boolean(TARNWICK_FIT_WEAK) +
            ", \"boundary\": " + boolean(TARNWICK_FIT_AT_BOUNDARY);
    text += ", \"se\": {\"wald\": " + jsonReal(at(TARNWICK_FIT_SE_WALD)) +
            ", \"jackknife\": " + jsonReal(at(TARNWICK_FIT_SE_JACKKNIFE)) +
            ", \"bootstrap\": " + jsonReal(at(TARNWICK_FIT_SE_BOOTSTRAP)) + "}";
    text += ", \"ci\": {\"wald\": " +
            jsonPair(r, TARNWICK_FIT_WALD_LOWER, TARNWICK_FIT_WALD_UPPER, p.index) +
            ", \"jackknife\": " +
            jsonPair(r, TARNWICK_FIT_JACKKNIFE_LOWER, TARNWICK_FIT_JACKKNIFE_UPPER, p.index) +
            ", \"profile\": " +
            jsonPair(r, TARNWICK_FIT_PROFILE_LOWER, TARNWICK_FIT_PROFILE_UPPER, p.index) +
            ", \"bootstrap\": " +
            jsonPair(r, TARNWICK_FIT_BOOTSTRAP_LOWER, TARNWICK_FIT_BOOTSTRAP_UPPER, p.index) + "}";
    // "NA" marks a code outside the list and becomes null. Code 0 is a listed method, so it is
    // written as the string "none".
    const std::string method = codeName(at(TARNWICK_FIT_TRUSTED_METHOD), kIntervalMethods);
    text += ", \"trusted\": {\"method\": " + (method == "NA" ? "null" : jsonString(method)) +
            ", \"interval\": " +
            jsonPair(r, TARNWICK_FIT_TRUSTED_LOWER, TARNWICK_FIT_TRUSTED_UPPER, p.index) + "}";
    return text + "}";
}

// The correlations among the free parameters, in the order they are listed.
std::string jsonCorrelation(const FitRecord &r) {
    std::vector<Parameter> free;
    for (const Parameter &p : parametersOf(r.mode)) {
        // Fixed parameters are left out here, so they get neither a name nor a row or column in
        // the matrix. If nothing is free, both arrays come out empty.
        if (flag(r.result[static_cast<size_t>(TARNWICK_FIT_FREE + p.index)])) {
            free.push_back(p);
        }
    }
    std::string names;
    std::string matrix;
    for (size_t i = 0; i < free.size(); ++i) {
        names += (i == 0 ? "\"" : ", \"") + std::string(free[i].name) + "\"";
        // Writes the rows only; the outer brackets are added at the end. Two free parameters give
        // "[a, b], [c, d]" here.
        matrix += i == 0 ? "[" : ", [";
        for (size_t j = 0; j < free.size(); ++j) {
            // The stored matrix covers all TARNWICK_PARAMS parameters, row after row, so positions
            // come from the parameters' own indices and not from i and j. Row index 1 and column
            // index 2 lie at TARNWICK_PARAMS + 2 past the start.
            const size_t at = static_cast<size_t>(TARNWICK_FIT_CORRELATION +
                                                  TARNWICK_PARAMS * free[i].index + free[j].index);
            matrix += (j == 0 ? "" : ", ") + jsonReal(r.result[at]);
        }
        matrix += "]";
    }
    return "{\"names\": [" + names + "], \"matrix\": [" + matrix + "]}";
}

}  // namespace

// Must list columns in exactly the order fitTsvRow fills them. Each parameter takes 18 columns:
// the estimate, 3 flags, 11 reals, the trusted method and 2 trusted ends. That makes 72 for the
// modes with four parameters and 90 for those with five, so rows of both kinds cannot share a
// header.
std::string fitTsvHeader(int mode, bool rates) {
    std::string header = "dataset";
    for (const char *name : kClassNames) {
        header += std::string("\t") + name;
    }
    header += "\tmode";
    for (const Parameter &p : parametersOf(mode)) {
        header += std::string("\t") + p.name;
        for (const Field &f : kFlags) {
            header += std::string("\t") + p.name + f.suffix;
        }
        for (const Field &f : kReals) {
            header += std::string("\t") + p.name + f.suffix;
        }
        header += std::string("\t") + p.name + "_trusted_method";
        for (const Field &f : kTrustedEnds) {
            header += std::string("\t") + p.name + f.suffix;
        }
    }
    for (const Scalar &s : kScalars) {
        header += std::string("\t") + s.column;
    }
    // No tab is added here, so rateTsvHeader has to bring its own leading one. The argument must
    // agree with the rates field of the records written below this header, or the last three
    // columns shift.
    if (rates) {
        header += rateTsvHeader();
    }
    return header + "\tidentifiable\twarning\terror\n";
}

// A failed fit still writes every column, so the table stays rectangular; the reason goes in the
// last field.
std::string fitTsvRow(const FitRecord &r) {
    const bool failed = !r.error.empty();
    std::string row = tsvText(r.dataset);
    for (const double n : r.counts) {
        row += "\t" + tsvCount(n);
    }
    row += std::string("\t") + modeName(r.mode);
    for (const Parameter &p : parametersOf(r.mode)) {
        row += "\t" + tsvReal(r.result[static_cast<size_t>(TARNWICK_FIT_ESTIMATE + p.index)]);
        for (const Field &f : kFlags) {
            // Failure is tested first because flag would turn a NaN result into 0, which reads as
            // a definite no.
            row += failed                                                    ? "\tNA"
                   : flag(r.result[static_cast<size_t>(f.offset + p.index)]) ? "\t1"
                                                                             : "\t0";
        }
        for (const Field &f : kReals) {
            row += "\t" + tsvReal(r.result[static_cast<size_t>(f.offset + p.index)]);
        }
        row += "\t" + codeName(r.result[static_cast<size_t>(TARNWICK_FIT_TRUSTED_METHOD + p.index)],
                               kIntervalMethods);
        for (const Field &f : kTrustedEnds) {
            row += "\t" + tsvReal(r.result[static_cast<size_t>(f.offset + p.index)]);
        }
    }
    for (const Scalar &s : kScalars) {
        const double v = r.result[static_cast<size_t>(s.index)];
        // The kind selects the format: whole numbers, a rooting's name or NA, and reals for the
        // rest.
        row += "\t" + (s.kind == Kind::kWhole     ? tsvWhole(v)
                       : s.kind == Kind::kRooting ? codeName(v, kRootings)
                                                  : tsvReal(v));
    }
    if (r.rates) {
        row += rateTsvFields(r.result);
    }
    // Without the test for failure, a NaN flag would count as "not set" and the data set would be
    // reported as identifiable.
    row += failed ? "\tNA" : identifiable(r) ? "\t1" : "\t0";
    return row + "\t" + tsvText(r.warning) + "\t" + tsvText(r.error) + "\n";
}

std::string fitJson(const FitRecord &r, bool withDataset) {
    const auto scalar = [&](int index, bool whole) {
        const double v = r.result[static_cast<size_t>(index)];
        return whole ? jsonWhole(v) : jsonReal(v);
    };
    std::string text = "{";
    if (withDataset) {
        // A row number goes out bare, as a JSON number, so the text must be one whenever
        // datasetIsNumber is set. An id from the table is quoted and escaped even if it looks
        // numeric.
        text += "\"dataset\": " + (r.datasetIsNumber ? r.dataset : jsonString(r.dataset)) + ", ";
    }
    // The object closes here with the error as its only other field, so readers must look for
    // "error" before they expect counts or parameters.
    if (!r.error.empty()) {
        return text + "\"error\": " + jsonString(r.error) + "}";
    }
    text += "\"counts\": {";
    for (int k = 0; k < TARNWICK_CLASSES; ++k) {
        text += (k == 0 ? "\"" : ", \"") + std::string(kClassNames[k]) +
                "\": " + jsonCount(r.counts[k]);
    }
    text += "}, \"mode\": \"" + std::string(modeName(r.mode)) + "\", \"parameters\": [";
    const std::vector<Parameter> parameters = parametersOf(r.mode);
    for (size_t i = 0; i < parameters.size(); ++i) {
        text += (i == 0 ? "" : ", ") + jsonParameter(r, parameters[i]);
    }
    text += "], \"correlation\": " + jsonCorrelation(r);
    text += ", \"loglik\": " + scalar(TARNWICK_FIT_LOGLIK, false) +
            ", \"deviance\": " + scalar(TARNWICK_FIT_DEVIANCE, false) +
            ", \"df\": " + scalar(TARNWICK_FIT_DF, true) +
            ", \"sites\": " + scalar(TARNWICK_FIT_SITES, false) +
            ", \"blocks\": " + scalar(TARNWICK_FIT_BLOCKS, true) +
            ", \"level\": " + scalar(TARNWICK_FIT_LEVEL, false);
    text += ", \"tau0\": {\"statistic\": " + scalar(TARNWICK_FIT_TAU0_STATISTIC, false) +
            ", \"p\": " + scalar(TARNWICK_FIT_TAU0_P, false) +
            ", \"p_adjusted\": " + scalar(TARNWICK_FIT_TAU0_P_ADJUSTED, false) + "}";
    text += ", \"symmetry\": {\"D\": " + scalar(TARNWICK_FIT_SYMMETRY_D, false) +
            ", \"p\": " + scalar(TARNWICK_FIT_SYMMETRY_P, false) +
            ", \"z\": " + scalar(TARNWICK_FIT_SYMMETRY_Z, false) + "}";
    text += ", \"gof\": {\"p\": " + scalar(TARNWICK_FIT_GOF_P, false) +
            ", \"p_adjusted\": " + scalar(TARNWICK_FIT_GOF_P_ADJUSTED, false) + "}";
    text += ", \"inflation\": " + scalar(TARNWICK_FIT_INFLATION, false);
    // As with the trusted method, a code that names no rooting becomes null and not the string
    // "NA".
    const std::string favoured = codeName(r.result[TARNWICK_FIT_TREE_FAVOURED], kRootings);
    text += ", \"rooting\": {\"loglik\": [" + scalar(TARNWICK_FIT_TREE_LOGLIK, false) + ", " +
            scalar(TARNWICK_FIT_TREE_LOGLIK + 1, false) + ", " +
            scalar(TARNWICK_FIT_TREE_LOGLIK + 2, false) +
            "], \"favoured\": " + (favoured == "NA" ? "null" : jsonString(favoured)) +
            ", \"p\": " + scalar(TARNWICK_FIT_TREE_P, false) +
            ", \"p_adjusted\": " + scalar(TARNWICK_FIT_TREE_P_ADJUSTED, false) + "}";
    text += ", \"iterations\": " + scalar(TARNWICK_FIT_ITERATIONS, true) +
            ", \"evaluations\": " + scalar(TARNWICK_FIT_EVALUATIONS, true) +
            ", \"replicates\": " + scalar(TARNWICK_FIT_REPLICATES, true);
    // The text so far has no trailing comma and the next field brings its own, so rateJson has to
    // start with a separator and end without one.
    if (r.rates) {
        text += rateJson(r.result);
    }
    text += std::string(", \"identifiable\": ") + (identifiable(r) ? "true" : "false");
    return text + ", \"warning\": " + jsonString(r.warning) + "}";
}

}  // namespace tarnwick_cli

namespace tarnwick_cli {

// Errors are answered without calling the library, since a failed record has no fit to summarise.
// Otherwise the library fills a buffer, with one retry at the size it asks for.
std::string fitText(const FitRecord &r, bool withDataset) {
    if (!r.error.empty()) {
        return (withDataset ? "data set " + r.dataset + "\n" : std::string()) +
               "error: " + r.error + "\n";
    }
    // These point into the record's own strings, and the library gets the addresses of the
    // pointers. The record must stay unchanged until the call returns.
    const char *taxa = r.taxa.c_str();
    const char *label = withDataset ? r.dataset.c_str() : "";
    const char *caveat = r.warning.c_str();
    std::string text(TARNWICK_SUMMARY_SIZE, '\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Taken afresh on each pass, because the buffer may have grown since the last one.
        const int size = static_cast<int>(text.size());
        int length = 0;
        int status = TARNWICK_OK;
        char message[TARNWICK_MESSAGE_SIZE] = "";
        const int messageSize = sizeof message;
        tarnwick_fit_summary(r.result.data(), &taxa, &label, &caveat, text.data(), &size, &length,
                             &status, message, &messageSize);
        if (status == TARNWICK_OK) {
            // The reported length counts one closing character that the string does not keep: a
            // length of 101 leaves 100 characters.
            text.resize(static_cast<size_t>(length) - 1);
            return text;
        }
        // Only a short buffer is worth a second try. Any other status ends in a host failure, exit
        // status 1, with the library's message.
        if (status != TARNWICK_STATUS_TOO_SMALL) {
            throw hostFailure(std::string("the summary of the fit: ") + message);
        }
        // On a short buffer, length holds the size needed, closing character included, so the
        // second pass offers exactly that much.
        text.assign(static_cast<size_t>(length), '\0');
    }
    // Reached only if the second call also finds the buffer too small; the fixed number of
    // attempts keeps this from looping without end.
    throw hostFailure("the summary of the fit does not fit its buffer");
}

}  // namespace tarnwick_cli
