#include "CoefficientPlot.h"

#include <QBuffer>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kMargin = 8;
constexpr int kLegendHeight = 18;
constexpr int kAxisHeight = 22;
constexpr int kPointSize = 5;

bool hasInterval(const ReportParameter &parameter)
{
    return !std::isnan(parameter.preferredStdErr());
}

const ReportParameter *parameterIn(const PlotSeries &series, const QString &name)
{
    for (const ReportParameter &parameter : series.parameters) {
        if (parameter.name == name)
            return &parameter;
    }
    return nullptr;
}

// 1, 2 or 5 times a power of ten, about a fifth of the span.
double tickStep(double span)
{
    const double rough = span / 5;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (double factor : {1.0, 2.0, 5.0}) {
        if (factor * power >= rough)
            return factor * power;
    }
    return 10 * power;
}

} // namespace

CoefficientPlot::CoefficientPlot(QWidget *parent) : QWidget(parent)
{
    setMinimumSize(160, 120);
}

void CoefficientPlot::setSeries(const QList<PlotSeries> &series)
{
    series_.clear();
    rowNames_.clear();
    for (const PlotSeries &given : series) {
        PlotSeries shown{given.label, {}};
        for (const ReportParameter &parameter : given.parameters) {
            if (parameter.fixed || std::isnan(parameter.value))
                continue;
            shown.parameters.append(parameter);
            if (!rowNames_.contains(parameter.name))
                rowNames_.append(parameter.name);
        }
        series_.append(shown);
    }
    update();
}

CoefficientPlot::Range CoefficientPlot::valueRange() const
{
    Range range{0.0, 0.0};
    for (const PlotSeries &series : series_) {
        for (const ReportParameter &parameter : series.parameters) {
            const double half = hasInterval(parameter) ? kZ95 * parameter.preferredStdErr() : 0.0;
            range.low = std::min(range.low, parameter.value - half);
            range.high = std::max(range.high, parameter.value + half);
        }
    }
    const double pad = std::max(range.high - range.low, 1e-9) * 0.05;
    return {range.low - pad, range.high + pad};
}

int CoefficientPlot::labelWidth() const
{
    const QFontMetrics metrics(font());
    int width = 0;
    for (const QString &name : rowNames_)
        width = std::max(width, metrics.horizontalAdvance(name));
    return width;
}

QRect CoefficientPlot::plotArea(const QRect &bounds) const
{
    const int left = bounds.left() + kMargin + labelWidth() + kMargin;
    const int top = bounds.top() + kMargin + kLegendHeight;
    const int right = bounds.right() - kMargin;
    const int bottom = bounds.bottom() - kAxisHeight;
    return QRect(QPoint(left, top), QPoint(std::max(left + 1, right), std::max(top + 1, bottom)));
}

int CoefficientPlot::rowY(const QRect &bounds, int row, int seriesIndex) const
{
    const QRect area = plotArea(bounds);
    const double rowHeight = double(area.height()) / std::max<qsizetype>(1, rowNames_.size());
    const double centre = area.top() + (row + 0.5) * rowHeight;
    if (series_.size() < 2)
        return int(std::lround(centre));
    const double offset = rowHeight / 5;
    return int(std::lround(centre + (seriesIndex == 0 ? -offset : offset)));
}

void CoefficientPlot::render(QPainter &painter, const QRect &bounds) const
{
    painter.save();
    painter.fillRect(bounds, Qt::white);
    painter.setFont(font());
    const QFontMetrics metrics(font());
    if (rowNames_.isEmpty()) {
        painter.setPen(Qt::darkGray);
        painter.drawText(bounds, Qt::AlignCenter, tr("No estimated parameters to plot"));
        painter.restore();
        return;
    }
    const QRect area = plotArea(bounds);
    const Range range = valueRange();
    const auto xOf = [&](double value) {
        return area.left() + int(std::lround((value - range.low) / (range.high - range.low) * area.width()));
    };

    // Ticks and their values under the plot.
    painter.setPen(QColor(0xd0, 0xd0, 0xd0));
    const double step = tickStep(range.high - range.low);
    for (double tick = std::ceil(range.low / step) * step; tick <= range.high; tick += step) {
        const int x = xOf(tick);
        painter.setPen(QColor(0xe4, 0xe4, 0xe4));
        painter.drawLine(x, area.top(), x, area.bottom());
        painter.setPen(Qt::black);
        const QString text = QString::number(std::abs(tick) < step / 1000 ? 0.0 : tick, 'g', 4);
        painter.drawText(QRect(x - 40, area.bottom() + 4, 80, kAxisHeight - 4), Qt::AlignHCenter | Qt::AlignTop, text);
    }
    painter.setPen(Qt::black);
    painter.drawLine(area.bottomLeft(), area.bottomRight());

    painter.setPen(QPen(kZeroColor, 1));
    painter.drawLine(xOf(0.0), area.top(), xOf(0.0), area.bottom());

    for (int row = 0; row < rowNames_.size(); ++row) {
        const int y = rowY(bounds, row, 0);
        painter.setPen(Qt::black);
        painter.drawText(QRect(bounds.left() + kMargin, y - metrics.height(), area.left() - bounds.left() - 2 * kMargin,
                               2 * metrics.height()),
                         Qt::AlignRight | Qt::AlignVCenter, rowNames_[row]);
        for (int s = 0; s < series_.size(); ++s) {
            const ReportParameter *parameter = parameterIn(series_[s], rowNames_[row]);
            if (!parameter)
                continue;
            const QColor color = kSeriesColors[s % kSeriesColors.size()];
            const int ys = rowY(bounds, row, s);
            if (hasInterval(*parameter)) {
                const double half = kZ95 * parameter->preferredStdErr();
                painter.setPen(QPen(color, 3, Qt::SolidLine, Qt::FlatCap));
                painter.drawLine(xOf(parameter->value - half), ys, xOf(parameter->value + half), ys);
            }
            painter.fillRect(QRect(xOf(parameter->value) - kPointSize / 2, ys - kPointSize / 2, kPointSize, kPointSize),
                             color);
        }
    }

    // The legend: one coloured mark and label per run.
    int x = area.left();
    for (int s = 0; s < series_.size(); ++s) {
        const QColor color = kSeriesColors[s % kSeriesColors.size()];
        const int y = bounds.top() + kMargin + kLegendHeight / 2;
        painter.fillRect(QRect(x, y - 2, 14, 4), color);
        painter.setPen(Qt::black);
        const QString label = series_[s].label;
        painter.drawText(QPoint(x + 18, y + metrics.ascent() / 2 - 1), label);
        x += 18 + metrics.horizontalAdvance(label) + 16;
    }
    painter.restore();
}

QImage CoefficientPlot::toImage(const QSize &size) const
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    render(painter, image.rect());
    return image;
}

QByteArray CoefficientPlot::toSvg(const QSize &size) const
{
    QBuffer buffer;
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(size);
    svg.setViewBox(QRect(QPoint(0, 0), size));
    svg.setTitle(tr("Coefficient plot"));
    {
        QPainter painter(&svg);
        render(painter, QRect(QPoint(0, 0), size));
    }
    return buffer.data();
}

void CoefficientPlot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    render(painter, rect());
}
