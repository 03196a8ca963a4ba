#include "SyntheticSample.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <stdexcept>

namespace enginebench {

namespace {

struct FileCloser {
    void operator()(std::FILE *file) const { std::fclose(file); }
};

class Uniform {
public:
    explicit Uniform(unsigned seed) : engine_(seed) {}
    double operator()(double low = 0.0, double high = 1.0)
    {
        return low + (high - low) * ((double(engine_() >> 11) + 0.5) * 0x1.0p-53);
    }

private:
    std::mt19937_64 engine_;
};

constexpr int kExtraColumns = 12; // survey columns the model does not use

} // namespace

void writeSample(const std::string &path, std::size_t rows, SampleKind kind, unsigned seed)
{
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file)
        throw std::runtime_error("cannot write " + path);
    std::fputs("id\tchoice\ttt1\ttt2\ttt3\tc1\tc2\tc3\tav1\tav2\tav3\tinc\tage\tmale", file.get());
    for (int k = 1; k <= kExtraColumns; ++k)
        std::fprintf(file.get(), "\tq%d", k);
    std::fputc('\n', file.get());

    Uniform u(seed);
    const double mu = kind == SampleKind::Nested ? 1.7 : 1.0;
    const bool nonLinear = kind == SampleKind::NonLinear || kind == SampleKind::LinearFloor;
    // -1.1 * tt - 0.3 * c, or -exp(0.1) * tt - 0.3 * (c^0.5 - 1) / 0.5
    const auto generic = [&](double tt, double c) {
        return nonLinear ? -std::exp(0.1) * tt - 0.3 * (std::sqrt(c) - 1.0) / 0.5 : -1.1 * tt - 0.3 * c;
    };
    for (std::size_t n = 1; n <= rows; ++n) {
        double tt[3], c[3];
        for (int j = 0; j < 3; ++j) {
            tt[j] = u(0.1, 2.5);
            c[j] = u(0.5, 9.0);
        }
        const int inc = 1 + int(u() * 5), age = 18 + int(u() * 60), male = u() < 0.5;
        const int av1 = u() < 0.9 ? 1 : 0;
        const double v[3] = {generic(tt[0], c[0]) + 0.4 * male, -0.5 + generic(tt[1], c[1]) + 0.15 * inc,
                             0.2 + generic(tt[2], c[2]) + 0.1 * inc - 0.01 * age};
        const double s = std::exp(mu * v[1]) + std::exp(mu * v[2]);
        const double car = av1 ? std::exp(v[0]) : 0.0;
        const double g = car + std::pow(s, 1.0 / mu);
        const double pCar = car / g, pBus = std::pow(s, 1.0 / mu) / g * std::exp(mu * v[1]) / s;
        const double draw = u();
        const int choice = draw < pCar ? 1 : draw < pCar + pBus ? 2 : 3;
        std::fprintf(file.get(), "%zu\t%d\t%.6f\t%.6f\t%.6f\t%.5f\t%.5f\t%.5f\t%d\t1\t1\t%d\t%d\t%d", n, choice, tt[0],
                     tt[1], tt[2], c[0], c[1], c[2], av1, inc, age, male);
        for (int k = 0; k < kExtraColumns; ++k)
            std::fprintf(file.get(), "\t%.6f", u(-100.0, 100.0));
        std::fputc('\n', file.get());
    }
    if (std::ferror(file.get()))
        throw std::runtime_error("cannot write " + path);
}

std::string modelText(SampleKind kind)
{
    const bool nonLinear = kind == SampleKind::NonLinear;
    std::string text = "[ModelDescription]\n\"Benchmark mode choice\"\n[Choice]\nchoice\n[Beta]\n"
                       "ASC_CAR 0 -10 10 1\nASC_BUS 0 -10 10 0\nASC_RAIL 0 -10 10 0\n";
    text += nonLinear ? "B_TIME_LOG 0 -10 10 0\nLAMBDA 1 0.05 3 0\n" : "B_TIME 0 -10 10 0\n";
    text += "B_COST 0 -10 10 0\nB_MALE_CAR 0 -10 10 0\nB_INC_BUS 0 -10 10 0\nB_INC_RAIL 0 -10 10 0\n"
            "B_AGE_RAIL 0 -10 10 0\n[Utilities]\n";
    const std::string heads[3] = {"1 Car av1 ASC_CAR * one", "2 Bus av2 ASC_BUS * one", "3 Rail av3 ASC_RAIL * one"};
    const std::string tails[3] = {" + B_MALE_CAR * male", " + B_INC_BUS * inc", " + B_INC_RAIL * inc + B_AGE_RAIL * age"};
    const std::string cost = kind == SampleKind::LinearFloor ? "bc" : "c";
    for (int j = 0; j < 3; ++j) {
        const std::string k = std::to_string(j + 1);
        text += heads[j] + (nonLinear ? "" : " + B_TIME * tt" + k + " + B_COST * " + cost + k) + tails[j] + "\n";
    }
    if (nonLinear) {
        text += "[GeneralizedUtilities]\n";
        for (int j = 1; j <= 3; ++j) {
            const std::string k = std::to_string(j);
            text += k + " - exp( B_TIME_LOG ) * tt" + k + " + B_COST * ( c" + k + " ^ LAMBDA - 1 ) / LAMBDA\n";
        }
    }
    text += "[Expressions]\none = 1\n";
    if (kind == SampleKind::LinearFloor)
        for (int j = 1; j <= 3; ++j)
            text += "bc" + std::to_string(j) + " = ( c" + std::to_string(j) + " ^ 0.5 - 1 ) / 0.5\n";
    text += "[Model]\n";
    return text + (kind == SampleKind::Nested ? "$NL\n[NLNests]\nPUBLIC 1 1 10 0 2 3\nPRIVATE 1 1 10 1 1\n" : "$MNL\n");
}

} // namespace enginebench
