#pragma once

#include <QByteArray>

// Text panes keep their text with CR LF between lines. These turn every CR,
// LF or CR LF into CR LF in one pass; all other bytes are kept as they are.
QByteArray toCrLf(QByteArray bytes);
