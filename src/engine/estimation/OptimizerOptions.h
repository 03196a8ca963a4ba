#pragma once
// The settings of the trust-region optimiser, each with what it means and the values it accepts.

namespace engine {

struct OptimizerOptions {
    // Accepted steps after which the run stops, unconverged (the parameter file's BTRMaxIter); >= 0.
    int maxIterations = 1000;
    // Converged when max_i |pg_i| max(1, |x_i|) / max(|f|, |f_start|) is below it, pg the gradient
    // with what pushes against the bounds and constraints that hold taken out (BTRTolerance); > 0.
    double tolerance = 1e-8;
    // No exact Hessian at each step: the first evaluation's matrix is only a start, refined by BFGS
    // updates, and the exact Hessian is asked for once near the end.
    bool quasiNewton = false;
    // With quasiNewton: until the exact Hessian is taken, the objective's own matrix at every point
    // tried (for a likelihood the BHHH matrix, which costs one pass with the gradient) rather than
    // BFGS updates of the first one; it makes for far fewer steps while the point is far.
    bool matrixAtEachPoint = false;
    // Where the quasi-Newton path takes the exact Hessian: the relative gradient above below this,
    // close enough that the Hessian hardly changes any more, far enough that the last steps are
    // Newton's; in (0, 1).
    double exactHessianBelow = 1e-3;
    // Radius of the first trust region, in the units of x; > 0.
    double initialRadius = 1.0;
    // Steps in a row that the bounds and constraints cut to no model decrease before the Cauchy
    // step (along the projected gradient) is taken in place of the model's minimiser; >= 1.
    int uselessStepsBeforeCauchy = 3;
    // Quasi-Newton path: accepted steps in a row that lower f by less than 1e-6 of |f| after which
    // the exact Hessian replaces the model (the BHHH matrix at each point, or the updated one): along
    // a long flat valley, as where the data do not identify the model, either can lose the
    // curvature, and the steps crawl for a thousand iterations; >= 1.
    int stalledStepsBeforeExactHessian = 5;

    // Throws EngineError naming the first setting out of its range.
    void check() const;
};

} // namespace engine
