// The built-in engine's optimiser on its own: test functions with known minima, bounds and linear
// constraints that bind, starts on a bound, trial points where the function is not a number, and
// its settings. Every expected point is the functions' known minimiser or follows from the
// optimality conditions by hand.

#include "engine/base/EngineError.h"
#include "engine/estimation/Optimizer.h"

#include <QTest>

#include <cmath>
#include <functional>
#include <limits>

using engine::FeasibleRegion;
using engine::LinearConstraint;
using engine::ObjectiveValue;
using engine::Optimizer;
using engine::OptimizerOptions;
using engine::OptimizerResult;
using engine::OptimizerStop;
using Eigen::MatrixXd;
using Eigen::VectorXd;

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

struct TestFunction {
    std::function<double(const VectorXd &)> value;
    std::function<VectorXd(const VectorXd &)> gradient;
    std::function<MatrixXd(const VectorXd &)> hessian;
};

// 100 (y - x^2)^2 + (1 - x)^2
TestFunction rosenbrock()
{
    return {[](const VectorXd &v) { return 100 * std::pow(v[1] - v[0] * v[0], 2) + std::pow(1 - v[0], 2); },
            [](const VectorXd &v) {
                return VectorXd((VectorXd(2) << -400 * v[0] * (v[1] - v[0] * v[0]) - 2 * (1 - v[0]),
                                 200 * (v[1] - v[0] * v[0]))
                                    .finished());
            },
            [](const VectorXd &v) {
                return MatrixXd((MatrixXd(2, 2) << 1200 * v[0] * v[0] - 400 * v[1] + 2, -400 * v[0], -400 * v[0], 200)
                                    .finished());
            }};
}

// Powell's singular function: (x1 + 10 x2)^2 + 5 (x3 - x4)^2 + (x2 - 2 x3)^4 + 10 (x1 - x4)^4, minimum 0
// at the origin, where its Hessian is singular.
TestFunction powell()
{
    return {[](const VectorXd &v) {
                return std::pow(v[0] + 10 * v[1], 2) + 5 * std::pow(v[2] - v[3], 2) + std::pow(v[1] - 2 * v[2], 4)
                    + 10 * std::pow(v[0] - v[3], 4);
            },
            [](const VectorXd &v) {
                const double a = v[0] + 10 * v[1], b = v[2] - v[3], c = v[1] - 2 * v[2], d = v[0] - v[3];
                return VectorXd((VectorXd(4) << 2 * a + 40 * d * d * d, 20 * a + 4 * c * c * c,
                                 10 * b - 8 * c * c * c, -10 * b - 40 * d * d * d)
                                    .finished());
            },
            [](const VectorXd &v) {
                const double c = v[1] - 2 * v[2], d = v[0] - v[3];
                const double c2 = 12 * c * c, d2 = 120 * d * d;
                MatrixXd h(4, 4);
                h << 2 + d2, 20, 0, -d2,              //
                    20, 200 + c2, -2 * c2, 0,         //
                    0, -2 * c2, 10 + 4 * c2, -10,     //
                    -d2, 0, -10, 10 + d2;
                return h;
            }};
}

// x'Qx / 2 - c'x
TestFunction quadratic(const MatrixXd &q, const VectorXd &c)
{
    return {[q, c](const VectorXd &v) { return 0.5 * v.dot(q * v) - c.dot(v); },
            [q, c](const VectorXd &v) { return VectorXd(q * v - c); }, [q](const VectorXd &) { return q; }};
}

enum class Path { ExactHessian, QuasiNewton, QuasiNewtonThenExact, MatrixAtEachPointThenExact };

// The quasi-Newton paths start from the Hessian at the start, as the engine starts from the BHHH
// matrix, and refine it by BFGS updates; the last two also have the exact Hessian near the end,
// and the last one, as the engine's likelihoods, a matrix at every point until then (here a
// Hessian made worse, as a BHHH matrix is away from the optimum).
OptimizerResult minimise(const TestFunction &f, const FeasibleRegion &region, const VectorXd &start, Path path,
                         OptimizerOptions options = {})
{
    options.quasiNewton = path != Path::ExactHessian;
    options.matrixAtEachPoint = path == Path::MatrixAtEachPointThenExact;
    auto evaluate = [&](const VectorXd &x, bool withHessian) {
        ObjectiveValue at;
        at.value = f.value(x);
        at.gradient = f.gradient(x);
        if (withHessian)
            at.hessian = f.hessian(x);
        if (withHessian && options.matrixAtEachPoint)
            at.hessian = 1.5 * at.hessian + MatrixXd::Identity(x.size(), x.size());
        return at;
    };
    engine::ExactHessian exact;
    if (path == Path::QuasiNewtonThenExact || path == Path::MatrixAtEachPointThenExact)
        exact = [&](const VectorXd &x, const ObjectiveValue &) { return f.hessian(x); };
    return Optimizer(evaluate, region, options, exact).minimise(start, [](const engine::IterationReport &) {});
}

VectorXd vec(std::initializer_list<double> values)
{
    VectorXd v(Eigen::Index(values.size()));
    Eigen::Index i = 0;
    for (double value : values)
        v[i++] = value;
    return v;
}

VectorXd all(Eigen::Index n, double value)
{
    return VectorXd::Constant(n, value);
}

LinearConstraint constraint(std::initializer_list<double> a, double b, bool equality)
{
    return {vec(a), b, equality};
}

QString describe(const OptimizerResult &r)
{
    QString x;
    for (Eigen::Index i = 0; i < r.x.size(); ++i)
        x += QString::number(r.x[i], 'g', 10) + " ";
    return QStringLiteral("x = %1f = %2, %3 iterations, %4").arg(x).arg(r.at.value).arg(r.iterations).arg(QString::fromStdString(r.diagnostic));
}

struct Case {
    const char *name;
    TestFunction f;
    FeasibleRegion region;
    VectorXd start, minimiser;
    double tolerance;
};

std::vector<Case> cases()
{
    // A convex quadratic whose minimiser over the box is known by construction: x* = (0.5, -1, 0.3)
    // with the first entry at its upper bound (gradient -2 pushing out), the second at its lower
    // bound (gradient 1.5), the third free (gradient 0): c = Q x* - g.
    MatrixXd q(3, 3);
    q << 4, 1, 0.5, 1, 3, -1, 0.5, -1, 2;
    const VectorXd xStar = vec({0.5, -1, 0.3});
    const VectorXd c = q * xStar - vec({-2, 1.5, 0});
    const FeasibleRegion box(vec({-1, -1, -1}), vec({0.5, 1, 1}));
    // min (x - 1)^2 + (y - 2)^2 = x'x - (2, 4)'x + 5 with x + y = 1: (0, 1); with x + y <= 1 the same;
    // with y - x <= 0.5: (1.25, 1.75), on the line; with x >= 0.2 and x + y = 1: (0.2, 0.8).
    const MatrixXd twice = 2 * MatrixXd::Identity(2, 2);
    const VectorXd toward = vec({2, 4});
    const VectorXd open2 = all(2, -inf), closed2 = all(2, inf);
    return {
        {"bounded Rosenbrock", rosenbrock(), FeasibleRegion(all(2, -inf), all(2, 0.5)), vec({-1.2, 1}), vec({0.5, 0.25}), 1e-6},
        {"Rosenbrock", rosenbrock(), FeasibleRegion(open2, closed2), vec({-1.2, 1}), vec({1, 1}), 1e-6},
        {"Powell's singular function", powell(), FeasibleRegion(all(4, -inf), all(4, inf)), vec({3, -1, 0, 1}),
         vec({0, 0, 0, 0}), 2e-2},
        {"quadratic, two bounds bind", quadratic(q, c), box, vec({0, 0, 0}), xStar, 1e-8},
        {"quadratic, start on the bounds that bind", quadratic(q, c), box, vec({0.5, -1, -1}), xStar, 1e-8},
        {"quadratic, start on the bounds that do not", quadratic(q, c), box, vec({-1, 1, 1}), xStar, 1e-8},
        {"equality", quadratic(twice, toward), FeasibleRegion(open2, closed2, {constraint({1, 1}, 1, true)}), vec({3, -2}),
         vec({0, 1}), 1e-8},
        {"equality, start off it", quadratic(twice, toward), FeasibleRegion(open2, closed2, {constraint({1, 1}, 1, true)}),
         vec({5, 5}), vec({0, 1}), 1e-8},
        {"inequality that binds", quadratic(twice, toward), FeasibleRegion(open2, closed2, {constraint({1, 1}, 1, false)}),
         vec({0, 0}), vec({0, 1}), 1e-8},
        {"ordered pair", quadratic(twice, toward), FeasibleRegion(open2, closed2, {constraint({-1, 1}, 0.5, false)}),
         vec({0, 0}), vec({1.25, 1.75}), 1e-8},
        {"equality and a bound", quadratic(twice, toward),
         FeasibleRegion(vec({0.2, -inf}), all(2, inf), {constraint({1, 1}, 1, true)}), vec({3, -2}), vec({0.2, 0.8}), 1e-8},
        {"inequality released", quadratic(twice, toward), FeasibleRegion(open2, closed2, {constraint({1, 1}, 4, false)}),
         vec({1, 3}), vec({1, 2}), 1e-8},
        // x - y <= 0.2 binds: on the line y = x - 0.2 the derivative of f vanishes at
        // x = 0.3246679026806836 (solved to 30 digits apart), multiplier 3.85; the vertex (0.5, 0.3)
        // with the bound, f = 0.5, is only a local minimum.
        {"bounded Rosenbrock and a constraint", rosenbrock(),
         FeasibleRegion(all(2, -inf), all(2, 0.5), {constraint({1, -1}, 0.2, false)}), vec({-1.2, 1}),
         vec({0.3246679026806836, 0.1246679026806836}), 1e-6},
    };
}

} // namespace

class TestEngineOptimizer : public QObject {
    Q_OBJECT

private slots:
    void reachesTheMinimiser_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("path");
        const std::vector<Case> all = cases();
        for (size_t i = 0; i < all.size(); ++i) {
            QTest::addRow("%s, exact Hessian", all[i].name) << int(i) << int(Path::ExactHessian);
            QTest::addRow("%s, BFGS", all[i].name) << int(i) << int(Path::QuasiNewton);
            QTest::addRow("%s, BFGS then exact", all[i].name) << int(i) << int(Path::QuasiNewtonThenExact);
            QTest::addRow("%s, a matrix at each point then exact", all[i].name) << int(i)
                                                                                << int(Path::MatrixAtEachPointThenExact);
        }
    }

    void reachesTheMinimiser()
    {
        QFETCH(int, index);
        QFETCH(int, path);
        const Case c = cases()[size_t(index)];
        OptimizerOptions options;
        options.tolerance = 1e-12;
        const OptimizerResult r = minimise(c.f, c.region, c.start, Path(path), options);
        QVERIFY2(r.converged(), qPrintable(describe(r)));
        QVERIFY2((r.x - c.minimiser).lpNorm<Eigen::Infinity>() <= c.tolerance, qPrintable(describe(r)));
        for (Eigen::Index i = 0; i < r.x.size(); ++i)
            QVERIFY(r.x[i] >= c.region.lower()[i] && r.x[i] <= c.region.upper()[i]);
        for (size_t k = 0; k < c.region.constraints().size(); ++k)
            QVERIFY2(c.region.constraintHolds(k, r.x), qPrintable(describe(r)));
    }

    // Every iterate, not only the last, keeps the bounds and the constraints.
    void everyIterateIsFeasible()
    {
        const FeasibleRegion region(all(2, -inf), all(2, 0.5), {constraint({1, -1}, 0.2, false)});
        const TestFunction f = rosenbrock();
        TestFunction watched = f;
        int outside = 0;
        watched.value = [&](const VectorXd &x) {
            outside += !(x[0] <= 0.5 && x[1] <= 0.5 && region.constraintHolds(0, x));
            return f.value(x);
        };
        const OptimizerResult r = minimise(watched, region, vec({-1.2, 1}), Path::QuasiNewton);
        QVERIFY(r.converged());
        QCOMPARE(outside, 0);
    }

    void stopsAtTheIterationLimitUnconverged()
    {
        OptimizerOptions options;
        options.maxIterations = 3;
        const OptimizerResult r = minimise(rosenbrock(), FeasibleRegion(all(2, -inf), all(2, inf)), vec({-1.2, 1}),
                                           Path::ExactHessian, options);
        QCOMPARE(r.stop, OptimizerStop::IterationLimit);
        QVERIFY(!r.converged());
        QCOMPARE(r.iterations, 3);
        QCOMPARE(r.diagnostic, std::string("Maximum number of iterations reached"));
    }

    // x - ln x, minimum at 1, is not a number for x <= 0, where the first Newton step from 3 lands.
    void aTrialPointThatIsNotANumberIsAFailedStep()
    {
        const TestFunction f{[](const VectorXd &v) { return v[0] - std::log(v[0]); },
                             [](const VectorXd &v) { return vec({1 - 1 / v[0]}); },
                             [](const VectorXd &v) { return MatrixXd::Constant(1, 1, 1 / (v[0] * v[0])); }};
        OptimizerOptions options;
        options.initialRadius = 10;
        for (Path path : {Path::ExactHessian, Path::QuasiNewton}) {
            const OptimizerResult r = minimise(f, FeasibleRegion(all(1, -inf), all(1, inf)), vec({3}), path, options);
            QVERIFY2(r.converged(), qPrintable(describe(r)));
            QVERIFY(std::fabs(r.x[0] - 1) < 1e-6);
            QVERIFY(r.invalidSteps > 0);
        }
    }

    void noFiniteValueAnywhereIsItsOwnStop()
    {
        // Finite only at the start: every step, however short, lands on NaN.
        const TestFunction f{[](const VectorXd &v) { return v[0] == 2 ? 1.0 : notANumber; },
                             [](const VectorXd &) { return vec({1}); },
                             [](const VectorXd &) { return MatrixXd::Constant(1, 1, 1); }};
        const OptimizerResult r = minimise(f, FeasibleRegion(all(1, -inf), all(1, inf)), vec({2}), Path::ExactHessian);
        QCOMPARE(r.stop, OptimizerStop::NoFiniteStep);
        QVERIFY(!std::isfinite(r.lastInvalid.value));
    }

    void aStartThatIsNotANumberStopsAtOnce()
    {
        const TestFunction f{[](const VectorXd &) { return 0.0; }, [](const VectorXd &) { return vec({notANumber}); },
                             [](const VectorXd &) { return MatrixXd::Constant(1, 1, 1); }};
        const OptimizerResult r = minimise(f, FeasibleRegion(all(1, -inf), all(1, inf)), vec({2}), Path::ExactHessian);
        QCOMPARE(r.stop, OptimizerStop::NonFiniteStart);
        QCOMPARE(r.iterations, 0);
    }

    // A quasi-Newton model far too curved (as a BHHH start can be on a flat valley) makes every step
    // tiny: accepted, but lowering f by almost nothing. After a few such steps the exact Hessian
    // takes over and Newton's step reaches the minimiser; without it the run crawls.
    void aStalledQuasiNewtonModelIsRenewed_data()
    {
        QTest::addColumn<int>("stalledSteps");
        QTest::addColumn<bool>("converges");
        QTest::newRow("renewed after 5 stalled steps") << 5 << true;
        QTest::newRow("never renewed") << 1000000 << false;
    }

    void aStalledQuasiNewtonModelIsRenewed()
    {
        QFETCH(int, stalledSteps);
        QFETCH(bool, converges);
        const Eigen::Index n = 12;
        VectorXd eigenvalues(n);
        for (Eigen::Index i = 0; i < n; ++i)
            eigenvalues[i] = std::pow(10.0, -double(i) / 2);
        const MatrixXd q = eigenvalues.asDiagonal();
        const VectorXd minimiser = VectorXd::LinSpaced(n, 1, 2);
        auto evaluate = [&](const VectorXd &x, bool withHessian) {
            ObjectiveValue at;
            at.value = 1 + 0.5 * (x - minimiser).dot(q * (x - minimiser));
            at.gradient = q * (x - minimiser);
            if (withHessian)
                at.hessian = 1e9 * MatrixXd::Identity(n, n);
            return at;
        };
        const engine::ExactHessian exact = [&](const VectorXd &, const ObjectiveValue &) { return q; };
        OptimizerOptions options;
        options.quasiNewton = true;
        options.exactHessianBelow = 1e-300; // only a stall brings the exact Hessian
        options.stalledStepsBeforeExactHessian = stalledSteps;
        options.maxIterations = 200;
        const OptimizerResult r = Optimizer(evaluate, FeasibleRegion(all(n, -inf), all(n, inf)), options, exact)
                                      .minimise(VectorXd::Zero(n), [](const engine::IterationReport &) {});
        QCOMPARE(r.converged(), converges);
        QCOMPARE(r.renewedHessians > 0, converges);
        if (converges)
            QVERIFY2((r.x - minimiser).lpNorm<Eigen::Infinity>() < 1e-6, qPrintable(describe(r)));
    }

    void anEmptyRegionIsAnError()
    {
        const FeasibleRegion region(all(2, 0), all(2, 1), {constraint({1, 1}, 3, true)});
        QVERIFY_THROWS_EXCEPTION(engine::EngineError,
                                 minimise(rosenbrock(), region, vec({0, 0}), Path::ExactHessian));
    }

    void settingsOutOfRangeAreRefused_data()
    {
        QTest::addColumn<int>("setting");
        for (int i = 0; i < 7; ++i)
            QTest::addRow("setting %d", i) << i;
    }

    void settingsOutOfRangeAreRefused()
    {
        QFETCH(int, setting);
        OptimizerOptions options;
        switch (setting) {
        case 0: options.maxIterations = -1; break;
        case 1: options.tolerance = 0; break;
        case 2: options.tolerance = notANumber; break;
        case 3: options.exactHessianBelow = 1; break;
        case 4: options.initialRadius = -1; break;
        case 5: options.uselessStepsBeforeCauchy = 0; break;
        case 6: options.stalledStepsBeforeExactHessian = 0; break;
        }
        QVERIFY_THROWS_EXCEPTION(engine::EngineError, options.check());
        OptimizerOptions().check();
    }
};

QTEST_GUILESS_MAIN(TestEngineOptimizer)
#include "tst_engine_optimizer.moc"
