#include "SmallDisk.h"
#include "Unprivileged.h"
#include "core/AppError.h"
#include "project/SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <climits>
#include <memory>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

QByteArray fileBytes(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return file.readAll();
}

bool writeBytes(const QString &fileName, const QByteArray &bytes)
{
    QFile file(fileName);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The message of the AppError that action throws; empty when it throws none.
template <typename Action>
QString errorMessage(Action action)
{
    try {
        action();
    } catch (const AppError &error) {
        return error.message();
    }
    return QString();
}

} // namespace

class TestSettingsFile : public QObject {
    Q_OBJECT

private slots:
    void init();

    void readsValues_data();
    void readsValues();
    void rewritesInLayout_data();
    void rewritesInLayout();
    void readsIntegers_data();
    void readsIntegers();
    void missingFileCreatesNothing();
    void writesShutDownSequenceFromNothing();
    void createsMissingDirectory();
    void reportsUncreatableDirectory();
    void reportsUnreadableFile_data();
    void reportsUnreadableFile();
    void failedRewriteKeepsOldFile_data();
    void failedRewriteKeepsOldFile();
    void rewriteOnAFullDiskKeepsOldFile_data();
    void rewriteOnAFullDiskKeepsOldFile();
    void valueThatIsNotUtf8IsWrittenBackUnchanged();
    void valueThatWouldNotReadBackIsRefused_data();
    void valueThatWouldNotReadBackIsRefused();
    void keyLineThatWouldNotReadBackIsRefused_data();
    void keyLineThatWouldNotReadBackIsRefused();

private:
    QString path(const QString &name) const { return dir_->filePath(name); }

    std::unique_ptr<QTemporaryDir> dir_;
};

void TestSettingsFile::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

void TestSettingsFile::readsValues_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expectedString");
    QTest::addColumn<int>("expectedInteger");

    const QString fallback = QStringLiteral("DEFAULT");
    const int noInteger = -7;
    QTest::newRow("empty value is no default")
        << QByteArray("[Project]\r\nDataName=\r\n") << "Project" << "DataName" << "" << noInteger;
    QTest::newRow("hexadecimal width")
        << QByteArray("[General]\r\nWidth=0x400\r\n") << "General" << "Width" << "0x400" << 1024;
    QTest::newRow("width with a unit")
        << QByteArray("[General]\r\nWidth=1024px\r\n") << "General" << "Width" << "1024px"
        << noInteger;
    QTest::newRow("names in other case")
        << QByteArray("[project]\r\ndatanAME=survey.dat\r\n") << "Project" << "DataName"
        << "survey.dat" << noInteger;
    QTest::newRow("blanks around equals")
        << QByteArray("[General]\r\nLeft \t=  20 \r\n") << "General" << "Left" << "20" << 20;
    QTest::newRow("missing key")
        << QByteArray("[General]\r\nTop=5\r\n") << "General" << "Left" << fallback << noInteger;
    QTest::newRow("missing section")
        << QByteArray("[Project]\r\nLeft=5\r\n") << "General" << "Left" << fallback << noInteger;
    QTest::newRow("first duplicate key wins")
        << QByteArray("[General]\r\nLeft=1\r\nLEFT=2\r\n") << "General" << "Left" << "1" << 1;
    QTest::newRow("only the first duplicate section is searched")
        << QByteArray("[General]\r\nTop=1\r\n\r\n[general]\r\nLeft=2\r\n") << "General" << "Left"
        << fallback << noInteger;
    QTest::newRow("quotes kept")
        << QByteArray("[Project]\r\nDataName=\"my data.dat\"\r\n") << "Project" << "DataName"
        << "\"my data.dat\"" << noInteger;
    QTest::newRow("value holding equals signs")
        << QByteArray("[General]\r\nPath=a=b=\r\n") << "General" << "Path" << "a=b=" << noInteger;
    QTest::newRow("UTF-8 value")
        << QByteArray("[General]\r\nPath=C:\\Zo\xc3\xab\\\xd0\xa0\xd0\xb0\r\n") << "General"
        << "Path" << QStringLiteral("C:\\Zo\u00eb\\\u0420\u0430") << noInteger;
    QTest::newRow("case is folded for ASCII letters only")
        << QByteArray("[\xc3\x89TUDE]\r\nLeft=1\r\n") << QStringLiteral("\u00e9tude") << "Left"
        << fallback << noInteger;
    QTest::newRow("line without equals is no key")
        << QByteArray("[General]\r\nLeft\r\n") << "General" << "Left" << fallback << noInteger;
    QTest::newRow("comment is no key")
        << QByteArray("[General]\r\n;Left=3\r\n") << "General" << "Left" << fallback << noInteger;
    QTest::newRow("key before the first section dropped")
        << QByteArray("Left=3\r\n[General]\r\n") << "General" << "Left" << fallback << noInteger;
}

void TestSettingsFile::readsValues()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expectedString);
    QFETCH(int, expectedInteger);

    const QString name = path(QStringLiteral("Quillbrook.ini"));
    QVERIFY(writeBytes(name, contents));
    const SettingsFile ini(name);
    QCOMPARE(ini.readString(section, key, QStringLiteral("DEFAULT")), expectedString);
    QCOMPARE(ini.readInteger(section, key, -7), expectedInteger);
    QCOMPARE(fileBytes(name), contents);
}

void TestSettingsFile::rewritesInLayout_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("blanks around equals dropped")
        << QByteArray("[General]\r\nLeft = 20\r\nTop=3\r\n") << "General" << "Top" << "4"
        << QByteArray("[General]\r\nLeft=20\r\nTop=4\r\n");
    QTest::newRow("unknown section kept in place")
        << QByteArray("[Project]\r\nDataName=a.dat\r\n\r\n[Colours]\r\nBack=blue\r\n\r\n\r\n"
                      "[General]\r\nLeft=1\r\n")
        << "General" << "Top" << "2"
        << QByteArray("[Project]\r\nDataName=a.dat\r\n\r\n[Colours]\r\nBack=blue\r\n\r\n"
                      "[General]\r\nLeft=1\r\nTop=2\r\n");
    QTest::newRow("new section after the last")
        << QByteArray("[Colours]\r\nBack=blue\r\n") << "Project" << "DataName" << "x.dat"
        << QByteArray("[Colours]\r\nBack=blue\r\n\r\n[Project]\r\nDataName=x.dat\r\n");
    QTest::newRow("spelling of an existing name kept")
        << QByteArray("[project]\r\ndatanAME=a.dat\r\n") << "Project" << "DataName" << "b.dat"
        << QByteArray("[project]\r\ndatanAME=b.dat\r\n");
    QTest::newRow("first duplicate key rewritten")
        << QByteArray("[G]\r\nK=1\r\nk=2\r\n") << "G" << "K" << "3"
        << QByteArray("[G]\r\nK=3\r\nk=2\r\n");
    QTest::newRow("byte-order mark kept")
        << QByteArray("\xef\xbb\xbf[General]\r\nLeft=1\r\n") << "General" << "Left" << "2"
        << QByteArray("\xef\xbb\xbf[General]\r\nLeft=2\r\n");
    QTest::newRow("comments before the first section")
        << QByteArray(";top\r\n\r\n  ; second \r\n\r\n[General]\r\nLeft=1\r\n") << "General"
        << "Left" << "2" << QByteArray(";top\r\n; second\r\n[General]\r\nLeft=2\r\n");
    QTest::newRow("comments inside sections")
        << QByteArray("[Project]\r\n; data\r\nDataName=a\r\n;end\r\n[General]\r\n;x\r\n")
        << "Project" << "ProjectName" << "m"
        << QByteArray("[Project]\r\n; data\r\nDataName=a\r\n;end\r\nProjectName=m\r\n\r\n"
                      "[General]\r\n;x\r\n");
    QTest::newRow("CR line breaks")
        << QByteArray("[General]\rLeft=1\rTop=2") << "General" << "Left" << "9"
        << QByteArray("[General]\r\nLeft=9\r\nTop=2\r\n");
    QTest::newRow("LF line breaks")
        << QByteArray("[General]\nLeft=1\n\nTop=2\n") << "General" << "Left" << "9"
        << QByteArray("[General]\r\nLeft=9\r\nTop=2\r\n");
    QTest::newRow("mixed line breaks")
        << QByteArray("[General]\r\nLeft=1\n\rTop=2\r\r\n[Project]\n") << "General" << "Left"
        << "9" << QByteArray("[General]\r\nLeft=9\r\nTop=2\r\n\r\n[Project]\r\n");
    QTest::newRow("line without equals kept trimmed")
        << QByteArray("[General]\r\n  just text \t\r\nLeft=1\r\n") << "General" << "Left" << "2"
        << QByteArray("[General]\r\njust text\r\nLeft=2\r\n");
    QTest::newRow("line without equals not taken for the key")
        << QByteArray("[General]\r\nLeft\r\n") << "General" << "Left" << "5"
        << QByteArray("[General]\r\nLeft\r\nLeft=5\r\n");
    QTest::newRow("lines before the first section dropped")
        << QByteArray("stray\r\nK=1\r\n[G]\r\nK=2\r\n") << "G" << "K" << "3"
        << QByteArray("[G]\r\nK=3\r\n");
    QTest::newRow("control characters trimmed")
        << QByteArray("\t[G] \x01\r\n \x02K\t=\x03 1 \x1f\r\n") << "G" << "L" << "2"
        << QByteArray("[G]\r\nK=1\r\nL=2\r\n");
    QTest::newRow("bytes that are not UTF-8 kept")
        << QByteArray("[G]\r\nK=\xff\xfe\r\n") << "G" << "L" << "2"
        << QByteArray("[G]\r\nK=\xff\xfe\r\nL=2\r\n");
    QTest::newRow("value stored as UTF-8")
        << QByteArray() << "G" << "K" << QStringLiteral("Zo\u00eb") << QByteArray("[G]\r\nK=Zo\xc3\xab\r\n");
    QTest::newRow("empty value stored")
        << QByteArray("[G]\r\nK=1\r\n") << "G" << "K" << "" << QByteArray("[G]\r\nK=\r\n");
}

void TestSettingsFile::rewritesInLayout()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, expected);

    const QString name = path(QStringLiteral("Quillbrook.ini"));
    QVERIFY(writeBytes(name, contents));
    SettingsFile ini(name);
    ini.writeString(section, key, value);
    QCOMPARE(fileBytes(name), expected);
    QCOMPARE(SettingsFile(name).readString(section, key, QStringLiteral("DEFAULT")), value);
}

void TestSettingsFile::readsIntegers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");

    const int fallback = 13;
    QTest::newRow("decimal") << "1024" << 1024;
    QTest::newRow("zero") << "0" << 0;
    QTest::newRow("leading zeros") << "007" << 7;
    QTest::newRow("plus") << "+5" << 5;
    QTest::newRow("minus") << "-5" << -5;
    QTest::newRow("minus zero") << "-0" << 0;
    QTest::newRow("dollar") << "$1F" << 31;
    QTest::newRow("x") << "x1f" << 31;
    QTest::newRow("X") << "X1F" << 31;
    QTest::newRow("0x") << "0x400" << 1024;
    QTest::newRow("0X") << "0X400" << 1024;
    QTest::newRow("hex digits in both cases") << "$aBcDeF" << 0xabcdef;
    QTest::newRow("minus hex") << "-$10" << -16;
    QTest::newRow("plus 0x") << "+0x10" << 16;
    QTest::newRow("binary") << "%101" << 5;
    QTest::newRow("minus binary") << "-%11" << -3;
    QTest::newRow("octal") << "&17" << 15;
    QTest::newRow("minus octal") << "-&17" << -15;
    QTest::newRow("largest") << "2147483647" << INT_MAX;
    QTest::newRow("smallest") << "-2147483648" << INT_MIN;
    QTest::newRow("2^31") << "2147483648" << fallback;
    QTest::newRow("-2^31 - 1") << "-2147483649" << fallback;
    QTest::newRow("far too large") << "99999999999999999999999" << fallback;
    QTest::newRow("hex largest positive") << "$7FFFFFFF" << INT_MAX;
    QTest::newRow("hex high bit wraps") << "$80000000" << INT_MIN;
    QTest::newRow("hex all bits wrap") << "$FFFFFFFF" << -1;
    QTest::newRow("minus hex all bits") << "-$FFFFFFFF" << 1;
    QTest::newRow("minus hex high bit") << "-$80000000" << INT_MIN;
    QTest::newRow("hex leading zeros") << "0x0000000000000001" << 1;
    QTest::newRow("hex 33 bits") << "$100000000" << fallback;
    QTest::newRow("binary 32 bits") << QString(32, QLatin1Char('1')).prepend('%') << -1;
    QTest::newRow("binary 33 bits") << QString(33, QLatin1Char('1')).prepend('%') << fallback;
    QTest::newRow("octal 32 bits") << "&37777777777" << -1;
    QTest::newRow("octal 33 bits") << "&40000000000" << fallback;
    QTest::newRow("empty") << "" << fallback;
    QTest::newRow("sign only") << "-" << fallback;
    QTest::newRow("dollar only") << "$" << fallback;
    QTest::newRow("0x only") << "0x" << fallback;
    QTest::newRow("sign and prefix only") << "-0x" << fallback;
    QTest::newRow("leading blank") << " 5" << fallback;
    QTest::newRow("trailing blank") << "5 " << fallback;
    QTest::newRow("inner blank") << "1 2" << fallback;
    QTest::newRow("letters") << "abc" << fallback;
    QTest::newRow("hex digit in decimal") << "12a" << fallback;
    QTest::newRow("decimal point") << "1.5" << fallback;
    QTest::newRow("two signs") << "+-1" << fallback;
    QTest::newRow("sign after prefix") << "$-1" << fallback;
    QTest::newRow("prefix twice") << "0x0x1" << fallback;
    QTest::newRow("0b is no prefix") << "0b101" << fallback;
    QTest::newRow("binary digit 2") << "%102" << fallback;
    QTest::newRow("octal digit 8") << "&18" << fallback;
    QTest::newRow("hex digit g") << "$1g" << fallback;
}

void TestSettingsFile::readsIntegers()
{
    QFETCH(QString, text);
    QFETCH(int, expected);

    QCOMPARE(settingsInteger(text.toUtf8(), 13), expected);
    // Blanks around a value never reach the file: the parser trims them.
    if (!SettingsFile::canStore(QStringLiteral("Width"), text))
        return;
    SettingsFile ini(path(QStringLiteral("Quillbrook.ini")));
    ini.writeString(QStringLiteral("General"), QStringLiteral("Width"), text);
    QCOMPARE(ini.readInteger(QStringLiteral("General"), QStringLiteral("Width"), 13), expected);
}

void TestSettingsFile::missingFileCreatesNothing()
{
    const QString name = path(QStringLiteral("sub/Quillbrook.ini"));
    {
        const SettingsFile ini(name);
        QCOMPARE(ini.readString(QStringLiteral("Project"), QStringLiteral("DataName"),
                                QStringLiteral("data.dat")),
                 QStringLiteral("data.dat"));
        QCOMPARE(ini.readInteger(QStringLiteral("General"), QStringLiteral("Left"), 1), 1);
    }
    QVERIFY(QDir(dir_->path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

void TestSettingsFile::writesShutDownSequenceFromNothing()
{
    const QString name = path(QStringLiteral("Quillbrook.ini"));
    const QString projectPath = QStringLiteral("C:\\Users\\Zo\u00eb\\\u0420\u0430\u0431\u043e\u0442\u0430");
    SettingsFile ini(name);
    ini.writeString(QStringLiteral("Project"), QStringLiteral("DataName"),
                    QStringLiteral("survey.dat"));
    QCOMPARE(fileBytes(name), QByteArray("[Project]\r\nDataName=survey.dat\r\n"));
    ini.writeString(QStringLiteral("Project"), QStringLiteral("ProjectName"), QStringLiteral("mnl"));
    ini.writeString(QStringLiteral("General"), QStringLiteral("Path"), projectPath);
    ini.writeString(QStringLiteral("General"), QStringLiteral("BiogemePath"),
                    QStringLiteral("C:\\Biogeme"));
    ini.writeInteger(QStringLiteral("General"), QStringLiteral("Left"), 1);
    ini.writeInteger(QStringLiteral("General"), QStringLiteral("Top"), -8);
    ini.writeInteger(QStringLiteral("General"), QStringLiteral("Width"), 1918);
    ini.writeInteger(QStringLiteral("General"), QStringLiteral("Height"), 1078);
    ini.writeInteger(QStringLiteral("General"), QStringLiteral("CrossH"), 960);
    ini.writeInteger(QStringLiteral("General"), QStringLiteral("CrossW"), 540);

    QCOMPARE(fileBytes(name),
             QByteArray("[Project]\r\n"
                        "DataName=survey.dat\r\n"
                        "ProjectName=mnl\r\n"
                        "\r\n"
                        "[General]\r\n"
                        "Path=C:\\Users\\Zo\xc3\xab\\"
                        "\xd0\xa0\xd0\xb0\xd0\xb1\xd0\xbe\xd1\x82\xd0\xb0\r\n"
                        "BiogemePath=C:\\Biogeme\r\n"
                        "Left=1\r\n"
                        "Top=-8\r\n"
                        "Width=1918\r\n"
                        "Height=1078\r\n"
                        "CrossH=960\r\n"
                        "CrossW=540\r\n"));

    const SettingsFile reopened(name);
    QCOMPARE(reopened.readString(QStringLiteral("General"), QStringLiteral("Path"), QString()),
             projectPath);
    QCOMPARE(reopened.readInteger(QStringLiteral("General"), QStringLiteral("Top"), 1), -8);
}

void TestSettingsFile::createsMissingDirectory()
{
    const QString name = path(QStringLiteral("a/b/Quillbrook.ini"));
    SettingsFile ini(name);
    ini.writeString(QStringLiteral("G"), QStringLiteral("K"), QStringLiteral("v"));
    QCOMPARE(fileBytes(name), QByteArray("[G]\r\nK=v\r\n"));
}

void TestSettingsFile::reportsUncreatableDirectory()
{
    const QString plainFile = path(QStringLiteral("plain"));
    QVERIFY(writeBytes(plainFile, "not a directory"));
    SettingsFile ini(plainFile + QStringLiteral("/sub/Quillbrook.ini"));

    QCOMPARE(errorMessage([&] {
                 ini.writeString(QStringLiteral("G"), QStringLiteral("K"), QStringLiteral("v"));
             }),
             QStringLiteral("Could not create directory \"%1/sub/\"").arg(plainFile));
    QCOMPARE(fileBytes(plainFile), QByteArray("not a directory"));
}

void TestSettingsFile::reportsUnreadableFile_data()
{
    QTest::addColumn<QString>("inPlace");
    QTest::newRow("directory in place of the file") << "directory";
    QTest::newRow("FIFO in place of the file") << "fifo";
    QTest::newRow("file without read permission") << "file";
}

void TestSettingsFile::reportsUnreadableFile()
{
    QFETCH(QString, inPlace);

    const QString name = path(QStringLiteral("Quillbrook.ini"));
    if (inPlace == "directory") {
        QVERIFY(QDir().mkdir(name));
    } else if (inPlace == "fifo") {
#ifdef Q_OS_UNIX
        // Opened for reading, a FIFO without a writer would wait for ever.
        QCOMPARE(mkfifo(QFile::encodeName(name).constData(), 0600), 0);
#else
        QSKIP("needs FIFOs");
#endif
    } else {
        QUILLBROOK_RUN_UNPRIVILEGED();
        QVERIFY(writeBytes(name, "[G]\r\nK=1\r\n"));
        QVERIFY(QFile::setPermissions(name, QFileDevice::WriteOwner));
    }

    QCOMPARE(errorMessage([&] { SettingsFile ini(name); }),
             QStringLiteral("Unable to open file \"%1\"").arg(name));
}

void TestSettingsFile::failedRewriteKeepsOldFile_data()
{
    QTest::addColumn<bool>("readOnlyDirectory");
    QTest::newRow("read-only directory") << true;
    QTest::newRow("no room for a temporary name beside it") << false;
}

void TestSettingsFile::failedRewriteKeepsOldFile()
{
    QFETCH(bool, readOnlyDirectory);
    if (readOnlyDirectory)
        QUILLBROOK_RUN_UNPRIVILEGED();

    // The new contents go to a temporary file beside the old one first; a
    // 250-character name leaves no room for its suffix within 255.
    const QString directory = path(QStringLiteral("settings"));
    QVERIFY(QDir().mkdir(directory));
    const QString name = directory + QLatin1Char('/')
        + (readOnlyDirectory ? QStringLiteral("Quillbrook.ini") : QString(250, QLatin1Char('q')));
    const QByteArray old("[General]\r\nLeft = 3\r\n");
    if (!writeBytes(name, old))
        QSKIP("The file system does not take a name this long");

    SettingsFile ini(name);
    const auto restore = qScopeGuard([&] {
        QFile::setPermissions(directory, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                             | QFileDevice::ExeOwner);
    });
    if (readOnlyDirectory)
        QVERIFY(QFile::setPermissions(directory, QFileDevice::ReadOwner | QFileDevice::ExeOwner));

    // Where the temporary file is first named at commit, the long name fails
    // there, as a write error.
    QStringList expected{QStringLiteral("Unable to create file \"%1\"").arg(name)};
    if (!readOnlyDirectory)
        expected << QStringLiteral("Stream write error");
    const QString message = errorMessage([&] {
        ini.writeInteger(QStringLiteral("General"), QStringLiteral("Left"), 4);
    });
    QVERIFY2(expected.contains(message), qPrintable(message));
    QCOMPARE(fileBytes(name), old);
    QCOMPARE(QDir(directory).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList(QFileInfo(name).fileName()));
}

void TestSettingsFile::rewriteOnAFullDiskKeepsOldFile_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("a few lines") << 0;
    QTest::newRow("just under the 16 KiB buffer") << 16 * 1024 - 1;
    QTest::newRow("just over the 16 KiB buffer") << 16 * 1024 + 1;
    QTest::newRow("large") << 300 * 1024;
}

void TestSettingsFile::rewriteOnAFullDiskKeepsOldFile()
{
    QFETCH(int, size);
    QUILLBROOK_MOUNT_SMALL_DISK(disk, 512);
    // A key of the program's own, then one it does not know, long enough
    // for the file to come out at the size wanted.
    const QByteArray head("[General]\r\nLeft=3\r\nPadding=");
    const QByteArray old = head + QByteArray(qMax<int>(1, size - head.size() - 2), 'p') + "\r\n";
    const QString name = disk.path() + QStringLiteral("/Quillbrook.ini");
    QVERIFY(writeBytes(name, old));
    SettingsFile ini(name);
    fillDisk(disk.path());

    QCOMPARE(errorMessage([&] {
                 ini.writeInteger(QStringLiteral("General"), QStringLiteral("Left"), 4);
             }),
             QStringLiteral("Stream write error"));
    QCOMPARE(fileBytes(name), old);
    QCOMPARE(QDir(disk.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList({"filler", "Quillbrook.ini"}));
}

void TestSettingsFile::valueThatIsNotUtf8IsWrittenBackUnchanged()
{
    const QString name = path(QStringLiteral("Quillbrook.ini"));
    const QByteArray latin1Directory("/home/zo\xe9/proj\xe9");
    const QByteArray contents = "[General]\r\nPath=" + latin1Directory + "\r\nLeft=3\r\n";
    QVERIFY(writeBytes(name, contents));
    SettingsFile ini(name);
    const QString path = ini.readString(QStringLiteral("General"), QStringLiteral("Path"), {});

    ini.writeString(QStringLiteral("General"), QStringLiteral("Path"), path);
    ini.writeInteger(QStringLiteral("General"), QStringLiteral("Left"), 3);
    QCOMPARE(fileBytes(name), contents);

    // A value that did change is stored as its own UTF-8.
    ini.writeString(QStringLiteral("General"), QStringLiteral("Path"), path + QStringLiteral("2"));
    QCOMPARE(fileBytes(name), "[General]\r\nPath=" + (path + QStringLiteral("2")).toUtf8()
                                  + "\r\nLeft=3\r\n");
}

void TestSettingsFile::valueThatWouldNotReadBackIsRefused_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("LF injecting a section")
        << QStringLiteral("/home/u/dir\n[Project]\nDataName=../../victim");
    QTest::newRow("CR") << QStringLiteral("a\rb");
    QTest::newRow("CR LF at the end") << QStringLiteral("dir\r\n");
    QTest::newRow("leading blank") << QStringLiteral(" dir");
    QTest::newRow("trailing blank") << QStringLiteral("dir ");
    QTest::newRow("trailing tab") << QStringLiteral("dir\t");
}

void TestSettingsFile::valueThatWouldNotReadBackIsRefused()
{
    QFETCH(QString, value);
    const QString name = path(QStringLiteral("Quillbrook.ini"));
    const QByteArray contents("[General]\r\nPath=/old\r\n");
    QVERIFY(writeBytes(name, contents));
    SettingsFile ini(name);
    QVERIFY(!SettingsFile::canStore(QStringLiteral("Path"), value));

    const QString message = errorMessage([&] {
        ini.writeString(QStringLiteral("General"), QStringLiteral("Path"), value);
    });

    QVERIFY2(message.startsWith(QStringLiteral("The settings key Path was not written: its value \"")
                                + value + "\""),
             qPrintable(message));
    QCOMPARE(fileBytes(name), contents);
    QCOMPARE(ini.readString(QStringLiteral("General"), QStringLiteral("Path"), {}),
             QStringLiteral("/old"));
    // Inner blanks and other bytes are stored as they are.
    ini.writeString(QStringLiteral("General"), QStringLiteral("Path"), QStringLiteral("a b\t;c"));
    QCOMPARE(fileBytes(name), QByteArray("[General]\r\nPath=a b\t;c\r\n"));
}

// The key and the value together make the line: each may be harmless alone.
void TestSettingsFile::keyLineThatWouldNotReadBackIsRefused_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("storable");
    QTest::newRow("a line that reads as a section header") << QByteArray("[a") << QByteArray("b]") << false;
    QTest::newRow("a key that starts a comment") << QByteArray(";a") << QByteArray("b") << false;
    QTest::newRow("a key holding \"=\"") << QByteArray("a=b") << QByteArray("c") << false;
    QTest::newRow("a key with a trailing blank") << QByteArray("a ") << QByteArray("b") << false;
    QTest::newRow("a key with a line break") << QByteArray("a\nb") << QByteArray("c") << false;
    QTest::newRow("\"[\" in the key alone") << QByteArray("[a") << QByteArray("b") << true;
    QTest::newRow("\"]\" in the value alone") << QByteArray("a") << QByteArray("b]") << true;
    QTest::newRow("\"=\" and \";\" in the value") << QByteArray("a") << QByteArray(";b=c") << true;
}

void TestSettingsFile::keyLineThatWouldNotReadBackIsRefused()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, value);
    QFETCH(bool, storable);
    SettingsDocument document = SettingsDocument::parse("[General]\r\nLeft=3\r\n");
    const SettingsDocument before = document;

    QCOMPARE(document.setValue("General", key, value), storable);

    if (storable) {
        const SettingsDocument reread = SettingsDocument::parse(document.serialize());
        QCOMPARE(reread.value("General", key), std::optional<QByteArray>(value));
        QVERIFY(reread == document);
    } else {
        QVERIFY(document == before);
    }
}

QTEST_GUILESS_MAIN(TestSettingsFile)
#include "tst_settingsfile.moc"
