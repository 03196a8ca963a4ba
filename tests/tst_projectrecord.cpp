// Names derived from a chosen file and from the project record.
#include "project/ProjectRecord.h"

#include <QTest>

class TestProjectRecord : public QObject {
    Q_OBJECT

private slots:
    void namesFromAChosenFile_data();
    void namesFromAChosenFile();
    void projectFilesAreBuiltByConcatenation();
};

void TestProjectRecord::namesFromAChosenFile_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("directory");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("projectName");
    QTest::newRow("model") << "/work/mnl.mod" << "/work" << "mnl.mod" << "mnl";
    // Only a final ".mod" is dropped: any other name is the project's whole.
    QTest::newRow("no .mod: the whole name") << "/work/mymodel" << "/work" << "mymodel" << "mymodel";
    QTest::newRow("data extension kept") << "/work/survey.txt" << "/work" << "survey.txt"
                                         << "survey.txt";
    QTest::newRow("root keeps its separator") << "/data.dat" << "/" << "data.dat" << "data.dat";
    QTest::newRow("dots in directory") << "/a.b/c.d/m.mod" << "/a.b/c.d" << "m.mod" << "m";
    QTest::newRow("name shorter than four") << "/w/ab" << "/w" << "ab" << "ab";
    QTest::newRow(".mod inside the name") << "/w/a.mod.bak" << "/w" << "a.mod.bak" << "a.mod.bak";
    QTest::newRow("only the suffix") << "/w/.mod" << "/w" << ".mod" << "";
    QTest::newRow("blank in the name") << "/w/my data.mod" << "/w" << "my data.mod" << "my data";
    QTest::newRow("non-ascii") << "/d\u00e9j\u00e0/\u00fcml.mod" << "/d\u00e9j\u00e0"
                               << "\u00fcml.mod" << "\u00fcml";
}

void TestProjectRecord::namesFromAChosenFile()
{
    QFETCH(QString, chosen);
    QFETCH(QString, directory);
    QFETCH(QString, fileName);
    QFETCH(QString, projectName);
    QCOMPARE(directoryPart(chosen), directory);
    QCOMPARE(fileNamePart(chosen), fileName);
    QCOMPARE(projectNameFrom(chosen), projectName);
}

void TestProjectRecord::projectFilesAreBuiltByConcatenation()
{
    TInit init;
    init.AppDir = "/start";
    init.DataName = "data.dat";
    init.ProjectName = "mnl";
    init.Path = "/work";
    init.BiogemePath = "/engine";
    QCOMPARE(projectDataFile(init), QString("/work/data.dat"));
    QCOMPARE(projectModelFile(init), QString("/work/mnl.mod"));
    QCOMPARE(projectParameterFile(init), QString("/work/mnl.par"));
    QCOMPARE(projectReportFile(init), QString("/work/mnl.rep"));
    QCOMPARE(defaultParameterFile(init), QString("/start/default.par"));
    QCOMPARE(settingsFile(init), QString("/start/Quillbrook.ini"));
    QCOMPARE(engineMarkerFile(init), QString("/engine/Quillbrook.bat"));
    QCOMPARE(fallbackEngineDirectory(init), QString("/start/Biogeme"));

    // Nothing is normalised: a root directory gives two separators in a row,
    // and a stored value is used as it stands.
    init.Path = directoryPart("/data.dat");
    QCOMPARE(projectDataFile(init), QString("//data.dat"));
    init.Path = "/work/";
    QCOMPARE(projectModelFile(init), QString("/work//mnl.mod"));
}

QTEST_GUILESS_MAIN(TestProjectRecord)
#include "tst_projectrecord.moc"
