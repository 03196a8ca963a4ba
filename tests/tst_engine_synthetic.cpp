// Samples drawn from models with known parameters: the estimates must find them again.

#include "EngineCases.h"

#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

// Uniform on (0, 1) from the standard engine, whose sequence the standard fixes (the library's
// distributions may differ between platforms; this does not).
class Draws {
public:
    explicit Draws(std::uint64_t seed) : engine_(seed) {}
    // The top 53 bits of the 64-bit draw, offset by half a step and scaled by 2^-53, give a value
    // strictly inside (0, 1). The smallest is 0.5·2^-53 and the largest is (2^53 − 0.5)·2^-53, so
    // neither 0 nor 1 is ever returned.
    double uniform() { return (double(engine_() >> 11) + 0.5) * 0x1.0p-53; }
    double uniform(double low, double high) { return low + (high - low) * uniform(); }

private:
    std::mt19937_64 engine_;
};

// The defaults are the true parameters of the nested case; estimatesFindTheTruth resets nestMu,
// lambda and scale2 for the other model kinds before drawing.
struct Truth {
    double ascBus = -0.4, ascRail = 0.3, time = -1.1, cost = -0.35;
    double nestMu = 1.8; // public transport nest {bus, rail}; 1 gives a multinomial logit
    double lambda = 1.0; // Box-Cox transform of the cost; 1 leaves it linear
    double scale2 = 1.0; // of the utilities of the rows of the second source
};

// Chooses both the model text written by modelText and the changes made to Truth before the sample
// is drawn.
enum class ModelKind { Logit, Nested, Generalized };

// (c ^ lambda - 1) / lambda, the cost itself where lambda is 1 (the constant cancels in every utility).
double boxCox(double c, double lambda)
{
    return lambda == 1.0 ? c : (std::pow(c, lambda) - 1.0) / lambda;
}

// P(i) of the nested logit with the car alone and bus, rail in one nest (mu = 1 at the root).
std::vector<double> probabilities(const double v[3], double nestMu)
{
    // s sums the nest's exponentials scaled by mu, and s^(1/mu) is the nest's share of the
    // denominator g. With mu = 1 this is a plain logit. With all utilities 0 and mu = 1.8: s = 2,
    // s^(1/1.8) ≈ 1.47, g ≈ 2.47, giving car ≈ 0.405 and bus, rail ≈ 0.298 each.
    const double s = std::exp(nestMu * v[1]) + std::exp(nestMu * v[2]);
    const double g = std::exp(v[0]) + std::pow(s, 1.0 / nestMu);
    const double nest = std::pow(s, 1.0 / nestMu) / g;
    return {std::exp(v[0]) / g, nest * std::exp(nestMu * v[1]) / s, nest * std::exp(nestMu * v[2]) / s};
}

// Writes a header and one text row per observation. Each row takes six uniforms (time then cost,
// alternative by alternative) and then one more for the choice, so a seed fixes the whole sample.
QByteArray drawSample(const Truth &truth, int rows, std::uint64_t seed)
{
    Draws draws(seed);
    QByteArray data = "choice t1 t2 t3 c1 c2 c3 source\n";
    char line[160];
    for (int n = 0; n < rows; ++n) {
        double t[3], c[3];
        for (int j = 0; j < 3; ++j) {
            t[j] = draws.uniform(0.2, 2.0);
            c[j] = draws.uniform(0.5, 6.0);
        }
        // Rows alternate between sources 1 and 2, so each source holds half the sample.
        const int source = n % 2 + 1;
        // The scale multiplies the whole utility of every alternative in source-2 rows.
        const double scale = source == 2 ? truth.scale2 : 1.0;
        const double v[3] = {scale * (truth.time * t[0] + truth.cost * boxCox(c[0], truth.lambda)),
                             scale * (truth.ascBus + truth.time * t[1] + truth.cost * boxCox(c[1], truth.lambda)),
                             scale * (truth.ascRail + truth.time * t[2] + truth.cost * boxCox(c[2], truth.lambda))};
        const std::vector<double> p = probabilities(v, truth.nestMu);
        const double u = draws.uniform();
        // Inverse of the cumulative probabilities. Below p[0] gives the car (1), below p[0] + p[1]
        // gives the bus (2), and otherwise the rail (3). These numbers are the alternative ids of
        // the model texts.
        const int chosen = u < p[0] ? 1 : u < p[0] + p[1] ? 2 : 3;
        // %.17g writes enough digits for each double to read back as the same value.
        std::snprintf(line, sizeof line, "%d %.17g %.17g %.17g %.17g %.17g %.17g %d\n", chosen, t[0], t[1], t[2], c[0], c[1],
                      c[2], source);
        data += line;
    }
    return data;
}

// ASC_CAR is the one Beta row whose last field is 1 where the estimated ones have 0. The truth has
// no counterpart for it because the car gets no constant.
QByteArray modelText(ModelKind kind)
{
    // The time coefficient is written as −exp(B_TIME_LOG), which keeps it negative. The cost takes
    // the Box-Cox form with LAMBDA starting at 1 inside [0.05, 3]. The [Scale] row of group 2 is
    // what is reported as Scale2.
    if (kind == ModelKind::Generalized)
        return "[Choice]\nchoice\n[Beta]\nASC_CAR 0 -10 10 1\nASC_BUS 0 -10 10 0\nASC_RAIL 0 -10 10 0\n"
               "B_TIME_LOG 0 -10 10 0\nB_COST 0 -10 10 0\nLAMBDA 1 0.05 3 0\n[Utilities]\n"
               "1 Car one $NONE\n2 Bus one ASC_BUS * one\n3 Rail one ASC_RAIL * one\n[GeneralizedUtilities]\n"
               "1 - exp( B_TIME_LOG ) * t1 + B_COST * ( c1 ^ LAMBDA - 1 ) / LAMBDA\n"
               "2 - exp( B_TIME_LOG ) * t2 + B_COST * ( c2 ^ LAMBDA - 1 ) / LAMBDA\n"
               "3 - exp( B_TIME_LOG ) * t3 + B_COST * ( c3 ^ LAMBDA - 1 ) / LAMBDA\n"
               "[Expressions]\none = 1\n[Group]\nsource\n[Scale]\n1 1 1 1 1\n2 1 0.1 10 0\n[Model]\n$MNL\n";
    QByteArray text = "[Choice]\nchoice\n[Beta]\nASC_CAR 0 -10 10 1\nASC_BUS 0 -10 10 0\nASC_RAIL 0 -10 10 0\n"
                      "B_TIME 0 -10 10 0\nB_COST 0 -10 10 0\n[Utilities]\n"
                      "1 Car one ASC_CAR * one + B_TIME * t1 + B_COST * c1\n"
                      "2 Bus one ASC_BUS * one + B_TIME * t2 + B_COST * c2\n"
                      "3 Rail one ASC_RAIL * one + B_TIME * t3 + B_COST * c3\n"
                      "[Expressions]\none = 1\n[Model]\n";
    if (kind == ModelKind::Logit)
        return text + "$MNL\n";
    // Bus and rail (alternatives 2 and 3) form the PUBLIC nest, whose parameter is checked against
    // nestMu. The car sits alone in PRIVATE.
    return text + "$NL\n[NLNests]\nPUBLIC 1 1 10 0 2 3\nPRIVATE 1 1 10 1 1\n";
}

} // namespace

class TestEngineSynthetic : public QObject {
    Q_OBJECT

private slots:
    // Each estimate lies within three of its standard errors of the truth (a two-sided test at
    // about 0.3 %), and the standard errors are the size the sample size makes them.
    void estimatesFindTheTruth_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("rows");
        QTest::newRow("multinomial logit") << int(ModelKind::Logit) << 20000;
        QTest::newRow("nested logit") << int(ModelKind::Nested) << 20000;
        QTest::newRow("lognormal time, Box-Cox cost, a second source scaled") << int(ModelKind::Generalized) << 20000;
    }

    void estimatesFindTheTruth()
    {
        QFETCH(int, kind);
        QFETCH(int, rows);
        const bool nested = ModelKind(kind) == ModelKind::Nested;
        const bool generalized = ModelKind(kind) == ModelKind::Generalized;
        Truth truth;
        // The logit and generalized kinds are drawn from a plain logit, since their model texts
        // have no nests.
        if (!nested)
            truth.nestMu = 1.0;
        if (generalized) {
            truth.lambda = 0.5;
            // Only the generalized text has a [Scale] section. The other kinds keep scale2 at 1,
            // so the source column leaves their utilities unchanged.
            truth.scale2 = 0.6;
        }
        QTemporaryDir directory;
        const QString dataPath = directory.filePath("synthetic.dat");
        QFile data(dataPath);
        QVERIFY(data.open(QIODevice::WriteOnly));
        // Each kind draws from its own seed: 17 for nested, 41 for generalized, 29 for logit.
        data.write(drawSample(truth, rows, nested ? 17 : generalized ? 41 : 29));
        data.close();

        engine::EstimatedModel estimated;
        engine::prepareEstimation(estimated, modelText(ModelKind(kind)).toStdString(), "synthetic.mod", engine::EngineSettings(),
                                  dataPath.toStdString(), [](const std::string &) {});
        engine::estimatePrepared(estimated, engine::EngineSettings(), [](const engine::IterationReport &) {});
        // The run must end on exactly this diagnostic; the message is shown on failure.
        QVERIFY2(estimated.result.diagnostic == "Convergence reached...", estimated.result.diagnostic.c_str());

        std::vector<std::pair<const char *, double>> expected{
            {"ASC_BUS", truth.ascBus}, {"ASC_RAIL", truth.ascRail}, {"B_COST", truth.cost}};
        if (generalized)
            expected.insert(expected.end(), {{"B_TIME_LOG", std::log(-truth.time)}, {"LAMBDA", truth.lambda},
                                             {"Scale2", truth.scale2}});
        else
            expected.push_back({"B_TIME", truth.time});
        if (nested)
            expected.push_back({"PUBLIC", truth.nestMu});
        for (const auto &[name, value] : expected) {
            const auto figures = figuresOf(estimated, name);
            QVERIFY(figures);
            const QString context = QStringLiteral("%1: %2 (std err %3), truth %4")
                                        .arg(name).arg(figures->value).arg(figures->standardError).arg(value);
            // A distance of three standard errors or more fails the row.
            QVERIFY2(std::fabs(figures->value - value) < 3.0 * figures->standardError, qPrintable(context));
            // With 20,000 rows every standard error must fall below 0.2, and a zero error fails
            // too.
            QVERIFY2(figures->standardError > 0.0 && figures->standardError < 0.2, qPrintable(context));
            // A well-specified model: the robust errors agree with the ordinary ones.
            QVERIFY2(std::fabs(figures->robustStandardError / figures->standardError - 1.0) < 0.1, qPrintable(context));
        }
    }

    // The result does not depend on how many threads share the work: blocks are summed in order.
    void resultsDoNotDependOnTheThreads()
    {
        QTemporaryDir directory;
        const QString dataPath = directory.filePath("synthetic.dat");
        QFile data(dataPath);
        QVERIFY(data.open(QIODevice::WriteOnly));
        // The default Truth is the nested one with mu = 1.8, matching the Nested model estimated
        // below.
        data.write(drawSample(Truth(), 30000, 5));
        data.close();
        std::vector<double> first;
        for (int threads : {1, 2, 3, 8}) {
            engine::EngineSettings settings;
            settings.threads = threads;
            engine::EstimatedModel estimated;
            engine::prepareEstimation(estimated, modelText(ModelKind::Nested).toStdString(), "synthetic.mod", settings,
                                      dataPath.toStdString(), [](const std::string &) {});
            engine::estimatePrepared(estimated, settings, [](const engine::IterationReport &) {});
            std::vector<double> values(estimated.result.values.data(),
                                       estimated.result.values.data() + estimated.result.values.size());
            values.push_back(estimated.result.finalLogLikelihood);
            // The standard error of the first parameter is the square root of the first diagonal
            // entry of the covariance.
            values.push_back(std::sqrt(estimated.result.covariance.matrix(0, 0)));
            if (first.empty())
                first = values;
            else
                QVERIFY2(values == first, qPrintable(QString::number(threads)));
        }
    }
};

QTEST_GUILESS_MAIN(TestEngineSynthetic)
#include "tst_engine_synthetic.moc"
