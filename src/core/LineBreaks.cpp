#include "LineBreaks.h"

namespace {

// Number of bytes a conversion adds: one for every lone CR or lone LF.
qsizetype missingBreakBytes(const char *p, const char *end)
{
    qsizetype missing = 0;
    while (p < end) {
        if (*p == '\r') {
            if (p + 1 < end && p[1] == '\n')
                ++p;
            else
                ++missing;
        } else if (*p == '\n') {
            ++missing;
        }
        ++p;
    }
    return missing;
}

} // namespace

QByteArray toCrLf(QByteArray bytes)
{
    const char *begin = bytes.constData();
    const qsizetype missing = missingBreakBytes(begin, begin + bytes.size());
    if (missing == 0)
        return bytes;

    QByteArray out(bytes.size() + missing, Qt::Uninitialized);
    char *o = out.data();
    const char *p = begin;
    const char *end = begin + bytes.size();
    while (p < end) {
        const char c = *p++;
        if (c == '\r') {
            *o++ = '\r';
            *o++ = '\n';
            if (p < end && *p == '\n')
                ++p;
        } else if (c == '\n') {
            *o++ = '\r';
            *o++ = '\n';
        } else {
            *o++ = c;
        }
    }
    return out;
}
