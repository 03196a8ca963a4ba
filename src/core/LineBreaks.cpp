#include "LineBreaks.h"

#include <cstring>

namespace {

// Number of bytes a conversion adds: one for every lone CR or lone LF. A CR
// at the very end counts as lone. memchr keeps the common case, a text
// already in CR LF, to a quick scan.
qsizetype missingBreakBytes(QByteArrayView text)
{
    const char *begin = text.data();
    const char *end = begin + text.size();
    qsizetype missing = 0;
    for (const char *p = begin; (p = static_cast<const char *>(std::memchr(p, '\r', end - p))); ++p) {
        if (p + 1 == end || p[1] != '\n')
            ++missing;
    }
    for (const char *p = begin; (p = static_cast<const char *>(std::memchr(p, '\n', end - p))); ++p) {
        if (p == begin || p[-1] != '\r')
            ++missing;
    }
    return missing;
}

// Writes text with every break as CR LF to out, which has room for it.
void convertInto(char *out, QByteArrayView text)
{
    const char *p = text.data();
    const char *end = p + text.size();
    while (p < end) {
        const char c = *p++;
        if (c == '\r' || c == '\n') {
            *out++ = '\r';
            *out++ = '\n';
            if (c == '\r' && p < end && *p == '\n')
                ++p;
        } else {
            *out++ = c;
        }
    }
}

} // namespace

QByteArray toCrLf(QByteArray bytes)
{
    const qsizetype missing = missingBreakBytes(bytes);
    if (missing == 0)
        return bytes;
    QByteArray out(bytes.size() + missing, Qt::Uninitialized);
    convertInto(out.data(), bytes);
    return out;
}

QByteArrayView CrLfStream::convert(QByteArrayView piece)
{
    if (piece.isEmpty())
        return piece;
    if (afterCr_ && piece.front() == '\n')
        piece = piece.sliced(1);
    afterCr_ = piece.endsWith('\r');

    const qsizetype missing = missingBreakBytes(piece);
    if (missing == 0)
        return piece;
    converted_.resize(piece.size() + missing);
    convertInto(converted_.data(), piece);
    return converted_;
}
