#include "PeakMemory.h"

#include <QByteArray>
#include <QFile>

namespace {

#ifdef Q_OS_LINUX
// A "Key:   1234 kB" line of /proc/self/status.
std::optional<qint64> statusKilobytes(const QByteArray &key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key + ':')) {
            bool ok = false;
            const qint64 kilobytes = line.mid(key.size() + 1).trimmed().split(' ').value(0).toLongLong(&ok);
            if (ok)
                return kilobytes * 1024;
        }
    }
    return std::nullopt;
}
#else
std::optional<qint64> statusKilobytes(const QByteArray &)
{
    return std::nullopt;
}
#endif

} // namespace

std::optional<qint64> residentBytes()
{
    return statusKilobytes("VmRSS");
}

std::optional<qint64> peakResidentBytes()
{
    return statusKilobytes("VmHWM");
}
