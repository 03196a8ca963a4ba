#pragma once

#include "core/TextPane.h"

// A text pane without a window, for the tests of the logic behind the panes.
class MemoryTextPane : public TextPane {
public:
    explicit MemoryTextPane(QByteArray initialText = QByteArray());

    QByteArrayView contents() const override { return text_; }
    void undo() override;
    void selectAll() override;

    qint64 caretPosition() const override { return caret_; }
    int lineFromPosition(qint64 position) const override;
    qint64 positionFromLine(int line) const override;
    qint64 characterCount(qint64 from, qint64 to) const override;

    void setCaretPosition(qint64 position);

protected:
    void replaceContents(QByteArray bytes) override;
    void insertBytes(qint64 position, const QByteArray &bytes) override;

private:
    QByteArray text_;
    QByteArray beforeLastEdit_;
    bool canUndo_ = false;
    qint64 caret_ = 0;
};
