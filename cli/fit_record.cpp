#include "fit_record.hpp"

#include <cmath>
#include <cstdio>
#include <vector>

#include "formats.hpp"
#include "rate_record.hpp"
#include "text.hpp"

namespace tarnwick_cli {
namespace {

struct Parameter {
    const char *name;
    int index;  // TARNWICK_PARAM_*
};

// tau and m12 lead; one theta stands for both in the modes that tie them.
std::vector<Parameter> parametersOf(int mode) {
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
    int offset;          // TARNWICK_FIT_*
};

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

// The scalar fields after the parameters: TSV column, result index, whole.
struct Scalar {
    const char *column;
    int index;
    bool whole;
};

constexpr Scalar kScalars[] = {
    {"loglik", TARNWICK_FIT_LOGLIK, false},
    {"deviance", TARNWICK_FIT_DEVIANCE, false},
    {"df", TARNWICK_FIT_DF, true},
    {"sites", TARNWICK_FIT_SITES, true},
    {"blocks", TARNWICK_FIT_BLOCKS, true},
    {"level", TARNWICK_FIT_LEVEL, false},
    {"tau0_statistic", TARNWICK_FIT_TAU0_STATISTIC, false},
    {"tau0_p", TARNWICK_FIT_TAU0_P, false},
    {"symmetry_D", TARNWICK_FIT_SYMMETRY_D, false},
    {"symmetry_p", TARNWICK_FIT_SYMMETRY_P, false},
    {"symmetry_z", TARNWICK_FIT_SYMMETRY_Z, false},
    {"iterations", TARNWICK_FIT_ITERATIONS, true},
    {"evaluations", TARNWICK_FIT_EVALUATIONS, true},
    {"replicates", TARNWICK_FIT_REPLICATES, true},
};

bool flag(double value) { return value == 1.0; }

// The library's flag is set where the free set is not identifiable.
bool identifiable(const FitRecord &r) { return !flag(r.result[TARNWICK_FIT_IDENTIFIABILITY]); }

// A TSV field holds no tab or line end.
std::string tsvText(std::string text) {
    for (char &c : text) {
        if (c == '\t' || c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    return text;
}

std::string jsonPair(const FitRecord &r, int lower, int upper, int index) {
    return "[" + jsonReal(r.result[static_cast<size_t>(lower + index)]) + ", " +
           jsonReal(r.result[static_cast<size_t>(upper + index)]) + "]";
}

std::string jsonParameter(const FitRecord &r, const Parameter &p) {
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
    return text + "}";
}

// The correlations among the free parameters, in the order they are listed.
std::string jsonCorrelation(const FitRecord &r) {
    std::vector<Parameter> free;
    for (const Parameter &p : parametersOf(r.mode)) {
        if (flag(r.result[static_cast<size_t>(TARNWICK_FIT_FREE + p.index)])) {
            free.push_back(p);
        }
    }
    std::string names;
    std::string matrix;
    for (size_t i = 0; i < free.size(); ++i) {
        names += (i == 0 ? "\"" : ", \"") + std::string(free[i].name) + "\"";
        matrix += i == 0 ? "[" : ", [";
        for (size_t j = 0; j < free.size(); ++j) {
            const size_t at = static_cast<size_t>(TARNWICK_FIT_CORRELATION +
                                                  TARNWICK_PARAMS * free[i].index + free[j].index);
            matrix += (j == 0 ? "" : ", ") + jsonReal(r.result[at]);
        }
        matrix += "]";
    }
    return "{\"names\": [" + names + "], \"matrix\": [" + matrix + "]}";
}

}  // namespace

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
    }
    for (const Scalar &s : kScalars) {
        header += std::string("\t") + s.column;
    }
    if (rates) {
        header += rateTsvHeader();
    }
    return header + "\tidentifiable\twarning\n";
}

std::string fitTsvRow(const FitRecord &r) {
    std::string row = tsvText(r.dataset);
    for (const double n : r.counts) {
        row += "\t" + tsvWhole(n);
    }
    row += std::string("\t") + modeName(r.mode);
    for (const Parameter &p : parametersOf(r.mode)) {
        row += "\t" + tsvReal(r.result[static_cast<size_t>(TARNWICK_FIT_ESTIMATE + p.index)]);
        for (const Field &f : kFlags) {
            row += flag(r.result[static_cast<size_t>(f.offset + p.index)]) ? "\t1" : "\t0";
        }
        for (const Field &f : kReals) {
            row += "\t" + tsvReal(r.result[static_cast<size_t>(f.offset + p.index)]);
        }
    }
    for (const Scalar &s : kScalars) {
        const double v = r.result[static_cast<size_t>(s.index)];
        row += "\t" + (s.whole ? tsvWhole(v) : tsvReal(v));
    }
    if (r.rates) {
        row += rateTsvFields(r.result);
    }
    row += identifiable(r) ? "\t1" : "\t0";
    return row + "\t" + tsvText(r.warning) + "\n";
}

std::string fitJson(const FitRecord &r, bool withDataset) {
    const auto scalar = [&](int index, bool whole) {
        const double v = r.result[static_cast<size_t>(index)];
        return whole ? jsonWhole(v) : jsonReal(v);
    };
    std::string text = "{";
    if (withDataset) {
        text += "\"dataset\": " + (r.datasetIsNumber ? r.dataset : jsonString(r.dataset)) + ", ";
    }
    text += "\"counts\": {";
    for (int k = 0; k < TARNWICK_CLASSES; ++k) {
        text += (k == 0 ? "\"" : ", \"") + std::string(kClassNames[k]) +
                "\": " + jsonWhole(r.counts[k]);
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
            ", \"sites\": " + scalar(TARNWICK_FIT_SITES, true) +
            ", \"blocks\": " + scalar(TARNWICK_FIT_BLOCKS, true) +
            ", \"level\": " + scalar(TARNWICK_FIT_LEVEL, false);
    text += ", \"tau0\": {\"statistic\": " + scalar(TARNWICK_FIT_TAU0_STATISTIC, false) +
            ", \"p\": " + scalar(TARNWICK_FIT_TAU0_P, false) + "}";
    text += ", \"symmetry\": {\"D\": " + scalar(TARNWICK_FIT_SYMMETRY_D, false) +
            ", \"p\": " + scalar(TARNWICK_FIT_SYMMETRY_P, false) +
            ", \"z\": " + scalar(TARNWICK_FIT_SYMMETRY_Z, false) + "}";
    text += ", \"iterations\": " + scalar(TARNWICK_FIT_ITERATIONS, true) +
            ", \"evaluations\": " + scalar(TARNWICK_FIT_EVALUATIONS, true) +
            ", \"replicates\": " + scalar(TARNWICK_FIT_REPLICATES, true);
    if (r.rates) {
        text += rateJson(r.result);
    }
    text += std::string(", \"identifiable\": ") + (identifiable(r) ? "true" : "false");
    return text + ", \"warning\": " + jsonString(r.warning) + "}";
}

}  // namespace tarnwick_cli

namespace tarnwick_cli {
namespace {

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

std::string padded(std::string text, size_t width) {
    if (text.size() < width) {
        text.append(width - text.size(), ' ');
    }
    return text;
}

const char *modeText(int mode) {
    switch (mode) {
        case TARNWICK_FIT_ONE_THETA:
            return "one theta (thetaRoot = thetaInner), free tau, t12, theta";
        case TARNWICK_FIT_FIXED_THETA:
            return "theta fixed (thetaRoot = thetaInner), free tau, t12";
        case TARNWICK_FIT_FIX_THETA_ROOT:
            return "thetaRoot fixed, free tau, t12, thetaInner";
        case TARNWICK_FIT_FIX_THETA_INNER:
            return "thetaInner fixed, free tau, t12, thetaRoot";
        case TARNWICK_FIT_FIX_T12:
            return "t12 fixed, free tau, thetaRoot, thetaInner";
        default:
            return "tau fixed, free t12, thetaRoot, thetaInner";
    }
}

}  // namespace

std::string fitText(const FitRecord &r, bool withDataset) {
    const auto at = [&](int offset, int index) {
        return r.result[static_cast<size_t>(offset + index)];
    };
    const std::string level = readable(100.0 * r.result[TARNWICK_FIT_LEVEL]) + "% interval";
    std::string text = withDataset ? "data set " + r.dataset + ": " : std::string();
    text += std::string(modeText(r.mode)) + "; " + tsvWhole(r.result[TARNWICK_FIT_SITES]) +
            " sites in " + tsvWhole(r.result[TARNWICK_FIT_BLOCKS]) + " block" +
            (r.result[TARNWICK_FIT_BLOCKS] == 1.0 ? "" : "s") + "\n";
    text += padded("", 11) + padded("estimate", 12) + padded("Wald SE", 12) +
            padded("jackknife SE", 14) + padded(level, 26) + "from\n";
    for (const Parameter &p : parametersOf(r.mode)) {
        std::string line = padded(p.name, 11);
        if (!flag(at(TARNWICK_FIT_FREE, p.index))) {
            text += line + readable(at(TARNWICK_FIT_ESTIMATE, p.index)) + " (fixed)\n";
            continue;
        }
        const bool weak = flag(at(TARNWICK_FIT_WEAK, p.index));
        const bool profiled = weak && !std::isnan(at(TARNWICK_FIT_PROFILE_LOWER, p.index));
        const bool jackknifed = !std::isnan(at(TARNWICK_FIT_JACKKNIFE_LOWER, p.index));
        const int lower = profiled     ? TARNWICK_FIT_PROFILE_LOWER
                          : jackknifed ? TARNWICK_FIT_JACKKNIFE_LOWER
                                       : TARNWICK_FIT_WALD_LOWER;
        const int upper = lower + (TARNWICK_FIT_WALD_UPPER - TARNWICK_FIT_WALD_LOWER);
        line +=
            padded(readable(at(TARNWICK_FIT_ESTIMATE, p.index)), 12) +
            padded(readable(at(TARNWICK_FIT_SE_WALD, p.index)), 12) +
            padded(readable(at(TARNWICK_FIT_SE_JACKKNIFE, p.index)), 14) +
            padded("[" + readable(at(lower, p.index)) + ", " + readable(at(upper, p.index)) + "]",
                   26) +
            (profiled     ? "profile"
             : jackknifed ? "jackknife"
                          : "Wald");
        if (weak) {
            line += ", weakly identified";
        }
        if (flag(at(TARNWICK_FIT_AT_BOUNDARY, p.index))) {
            line += ", at 0";
        }
        text += line + "\n";
    }
    if (r.result[TARNWICK_FIT_REPLICATES] > 0.0) {
        text += "block bootstrap, " + tsvWhole(r.result[TARNWICK_FIT_REPLICATES]) + " replicates:";
        for (const Parameter &p : parametersOf(r.mode)) {
            if (flag(at(TARNWICK_FIT_FREE, p.index))) {
                text += std::string(" ") + p.name + " SE " +
                        readable(at(TARNWICK_FIT_SE_BOOTSTRAP, p.index)) + " [" +
                        readable(at(TARNWICK_FIT_BOOTSTRAP_LOWER, p.index)) + ", " +
                        readable(at(TARNWICK_FIT_BOOTSTRAP_UPPER, p.index)) + "]";
            }
        }
        text += "\n";
    }
    char logLikelihood[32];
    std::snprintf(logLikelihood, sizeof logLikelihood, "%.2f", r.result[TARNWICK_FIT_LOGLIK]);
    text += std::string("log-likelihood ") + logLikelihood + ", deviance " +
            readable(r.result[TARNWICK_FIT_DEVIANCE]) + " on " +
            tsvWhole(r.result[TARNWICK_FIT_DF]) + " df\n";
    if (!std::isnan(r.result[TARNWICK_FIT_TAU0_STATISTIC])) {
        text += "tau = 0: likelihood ratio " + readable(r.result[TARNWICK_FIT_TAU0_STATISTIC]) +
                ", p " + readable(r.result[TARNWICK_FIT_TAU0_P]) +
                " (half chi-square 0, half chi-square 1)\n";
    }
    if (!std::isnan(r.result[TARNWICK_FIT_SYMMETRY_D])) {
        text += "symmetry of taxa 1 and 2: D " + readable(r.result[TARNWICK_FIT_SYMMETRY_D]) +
                ", binomial p " + readable(r.result[TARNWICK_FIT_SYMMETRY_P]) + ", jackknife z " +
                readable(r.result[TARNWICK_FIT_SYMMETRY_Z]) + "\n";
    }
    if (r.rates) {
        text += rateText(r.result);
    }
    if (!r.warning.empty()) {
        text += "warning: " + r.warning + "\n";
    }
    return text;
}

}  // namespace tarnwick_cli
