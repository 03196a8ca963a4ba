#include "MessageLocation.h"

#include "project/ProjectRecord.h"

namespace {

// A name stands on its own: at the start, after a blank, a quote, a
// bracket or a directory separator; a longer name that ends in it does not
// count.
QRegularExpression placePattern(const QString &name)
{
    const QString escaped = QRegularExpression::escape(name);
    return QRegularExpression(QStringLiteral("(?:^|(?<=[\\s\"'(\\[/\\\\]))%1:(\\d+)(?::(\\d+))?"
                                             "|\\[%1\\] at line (\\d+)")
                                  .arg(escaped));
}

} // namespace

MessageLocator::MessageLocator(const QString &projectName, const QString &dataName)
{
    const std::pair<MessageLocation::File, QString> files[] = {
        {MessageLocation::File::Model, modelFileName(projectName)},
        {MessageLocation::File::Parameters, parameterFileName(projectName)},
        {MessageLocation::File::Data, dataName},
    };
    for (const auto &[file, name] : files) {
        if (!name.isEmpty())
            candidates_.push_back({file, name, placePattern(name)});
    }
}

std::optional<MessageLocation> MessageLocator::find(const QString &message) const
{
    std::optional<MessageLocation> first;
    for (const Candidate &candidate : candidates_) {
        // Most lines name no file at all.
        if (!message.contains(candidate.name))
            continue;
        const QRegularExpressionMatch match = candidate.pattern.match(message);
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
