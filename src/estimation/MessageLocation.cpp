#include "MessageLocation.h"

#include "project/ProjectRecord.h"

#include <QRegularExpression>

#include <utility>
#include <vector>

namespace {

struct Candidate {
    MessageLocation::File file;
    QString name;
};

// A name stands on its own: at the start, after a blank, a quote, a
// bracket or a directory separator; a longer name that ends in it does not
// count.
QString placePattern(const QString &name)
{
    const QString escaped = QRegularExpression::escape(name);
    return QStringLiteral("(?:^|(?<=[\\s\"'(\\[/\\\\]))%1:(\\d+)(?::(\\d+))?"
                          "|\\[%1\\] at line (\\d+)")
        .arg(escaped);
}

} // namespace

std::optional<MessageLocation> findMessageLocation(const QString &message, const QString &projectName,
                                                   const QString &dataName)
{
    const std::vector<Candidate> candidates = {
        {MessageLocation::File::Model, modelFileName(projectName)},
        {MessageLocation::File::Parameters, parameterFileName(projectName)},
        {MessageLocation::File::Data, dataName},
    };
    std::optional<MessageLocation> first;
    for (const Candidate &candidate : candidates) {
        if (candidate.name.isEmpty())
            continue;
        const QRegularExpression pattern(placePattern(candidate.name));
        const QRegularExpressionMatch match = pattern.match(message);
        if (!match.hasMatch() || (first && first->start <= match.capturedStart()))
            continue;
        MessageLocation location;
        location.file = candidate.file;
        const bool bracketed = match.capturedStart(3) >= 0;
        location.line = match.captured(bracketed ? 3 : 1).toInt();
        location.column = bracketed ? 0 : match.captured(2).toInt();
        location.start = match.capturedStart();
        location.length = match.capturedLength();
        if (location.line > 0)
            first = location;
    }
    return first;
}
