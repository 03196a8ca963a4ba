#pragma once

#include "platform/FileAccess.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Text handed over piece by piece, line breaks already CR LF: a file being
// loaded, for one.
class TextSource {
public:
    virtual ~TextSource() = default;
    // The number of bytes to expect, as far as it is known beforehand.
    virtual qint64 expectedSize() const = 0;
    // The next piece, valid until the next call; false once all is given.
    // Throws AppError when the text cannot be read.
    virtual bool next(QByteArrayView &piece) = 0;
};

// One document shown as lines of text. The text is kept as bytes with CR LF
// between lines; bytes that are not valid UTF-8 are kept as they are, so a
// load followed by a save gives the file back byte for byte (apart from line
// breaks, which are always written as CR LF).
//
// Positions are offsets into those bytes; characterCount() turns a span of
// them into characters.
class TextPane {
public:
    virtual ~TextPane() = default;

    // Replaces the whole text with the file's, caret at the start. Only a
    // regular file is loaded; with links refused, not through a link either.
    // Throws "Unable to open file".
    void load(const QString &fileName, platform::Links links = platform::Links::Follow);
    // Creates or replaces the file with the text as it stands; with links
    // refused, the entry itself is replaced, whatever it is.
    // Throws "Unable to create file" or "Stream write error".
    void save(const QString &fileName, platform::Links links = platform::Links::Follow) const;

    void clear();
    void addLine(const QString &line);
    void insertLine(int index, const QString &line);
    // Lines as a list of strings sees them: a text that ends with a line
    // break has no empty last line.
    int lineCount() const;

    virtual QByteArrayView contents() const = 0;
    virtual void undo() = 0;
    virtual void selectAll() = 0;

    virtual qint64 caretPosition() const = 0;
    virtual int lineFromPosition(qint64 position) const = 0;
    virtual qint64 positionFromLine(int line) const = 0;
    virtual qint64 characterCount(qint64 from, qint64 to) const = 0;

protected:
    // Replaces everything, forgets the undo state, caret at the start.
    virtual void replaceContents(QByteArray bytes) = 0;
    // The same with the text taken from a source. A source that fails
    // leaves the text as it was. This one gathers the pieces first.
    virtual void replaceContentsFrom(TextSource &source);
    // Inserts bytes (already CR LF) as an edit of the text.
    virtual void insertBytes(qint64 position, const QByteArray &bytes) = 0;
};
