// From an engine message to the line it names: the messages that are links,
// the log pane and the Estimating window following them, and the keys F5 and
// Alt with a letter.
#include "WindowTest.h"
#include "estimation/MessageLocation.h"
#include "ui/AboutWindow.h"
#include "ui/EditorPane.h"
#include "ui/EstimatingWindow.h"

#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTextBlock>

namespace {

const QByteArray kModel("[Choice]\r\nCHOICE\r\n[Beta]\r\nB_TIME 0 -10 10 0\r\nB_COST 0 -10 10 0\r\n");
const QByteArray kParameters("[GEV]\r\ngevAlgo = \"BIO\"\r\n");
const QByteArray kData("ID CHOICE TIME\r\n1 1 10\r\n2 2 20\r\n3 1 30\r\n");

} // namespace

// Each test row starts from a window that init has just built and a project it has just loaded,
// and cleanup tears them down after the row. form_, dir_, writeBytes and showAtDesignSize are used
// here as WindowTest provides them.
class TestMessageLinks : public WindowTest {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void messagesThatNameALine_data();
    void messagesThatNameALine();
    void followingAMessagePutsTheCaretOnItsLine_data();
    void followingAMessagePutsTheCaretOnItsLine();
    void logLinkIsFollowedByClickAndByEnter();
    void logPaneWrapsLongLines();
    void estimatingWindowFollowsItsMessages();
    void f5RunsEstimate();
    void altWithALetterTypesNothing_data();
    void altWithALetterTypesNothing();

private:
    void loadProject();
    QPoint pointOfLogPosition(long position) const;
};

// Runs once, before the first test. It assigns a TForm2 to the global Form2, and later rows do not
// replace it.
void TestMessageLinks::initTestCase()
{
    installAnswers();
    Form2 = new TForm2;
}

// Runs before every row of every data-driven test, so no caret, page or text set by one row
// carries over to the next.
void TestMessageLinks::init()
{
    createWindow();
    loadProject();
}

void TestMessageLinks::cleanup()
{
    destroyWindow();
}

// The project name "travel" and the data name "travel.dat" decide which file names the message
// locator accepts. The single scratch file "input" is overwritten before each load, so every write
// must come before its load. Otherwise a pane would read the previous pane's bytes.
void TestMessageLinks::loadProject()
{
    Init.ProjectName = "travel";
    Init.DataName = "travel.dat";
    Init.Path = dir_->path();
    Init.BiogemePath = dir_->filePath("engine");
    const QString input = dir_->filePath("input");
    writeBytes(input, kData);
    form_->MemoD->load(input);
    writeBytes(input, kModel);
    form_->MemoM->load(input);
    writeBytes(input, kParameters);
    form_->MemoP->load(input);
}

QPoint TestMessageLinks::pointOfLogPosition(long position) const
{
    EditorPane *log = form_->MemoL;
    return {int(log->SendScintilla(QsciScintilla::SCI_POINTXFROMPOSITION, 0UL, position)),
            int(log->SendScintilla(QsciScintilla::SCI_POINTYFROMPOSITION, 0UL, position))
                + int(log->SendScintilla(QsciScintilla::SCI_TEXTHEIGHT, 0UL)) / 2};
}

void TestMessageLinks::messagesThatNameALine_data()
{
    using File = MessageLocation::File;
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("found");
    QTest::addColumn<int>("file");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("link");

    QTest::newRow("model, line and column") << "travel.mod:46:5: unknown parameter B_TIM" << true << int(File::Model)
                                            << 46 << 5 << "travel.mod:46:5";
    QTest::newRow("after a word") << "error at travel.mod:3:12: expected a number" << true << int(File::Model) << 3
                                  << 12 << "travel.mod:3:12";
    QTest::newRow("parameters") << "travel.par:2: unknown setting" << true << int(File::Parameters) << 2 << 0
                                << "travel.par:2";
    QTest::newRow("data, line only") << "travel.dat:14: 3 values for 4 columns" << true << int(File::Data) << 14 << 0
                                     << "travel.dat:14";
    QTest::newRow("with a directory") << "./travel.mod:7:1: here" << true << int(File::Model) << 7 << 1
                                      << "travel.mod:7:1";
    QTest::newRow("Biogeme's own words") << "Error: Syntax error in file [travel.mod] at line 26" << true
                                         << int(File::Model) << 26 << 0 << "[travel.mod] at line 26";
    QTest::newRow("the first of two") << "travel.par:9: see travel.mod:4:2" << true << int(File::Parameters) << 9 << 0
                                      << "travel.par:9";
    QTest::newRow("no line") << "travel.mod: cannot be read" << false << 0 << 0 << 0 << "";
    QTest::newRow("another file") << "other.mod:4:2: not ours" << false << 0 << 0 << 0 << "";
    QTest::newRow("a name that ends in the model's") << "mytravel.mod:4:2: not ours" << false << 0 << 0 << 0 << "";
    QTest::newRow("line zero") << "travel.mod:0:1: nowhere" << false << 0 << 0 << 0 << "";
    QTest::newRow("plain text") << "Convergence reached..." << false << 0 << 0 << 0 << "";
}

// The locator is built from the project name and the data file name, mirroring loadProject. start
// and length index into the original message string.
void TestMessageLinks::messagesThatNameALine()
{
    QFETCH(QString, message);
    QFETCH(bool, found);
    QFETCH(int, file);
    QFETCH(int, line);
    QFETCH(int, column);
    QFETCH(QString, link);
    const std::optional<MessageLocation> location = MessageLocator("travel", "travel.dat").find(message);
    QCOMPARE(location.has_value(), found);
    // When no location is expected, only its absence is checked.
    if (!found)
        return;
    QCOMPARE(int(location->file), file);
    QCOMPARE(location->line, line);
    QCOMPARE(location->column, column);
    QCOMPARE(message.mid(location->start, location->length), link);
}

void TestMessageLinks::followingAMessagePutsTheCaretOnItsLine_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("pane");
    QTest::addColumn<int>("leftPage");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("index");
    QTest::newRow("model") << "travel.mod:4:8: unknown name" << "MemoM" << 0 << 3 << 7;
    QTest::newRow("parameters") << "travel.par:2:3: unknown setting" << "MemoP" << 1 << 1 << 2;
    QTest::newRow("data, no column") << "travel.dat:3: too few values" << "MemoD" << 1 << 2 << 0;
    QTest::newRow("a column past the line's end") << "travel.mod:2:99: here" << "MemoM" << 0 << 1 << 6;
    QTest::newRow("a line past the end") << "travel.mod:99:1: here" << "MemoM" << 0 << 5 << 0;
}

void TestMessageLinks::followingAMessagePutsTheCaretOnItsLine()
{
    QFETCH(QString, message);
    QFETCH(QString, pane);
    QFETCH(int, leftPage);
    QFETCH(int, line);
    QFETCH(int, index);
    showAtDesignSize();
    // Starting on tab 1 means the model rows prove the tab switches, and the other rows prove it
    // stays put.
    form_->PageControl1->setCurrentIndex(1);

    form_->followMessage(message);

    auto *editor = form_->findChild<EditorPane *>(pane);
    QCOMPARE(form_->PageControl1->currentIndex(), leftPage);
    int caretLine = -1;
    int caretIndex = -1;
    editor->getCursorPosition(&caretLine, &caretIndex);
    QCOMPARE(caretLine, line);
    QCOMPARE(caretIndex, index);
    QCOMPARE(form_->focusWidget(), editor);
    const int first = editor->firstVisibleLine();
    // The one extra line allows for a partly shown bottom line, which SCI_LINESONSCREEN does not
    // count.
    QVERIFY(first <= line && line < first + int(editor->SendScintilla(QsciScintilla::SCI_LINESONSCREEN)) + 1);
}

void TestMessageLinks::logLinkIsFollowedByClickAndByEnter()
{
    // A model long enough that line 60 is out of sight at first.
    QByteArray model;
    for (int i = 1; i <= 80; ++i)
        model += "// line " + QByteArray::number(i) + "\r\n";
    const QString input = dir_->filePath("input");
    writeBytes(input, model);
    form_->MemoM->load(input);
    writeBytes(input, "Reading travel.mod\r\ntravel.mod:60:4: unknown parameter B_TIM\r\nEnd of the run\r\n");
    form_->MemoL->load(input);
    // The left tab is 1, so following the model link must switch it to 0.
    form_->PageControl1->setCurrentIndex(1);
    form_->PageControl2->setCurrentIndex(1);
    showAtDesignSize();
    // Lets layout and painting finish before any pixel positions are read.
    QCoreApplication::processEvents();

    // Nothing happens on a line that names none.
    form_->MemoL->setFocus();
    form_->MemoL->setCursorPosition(0, 0);
    QTest::keyClick(form_->MemoL, Qt::Key_Return);
    QCOMPARE(form_->PageControl1->currentIndex(), 1);

    // A click on the link.
    const long linkStart = form_->MemoL->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, 1UL) + 3;
    QVERIFY(form_->MemoL->SendScintilla(QsciScintilla::SCI_INDICATORALLONFOR, linkStart) != 0);
    QCOMPARE(form_->MemoL->SendScintilla(QsciScintilla::SCI_INDICATORALLONFOR, 2UL), 0L);
    QTest::mouseClick(form_->MemoL->viewport(), Qt::LeftButton, Qt::NoModifier, pointOfLogPosition(linkStart));
    QTRY_COMPARE(form_->PageControl1->currentIndex(), 0);
    QCOMPARE(form_->focusWidget(), form_->MemoM);
    int line = -1;
    int index = -1;
    form_->MemoM->getCursorPosition(&line, &index);
    QCOMPARE(line, 59);
    QCOMPARE(index, 3);
    QVERIFY(form_->MemoM->firstVisibleLine() > 0);

    // Enter on it, from elsewhere.
    form_->PageControl1->setCurrentIndex(1);
    form_->MemoM->setCursorPosition(0, 0);
    form_->MemoL->setFocus();
    // Column 20 is past the 15-character link, inside "unknown parameter". Enter follows the
    // message from anywhere on its line.
    form_->MemoL->setCursorPosition(1, 20);
    QTest::keyClick(form_->MemoL, Qt::Key_Return);
    QCOMPARE(form_->PageControl1->currentIndex(), 0);
    form_->MemoM->getCursorPosition(&line, &index);
    QCOMPARE(line, 59);
    // The log stays as it was.
    QVERIFY(form_->MemoL->contents().toByteArray().endsWith("End of the run\r\n"));
}

void TestMessageLinks::logPaneWrapsLongLines()
{
    // Only the log wraps words; each editing pane keeps WrapNone.
    QCOMPARE(form_->MemoL->wrapMode(), QsciScintilla::WrapWord);
    // The other panes keep their long lines whole.
    for (EditorPane *pane : {form_->MemoD, form_->MemoM, form_->MemoP, form_->MemoR, form_->MemoS})
        QCOMPARE(pane->wrapMode(), QsciScintilla::WrapNone);
}

void TestMessageLinks::estimatingWindowFollowsItsMessages()
{
    EstimatingWindow window(*form_);
    QSignalSpy chosen(&window, &EstimatingWindow::messageChosen);
    // Three blocks; only block 1, "travel.mod:2:3: unknown name", is a link.
    window.outputView->appendPlainText("Reading the model\ntravel.mod:2:3: unknown name\nStill going");
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTextDocument *document = window.outputView->document();

    // The link is underlined.
    const QTextBlock link = document->findBlockByNumber(1);
    // The first format range on the link block must exist and be underlined.
    QVERIFY(!link.layout()->formats().isEmpty());
    QVERIFY(link.layout()->formats().first().format.fontUnderline());

    // Builds a cursor at the start of the block, moves it right by the given column, and returns
    // the centre of its rectangle in viewport coordinates.
    const auto pointAt = [&](int blockNumber, int column) {
        QTextCursor cursor(document->findBlockByNumber(blockNumber));
        cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, column);
        return window.outputView->cursorRect(cursor).center();
    };
    QTest::mouseClick(window.outputView->viewport(), Qt::LeftButton, Qt::NoModifier, pointAt(0, 3));
    // Column 24 is past the 14-character link "travel.mod:2:3". Clicks off the link text, like the
    // one on plain block 0, emit nothing.
    QTest::mouseClick(window.outputView->viewport(), Qt::LeftButton, Qt::NoModifier, pointAt(1, 24));
    QCOMPARE(chosen.size(), 0);
    QTest::mouseClick(window.outputView->viewport(), Qt::LeftButton, Qt::NoModifier, pointAt(1, 4));
    QCOMPARE(chosen.size(), 1);
    // The signal carries the whole line, not just the link text.
    QCOMPARE(chosen[0][0].toString(), QString("travel.mod:2:3: unknown name"));

    QTextCursor onLink(document->findBlockByNumber(1));
    window.outputView->setTextCursor(onLink);
    window.outputView->setFocus();
    QTest::keyClick(window.outputView, Qt::Key_Return);
    QCOMPARE(chosen.size(), 2);
    window.outputView->setTextCursor(QTextCursor(document->findBlockByNumber(2)));
    // Enter on block 2, which has no link, emits nothing more.
    QTest::keyClick(window.outputView, Qt::Key_Return);
    QCOMPARE(chosen.size(), 2);

    // The main window follows it.
    connect(&window, &EstimatingWindow::messageChosen, form_.get(), &TForm1::followMessage);
    QTest::mouseClick(window.outputView->viewport(), Qt::LeftButton, Qt::NoModifier, pointAt(1, 4));
    int line = -1;
    int index = -1;
    form_->MemoM->getCursorPosition(&line, &index);
    QCOMPARE(line, 1);
    QCOMPARE(index, 2);
}

void TestMessageLinks::f5RunsEstimate()
{
    // No engine: the run refuses with its two lines, which shows it ran.
    QVERIFY(QDir().mkpath(Init.BiogemePath));
    showAtDesignSize();
    form_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    form_->MemoM->setFocus();
    QTest::keyClick(form_->MemoM, Qt::Key_F5);
    // The expected text is compared byte for byte as the run writes it.
    QVERIFY(form_->MemoL->contents().toByteArray().startsWith("***   Biogeme directory does not contains biogeme.exe"));
    // The run switches PageControl2 to tab 1.
    QCOMPARE(form_->PageControl2->currentIndex(), 1);
    // F5 typed nothing into the focused model pane.
    QCOMPARE(form_->MemoM->contents().toByteArray(), kModel);
}

void TestMessageLinks::altWithALetterTypesNothing_data()
{
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::newRow("Alt") << Qt::KeyboardModifiers(Qt::AltModifier);
    QTest::newRow("Alt+Shift") << Qt::KeyboardModifiers(Qt::AltModifier | Qt::ShiftModifier);
}

// Alt+E and Alt+X, with or without Shift, must leave the data, model and parameter panes
// unchanged.
void TestMessageLinks::altWithALetterTypesNothing()
{
    QFETCH(Qt::KeyboardModifiers, modifiers);
    showAtDesignSize();
    for (EditorPane *pane : {form_->MemoD, form_->MemoM, form_->MemoP}) {
        const QByteArray before = pane->contents().toByteArray();
        pane->setFocus();
        QTest::keyClick(pane, Qt::Key_E, modifiers);
        QTest::keyClick(pane, Qt::Key_X, modifiers);
        QCOMPARE(pane->contents().toByteArray(), before);
        // A plain letter still types.
        QTest::keyClick(pane, Qt::Key_X);
        QCOMPARE(pane->contents().size(), before.size() + 1);
    }
}

// Generates main, which runs each private slot as a test. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestMessageLinks)
#include "tst_message_links.moc"
