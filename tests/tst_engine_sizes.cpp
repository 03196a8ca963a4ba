// Sizes that once crashed the built-in engine or never ended: a chain of definitions as long as
// the file, a utility of a hundred thousand terms, six hundred bounded parameters; and the
// bordered matrix's smallest singular value, now found from its structure, against a plain SVD
// of the whole matrix. Every case here finishes in seconds; none is timed (that is the benchmark's
// job), each one only has to end, with the right figures.

#include "EngineCases.h"
#include "engine/estimation/BorderedMatrix.h"

#include <Eigen/SVD>

#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>

namespace {

// The reference's estimates and standard errors of tests/engine-cases/binary.mod (Biogeme 2.6a,
// an independent implementation, as quoted in tst_engine_reference).
struct BinaryFigure {
    const char *name;
    double value, standardError;
};
const BinaryFigure binaryFigures[] = {{"ASC_2", 0.471298, 0.347295},
                                      {"B_AGE", 0.00672976, 0.00652569},
                                      {"B_COST", -0.311148, 0.0437755},
                                      {"B_TIME", -0.038815, 0.00737938}};
constexpr double binaryLogLikelihood = -210.339;

bool closeRelative(double actual, double expected, double tolerance)
{
    return std::fabs(actual - expected) <= tolerance * std::fabs(expected);
}

// Estimates a model text on a data file written beside it.
std::unique_ptr<engine::EstimatedModel> estimateText(const QTemporaryDir &directory, const QByteArray &model,
                                                     const QString &dataPath)
{
    auto estimated = std::make_unique<engine::EstimatedModel>();
    const engine::EngineSettings settings;
    const std::string modelPath = directory.filePath("m.mod").toStdString();
    engine::prepareEstimation(*estimated, model.toStdString(), modelPath, settings, dataPath.toStdString(),
                              [](const std::string &) {});
    engine::estimatePrepared(*estimated, settings, [](const engine::IterationReport &) {});
    return estimated;
}

// The binary logit of tests/engine-cases with the utility of the second alternative replaced.
QByteArray binaryModelWith(const QByteArray &utility, const QByteArray &expressions)
{
    return "[Choice]\nchoice\n[Beta]\nASC_2 0 -10 10 0\nB_TIME 0 -10 10 0\nB_COST 0 -10 10 0\nB_AGE 0 -10 10 0\n"
           "[Utilities]\n1 First one $NONE\n2 Second one "
        + utility + "\n[Expressions]\none = 1\n" + expressions + "[Model]\n$MNL\n";
}

// The matrix the singular value is of, built whole as a plain reading of its definition.
// Each linear constraint a'x <= b (a row of `constraints`, b - a'x in `constraintSlack`) is one
// more border row, a' over x, with its slack where it does not bind.
Eigen::MatrixXd borderedMatrix(const Eigen::MatrixXd &h, const Eigen::VectorXd &x, const Eigen::VectorXd &lower,
                               const Eigen::VectorXd &upper, const Eigen::MatrixXd &constraints = Eigen::MatrixXd(),
                               const Eigen::VectorXd &constraintSlack = Eigen::VectorXd())
{
    const Eigen::Index k = x.size();
    std::vector<double> slacks;
    for (Eigen::Index i = 0; i < k; ++i) {
        slacks.push_back(2.0 * std::sqrt(x[i] - lower[i]));
        slacks.push_back(2.0 * std::sqrt(upper[i] - x[i]));
    }
    for (Eigen::Index r = 0; r < constraints.rows(); ++r)
        slacks.push_back(2.0 * std::sqrt(constraintSlack[r]));
    Eigen::Index s = 0;
    for (double slack : slacks)
        s += slack > 0.0;
    const Eigen::Index c = 2 * k + constraints.rows();
    Eigen::MatrixXd m = Eigen::MatrixXd::Zero(k + s + c, k + s + c);
    m.topLeftCorner(k, k) = h;
    Eigen::Index column = k;
    for (Eigen::Index b = 0; b < c; ++b) {
        const Eigen::Index row = k + s + b;
        if (b < 2 * k) {
            m(row, b / 2) = m(b / 2, row) = b % 2 == 0 ? 1.0 : -1.0;
        } else {
            m.block(row, 0, 1, k) = constraints.row(b - 2 * k);
            m.block(0, row, k, 1) = constraints.row(b - 2 * k).transpose();
        }
        if (slacks[size_t(b)] > 0.0) {
            m(row, column) = m(column, row) = -slacks[size_t(b)];
            ++column;
        }
    }
    return m;
}

} // namespace

class TestEngineSizes : public QObject {
    Q_OBJECT

private slots:
    void borderedSingularValueMatchesAPlainSvd_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("seed");
        QTest::addColumn<bool>("someOnABound");
        QTest::addColumn<bool>("singular");
        for (int size : {1, 2, 5, 12})
            for (int seed : {1, 2, 3}) {
                QTest::newRow(qPrintable(QStringLiteral("%1 free, seed %2").arg(size).arg(seed)))
                    << size << seed << false << false;
                QTest::newRow(qPrintable(QStringLiteral("%1 some on a bound, seed %2").arg(size).arg(seed)))
                    << size << seed << true << false;
            }
        QTest::newRow("singular Hessian") << 5 << 7 << false << true;
        QTest::newRow("singular Hessian, on a bound") << 5 << 8 << true << true;
    }

    void borderedSingularValueMatchesAPlainSvd()
    {
        QFETCH(int, size);
        QFETCH(int, seed);
        QFETCH(bool, someOnABound);
        QFETCH(bool, singular);
        std::mt19937_64 random(std::uint64_t(seed) * 7919);
        std::uniform_real_distribution<double> uniform(0.0, 1.0);
        const Eigen::Index k = size;
        Eigen::MatrixXd a(k, k);
        for (Eigen::Index i = 0; i < k; ++i)
            for (Eigen::Index j = 0; j < k; ++j)
                a(i, j) = uniform(random) * 4.0 - 2.0;
        Eigen::MatrixXd h = a * a.transpose() + 0.01 * Eigen::MatrixXd::Identity(k, k);
        if (singular) { // the first two entries cannot be told apart
            h.row(1) = h.row(0);
            h.col(1) = h.col(0);
        }
        Eigen::VectorXd x(k), lower(k), upper(k);
        for (Eigen::Index i = 0; i < k; ++i) {
            lower[i] = -1.0 - 10.0 * uniform(random);
            upper[i] = 0.1 + 5.0 * uniform(random);
            x[i] = lower[i] + (upper[i] - lower[i]) * uniform(random);
            if (someOnABound && i % 2 == 1)
                x[i] = i % 4 == 1 ? lower[i] : upper[i];
        }
        x[0] = upper[0] - 1e-4; // one close to its bound: a slack of 0.02
        const double plain =
            Eigen::JacobiSVD<Eigen::MatrixXd>(borderedMatrix(h, x, lower, upper)).singularValues().minCoeff();
        const double structured = engine::smallestBorderedSingularValue(h, x, lower, upper);
        // Rounding alone sets the figure of a singular matrix: there both are zero to double precision.
        QVERIFY2(std::fabs(structured - plain) <= 2e-9 * plain + 1e-14,
                 qPrintable(QStringLiteral("%1 against %2").arg(structured, 0, 'g', 17).arg(plain, 0, 'g', 17)));
    }

    // Linear constraints are more border rows: one that binds, one off its bound, or both, on a
    // Hessian that may be singular, against the plain SVD of the whole matrix.
    void borderedSingularValueWithConstraintsMatchesAPlainSvd_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("seed");
        QTest::addColumn<bool>("binding");
        QTest::addColumn<bool>("loose");
        QTest::addColumn<bool>("singular");
        for (int size : {2, 5, 12})
            for (int seed : {1, 2, 3}) {
                QTest::newRow(qPrintable(QStringLiteral("%1, one that binds, seed %2").arg(size).arg(seed)))
                    << size << seed << true << false << false;
                QTest::newRow(qPrintable(QStringLiteral("%1, one off its bound, seed %2").arg(size).arg(seed)))
                    << size << seed << false << true << false;
                QTest::newRow(qPrintable(QStringLiteral("%1, both, seed %2").arg(size).arg(seed)))
                    << size << seed << true << true << false;
            }
        QTest::newRow("singular Hessian, both") << 5 << 7 << true << true << true;
    }

    void borderedSingularValueWithConstraintsMatchesAPlainSvd()
    {
        QFETCH(int, size);
        QFETCH(int, seed);
        QFETCH(bool, binding);
        QFETCH(bool, loose);
        QFETCH(bool, singular);
        std::mt19937_64 random(std::uint64_t(seed) * 104729);
        std::uniform_real_distribution<double> uniform(0.0, 1.0);
        const Eigen::Index k = size;
        Eigen::MatrixXd a(k, k);
        for (Eigen::Index i = 0; i < k; ++i)
            for (Eigen::Index j = 0; j < k; ++j)
                a(i, j) = uniform(random) * 4.0 - 2.0;
        Eigen::MatrixXd h = a * a.transpose() + 0.01 * Eigen::MatrixXd::Identity(k, k);
        if (singular) {
            h.row(1) = h.row(0);
            h.col(1) = h.col(0);
        }
        Eigen::VectorXd x(k), lower(k), upper(k);
        for (Eigen::Index i = 0; i < k; ++i) {
            lower[i] = -1.0 - 10.0 * uniform(random);
            upper[i] = 0.1 + 5.0 * uniform(random);
            x[i] = lower[i] + (upper[i] - lower[i]) * uniform(random);
        }
        const Eigen::Index count = Eigen::Index(binding) + Eigen::Index(loose);
        Eigen::MatrixXd constraints(count, k);
        Eigen::VectorXd slack(count);
        for (Eigen::Index r = 0; r < count; ++r) {
            for (Eigen::Index j = 0; j < k; ++j)
                constraints(r, j) = uniform(random) * 2.0 - 1.0;
            slack[r] = binding && r == 0 ? 0.0 : 0.5 + 3.0 * uniform(random);
        }
        const double plain = Eigen::JacobiSVD<Eigen::MatrixXd>(borderedMatrix(h, x, lower, upper, constraints, slack))
                                 .singularValues()
                                 .minCoeff();
        const double structured = engine::smallestBorderedSingularValue(h, x, lower, upper, constraints, slack);
        QVERIFY2(std::fabs(structured - plain) <= 2e-9 * plain + 1e-14,
                 qPrintable(QStringLiteral("%1 against %2").arg(structured, 0, 'g', 17).arg(plain, 0, 'g', 17)));
    }

    // Each definition from the one before, 8,000 deep, ending as the time difference itself.
    void aLongChainOfDefinitions()
    {
        constexpr int length = 8000;
        QByteArray expressions = "t0 = time_diff\n";
        for (int i = 1; i <= length; ++i)
            expressions += "t" + QByteArray::number(i) + " = t" + QByteArray::number(i - 1) + " * 1\n";
        const QByteArray model =
            binaryModelWith("ASC_2 * one + B_TIME * t" + QByteArray::number(length) + " + B_COST * cost_diff + B_AGE * age",
                            expressions);
        QTemporaryDir directory;
        const auto estimated = estimateText(directory, model, engineCase("binary.dat"));
        QVERIFY(std::fabs(estimated->result.finalLogLikelihood - binaryLogLikelihood) <= 1e-3);
        for (const BinaryFigure &figure : binaryFigures)
            QVERIFY2(closeRelative(figuresOf(*estimated, figure.name)->value, figure.value, 1e-4), figure.name);
    }

    // 100,000 terms on four parameters: each variable counted 25,000 times, so that each estimate
    // and standard error is the reference's divided by 25,000.
    void aUtilityOfAHundredThousandTerms()
    {
        constexpr int repeats = 25000;
        QByteArray utility;
        for (int i = 0; i < repeats; ++i)
            utility += QByteArray(i ? " + " : "") + "ASC_2 * one + B_TIME * time_diff + B_COST * cost_diff + B_AGE * age";
        QByteArray model = binaryModelWith(utility, "");
        model.replace("-10 10", "-1 1");
        QTemporaryDir directory;
        const auto estimated = estimateText(directory, model, engineCase("binary.dat"));
        QVERIFY(std::fabs(estimated->result.finalLogLikelihood - binaryLogLikelihood) <= 1e-3);
        for (const BinaryFigure &figure : binaryFigures) {
            const auto figures = figuresOf(*estimated, figure.name);
            QVERIFY2(closeRelative(figures->value * repeats, figure.value, 1e-4), figure.name);
            QVERIFY2(closeRelative(figures->standardError * repeats, figure.standardError, 1e-4), figure.name);
        }
    }

    // 600 coefficients, each bounded, on 2,000 rows drawn from a logit: the run ends with its report,
    // a row for every estimate.
    void sixHundredBoundedParameters()
    {
        constexpr int parameters = 600, rows = 2000;
        QTemporaryDir directory;
        std::mt19937_64 random(20261217);
        std::normal_distribution<double> normal;
        std::uniform_real_distribution<double> uniform(0.0, 1.0);
        std::vector<double> truth(parameters);
        for (int p = 0; p < parameters; ++p)
            truth[size_t(p)] = 0.05 * normal(random);
        QByteArray data = "choice";
        for (int p = 0; p < parameters; ++p)
            data += " x" + QByteArray::number(p);
        data += "\n";
        char number[32];
        for (int n = 0; n < rows; ++n) {
            QByteArray line;
            double v = 0.0;
            for (int p = 0; p < parameters; ++p) {
                const double x = normal(random);
                v += truth[size_t(p)] * x;
                std::snprintf(number, sizeof number, " %.6f", x);
                line += number;
            }
            const int chosen = uniform(random) < 1.0 / (1.0 + std::exp(-v)) ? 2 : 1;
            data += QByteArray::number(chosen) + line + "\n";
        }
        QFile file(directory.filePath("wide.dat"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(data);
        file.close();

        QByteArray model = "[Choice]\nchoice\n[Beta]\n";
        QByteArray utility;
        for (int p = 0; p < parameters; ++p) {
            model += "B" + QByteArray::number(p) + " 0 -20 20 0\n";
            utility += QByteArray(p ? " + " : "") + "B" + QByteArray::number(p) + " * x" + QByteArray::number(p);
        }
        model += "[Utilities]\n1 First one $NONE\n2 Second one " + utility + "\n[Expressions]\none = 1\n[Model]\n$MNL\n";
        QFile modelFile(directory.filePath("wide.mod"));
        QVERIFY(modelFile.open(QIODevice::WriteOnly));
        modelFile.write(model);
        modelFile.close();

        const EngineRunOutcome outcome = runEngineIn(directory.path(), "wide", "wide.dat");
        QCOMPARE(outcome.status, 0);
        QVERIFY(outcome.report.contains("Smallest singular value of the hessian: "));
        const qsizetype from = outcome.report.indexOf("Utility parameters"),
                        to = outcome.report.indexOf("Utility functions");
        QVERIFY(from > 0 && to > from);
        QCOMPARE(outcome.report.mid(from, to - from).count("\nB"), parameters);
    }
};

QTEST_GUILESS_MAIN(TestEngineSizes)
#include "tst_engine_sizes.moc"
