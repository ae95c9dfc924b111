#include "output/fit_table.hpp"

#include <cmath>
#include <vector>

#include "fit/units.hpp"
#include "output/cells.hpp"

namespace tarnwick_inference {
namespace {

// The five classes, as the tables name their counts.
constexpr const char *kClassNames[TARNWICK_CLASSES] = {TARNWICK_CLASS_NAMES};

struct Parameter {
    const char *name;
    int index;  // TARNWICK_PARAM_*
};

// The parameters a fit reports in `mode`, as the public header lists them.
std::vector<Parameter> parametersOf(int mode) {
    static const char *const tiedNames[] = {TARNWICK_TIED_PARAMETER_NAMES};
    static const int tied[] = {TARNWICK_TIED_PARAMETERS};
    static const char *const splitNames[] = {TARNWICK_SPLIT_PARAMETER_NAMES};
    static const int split[] = {TARNWICK_SPLIT_PARAMETERS};
    std::vector<Parameter> list;
    if (mode == TARNWICK_FIT_ONE_THETA || mode == TARNWICK_FIT_FIXED_THETA) {
        for (size_t i = 0; i < sizeof tied / sizeof tied[0]; ++i) {
            list.push_back({tiedNames[i], tied[i]});
        }
    } else {
        for (size_t i = 0; i < sizeof split / sizeof split[0]; ++i) {
            list.push_back({splitNames[i], split[i]});
        }
    }
    return list;
}

const char *modeName(int mode) {
    static const char *const names[] = {TARNWICK_FIT_MODE_NAMES};
    return mode >= 0 && mode < static_cast<int>(sizeof names / sizeof names[0])
               ? names[mode]
               : names[TARNWICK_FIT_ALL_FREE];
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

// The interval to trust of each parameter: TSV columns after the others.
constexpr Field kTrustedEnds[] = {{"_trusted_lower", TARNWICK_FIT_TRUSTED_LOWER},
                                  {"_trusted_upper", TARNWICK_FIT_TRUSTED_UPPER}};

// How the library formed the interval to trust, by TARNWICK_INTERVAL_*.
constexpr const char *kIntervalMethods[] = {TARNWICK_INTERVAL_NAMES};
// The rootings the library compares, by their index.
constexpr const char *kRootings[] = {TARNWICK_ROOTING_NAMES};

// A code of the result as its name, or NA where it is not one of `names`.
template <size_t N>
std::string codeName(double code, const char *const (&names)[N]) {
    return code >= 0.0 && code < static_cast<double>(N) && code == std::floor(code)
               ? names[static_cast<size_t>(code)]
               : "NA";
}

// The scalar fields after the parameters: TSV column, result index, kind.
enum class Kind { kNumber, kRooting };
struct Scalar {
    const char *column;
    int index;
    Kind kind;
};

constexpr Scalar kScalars[] = {
    {"loglik", TARNWICK_FIT_LOGLIK, Kind::kNumber},
    {"deviance", TARNWICK_FIT_DEVIANCE, Kind::kNumber},
    {"df", TARNWICK_FIT_DF, Kind::kNumber},
    {"sites", TARNWICK_FIT_SITES, Kind::kNumber},
    {"blocks", TARNWICK_FIT_BLOCKS, Kind::kNumber},
    {"level", TARNWICK_FIT_LEVEL, Kind::kNumber},
    {"tau0_statistic", TARNWICK_FIT_TAU0_STATISTIC, Kind::kNumber},
    {"tau0_p", TARNWICK_FIT_TAU0_P, Kind::kNumber},
    {"tau0_p_adjusted", TARNWICK_FIT_TAU0_P_ADJUSTED, Kind::kNumber},
    {"symmetry_D", TARNWICK_FIT_SYMMETRY_D, Kind::kNumber},
    {"symmetry_p", TARNWICK_FIT_SYMMETRY_P, Kind::kNumber},
    {"symmetry_z", TARNWICK_FIT_SYMMETRY_Z, Kind::kNumber},
    {"gof_p", TARNWICK_FIT_GOF_P, Kind::kNumber},
    {"gof_p_adjusted", TARNWICK_FIT_GOF_P_ADJUSTED, Kind::kNumber},
    {"inflation", TARNWICK_FIT_INFLATION, Kind::kNumber},
    {"rooting_loglik_12", TARNWICK_FIT_TREE_LOGLIK, Kind::kNumber},
    {"rooting_loglik_13", TARNWICK_FIT_TREE_LOGLIK + 1, Kind::kNumber},
    {"rooting_loglik_23", TARNWICK_FIT_TREE_LOGLIK + 2, Kind::kNumber},
    {"rooting_favoured", TARNWICK_FIT_TREE_FAVOURED, Kind::kRooting},
    {"rooting_p", TARNWICK_FIT_TREE_P, Kind::kNumber},
    {"rooting_p_adjusted", TARNWICK_FIT_TREE_P_ADJUSTED, Kind::kNumber},
    {"iterations", TARNWICK_FIT_ITERATIONS, Kind::kNumber},
    {"evaluations", TARNWICK_FIT_EVALUATIONS, Kind::kNumber},
    {"replicates", TARNWICK_FIT_REPLICATES, Kind::kNumber},
};

bool flag(double value) { return value == 1.0; }

// The library's flag is set where the free set is not identifiable.
bool identifiable(const FitRow &r) { return !flag(r.result[TARNWICK_FIT_IDENTIFIABILITY]); }

// A TSV field holds no tab or line end.
std::string tsvText(std::string text) {
    for (char &c : text) {
        if (c == '\t' || c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    return text;
}

std::string jsonPair(const FitRow &r, int lower, int upper, int index) {
    return "[" + jsonNumber(r.result[static_cast<size_t>(lower + index)]) + ", " +
           jsonNumber(r.result[static_cast<size_t>(upper + index)]) + "]";
}

std::string jsonParameter(const FitRow &r, const Parameter &p) {
    const auto at = [&](int offset) { return r.result[static_cast<size_t>(offset + p.index)]; };
    const auto boolean = [&](int offset) { return flag(at(offset)) ? "true" : "false"; };
    std::string text = "{\"name\": \"" + std::string(p.name) +
                       "\", \"estimate\": " + jsonNumber(at(TARNWICK_FIT_ESTIMATE));
    text += std::string(", \"free\": ") + boolean(TARNWICK_FIT_FREE) +
            ", \"weak\": " + boolean(TARNWICK_FIT_WEAK) +
            ", \"boundary\": " + boolean(TARNWICK_FIT_AT_BOUNDARY);
    text += ", \"se\": {\"wald\": " + jsonNumber(at(TARNWICK_FIT_SE_WALD)) +
            ", \"jackknife\": " + jsonNumber(at(TARNWICK_FIT_SE_JACKKNIFE)) +
            ", \"bootstrap\": " + jsonNumber(at(TARNWICK_FIT_SE_BOOTSTRAP)) + "}";
    text += ", \"ci\": {\"wald\": " +
            jsonPair(r, TARNWICK_FIT_WALD_LOWER, TARNWICK_FIT_WALD_UPPER, p.index) +
            ", \"jackknife\": " +
            jsonPair(r, TARNWICK_FIT_JACKKNIFE_LOWER, TARNWICK_FIT_JACKKNIFE_UPPER, p.index) +
            ", \"profile\": " +
            jsonPair(r, TARNWICK_FIT_PROFILE_LOWER, TARNWICK_FIT_PROFILE_UPPER, p.index) +
            ", \"bootstrap\": " +
            jsonPair(r, TARNWICK_FIT_BOOTSTRAP_LOWER, TARNWICK_FIT_BOOTSTRAP_UPPER, p.index) + "}";
    const std::string method = codeName(at(TARNWICK_FIT_TRUSTED_METHOD), kIntervalMethods);
    text += ", \"trusted\": {\"method\": " + (method == "NA" ? "null" : jsonString(method)) +
            ", \"interval\": " +
            jsonPair(r, TARNWICK_FIT_TRUSTED_LOWER, TARNWICK_FIT_TRUSTED_UPPER, p.index) + "}";
    return text + "}";
}

// The correlations among the free parameters, in the order they are listed.
std::string jsonCorrelation(const FitRow &r) {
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
            matrix += (j == 0 ? "" : ", ") + jsonNumber(r.result[at]);
        }
        matrix += "]";
    }
    return "{\"names\": [" + names + "], \"matrix\": [" + matrix + "]}";
}

struct RateColumn {
    const char *column;
    int index;
};

constexpr RateColumn kColumns[] = {
    {"gamma_shape", TARNWICK_FIT_GAMMA_SHAPE},
    {"gamma_shape_se", TARNWICK_FIT_GAMMA_SE},
    {"gamma_shape_lower", TARNWICK_FIT_GAMMA_LOWER},
    {"gamma_shape_upper", TARNWICK_FIT_GAMMA_UPPER},
    {"gamma_categories", TARNWICK_FIT_GAMMA_CATEGORIES},
    {"gamma_median", TARNWICK_FIT_GAMMA_MEDIAN},
    {"invariant", TARNWICK_FIT_INVARIANT},
    {"invariant_se", TARNWICK_FIT_INVARIANT_SE},
    {"invariant_lower", TARNWICK_FIT_INVARIANT_LOWER},
    {"invariant_upper", TARNWICK_FIT_INVARIANT_UPPER},
    {"rates_null_loglik", TARNWICK_FIT_RATES_NULL_LOGLIK},
    {"rates_statistic", TARNWICK_FIT_RATES_STATISTIC},
    {"rates_p", TARNWICK_FIT_RATES_P},
    {"rates_weak", TARNWICK_FIT_RATES_WEAK},
};

const char *estimatedName(double estimated) {
    static const char *const kNames[] = {TARNWICK_RATES_ESTIMATE_NAMES};
    return estimated == TARNWICK_RATES_ESTIMATE_GAMMA ? kNames[TARNWICK_RATES_ESTIMATE_GAMMA]
           : estimated == TARNWICK_RATES_ESTIMATE_INVARIANT
               ? kNames[TARNWICK_RATES_ESTIMATE_INVARIANT]
               : kNames[TARNWICK_RATES_ESTIMATE_NONE];
}

std::string rateTsvHeader() {
    std::string header;
    for (const RateColumn &c : kColumns) {
        header += std::string("\t") + c.column;
    }
    return header + "\trates_estimated";
}

std::string rateTsvFields(const double *r) {
    std::string row;
    for (const RateColumn &c : kColumns) {
        const double v = r[static_cast<size_t>(c.index)];
        row += "\t" + tsvNumber(v);
    }
    return row + "\t" + estimatedName(r[TARNWICK_FIT_RATES_ESTIMATED]);
}

std::string rateJson(const double *r) {
    const auto real = [&](int index) { return jsonNumber(r[static_cast<size_t>(index)]); };
    const double shape = r[TARNWICK_FIT_GAMMA_SHAPE];
    std::string text =
        ", \"rates\": {\"gamma_shape\": " + jsonNumber(shape) +
        ", \"one_rate\": " + (std::isinf(shape) ? "true" : "false") +
        ", \"gamma_categories\": " + jsonNumber(r[TARNWICK_FIT_GAMMA_CATEGORIES]) +
        ", \"gamma_median\": " + (r[TARNWICK_FIT_GAMMA_MEDIAN] == 1.0 ? "true" : "false") +
        ", \"invariant\": " + real(TARNWICK_FIT_INVARIANT) + ", \"estimated\": \"" +
        estimatedName(r[TARNWICK_FIT_RATES_ESTIMATED]) + "\"";
    text += ", \"gamma_shape_se\": " + real(TARNWICK_FIT_GAMMA_SE) + ", \"gamma_shape_ci\": [" +
            real(TARNWICK_FIT_GAMMA_LOWER) + ", " + real(TARNWICK_FIT_GAMMA_UPPER) + "]";
    text += ", \"invariant_se\": " + real(TARNWICK_FIT_INVARIANT_SE) + ", \"invariant_ci\": [" +
            real(TARNWICK_FIT_INVARIANT_LOWER) + ", " + real(TARNWICK_FIT_INVARIANT_UPPER) + "]";
    text += ", \"null_loglik\": " + real(TARNWICK_FIT_RATES_NULL_LOGLIK) +
            ", \"statistic\": " + real(TARNWICK_FIT_RATES_STATISTIC) +
            ", \"p\": " + real(TARNWICK_FIT_RATES_P) +
            ", \"weak\": " + (r[TARNWICK_FIT_RATES_WEAK] == 1.0 ? "true" : "false") + "}";
    return text;
}

// The quantities of the fit in the units of the field: TSV stem, JSON key,
// field of FitUnits (its estimate, lower and upper end), whether a time.
struct UnitField {
    const char *name;
    int field;  // TARNWICK_UNITS_*
    bool time;
};

constexpr UnitField kUnitFields[] = {{"tau", TARNWICK_UNITS_TAU, true},
                                     {"t12", TARNWICK_UNITS_T12, true},
                                     {"root_age", TARNWICK_UNITS_ROOT_AGE, true},
                                     {"ne_root", TARNWICK_UNITS_NE_ROOT, false},
                                     {"ne_inner", TARNWICK_UNITS_NE_INNER, false}};

const char *timeUnit(const UnitsChoice &u) {
    return u.generationTime > 0.0 ? "years" : "generations";
}

std::string unitsTsvHeader(const UnitsChoice &u) {
    std::string header;
    for (const UnitField &f : kUnitFields) {
        const std::string stem =
            std::string(f.name) + (f.time ? std::string("_") + timeUnit(u) : std::string());
        header += "\t" + stem + "\t" + stem + "_lower\t" + stem + "_upper";
    }
    return header;
}

std::string unitsTsvFields(const FitRow &r) {
    const double *u = r.units.values;
    std::string row;
    for (const UnitField &f : kUnitFields) {
        for (int k = 0; k < 3; ++k) {
            row += "\t" + tsvNumber(u[static_cast<size_t>(f.field + k)]);
        }
    }
    return row;
}

std::string unitsJson(const FitRow &r) {
    const double *u = r.units.values;
    std::string text =
        ", \"units\": {\"mutation_rate\": " + jsonNumber(r.units.mutationRate) +
        ", \"generation_time\": " +
        (r.units.generationTime > 0.0 ? jsonNumber(r.units.generationTime) : "null") +
        ", \"time_unit\": \"" + timeUnit(r.units) + "\"";
    for (const UnitField &f : kUnitFields) {
        const auto at = static_cast<size_t>(f.field);
        text += ", \"" + std::string(f.name) + "\": {\"estimate\": " + jsonNumber(u[at]) +
                ", \"interval\": [" + jsonNumber(u[at + 1]) + ", " + jsonNumber(u[at + 2]) + "]";
        if (f.field == TARNWICK_UNITS_ROOT_AGE) {
            text += ", \"no_interval\": " + jsonString(kRootAgeNoInterval);
        }
        text +=
            std::string(", \"unit\": \"") + (f.time ? timeUnit(r.units) : "individuals") + "\"}";
    }
    return text + "}";
}

}  // namespace

std::string fitTsvHeader(int mode, bool rates, const UnitsChoice &units) {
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
    if (rates) {
        header += rateTsvHeader();
    }
    if (units.given()) {
        header += unitsTsvHeader(units);
    }
    return header + "\tidentifiable\twarning\terror\n";
}

std::string fitTsvRow(const FitRow &r) {
    const bool failed = !r.error.empty();
    std::string row = tsvText(r.dataset);
    for (int k = 0; k < TARNWICK_CLASSES; ++k) {
        row += "\t" + tsvNumber(r.counts[k]);
    }
    row += std::string("\t") + modeName(r.mode);
    for (const Parameter &p : parametersOf(r.mode)) {
        row += "\t" + tsvNumber(r.result[static_cast<size_t>(TARNWICK_FIT_ESTIMATE + p.index)]);
        for (const Field &f : kFlags) {
            row += failed                                                    ? "\tNA"
                   : flag(r.result[static_cast<size_t>(f.offset + p.index)]) ? "\t1"
                                                                             : "\t0";
        }
        for (const Field &f : kReals) {
            row += "\t" + tsvNumber(r.result[static_cast<size_t>(f.offset + p.index)]);
        }
        row += "\t" + codeName(r.result[static_cast<size_t>(TARNWICK_FIT_TRUSTED_METHOD + p.index)],
                               kIntervalMethods);
        for (const Field &f : kTrustedEnds) {
            row += "\t" + tsvNumber(r.result[static_cast<size_t>(f.offset + p.index)]);
        }
    }
    for (const Scalar &s : kScalars) {
        const double v = r.result[static_cast<size_t>(s.index)];
        row += "\t" + (s.kind == Kind::kRooting ? codeName(v, kRootings) : tsvNumber(v));
    }
    if (r.rates) {
        row += rateTsvFields(r.result);
    }
    if (r.units.given()) {
        row += unitsTsvFields(r);
    }
    row += failed ? "\tNA" : identifiable(r) ? "\t1" : "\t0";
    return row + "\t" + tsvText(r.warning) + "\t" + tsvText(r.error) + "\n";
}

std::string fitJson(const FitRow &r, bool withDataset) {
    const auto scalar = [&](int index) { return jsonNumber(r.result[static_cast<size_t>(index)]); };
    std::string text = "{";
    if (withDataset) {
        text += "\"dataset\": " + (r.datasetIsNumber ? r.dataset : jsonString(r.dataset)) + ", ";
    }
    if (!r.error.empty()) {
        return text + "\"error\": " + jsonString(r.error) + "}";
    }
    text += "\"counts\": {";
    for (int k = 0; k < TARNWICK_CLASSES; ++k) {
        text += (k == 0 ? "\"" : ", \"") + std::string(kClassNames[k]) +
                "\": " + jsonNumber(r.counts[k]);
    }
    text += "}, \"mode\": \"" + std::string(modeName(r.mode)) + "\", \"parameters\": [";
    const std::vector<Parameter> parameters = parametersOf(r.mode);
    for (size_t i = 0; i < parameters.size(); ++i) {
        text += (i == 0 ? "" : ", ") + jsonParameter(r, parameters[i]);
    }
    text += "], \"correlation\": " + jsonCorrelation(r);
    text += ", \"loglik\": " + scalar(TARNWICK_FIT_LOGLIK) +
            ", \"deviance\": " + scalar(TARNWICK_FIT_DEVIANCE) +
            ", \"df\": " + scalar(TARNWICK_FIT_DF) + ", \"sites\": " + scalar(TARNWICK_FIT_SITES) +
            ", \"blocks\": " + scalar(TARNWICK_FIT_BLOCKS) +
            ", \"level\": " + scalar(TARNWICK_FIT_LEVEL);
    text += ", \"tau0\": {\"statistic\": " + scalar(TARNWICK_FIT_TAU0_STATISTIC) +
            ", \"p\": " + scalar(TARNWICK_FIT_TAU0_P) +
            ", \"p_adjusted\": " + scalar(TARNWICK_FIT_TAU0_P_ADJUSTED) + "}";
    text += ", \"symmetry\": {\"D\": " + scalar(TARNWICK_FIT_SYMMETRY_D) +
            ", \"p\": " + scalar(TARNWICK_FIT_SYMMETRY_P) +
            ", \"z\": " + scalar(TARNWICK_FIT_SYMMETRY_Z) + "}";
    text += ", \"gof\": {\"p\": " + scalar(TARNWICK_FIT_GOF_P) +
            ", \"p_adjusted\": " + scalar(TARNWICK_FIT_GOF_P_ADJUSTED) + "}";
    text += ", \"inflation\": " + scalar(TARNWICK_FIT_INFLATION);
    const std::string favoured = codeName(r.result[TARNWICK_FIT_TREE_FAVOURED], kRootings);
    text += ", \"rooting\": {\"loglik\": [" + scalar(TARNWICK_FIT_TREE_LOGLIK) + ", " +
            scalar(TARNWICK_FIT_TREE_LOGLIK + 1) + ", " + scalar(TARNWICK_FIT_TREE_LOGLIK + 2) +
            "], \"favoured\": " + (favoured == "NA" ? "null" : jsonString(favoured)) +
            ", \"p\": " + scalar(TARNWICK_FIT_TREE_P) +
            ", \"p_adjusted\": " + scalar(TARNWICK_FIT_TREE_P_ADJUSTED) + "}";
    text += ", \"iterations\": " + scalar(TARNWICK_FIT_ITERATIONS) +
            ", \"evaluations\": " + scalar(TARNWICK_FIT_EVALUATIONS) +
            ", \"replicates\": " + scalar(TARNWICK_FIT_REPLICATES);
    if (r.rates) {
        text += rateJson(r.result);
    }
    if (r.units.given()) {
        text += unitsJson(r);
    }
    text += std::string(", \"identifiable\": ") + (identifiable(r) ? "true" : "false");
    return text + ", \"warning\": " + jsonString(r.warning) + "}";
}

}  // namespace tarnwick_inference
