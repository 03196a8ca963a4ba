#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Text panes keep their text with CR LF between lines. These turn every CR,
// LF or CR LF into CR LF in one pass; all other bytes are kept as they are.
QByteArray toCrLf(QByteArray bytes);

// The same for a text that arrives in pieces, such as a file read in
// chunks: a CR that ends one piece and an LF that starts the next are one
// break.
class CrLfStream {
public:
    // The piece with its breaks turned, valid until the next call. A piece
    // that needs no change is handed back as it is, without a copy.
    QByteArrayView convert(QByteArrayView piece);

private:
    QByteArray converted_;
    // The last piece ended in a CR, already given out as CR LF: an LF that
    // starts this piece belongs to it.
    bool afterCr_ = false;
};
