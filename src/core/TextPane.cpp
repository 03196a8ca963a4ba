#include "TextPane.h"

#include "AtomicFile.h"
#include "LineBreaks.h"

void TextPane::load(const QString &fileName)
{
    replaceContents(toCrLf(readWholeFile(fileName)));
}

void TextPane::save(const QString &fileName) const
{
    writeFileAtomically(fileName, contents(), DirectWriteFallback::Allowed);
}

void TextPane::clear()
{
    replaceContents(QByteArray());
}

void TextPane::addLine(const QString &line)
{
    insertLine(lineCount(), line);
}

void TextPane::insertLine(int index, const QString &line)
{
    QByteArray bytes = toCrLf(line.toUtf8()) + "\r\n";
    const QByteArrayView text = contents();
    qint64 position;
    if (index < lineCount()) {
        position = positionFromLine(index < 0 ? 0 : index);
    } else {
        position = text.size();
        if (!text.isEmpty() && !text.endsWith("\r\n"))
            bytes.prepend("\r\n");
    }
    insertBytes(position, bytes);
}

int TextPane::lineCount() const
{
    const QByteArrayView text = contents();
    if (text.isEmpty())
        return 0;
    const int breaks = lineFromPosition(text.size());
    return text.endsWith("\r\n") ? breaks : breaks + 1;
}
