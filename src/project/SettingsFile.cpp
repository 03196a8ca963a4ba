#include "SettingsFile.h"

#include "ProjectRecord.h"
#include "core/AppError.h"
#include "core/AtomicFile.h"

#include <QDir>
#include <QFileInfo>

namespace {

constexpr QByteArrayView kByteOrderMark("\xEF\xBB\xBF");
constexpr QByteArrayView kLineEnd("\r\n");

bool isBlankOrControl(char c)
{
    return static_cast<uchar>(c) <= ' ';
}

QByteArrayView trimmed(QByteArrayView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlankOrControl(text[begin]))
        ++begin;
    while (end > begin && isBlankOrControl(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool sameName(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    }
    return true;
}

qsizetype indexOfSection(const QList<SettingsSection> &sections, QByteArrayView name)
{
    for (qsizetype i = 0; i < sections.size(); ++i) {
        if (sameName(sections[i].name, name))
            return i;
    }
    return -1;
}

qsizetype indexOfKey(const QList<SettingsLine> &lines, QByteArrayView name)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].isKey && sameName(lines[i].name, name))
            return i;
    }
    return -1;
}

void appendLine(QByteArray &out, QByteArrayView text)
{
    out += text;
    out += kLineEnd;
}

// One trimmed line of the file, placed where it belongs.
void addLine(SettingsDocument &document, QByteArrayView line)
{
    if (line.isEmpty())
        return;
    if (line.startsWith(';')) {
        if (document.sections.isEmpty())
            document.leadingComments.append(line.toByteArray());
        else
            document.sections.last().lines.append({line.toByteArray(), {}, false});
        return;
    }
    if (line.size() >= 2 && line.startsWith('[') && line.endsWith(']')) {
        document.sections.append({line.sliced(1, line.size() - 2).toByteArray(), {}});
        return;
    }
    if (document.sections.isEmpty())
        return;  // nothing but comments is kept before the first section
    const qsizetype equals = line.indexOf('=');
    if (equals < 0) {
        // A line without "=" is no key: it stays where it was, never looked up.
        document.sections.last().lines.append({line.toByteArray(), {}, false});
        return;
    }
    document.sections.last().lines.append({trimmed(line.first(equals)).toByteArray(),
                                           trimmed(line.sliced(equals + 1)).toByteArray(),
                                           true});
}

int digitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Skips a base prefix at text[pos] and returns the base it selects.
int readBasePrefix(QByteArrayView text, qsizetype &pos)
{
    if (pos >= text.size())
        return 10;
    switch (text[pos]) {
    case '$':
    case 'x':
    case 'X':
        ++pos;
        return 16;
    case '%':
        ++pos;
        return 2;
    case '&':
        ++pos;
        return 8;
    case '0':
        if (pos + 1 < text.size() && (text[pos + 1] == 'x' || text[pos + 1] == 'X')) {
            pos += 2;
            return 16;
        }
        return 10;
    default:
        return 10;
    }
}

// The directory part of a file name with its separator, as error messages show it.
QString directoryWithSeparator(const QString &fileName)
{
    const qsizetype last =
        qMax(fileName.lastIndexOf(kSeparator), fileName.lastIndexOf(QLatin1Char('/')));
    return fileName.left(last + 1);
}

} // namespace

bool operator==(const SettingsLine &a, const SettingsLine &b)
{
    return a.isKey == b.isKey && a.name == b.name && a.value == b.value;
}

bool operator==(const SettingsSection &a, const SettingsSection &b)
{
    return a.name == b.name && a.lines == b.lines;
}

bool operator==(const SettingsDocument &a, const SettingsDocument &b)
{
    return a.byteOrderMark == b.byteOrderMark && a.leadingComments == b.leadingComments
        && a.sections == b.sections;
}

SettingsDocument SettingsDocument::parse(QByteArrayView bytes)
{
    SettingsDocument document;
    document.byteOrderMark = bytes.startsWith(kByteOrderMark);
    if (document.byteOrderMark)
        bytes = bytes.sliced(kByteOrderMark.size());

    // Empty lines are skipped, so breaking at every CR and every LF also
    // handles CR LF.
    qsizetype start = 0;
    while (start <= bytes.size()) {
        qsizetype end = start;
        while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n')
            ++end;
        addLine(document, trimmed(bytes.sliced(start, end - start)));
        start = end + 1;
    }
    return document;
}

QByteArray SettingsDocument::serialize() const
{
    QByteArray out;
    if (byteOrderMark)
        out += kByteOrderMark;
    for (const QByteArray &comment : leadingComments)
        appendLine(out, comment);
    for (qsizetype i = 0; i < sections.size(); ++i) {
        if (i > 0)
            out += kLineEnd;
        appendLine(out, '[' + sections[i].name + ']');
        for (const SettingsLine &line : sections[i].lines)
            appendLine(out, line.isKey ? line.name + '=' + line.value : line.name);
    }
    return out;
}

std::optional<QByteArray> SettingsDocument::value(QByteArrayView section,
                                                  QByteArrayView key) const
{
    const qsizetype s = indexOfSection(sections, section);
    if (s < 0)
        return std::nullopt;
    const qsizetype k = indexOfKey(sections[s].lines, key);
    if (k < 0)
        return std::nullopt;
    return sections[s].lines[k].value;
}

bool SettingsDocument::isStorable(QByteArrayView key, QByteArrayView value)
{
    const auto keepsItsBytes = [](QByteArrayView text) {
        return !text.contains('\r') && !text.contains('\n')
               && trimmed(text).size() == text.size();
    };
    // The line "key=value" must read back as a key line, and split at the
    // same "=".
    const bool readsAsSection = key.startsWith('[') && value.endsWith(']');
    return keepsItsBytes(key) && keepsItsBytes(value) && !key.contains('=')
           && !key.startsWith(';') && !readsAsSection;
}

bool SettingsDocument::setValue(QByteArrayView section, QByteArrayView key,
                                const QByteArray &value)
{
    if (!isStorable(key, value))
        return false;
    qsizetype s = indexOfSection(sections, section);
    if (s < 0) {
        sections.append({section.toByteArray(), {}});
        s = sections.size() - 1;
    }
    QList<SettingsLine> &lines = sections[s].lines;
    const qsizetype k = indexOfKey(lines, key);
    if (k < 0)
        lines.append({key.toByteArray(), value, true});
    else
        lines[k].value = value;
    return true;
}

// Decimal values must fit a signed 32-bit integer. The other bases take any
// 32-bit pattern and wrap it to a signed value, as Pascal's Val does:
// "$FFFFFFFF" is -1, "-$1" is -1 and "-$FFFFFFFF" is 1.
int settingsInteger(QByteArrayView text, int defaultValue)
{
    qsizetype pos = 0;
    bool negative = false;
    if (!text.isEmpty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        pos = 1;
    }
    const int base = readBasePrefix(text, pos);
    if (pos == text.size())
        return defaultValue;

    const quint64 limit = base != 10 ? 0xFFFFFFFFu : negative ? 0x80000000u : 0x7FFFFFFFu;
    quint64 magnitude = 0;
    for (; pos < text.size(); ++pos) {
        const int digit = digitValue(text[pos]);
        if (digit < 0 || digit >= base)
            return defaultValue;
        magnitude = magnitude * base + digit;
        if (magnitude > limit)
            return defaultValue;
    }
    const quint32 bits = static_cast<quint32>(magnitude);
    return static_cast<qint32>(negative ? 0u - bits : bits);
}

SettingsFile::SettingsFile(const QString &fileName)
    : fileName_(fileName)
{
    if (QFileInfo::exists(fileName_))
        document_ = SettingsDocument::parse(readWholeFile(fileName_));
}

QString SettingsFile::readString(const QString &section, const QString &key,
                                 const QString &defaultValue) const
{
    const std::optional<QByteArray> value = document_.value(section.toUtf8(), key.toUtf8());
    return value ? QString::fromUtf8(*value) : defaultValue;
}

int SettingsFile::readInteger(const QString &section, const QString &key,
                              int defaultValue) const
{
    const std::optional<QByteArray> value = document_.value(section.toUtf8(), key.toUtf8());
    return settingsInteger(value.value_or(QByteArray()), defaultValue);
}

void SettingsFile::writeString(const QString &section, const QString &key,
                               const QString &value)
{
    if (!canStore(key, value))
        throw AppError::unstorableSetting(key, value);
    const std::optional<QByteArray> stored = document_.value(section.toUtf8(), key.toUtf8());
    const bool unchanged = stored && QString::fromUtf8(*stored) == value;
    document_.setValue(section.toUtf8(), key.toUtf8(), unchanged ? *stored : value.toUtf8());
    rewrite();
}

bool SettingsFile::canStore(const QString &key, const QString &value)
{
    return SettingsDocument::isStorable(key.toUtf8(), value.toUtf8());
}

void SettingsFile::writeInteger(const QString &section, const QString &key, int value)
{
    document_.setValue(section.toUtf8(), key.toUtf8(), QByteArray::number(value));
    rewrite();
}

void SettingsFile::rewrite() const
{
    const QString directory = directoryWithSeparator(fileName_);
    if (!directory.isEmpty() && !QDir().mkpath(directory))
        throw AppError::couldNotCreateDirectory(directory);
    writeFileAtomically(fileName_, document_.serialize(), DirectWriteFallback::Refused);
}
