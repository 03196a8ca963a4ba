#include "MemoryTextPane.h"

#include <algorithm>
#include <utility>

MemoryTextPane::MemoryTextPane(QByteArray initialText) : text_(std::move(initialText)) {}

void MemoryTextPane::undo()
{
    // Single level: a second undo swaps back, like an edit control's undo.
    if (!canUndo_)
        return;
    std::swap(text_, beforeLastEdit_);
    caret_ = std::min<qint64>(caret_, text_.size());
}

void MemoryTextPane::selectAll()
{
    if (!text_.isEmpty())
        caret_ = 0;
}

int MemoryTextPane::lineFromPosition(qint64 position) const
{
    position = std::clamp<qint64>(position, 0, text_.size());
    return int(std::count(text_.cbegin(), text_.cbegin() + position, '\n'));
}

qint64 MemoryTextPane::positionFromLine(int line) const
{
    qint64 position = 0;
    for (int i = 0; i < line; ++i) {
        const qsizetype next = text_.indexOf('\n', position);
        if (next < 0)
            return -1;
        position = next + 1;
    }
    return position;
}

qint64 MemoryTextPane::characterCount(qint64 from, qint64 to) const
{
    // UTF-8 continuation bytes do not start a character.
    return std::count_if(text_.cbegin() + from, text_.cbegin() + to,
                         [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
}

void MemoryTextPane::setCaretPosition(qint64 position)
{
    caret_ = std::clamp<qint64>(position, 0, text_.size());
}

void MemoryTextPane::replaceContents(QByteArray bytes)
{
    text_ = std::move(bytes);
    beforeLastEdit_.clear();
    canUndo_ = false;
    caret_ = 0;
}

void MemoryTextPane::insertBytes(qint64 position, const QByteArray &bytes)
{
    beforeLastEdit_ = text_;
    canUndo_ = true;
    text_.insert(position, bytes);
}
