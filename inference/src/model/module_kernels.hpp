// The module's site-pattern probabilities as the inference library evaluates
// them: through the module's kernel objects, linked into this library, with
// the trace lines of tripleProb only where an entry's caller asked for them.
// Nothing here touches the process's standard output otherwise.
#ifndef TARNWICK_INFERENCE_MODEL_MODULE_KERNELS_HPP
#define TARNWICK_INFERENCE_MODEL_MODULE_KERNELS_HPP

namespace tarnwick_inference {

// While a TraceLines lives with `on` true, the evaluations of this thread
// print the module's trace lines on standard output, as tripleProb does;
// otherwise (and by default) they print nothing. Sections nest: the end of
// one restores what held before it.
class TraceLines {
public:
    explicit TraceLines(bool on);
    ~TraceLines();
    TraceLines(const TraceLines &) = delete;
    TraceLines &operator=(const TraceLines &) = delete;

private:
    bool previous_;
};

// Writes tripleProb's five outputs (pxxx, pxxy, pyxx, pxyx = pyxx, pxyz) for
// the parameters at the four addresses, with its bits; the trace lines as
// the innermost TraceLines of this thread says.
void sitePatternProbabilities(const double *tau, const double *t12, const double *thetaRoot,
                              const double *thetaInner, double (&p)[5]);

}  // namespace tarnwick_inference

#endif
