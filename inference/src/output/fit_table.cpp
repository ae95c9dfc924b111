/*
 * Turns the result of one fit into a TSV row or a JSON object, and forms the TSV header that goes
 * with the rows. Static tables pair a column name or suffix with the accessor of its value, and
 * header and row walk the same tables in the same order, which keeps each name above its cells.
 * The mode, the rates flag and the choice of units decide which blocks appear, so a header fits
 * only rows written with the same three. unpackFit supplies the values by name, while the JSON
 * form spells out most of its keys itself. A failed fit keeps its full width in TSV but shrinks to
 * its error in JSON.
 */
#include "output/fit_table.hpp"

#include <cmath>
#include <optional>
#include <vector>

#include "fit/result_layout.hpp"
#include "fit/units.hpp"
#include "output/cells.hpp"

namespace tarnwick_inference {
namespace {

// The five classes, as the tables name their counts.
constexpr const char *kClassNames[TARNWICK_CLASSES] = {TARNWICK_CLASS_NAMES};

// A parameter's name as printed, with its index into FitValues::parameters and into both sides of
// the correlation matrix.
struct Parameter {
    const char *name;
    int index;  // TARNWICK_PARAM_*
};

// The parameters a fit reports in `mode`, as the public header lists them.
std::vector<Parameter> parametersOf(int mode) {
    // Names and indices are separate lists paired by position. The loops below run to the length
    // of the index list, so each name list must follow the same order and be at least as long.
    static const char *const tiedNames[] = {TARNWICK_TIED_PARAMETER_NAMES};
    static const int tied[] = {TARNWICK_TIED_PARAMETERS};
    static const char *const splitNames[] = {TARNWICK_SPLIT_PARAMETER_NAMES};
    static const int split[] = {TARNWICK_SPLIT_PARAMETERS};
    std::vector<Parameter> list;
    // These two modes share the tied list; every other mode, even an unknown one, gets the split
    // list.
    if (mode == TARNWICK_FIT_ONE_THETA || mode == TARNWICK_FIT_FIXED_THETA) {
        for (size_t i = 0; i < sizeof tied / sizeof tied[0]; ++i) {
            list.push_back({tiedNames[i], tied[i]});
        }
    } else {
        for (size_t i = 0; i < sizeof split / sizeof split[0]; ++i) {
            list.push_back({splitNames[i], split[i]});
        }
    }
    // The order of this list is the order of the column groups in TSV and of the parameters in
    // JSON, so header and row agree as long as both pass the same mode.
    return list;
}

// A mode outside the names falls back to the last case, as parametersOf does with its split list,
// so the index never leaves the array.
const char *modeName(int mode) {
    static const char *const names[] = {TARNWICK_FIT_MODE_NAMES};
    return mode >= 0 && mode < static_cast<int>(sizeof names / sizeof names[0])
               ? names[mode]
               : names[TARNWICK_FIT_ALL_FREE];
}

// A per-parameter flag of the fit, in the order of the TSV columns.
struct Flag {
    const char *suffix;  // of the TSV column
    bool ParameterFit::*field;
};

// One entry adds a column to the header and a cell to every row at once. jsonParameter writes its
// flags by hand, so a new flag must be added there too.
constexpr Flag kFlags[] = {{"_free", &ParameterFit::free},
                           {"_weak", &ParameterFit::weak},
                           {"_boundary", &ParameterFit::atBoundary}};

// A per-parameter number of the fit, in the order of the TSV columns.
struct Field {
    // The suffix follows the parameter's name directly, which is why each one starts with an
    // underscore.
    const char *suffix;  // of the TSV column
    // A function and not a member pointer, because the ends of an interval lie one level down, as
    // in p.wald.lower. Lambdas without captures convert to this plain pointer.
    double (*value)(const ParameterFit &);
};

// Lower comes before upper in each pair. The table is kept apart from kTrustedEnds because the
// name of the trusted method, which is text, is printed between the two.
const Field kReals[] = {
    {"_se_wald", [](const ParameterFit &p) { return p.seWald; }},
    {"_se_jackknife", [](const ParameterFit &p) { return p.seJackknife; }},
    {"_se_bootstrap", [](const ParameterFit &p) { return p.seBootstrap; }},
    {"_wald_lower", [](const ParameterFit &p) { return p.wald.lower; }},
    {"_wald_upper", [](const ParameterFit &p) { return p.wald.upper; }},
    {"_jackknife_lower", [](const ParameterFit &p) { return p.jackknife.lower; }},
    {"_jackknife_upper", [](const ParameterFit &p) { return p.jackknife.upper; }},
    {"_profile_lower", [](const ParameterFit &p) { return p.profile.lower; }},
    {"_profile_upper", [](const ParameterFit &p) { return p.profile.upper; }},
    {"_bootstrap_lower", [](const ParameterFit &p) { return p.bootstrap.lower; }},
    {"_bootstrap_upper", [](const ParameterFit &p) { return p.bootstrap.upper; }},
};

// The interval to trust of each parameter: TSV columns after the others.
const Field kTrustedEnds[] = {
    {"_trusted_lower", [](const ParameterFit &p) { return p.trusted.lower; }},
    {"_trusted_upper", [](const ParameterFit &p) { return p.trusted.upper; }}};

// The method of a parameter's interval to trust as its code, NaN where the
// result holds none.
double trustedMethod(const ParameterFit &p) {
    // The NaN matters: codeName turns it into NA, whereas the stored code could be printed as the
    // name of a method that was not used.
    return p.trustedGiven ? static_cast<double>(p.trustedMethod) : kNoValue;
}

// How the library formed the interval to trust, by TARNWICK_INTERVAL_*.
constexpr const char *kIntervalMethods[] = {TARNWICK_INTERVAL_NAMES};
// The rootings the library compares, by their index.
constexpr const char *kRootings[] = {TARNWICK_ROOTING_NAMES};

// A code of the result as its name, or NA where it is not one of `names`.
template <size_t N>
std::string codeName(double code, const char *const (&names)[N]) {
    // With three names, code 2 gives the third, while -1, 3 and 1.5 give NA. A NaN fails the first
    // comparison, so the cast to an index is reached only by a whole number in range.
    return code >= 0.0 && code < static_cast<double>(N) && code == std::floor(code)
               ? names[static_cast<size_t>(code)]
               : "NA";
}

// The scalar fields after the parameters: TSV column, value, kind.
enum class Kind { kNumber, kRooting };

// The kind tells fitTsvRow whether to print the value as a number or to look it up among the
// rooting names.
struct Scalar {
    const char *column;
    double (*value)(const FitValues &);
    Kind kind;
};

// The order here is the order of the columns, used by header and row alike. fitJson names the same
// quantities one by one without this table, so a scalar added here has to be added there as well.
const Scalar kScalars[] = {
    {"loglik", [](const FitValues &f) { return f.logLikelihood; }, Kind::kNumber},
    {"deviance", [](const FitValues &f) { return f.deviance; }, Kind::kNumber},
    {"df", [](const FitValues &f) { return f.df; }, Kind::kNumber},
    {"sites", [](const FitValues &f) { return f.sites; }, Kind::kNumber},
    {"blocks", [](const FitValues &f) { return f.blocks; }, Kind::kNumber},
    {"level", [](const FitValues &f) { return f.level; }, Kind::kNumber},
    {"tau0_statistic", [](const FitValues &f) { return f.tauZero.statistic; }, Kind::kNumber},
    {"tau0_p", [](const FitValues &f) { return f.tauZero.p; }, Kind::kNumber},
    {"tau0_p_adjusted", [](const FitValues &f) { return f.tauZero.adjustedP; }, Kind::kNumber},
    {"symmetry_D", [](const FitValues &f) { return f.symmetry.d; }, Kind::kNumber},
    {"symmetry_p", [](const FitValues &f) { return f.symmetry.p; }, Kind::kNumber},
    {"symmetry_z", [](const FitValues &f) { return f.symmetry.z; }, Kind::kNumber},
    {"gof_p", [](const FitValues &f) { return f.goodnessP; }, Kind::kNumber},
    {"gof_p_adjusted", [](const FitValues &f) { return f.goodnessAdjustedP; }, Kind::kNumber},
    {"inflation", [](const FitValues &f) { return f.inflation; }, Kind::kNumber},
    {"rooting_loglik_12", [](const FitValues &f) { return f.rootings.logLikelihood[0]; },
     Kind::kNumber},
    {"rooting_loglik_13", [](const FitValues &f) { return f.rootings.logLikelihood[1]; },
     Kind::kNumber},
    {"rooting_loglik_23", [](const FitValues &f) { return f.rootings.logLikelihood[2]; },
     Kind::kNumber},
    {"rooting_favoured", [](const FitValues &f) { return f.rootings.favoured; }, Kind::kRooting},
    {"rooting_p", [](const FitValues &f) { return f.rootings.p; }, Kind::kNumber},
    {"rooting_p_adjusted", [](const FitValues &f) { return f.rootings.adjustedP; }, Kind::kNumber},
    {"iterations", [](const FitValues &f) { return f.iterations; }, Kind::kNumber},
    {"evaluations", [](const FitValues &f) { return f.evaluations; }, Kind::kNumber},
    {"replicates", [](const FitValues &f) { return f.replicates; }, Kind::kNumber},
};

// The library's flag is set where the free set is not identifiable.
bool identifiable(const FitValues &fit) { return !fit.identifiabilityLost; }

// A TSV field holds no tab or line end.
std::string tsvText(std::string text) {
    // A tab left in the text would shift the later cells by one column, and a line end would split
    // the row. Each is replaced by one space, so the length stays the same and a carriage return
    // with a line feed gives two spaces.
    for (char &c : text) {
        if (c == '\t' || c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    return text;
}

// An end that is infinite or NaN becomes null, so an interval open above reads [0, null] and still
// has two elements.
std::string jsonPair(const Interval &v) {
    return "[" + jsonNumber(v.lower) + ", " + jsonNumber(v.upper) + "]";
}

// Builds the object of one parameter: estimate, flags, standard errors by method, intervals by
// method and the interval to trust. Every key is present whatever the fit computed, and a number
// without a finite value is null.
std::string jsonParameter(const FitValues &fit, const Parameter &p) {
    const ParameterFit &q = fit.parameters[static_cast<size_t>(p.index)];
    const auto boolean = [](bool on) { return on ? "true" : "false"; };
    std::string text =
        "{\"name\": \"" + std::string(p.name) + "\", \"estimate\": " + jsonNumber(q.estimate);
    text += std::string(", \"free\": ") + boolean(q.free) + ", \"weak\": " + boolean(q.weak) +
            ", \"boundary\": " + boolean(q.atBoundary);
    text += ", \"se\": {\"wald\": " + jsonNumber(q.seWald) +
            ", \"jackknife\": " + jsonNumber(q.seJackknife) +
            ", \"bootstrap\": " + jsonNumber(q.seBootstrap) + "}";
    text += ", \"ci\": {\"wald\": " + jsonPair(q.wald) +
            ", \"jackknife\": " + jsonPair(q.jackknife) + ", \"profile\": " + jsonPair(q.profile) +
            ", \"bootstrap\": " + jsonPair(q.bootstrap) + "}";
    // codeName answers NA for a missing method. JSON needs a bare null there, so that answer is
    // caught before jsonString would put it in quotes.
    const std::string method = codeName(trustedMethod(q), kIntervalMethods);
    text += ", \"trusted\": {\"method\": " + (method == "NA" ? "null" : jsonString(method)) +
            ", \"interval\": " + jsonPair(q.trusted) + "}";
    return text + "}";
}

// The correlations among the free parameters, in the order they are listed.
std::string jsonCorrelation(const FitRow &r, const FitValues &fit) {
    // Parameters that were held fixed are left out, so the matrix has one row and one column for
    // each free one. With none free, both names and matrix are empty arrays.
    std::vector<Parameter> free;
    for (const Parameter &p : parametersOf(r.mode)) {
        if (fit.parameters[static_cast<size_t>(p.index)].free) {
            free.push_back(p);
        }
    }
    std::string names;
    std::string matrix;
    for (size_t i = 0; i < free.size(); ++i) {
        names += (i == 0 ? "\"" : ", \"") + std::string(free[i].name) + "\"";
        matrix += i == 0 ? "[" : ", [";
        for (size_t j = 0; j < free.size(); ++j) {
            // The stored matrix is indexed by parameter code, not by position in the free list, so
            // both positions are translated. If the first and third listed parameters are free,
            // cell (0, 1) of the output is their correlation.
            const double rho = fit.correlation[static_cast<size_t>(free[i].index)]
                                              [static_cast<size_t>(free[j].index)];
            matrix += (j == 0 ? "" : ", ") + jsonNumber(rho);
        }
        matrix += "]";
    }
    return "{\"names\": [" + names + "], \"matrix\": [" + matrix + "]}";
}

// A column of the rate block with its accessor, used in the same way as Scalar but read from
// RateValues, which a fit may lack.
struct RateColumn {
    const char *column;
    double (*value)(const RateValues &);
};

// The two flags are returned as 1.0 or 0.0 so that one accessor type serves the whole table;
// tsvNumber prints whole numbers without a decimal point, so the cells read 1 or 0.
const RateColumn kColumns[] = {
    {"gamma_shape", [](const RateValues &r) { return r.gammaShape; }},
    {"gamma_shape_se", [](const RateValues &r) { return r.gammaError; }},
    {"gamma_shape_lower", [](const RateValues &r) { return r.gammaInterval.lower; }},
    {"gamma_shape_upper", [](const RateValues &r) { return r.gammaInterval.upper; }},
    {"gamma_categories", [](const RateValues &r) { return r.categories; }},
    {"gamma_median", [](const RateValues &r) { return r.median ? 1.0 : 0.0; }},
    {"invariant", [](const RateValues &r) { return r.invariant; }},
    {"invariant_se", [](const RateValues &r) { return r.invariantError; }},
    {"invariant_lower", [](const RateValues &r) { return r.invariantInterval.lower; }},
    {"invariant_upper", [](const RateValues &r) { return r.invariantInterval.upper; }},
    {"rates_null_loglik", [](const RateValues &r) { return r.nullLogLikelihood; }},
    {"rates_statistic", [](const RateValues &r) { return r.test.statistic; }},
    {"rates_p", [](const RateValues &r) { return r.test.p; }},
    {"rates_weak", [](const RateValues &r) { return r.weak ? 1.0 : 0.0; }},
};

// The code is compared by value and not used as an index, so a NaN or an unknown code gives the
// name for no estimate.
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
    // This column holds a name and not a number, so it stands outside kColumns; rateTsvFields adds
    // its cell at the same place.
    return header + "\trates_estimated";
}

// Without a rate model every rate column is NA and the estimate none.
std::string rateTsvFields(const std::optional<RateValues> &rates) {
    // The cells are written even when there is no model, so the row stays as wide as the header.
    std::string row;
    for (const RateColumn &c : kColumns) {
        row += "\t" + tsvNumber(rates ? c.value(*rates) : kNoValue);
    }
    return row + "\t" + estimatedName(rates ? rates->estimated : TARNWICK_RATES_ESTIMATE_NONE);
}

// Returns a fragment that starts with a comma, to be appended to an object that already has a key.
// Without a rate model the keys are filled from a default RateValues, so the object keeps its
// shape.
std::string rateJson(const std::optional<RateValues> &rates) {
    const RateValues r = rates ? *rates : RateValues();
    const double shape = r.gammaShape;
    // JSON has no infinity, so an infinite shape is printed as null, just as a missing one is. The
    // key one_rate tells the two apart.
    std::string text = ", \"rates\": {\"gamma_shape\": " + jsonNumber(shape) +
                       ", \"one_rate\": " + (std::isinf(shape) ? "true" : "false") +
                       ", \"gamma_categories\": " + jsonNumber(r.categories) +
                       ", \"gamma_median\": " + (r.median ? "true" : "false") +
                       ", \"invariant\": " + jsonNumber(r.invariant) + ", \"estimated\": \"" +
                       estimatedName(r.estimated) + "\"";
    text += ", \"gamma_shape_se\": " + jsonNumber(r.gammaError) + ", \"gamma_shape_ci\": [" +
            jsonNumber(r.gammaInterval.lower) + ", " + jsonNumber(r.gammaInterval.upper) + "]";
    text += ", \"invariant_se\": " + jsonNumber(r.invariantError) + ", \"invariant_ci\": [" +
            jsonNumber(r.invariantInterval.lower) + ", " + jsonNumber(r.invariantInterval.upper) +
            "]";
    text += ", \"null_loglik\": " + jsonNumber(r.nullLogLikelihood) +
            ", \"statistic\": " + jsonNumber(r.test.statistic) +
            ", \"p\": " + jsonNumber(r.test.p) + ", \"weak\": " + (r.weak ? "true" : "false") + "}";
    return text;
}

// The quantities of the fit in the units of the field: TSV stem, JSON key,
// field of FitUnits (its estimate, lower and upper end), whether a time.
struct UnitField {
    // The stem of the TSV columns, which is also the JSON key.
    const char *name;
    int field;  // TARNWICK_UNITS_*
    bool time;
};

// The time mark decides whether the unit becomes part of the column name. Header and row both walk
// this list, so its order is the order of the columns.
constexpr UnitField kUnitFields[] = {{"tau", TARNWICK_UNITS_TAU, true},
                                     {"t12", TARNWICK_UNITS_T12, true},
                                     {"root_age", TARNWICK_UNITS_ROOT_AGE, true},
                                     {"ne_root", TARNWICK_UNITS_NE_ROOT, false},
                                     {"ne_inner", TARNWICK_UNITS_NE_INNER, false}};

// A generation time of 0 means none was given, and times are then counted in generations.
const char *timeUnit(const UnitsChoice &u) {
    return u.generationTime > 0.0 ? "years" : "generations";
}

std::string unitsTsvHeader(const UnitsChoice &u) {
    std::string header;
    for (const UnitField &f : kUnitFields) {
        // With a generation time, tau gives tau_years, tau_years_lower and tau_years_upper, and
        // without one tau_generations and so on. ne_root has no time unit and keeps its bare name.
        const std::string stem =
            std::string(f.name) + (f.time ? std::string("_") + timeUnit(u) : std::string());
        header += "\t" + stem + "\t" + stem + "_lower\t" + stem + "_upper";
    }
    return header;
}

// Needs r.units.values to point at the converted quantities, so it is called only when units were
// given.
std::string unitsTsvFields(const FitRow &r) {
    const double *u = r.units.values;
    std::string row;
    for (const UnitField &f : kUnitFields) {
        // Offsets 0, 1 and 2 are the estimate, the lower and the upper end, in the order of the
        // three names unitsTsvHeader writes.
        for (int k = 0; k < 3; ++k) {
            row += "\t" + tsvNumber(u[static_cast<size_t>(f.field + k)]);
        }
    }
    return row;
}

// Like rateJson, returns a fragment that starts with a comma. The unit is stated in each quantity,
// because the keys, unlike the TSV columns, do not carry it.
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
        // Only the root age has this extra key. Its interval is still written, so the quantities
        // can all be read in the same way.
        if (f.field == TARNWICK_UNITS_ROOT_AGE) {
            text += ", \"no_interval\": " + jsonString(kRootAgeNoInterval);
        }
        text +=
            std::string(", \"unit\": \"") + (f.time ? timeUnit(r.units) : "individuals") + "\"}";
    }
    return text + "}";
}

}  // namespace

// Needs no fit, only the choices that shape the table. Any change to the order of the blocks here
// must be made in fitTsvRow too.
std::string fitTsvHeader(int mode, bool rates, const UnitsChoice &units) {
    std::string header = "dataset";
    for (const char *name : kClassNames) {
        header += std::string("\t") + name;
    }
    header += "\tmode";
    for (const Parameter &p : parametersOf(mode)) {
        header += std::string("\t") + p.name;
        for (const Flag &f : kFlags) {
            header += std::string("\t") + p.name + f.suffix;
        }
        for (const Field &f : kReals) {
            header += std::string("\t") + p.name + f.suffix;
        }
        // The method is a name, which the numeric Field tables cannot hold, so header and row each
        // place it by hand between kReals and kTrustedEnds.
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

// Writes one cell for each header column, whether or not the fit succeeded. A row counts as failed
// when its error text is not empty.
std::string fitTsvRow(const FitRow &r) {
    const bool failed = !r.error.empty();
    std::string row = tsvText(r.dataset);
    for (int k = 0; k < TARNWICK_CLASSES; ++k) {
        row += "\t" + tsvNumber(r.counts[k]);
    }
    row += std::string("\t") + modeName(r.mode);
    // Unpacked for a failed fit as well, so r.result must point to a full result array even then;
    // its numbers are printed as they stand.
    const FitValues fit = unpackFit(r.result);
    for (const Parameter &p : parametersOf(r.mode)) {
        const ParameterFit &q = fit.parameters[static_cast<size_t>(p.index)];
        row += "\t" + tsvNumber(q.estimate);
        for (const Flag &f : kFlags) {
            // A failed fit has no flags to report, and 0 would read as a finding, so the cell is
            // NA. The member pointer is applied to q before the conditional is evaluated.
            row += failed ? "\tNA" : q.*f.field ? "\t1" : "\t0";
        }
        for (const Field &f : kReals) {
            row += "\t" + tsvNumber(f.value(q));
        }
        row += "\t" + codeName(trustedMethod(q), kIntervalMethods);
        for (const Field &f : kTrustedEnds) {
            row += "\t" + tsvNumber(f.value(q));
        }
    }
    for (const Scalar &s : kScalars) {
        const double v = s.value(fit);
        row += "\t" + (s.kind == Kind::kRooting ? codeName(v, kRootings) : tsvNumber(v));
    }
    if (r.rates) {
        row += rateTsvFields(fit.rates);
    }
    if (r.units.given()) {
        row += unitsTsvFields(r);
    }
    // NA for a failed fit, for the same reason as the flags above.
    row += failed ? "\tNA" : identifiable(fit) ? "\t1" : "\t0";
    // The free texts come last and pass through tsvText, so the newline added here is the only one
    // in the row.
    return row + "\t" + tsvText(r.warning) + "\t" + tsvText(r.error) + "\n";
}

// Returns one object without a line end, unlike fitTsvRow, so the caller adds any separator
// between objects.
std::string fitJson(const FitRow &r, bool withDataset) {
    std::string text = "{";
    if (withDataset) {
        // A numeric dataset is inserted as it stands, without quotes, so its text must already be
        // a valid JSON number. The trailing comma relies on another key following, which both
        // paths below provide.
        text += "\"dataset\": " + (r.datasetIsNumber ? r.dataset : jsonString(r.dataset)) + ", ";
    }
    // A failed fit ends here, with at most the dataset and the error. Counts, result and warning
    // are not read on this path.
    if (!r.error.empty()) {
        return text + "\"error\": " + jsonString(r.error) + "}";
    }
    text += "\"counts\": {";
    for (int k = 0; k < TARNWICK_CLASSES; ++k) {
        text += (k == 0 ? "\"" : ", \"") + std::string(kClassNames[k]) +
                "\": " + jsonNumber(r.counts[k]);
    }
    const FitValues fit = unpackFit(r.result);
    const auto scalar = [](double value) { return jsonNumber(value); };
    text += "}, \"mode\": \"" + std::string(modeName(r.mode)) + "\", \"parameters\": [";
    // The same list, in the same order, as the column groups of the TSV row for this mode.
    const std::vector<Parameter> parameters = parametersOf(r.mode);
    for (size_t i = 0; i < parameters.size(); ++i) {
        text += (i == 0 ? "" : ", ") + jsonParameter(fit, parameters[i]);
    }
    text += "], \"correlation\": " + jsonCorrelation(r, fit);
    text += ", \"loglik\": " + scalar(fit.logLikelihood) +
            ", \"deviance\": " + scalar(fit.deviance) + ", \"df\": " + scalar(fit.df) +
            ", \"sites\": " + scalar(fit.sites) + ", \"blocks\": " + scalar(fit.blocks) +
            ", \"level\": " + scalar(fit.level);
    text += ", \"tau0\": {\"statistic\": " + scalar(fit.tauZero.statistic) +
            ", \"p\": " + scalar(fit.tauZero.p) +
            ", \"p_adjusted\": " + scalar(fit.tauZero.adjustedP) + "}";
    text += ", \"symmetry\": {\"D\": " + scalar(fit.symmetry.d) +
            ", \"p\": " + scalar(fit.symmetry.p) + ", \"z\": " + scalar(fit.symmetry.z) + "}";
    text += ", \"gof\": {\"p\": " + scalar(fit.goodnessP) +
            ", \"p_adjusted\": " + scalar(fit.goodnessAdjustedP) + "}";
    text += ", \"inflation\": " + scalar(fit.inflation);
    // As with the trusted method, NA stands for a code without a name and is written as a bare
    // null.
    const std::string favoured = codeName(fit.rootings.favoured, kRootings);
    // The three log-likelihoods keep the order of the TSV columns rooting_loglik_12,
    // rooting_loglik_13 and rooting_loglik_23.
    text += ", \"rooting\": {\"loglik\": [" + scalar(fit.rootings.logLikelihood[0]) + ", " +
            scalar(fit.rootings.logLikelihood[1]) + ", " + scalar(fit.rootings.logLikelihood[2]) +
            "], \"favoured\": " + (favoured == "NA" ? "null" : jsonString(favoured)) +
            ", \"p\": " + scalar(fit.rootings.p) +
            ", \"p_adjusted\": " + scalar(fit.rootings.adjustedP) + "}";
    text += ", \"iterations\": " + scalar(fit.iterations) +
            ", \"evaluations\": " + scalar(fit.evaluations) +
            ", \"replicates\": " + scalar(fit.replicates);
    // Decided by the flag of the row, not by whether the fit holds a rate model, so the objects of
    // one table have the same keys. The units below follow the same rule.
    if (r.rates) {
        text += rateJson(fit.rates);
    }
    if (r.units.given()) {
        text += unitsJson(r);
    }
    text += std::string(", \"identifiable\": ") + (identifiable(fit) ? "true" : "false");
    return text + ", \"warning\": " + jsonString(r.warning) + "}";
}

}  // namespace tarnwick_inference
