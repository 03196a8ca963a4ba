#include "DataFile.h"

#include <QByteArray>
#include <QFile>
#include <stdexcept>

namespace {

constexpr int kColumns = 28;
constexpr qsizetype kBlock = 1 << 20;

// A fixed sequence, so that every run of the benchmark reads the same data.
class Numbers {
public:
    quint32 next()
    {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return quint32(state_ >> 33);
    }

private:
    quint64 state_ = 42;
};

// Choice codes, counts, times and costs: small integers and decimals.
void appendCell(QByteArray &out, Numbers &numbers, int column)
{
    const quint32 value = numbers.next();
    switch (column % 4) {
    case 0: out += QByteArray::number(value % 4 + 1); break;
    case 1: out += QByteArray::number(value % 100000); break;
    case 2: out += QByteArray::number((value % 100000) / 100.0, 'f', 2); break;
    default: out += QByteArray::number(value % 2); break;
    }
}

void writeOut(QFile &file, const QByteArray &block)
{
    if (file.write(block) != block.size())
        throw std::runtime_error("cannot write the data file " + file.fileName().toStdString());
}

} // namespace

void writeDataFile(const QString &fileName, qint64 bytes, Rows rows)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot create the data file " + fileName.toStdString());

    QByteArray block;
    block.reserve(kBlock + 4096);
    if (rows != Rows::OneWithoutHeader) {
        for (int column = 0; column < kColumns; ++column)
            block += (column ? "\tV" : "V") + QByteArray::number(column + 1);
        block += "\r\n";
    }
    const bool oneLine = rows != Rows::Many;

    Numbers numbers;
    qint64 written = 0;
    for (bool firstRow = true; written + block.size() < bytes; firstRow = false) {
        if (oneLine && !firstRow)
            block += '\t';
        for (int column = 0; column < kColumns; ++column) {
            if (column)
                block += '\t';
            appendCell(block, numbers, column);
        }
        if (!oneLine)
            block += "\r\n";
        if (block.size() >= kBlock) {
            writeOut(file, block);
            written += block.size();
            block.clear();
        }
    }
    if (oneLine)
        block += "\r\n";
    writeOut(file, block);
}
