#include "OutputTail.h"

OutputTail::OutputTail(int maxLines, int maxLineBytes)
    : maxLines_(maxLines), maxLineBytes_(maxLineBytes)
{
}

void OutputTail::append(QByteArrayView bytes)
{
    while (!bytes.isEmpty()) {
        const qsizetype end = bytes.indexOf('\n');
        const QByteArrayView piece = end < 0 ? bytes : bytes.first(end);
        const qsizetype room = maxLineBytes_ - partial_.size();
        if (piece.size() > room)
            partialCut_ = true;
        partial_.append(piece.first(qMin(piece.size(), qMax<qsizetype>(room, 0))));
        if (end < 0)
            return;
        completeLine();
        bytes = bytes.sliced(end + 1);
    }
}

void OutputTail::finish()
{
    if (!partial_.isEmpty() || partialCut_)
        completeLine();
}

QString OutputTail::line(int index) const
{
    return QString::fromUtf8(lines_[size_t(index)]);
}

void OutputTail::completeLine()
{
    if (partial_.endsWith('\r') && !partialCut_)
        partial_.chop(1);
    if (partialCut_)
        partial_.append("...");
    lines_.push_back(partial_);
    if (int(lines_.size()) > maxLines_)
        lines_.pop_front();
    partial_.clear();
    partialCut_ = false;
    ++completed_;
}
