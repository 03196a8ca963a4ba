#pragma once
// Written by hand: QSettings quotes and escapes values, sorts keys and drops
// comments; this file keeps its layout byte for byte, CR LF included.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

// One line inside a section, in file order.
struct SettingsLine {
    QByteArray name;  // the key's name, or the whole line when it is no key
    QByteArray value;
    bool isKey = true;
};

struct SettingsSection {
    QByteArray name;
    QList<SettingsLine> lines;
};

bool operator==(const SettingsLine &a, const SettingsLine &b);
bool operator==(const SettingsSection &a, const SettingsSection &b);

// The text of a settings file as bytes: sections of keys, with the comments
// and the lines the program does not know kept in their places.
struct SettingsDocument {
    bool byteOrderMark = false;
    QList<QByteArray> leadingComments;  // comments before the first section
    QList<SettingsSection> sections;

    static SettingsDocument parse(QByteArrayView bytes);
    // Every line ends in CR LF, one empty line between sections.
    QByteArray serialize() const;

    // Names match ignoring the case of ASCII letters; the first of duplicates wins.
    std::optional<QByteArray> value(QByteArrayView section, QByteArrayView key) const;
    // Adds the section or the key at the end when missing. A value that
    // would not read back as it is under that key (see isStorable) changes
    // nothing: false.
    bool setValue(QByteArrayView section, QByteArrayView key, const QByteArray &value);

    // A key line that reads back as the same key and value: neither holds a
    // line break or anything the parser trims at either end, the key holds
    // no "=" and does not start a comment, and the line is no section
    // header ("[" at its start, "]" at its end). Any other would inject lines
    // or come back changed.
    static bool isStorable(QByteArrayView key, QByteArrayView value);
};

bool operator==(const SettingsDocument &a, const SettingsDocument &b);

// An integer as stored in the settings file, or defaultValue when text is none.
int settingsInteger(QByteArrayView text, int defaultValue);

// The settings object: reads the whole file once when created and rewrites
// it after every write. Throws AppError.
class SettingsFile {
public:
    // A missing file gives no settings and creates nothing.
    explicit SettingsFile(const QString &fileName);

    QString readString(const QString &section, const QString &key,
                       const QString &defaultValue) const;
    int readInteger(const QString &section, const QString &key, int defaultValue) const;
    // A value that reads as the stored one keeps the stored bytes, so that
    // a value that is not valid UTF-8 is written back unchanged.
    // Throws AppError for a value that cannot be stored (canStore).
    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInteger(const QString &section, const QString &key, int value);

    static bool canStore(const QString &key, const QString &value);

private:
    void rewrite() const;

    QString fileName_;
    SettingsDocument document_;
};
