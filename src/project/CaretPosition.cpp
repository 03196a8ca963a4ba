#include "CaretPosition.h"

#include "core/TextPane.h"

QString caretPositionText(const TextPane &pane)
{
    const qint64 offset = pane.caretPosition();
    const int line = pane.lineFromPosition(offset);
    const qint64 column = pane.characterCount(pane.positionFromLine(line), offset);
    return QStringLiteral("%1 : %2").arg(column + 1).arg(line + 1);
}
