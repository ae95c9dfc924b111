/*
 * Translates between the vector u that a fit moves and the natural parameters tau, t12 and the two
 * thetas, and derives narrower submodels by fixing one quantity. Entry i of u means whatever
 * coordinates[i] says; the rest comes from fixed or fixedS. point() inverts parameters() up to the
 * bounds of clamp(), and jacobian() differentiates parameters(), so the three must change
 * together. Fixing a quantity can change the kind and order of the coordinates, so a point has to
 * be converted through the parameters, not carried over.
 */
#include "fit/submodel.hpp"

#include <cmath>

namespace tarnwick_inference {
namespace {

// The coordinates stay where every parameter is a finite positive number far
// from overflow; the region check rejects what the module cannot evaluate.
constexpr double kLogMin = -46.0;  // about 1e-20
constexpr double kLogMax = 6.9;    // about 1000
// At 36 the logistic still rounds to a value just below 1, so 1 - phi and with it t12 stay
// positive; at 37, exp(-37) vanishes beside 1 and t12 would become 0.
constexpr double kLogitBound = 36.0;

double logistic(double v) { return 1.0 / (1.0 + std::exp(-v)); }

// Whether coordinate c moves the natural parameter: each log coordinate its
// own (a tied theta both thetas), s and phi together t12 and the thetas.
bool moves(Coordinate c, int natural) {
    switch (c) {
        case Coordinate::LogTau:
            return natural == kTau;
        case Coordinate::LogT12:
            return natural == kT12;
        case Coordinate::LogTheta:
            return natural == kThetaRoot || natural == kThetaInner;
        case Coordinate::LogThetaRoot:
            return natural == kThetaRoot;
        case Coordinate::LogThetaInner:
            return natural == kThetaInner;
        case Coordinate::LogS:
        case Coordinate::LogitPhi:
            return natural != kTau;
    }
    return false;
}

void setTheta(Parameters &x, bool tied, int which, double value) {
    if (tied) {
        x[kThetaRoot] = value;
        x[kThetaInner] = value;
    } else {
        x[which] = value;
    }
}

}  // namespace

Parameters Submodel::parameters(const Point &u) const {
    Parameters x = fixed;
    // Only thetaRoot holds a tied theta, so whatever fixed has for thetaInner is overwritten.
    if (tied) {
        x[kThetaInner] = x[kThetaRoot];
    }
    // Starts from fixedS for the submodel where phi is free and s is not; a LogS coordinate
    // replaces it.
    double s = fixedS;
    double phi = 0.0;
    bool pair = false;
    for (int i = 0; i < size; ++i) {
        switch (coordinates[i]) {
            case Coordinate::LogTau:
                x[kTau] = std::exp(u[i]);
                break;
            case Coordinate::LogT12:
                x[kT12] = std::exp(u[i]);
                break;
            case Coordinate::LogTheta:
                setTheta(x, true, kThetaRoot, std::exp(u[i]));
                break;
            case Coordinate::LogThetaRoot:
                x[kThetaRoot] = std::exp(u[i]);
                break;
            case Coordinate::LogThetaInner:
                x[kThetaInner] = std::exp(u[i]);
                break;
            case Coordinate::LogS:
                s = std::exp(u[i]);
                break;
            case Coordinate::LogitPhi:
                phi = logistic(u[i]);
                pair = true;
                break;
        }
    }
    // Waits for the whole loop because s and phi may come in either order. For s = 0.02 and phi =
    // 0.25, t12 = 0.02 * 0.75 / 2 = 0.0075 and theta = 0.005, and 2 t12 + theta is 0.02 again.
    if (pair && s > 0.0) {
        x[kT12] = s * (1.0 - phi) * 0.5;
        setTheta(x, true, kThetaRoot, s * phi);
    }
    return x;
}

// Reads only what the free coordinates need and leaves unused entries at 0. A zero parameter gives
// log 0 = minus infinity, which the closing clamp turns into the lower bound.
Point Submodel::point(const Parameters &x) const {
    Point u{};
    for (int i = 0; i < size; ++i) {
        switch (coordinates[i]) {
            case Coordinate::LogTau:
                u[i] = std::log(x[kTau]);
                break;
            case Coordinate::LogT12:
                u[i] = std::log(x[kT12]);
                break;
            case Coordinate::LogTheta:
            case Coordinate::LogThetaRoot:
                u[i] = std::log(x[kThetaRoot]);
                break;
            case Coordinate::LogThetaInner:
                u[i] = std::log(x[kThetaInner]);
                break;
            case Coordinate::LogS:
                u[i] = std::log(2.0 * x[kT12] + x[kThetaRoot]);
                break;
            case Coordinate::LogitPhi: {
                const double s = 2.0 * x[kT12] + x[kThetaRoot];
                const double phi = x[kThetaRoot] / s;
                // log1p keeps log(1 - phi) accurate for small phi. With t12 = 0, phi is 1 and the
                // result plus infinity, which clamp brings to kLogitBound.
                u[i] = std::log(phi) - std::log1p(-phi);
                break;
            }
        }
    }
    return clamp(u);
}

void Submodel::jacobian(const Point &u, double (&g)[kNaturals][kMaxFree]) const {
    for (auto &row : g) {
        for (double &value : row) {
            value = 0.0;
        }
    }
    // On a log scale d exp(u) / du = exp(u), so such an entry is the parameter's own value;
    // columns from size on stay 0.
    const Parameters x = parameters(u);
    double s = 0.0;
    double phi = 0.0;
    int sColumn = -1;
    int phiColumn = -1;
    for (int i = 0; i < size; ++i) {
        switch (coordinates[i]) {
            case Coordinate::LogTau:
                g[kTau][i] = x[kTau];
                break;
            case Coordinate::LogT12:
                g[kT12][i] = x[kT12];
                break;
            case Coordinate::LogTheta:
                g[kThetaRoot][i] = x[kThetaRoot];
                g[kThetaInner][i] = x[kThetaInner];
                break;
            case Coordinate::LogThetaRoot:
                g[kThetaRoot][i] = x[kThetaRoot];
                break;
            case Coordinate::LogThetaInner:
                g[kThetaInner][i] = x[kThetaInner];
                break;
            case Coordinate::LogS:
                s = std::exp(u[i]);
                sColumn = i;
                break;
            case Coordinate::LogitPhi:
                phi = logistic(u[i]);
                phiColumn = i;
                break;
        }
    }
    if (phiColumn >= 0) {
        // t12 = s (1 - phi) / 2 and theta = s phi; d phi / d logit phi = phi (1 - phi).
        if (sColumn < 0) {
            s = fixedS;
        }
        // The phi entries cancel in 2 t12 + theta, so moving phi leaves s alone: with s = 0.02 and
        // phi = 0.25, dPhi = 0.1875 and the entries are -0.001875 for t12 and 0.00375 for theta.
        const double dPhi = phi * (1.0 - phi);
        g[kT12][phiColumn] = -s * 0.5 * dPhi;
        g[kThetaRoot][phiColumn] = s * dPhi;
        g[kThetaInner][phiColumn] = s * dPhi;
        if (sColumn >= 0) {
            g[kT12][sColumn] = x[kT12];
            g[kThetaRoot][sColumn] = x[kThetaRoot];
            g[kThetaInner][sColumn] = x[kThetaInner];
        }
    }
}

Point Submodel::clamp(const Point &u) const {
    Point v = u;
    for (int i = 0; i < size; ++i) {
        const bool logit = coordinates[i] == Coordinate::LogitPhi;
        const double lo = logit ? -kLogitBound : kLogMin;
        const double hi = logit ? kLogitBound : kLogMax;
        // NaN is tested first, since it fails both comparisons and would pass through; 0 stands
        // for a parameter of 1 or a phi of 0.5.
        v[i] = std::isnan(v[i]) ? 0.0 : (v[i] < lo ? lo : (v[i] > hi ? hi : v[i]));
    }
    return v;
}

bool Submodel::isFree(int natural) const {
    for (int i = 0; i < size; ++i) {
        if (moves(coordinates[i], natural)) {
            return true;
        }
    }
    return false;
}

bool Submodel::isFreeAxis(int natural) const {
    return isFree(natural) && !(tied && natural == kThetaInner);
}

bool Submodel::withMeanAge(double value, Submodel &fixedAge) const {
    if (!tied || !isFree(kT12)) {
        return false;
    }
    // fixedAge is overwritten even when a later check returns false, and must not be this same
    // object, since its size is cleared before the loop reads size.
    fixedAge = *this;
    fixedAge.size = 0;
    bool pair = false;
    for (int i = 0; i < size; ++i) {
        if (coordinates[i] == Coordinate::LogS) {
            pair = true;
            continue;
        }
        if (coordinates[i] == Coordinate::LogTheta) {
            return false;  // theta free on its own: m12 is not one coordinate
        }
        fixedAge.coordinates[fixedAge.size++] = coordinates[i];
    }
    if (pair) {
        // phi stays in the list, so t12 and theta can still trade off while m12 holds: m12 = 0.01
        // gives fixedS = 0.02.
        fixedAge.fixedS = 2.0 * value;
        return true;
    }
    // Also refuses a submodel with phi but no s, whose mean age is fixed already.
    if (isFree(kThetaRoot)) {
        return false;
    }
    // A fixed theta: t12 = m12 - theta / 2, which must not be negative.
    const double t12 = value - fixed[kThetaRoot] * 0.5;
    // Negated so that NaN is refused too. m12 = 0.01 with theta = 0.004 gives t12 = 0.008; theta =
    // 0.03 would give -0.005.
    if (!(t12 >= 0.0)) {
        return false;
    }
    fixedAge = with(kT12, t12);
    return true;
}

// Drops the coordinates that move natural. The pair is held back and settled after the loop,
// because fixing one of t12 and theta must leave the other free when s is free.
Submodel Submodel::with(int natural, double value) const {
    Submodel m = *this;
    m.size = 0;
    bool pair = false;
    bool sFree = false;
    for (int i = 0; i < size; ++i) {
        const Coordinate c = coordinates[i];
        if (c == Coordinate::LogS || c == Coordinate::LogitPhi) {
            pair = true;
            sFree = sFree || c == Coordinate::LogS;
            continue;
        }
        if (!moves(c, natural)) {
            m.coordinates[m.size++] = c;
        }
    }
    if (pair && !sFree && natural != kTau) {
        // s = 2 t12 + theta is fixed: fixing one of t12 and theta fixes the other.
        const bool t12 = natural == kT12;
        // With fixedS = 0.02, fixing t12 = 0.0075 sets theta = 0.005; a t12 above fixedS / 2 would
        // make theta negative.
        m.fixed[kT12] = t12 ? value : (fixedS - value) * 0.5;
        m.fixed[kThetaRoot] = m.fixed[kThetaInner] = t12 ? fixedS - 2.0 * value : value;
        return m;
    }
    if (pair && !sFree) {
        m.coordinates[m.size++] = Coordinate::LogitPhi;
        m.fixed[kTau] = value;
        return m;
    }
    if (pair) {
        // Fixing t12 leaves theta free, and fixing theta leaves t12 free.
        if (natural == kT12) {
            m.coordinates[m.size++] = Coordinate::LogTheta;
        } else if (natural == kThetaRoot || natural == kThetaInner) {
            m.coordinates[m.size++] = Coordinate::LogT12;
        } else {
            m.coordinates[m.size++] = Coordinate::LogS;
            m.coordinates[m.size++] = Coordinate::LogitPhi;
        }
    }
    if (tied && (natural == kThetaRoot || natural == kThetaInner)) {
        m.fixed[kThetaRoot] = value;
        m.fixed[kThetaInner] = value;
    } else {
        m.fixed[natural] = value;
    }
    return m;
}

}  // namespace tarnwick_inference
