#include "Report.h"

#include <QString>
#include <algorithm>

namespace {

constexpr double kMegabyte = 1e6;

struct Target {
    QString figure;
    QString sizeLabel;
    std::optional<double> value; // empty: not measured here
    double limit;
    QString unit;                // empty for a plain ratio
};

QString number(double value, int decimals = 2)
{
    return QString::number(value, 'f', decimals);
}

QString spread(const Summary &s, int decimals)
{
    return QStringLiteral("%1 (%2–%3)").arg(number(s.median, decimals), number(s.min, decimals),
                                             number(s.max, decimals));
}

QString sizeLabel(const SizeFigures &size)
{
    return QStringLiteral("%1 MB").arg(size.megabytes);
}

void printFigures(QTextStream &out, const std::vector<SizeFigures> &sizes)
{
    out << "| size | figure | measured: median (min–max) | floor: median (min–max) |\n"
           "|---|---|---|---|\n";
    for (const SizeFigures &size : sizes) {
        const QString label = sizeLabel(size);
        out << "| " << label << " | load, ms | " << spread(size.load, 1) << " | "
            << spread(size.loadFloor, 1) << " |\n";
        out << "| " << label << " | save, ms | " << spread(size.save, 1) << " | "
            << spread(size.saveFloor, 1) << " |\n";
        out << "| " << label << " | estimate, ms | " << spread(size.estimate, 1) << " | "
            << spread(size.estimateFloor, 1) << " |\n";
        out << "| " << label << " | engine alone, ms | " << spread(size.engineAlone, 1) << " | — |\n";
        out << "| " << label << " | peak memory, MB | ";
        if (size.peakBytes && size.baselineBytes)
            out << number(*size.peakBytes / kMegabyte, 1) << " (window alone "
                << number(*size.baselineBytes / kMegabyte, 1) << ")";
        else
            out << "not measured on this platform";
        out << " | file " << number(size.fileBytes / kMegabyte, 1) << " |\n";
        out << "| " << label << " | caret query, µs | " << spread(size.caretMicroseconds, 2)
            << " | — |\n";
        out << "| " << label << " | keystroke, ms | " << spread(size.keystrokeMilliseconds, 2)
            << " | — |\n";
    }
}

std::vector<Target> targetsOf(const std::vector<SizeFigures> &sizes)
{
    std::vector<Target> targets;
    for (const SizeFigures &size : sizes) {
        const QString label = sizeLabel(size);
        targets.push_back({"load ÷ floor", label, size.load.median / size.loadFloor.median, 1.15, {}});
        targets.push_back({"save ÷ floor", label, size.save.median / size.saveFloor.median, 1.5, {}});
        targets.push_back({"estimate ÷ floor", label,
                           size.estimate.median / size.estimateFloor.median, 1.5, {}});
        std::optional<double> memory;
        if (size.peakBytes)
            memory = double(*size.peakBytes) / double(size.fileBytes);
        targets.push_back({"peak memory ÷ file size", label, memory, 3, {}});
        targets.push_back({"caret query", label, size.caretMicroseconds.median, 20, " µs"});
        targets.push_back({"keystroke", label, size.keystrokeMilliseconds.median, 2, " ms"});
    }

    // Growth from the smallest file to the largest: per-MB figures at the
    // largest divided by those at the smallest; linear is 1.
    if (sizes.size() >= 2) {
        const SizeFigures &small = sizes.front();
        const SizeFigures &large = sizes.back();
        const QString label = sizeLabel(small) + " → " + sizeLabel(large);
        const auto perMegabyte = [](double value, const SizeFigures &size) {
            return value / (size.fileBytes / kMegabyte);
        };
        targets.push_back({"load time per MB, growth", label,
                           perMegabyte(large.load.median, large) / perMegabyte(small.load.median, small),
                           1.1, {}});
        std::optional<double> memory;
        if (small.peakBytes && large.peakBytes)
            memory = perMegabyte(double(*large.peakBytes), large) / perMegabyte(double(*small.peakBytes), small);
        targets.push_back({"peak memory per MB, growth", label, memory, 1.1, {}});
    }
    return targets;
}

} // namespace

Summary summarize(std::vector<double> samples)
{
    if (samples.empty())
        return {};
    std::sort(samples.begin(), samples.end());
    const size_t middle = samples.size() / 2;
    const double median = samples.size() % 2 ? samples[middle]
                                              : (samples[middle - 1] + samples[middle]) / 2;
    return {median, samples.front(), samples.back()};
}

// Costs that do not grow with the file, beside the figures they weigh on.
void printFixedCosts(QTextStream &out, const std::vector<SizeFigures> &sizes)
{
    out << "\nFixed costs:\n";
    for (const SizeFigures &size : sizes) {
        out << "- " << sizeLabel(size) << ": the engine alone takes " << number(size.engineAlone.median, 1)
            << " ms of the estimate; without it, estimate ÷ floor is "
            << number((size.estimate.median - size.engineAlone.median) / size.estimateFloor.median);
        if (size.peakBytes && size.baselineBytes) {
            out << "; the window alone holds " << number(*size.baselineBytes / kMegabyte, 1)
                << " MB, the load adds "
                << number(double(*size.peakBytes - *size.baselineBytes) / double(size.fileBytes))
                << " × the file";
        }
        out << ".\n";
    }
}

bool printReport(QTextStream &out, const std::vector<SizeFigures> &sizes)
{
    out << "Medians, with the least and the greatest, of";
    for (const SizeFigures &size : sizes)
        out << (&size == &sizes.front() ? " " : ", ") << size.runs << " runs at " << sizeLabel(size);
    out << ".\n\n";
    printFigures(out, sizes);

    out << "\n| size | figure | measured | target | met |\n|---|---|---|---|---|\n";
    int met = 0;
    const std::vector<Target> targets = targetsOf(sizes);
    for (const Target &target : targets) {
        const bool ok = target.value && *target.value <= target.limit;
        met += ok ? 1 : 0;
        out << "| " << target.sizeLabel << " | " << target.figure << " | "
            << (target.value ? number(*target.value) + target.unit : QStringLiteral("not measured"))
            << " | ≤ " << number(target.limit) << target.unit << " | " << (ok ? "yes" : "no") << " |\n";
    }
    out << "\ntargets met: " << met << " of " << targets.size() << "\n";
    printFixedCosts(out, sizes);
    out.flush();
    return met == int(targets.size());
}
