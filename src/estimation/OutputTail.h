#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <deque>

// The last lines an engine has written, however much it writes: at most
// maxLines lines of at most maxLineBytes bytes each are kept. A line ends at
// LF; a CR before it is dropped, and a longer line keeps its beginning.
class OutputTail {
public:
    explicit OutputTail(int maxLines, int maxLineBytes = 1024);

    void append(QByteArrayView bytes);
    // Ends an unfinished last line, as when the engine has ended.
    void finish();

    // The kept lines, oldest first, as UTF-8 text.
    int lineCount() const { return int(lines_.size()); }
    QString line(int index) const;
    // Every line completed since the start, kept or no longer.
    quint64 linesCompleted() const { return completed_; }
    int maxLines() const { return maxLines_; }

private:
    void completeLine();

    int maxLines_;
    int maxLineBytes_;
    std::deque<QByteArray> lines_;
    QByteArray partial_;
    bool partialCut_ = false;
    quint64 completed_ = 0;
};
