#include "TextPane.h"

#include "AtomicFile.h"
#include "LineBreaks.h"
#include "ReadAhead.h"

#include <utility>

namespace {

// Below this a thread of its own costs more than the reading it overlaps.
constexpr qint64 kReadAheadBytes = 4 * FileChunks::kChunkSize;

// A file's text as it is read, its line breaks turned chunk by chunk.
class FileText : public TextSource {
public:
    FileText(const QString &fileName, platform::Links links) : chunks_(fileName, links) {}

    qint64 expectedSize() const override { return chunks_.size(); }

    bool next(QByteArrayView &piece) override
    {
        QByteArrayView chunk;
        while (chunks_.next(chunk)) {
            // Empty when the chunk was only the LF of a CR LF split by the
            // chunk before.
            piece = breaks_.convert(chunk);
            if (!piece.isEmpty())
                return true;
        }
        return false;
    }

private:
    FileChunks chunks_;
    CrLfStream breaks_;
};

} // namespace

void TextPane::load(const QString &fileName, platform::Links links)
{
    FileText text(fileName, links);
    if (text.expectedSize() < kReadAheadBytes) {
        replaceContentsFrom(text);
        return;
    }
    ReadAhead ahead(text);
    replaceContentsFrom(ahead);
}

void TextPane::replaceContentsFrom(TextSource &source)
{
    QByteArray bytes;
    bytes.reserve(source.expectedSize());
    QByteArrayView piece;
    while (source.next(piece))
        bytes.append(piece);
    replaceContents(std::move(bytes));
}

void TextPane::save(const QString &fileName, platform::Links links) const
{
    writeFileAtomically(fileName, contents(), DirectWriteFallback::Allowed, links);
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
