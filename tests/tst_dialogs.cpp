// The error dialog and the file dialogs: their texts, the exception guard,
// Abort ending the process, and the real widgets answered from timers.
#include "core/AppError.h"
#include "ui/ErrorDialog.h"
#include "ui/FileDialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>

namespace {

const char kAbortChild[] = "TST_DIALOGS_ABORT_CHILD";

const QString kTail = QStringLiteral(
    "\n\nPress OK to ignore and risk data corruption.\nPress Abort to kill the program.");

struct ShownError {
    QString caption;
    QString text;
};

// Runs `answer` on the modal widget of the type asked for, once it is up.
template <typename Dialog>
void whenShown(const std::function<void(Dialog *)> &answer)
{
    QTimer::singleShot(0, [answer] {
        auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
        QVERIFY2(dialog, "the expected dialog is not shown");
        answer(dialog);
    });
}

// The child process: a real error dialog, answered with Abort.
int abortChild()
{
    std::atexit([] { std::fputs("close handlers ran\n", stderr); });
    whenShown<QMessageBox>([](QMessageBox *box) {
        std::fprintf(stderr, "shown: %s|%s\n", qPrintable(box->windowTitle()),
                     qPrintable(box->text()));
        box->button(QMessageBox::Abort)->click();
    });
    ErrorDialog::show(nullptr, QStringLiteral("Unable to create file \"x.ini\""));
    std::fputs("show returned\n", stderr);
    return EXIT_SUCCESS;
}

} // namespace

class TestDialogs : public QObject {
    Q_OBJECT

private slots:
    void cleanup();

    void errorText_data();
    void errorText();
    void guardedShowsTheErrorAndStopsTheHandler_data();
    void guardedShowsTheErrorAndStopsTheHandler();
    void guardedRunsAHandlerToItsEnd();
    void realErrorDialogReturnsOnOk_data();
    void realErrorDialogReturnsOnOk();
    void realErrorDialogShowsTheMessageAsWritten();
    void abortEndsTheProcessAtOnce();

    void scriptSeesWhatTheCommandSet_data();
    void scriptSeesWhatTheCommandSet();
    void realFileDialogTakesTheNameAsTyped_data();
    void realFileDialogTakesTheNameAsTyped();
    void realFileDialogProposesTheLastConfirmedName_data();
    void realFileDialogProposesTheLastConfirmedName();
};

void TestDialogs::cleanup()
{
    ErrorDialog::setHook({});
}

void TestDialogs::errorText_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("text");
    QTest::newRow("full stop added") << "Unable to open file \"C:\\p\\a.dat\""
                                     << "Unable to open file \"C:\\p\\a.dat\"." + kTail;
    QTest::newRow("full stop kept") << "Stream write error." << "Stream write error." + kTail;
    QTest::newRow("stop inside, not at the end") << "Failed to execute \"a.b\", error code: 2"
                                                 << "Failed to execute \"a.b\", error code: 2."
                                                        + kTail;
    QTest::newRow("empty message") << "" << "." + kTail;
}

void TestDialogs::errorText()
{
    QFETCH(QString, message);
    QFETCH(QString, text);
    QCOMPARE(ErrorDialog::textFor(message), text);
}

void TestDialogs::guardedShowsTheErrorAndStopsTheHandler_data()
{
    QTest::addColumn<std::function<void()>>("thrower");
    QTest::addColumn<QString>("text");
    QTest::newRow("AppError")
        << std::function<void()>([] { throw AppError::unableToOpenFile("/p/d\u00e9j\u00e0.dat"); })
        << "Unable to open file \"/p/d\u00e9j\u00e0.dat\"." + kTail;
    QTest::newRow("other std::exception")
        << std::function<void()>([] { throw std::out_of_range("index out of range"); })
        << "index out of range." + kTail;
}

void TestDialogs::guardedShowsTheErrorAndStopsTheHandler()
{
    QFETCH(std::function<void()>, thrower);
    QFETCH(QString, text);
    QList<ShownError> shown;
    ErrorDialog::setHook([&](const QString &caption, const QString &shownText) {
        shown.append({caption, shownText});
        return ErrorDialog::Answer::Ok;
    });
    bool ranOn = false;

    const bool finished = ErrorDialog::guarded(nullptr, [&] {
        thrower();
        ranOn = true;
    });

    QVERIFY(!finished);
    QVERIFY(!ranOn);
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].caption, QString("tst_dialogs"));
    QCOMPARE(shown[0].text, text);
}

void TestDialogs::guardedRunsAHandlerToItsEnd()
{
    int shown = 0;
    ErrorDialog::setHook([&](const QString &, const QString &) {
        ++shown;
        return ErrorDialog::Answer::Ok;
    });
    bool ran = false;

    QVERIFY(ErrorDialog::guarded(nullptr, [&] { ran = true; }));

    QVERIFY(ran);
    QCOMPARE(shown, 0);
}

void TestDialogs::realErrorDialogReturnsOnOk_data()
{
    QTest::addColumn<QString>("answer");
    QTest::newRow("OK") << "ok";
    QTest::newRow("Escape") << "escape";
    QTest::newRow("closing the window") << "close";
}

void TestDialogs::realErrorDialogReturnsOnOk()
{
    QFETCH(QString, answer);
    QString caption, text;
    QList<QMessageBox::StandardButton> buttons;
    whenShown<QMessageBox>([&](QMessageBox *box) {
        caption = box->windowTitle();
        text = box->text();
        for (QAbstractButton *button : box->buttons())
            buttons.append(box->standardButton(button));
        if (answer == "ok")
            box->button(QMessageBox::Ok)->click();
        else if (answer == "escape")
            QTest::keyClick(box, Qt::Key_Escape);
        else
            box->close();
    });

    ErrorDialog::show(nullptr, "Stream write error");

    QCOMPARE(caption, QString("tst_dialogs"));
    QCOMPARE(text, "Stream write error." + kTail);
    std::sort(buttons.begin(), buttons.end());
    QCOMPARE(buttons, QList<QMessageBox::StandardButton>({QMessageBox::Ok, QMessageBox::Abort}));
}

void TestDialogs::realErrorDialogShowsTheMessageAsWritten()
{
    Qt::TextFormat format = Qt::AutoText;
    int lines = 0;
    whenShown<QMessageBox>([&](QMessageBox *box) {
        auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        QVERIFY(label);
        format = label->textFormat();
        // The message, the empty line and the two lines about the buttons:
        // as rich text they would run together in one paragraph.
        const int height = label->heightForWidth(label->width());
        lines = (height < 0 ? label->sizeHint().height() : height) / label->fontMetrics().lineSpacing();
        box->button(QMessageBox::Ok)->click();
    });

    ErrorDialog::show(nullptr, "Unable to open file \"/x/<b>a</b>.dat\"");

    QCOMPARE(lines, 4);
    QCOMPARE(format, Qt::PlainText);
}

void TestDialogs::abortEndsTheProcessAtOnce()
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kAbortChild, "1");
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForFinished(60000));

    const QString errors = QString::fromLocal8Bit(child.readAllStandardError());
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), EXIT_FAILURE);
    QVERIFY2(errors.contains("shown: tst_dialogs|Unable to create file \"x.ini\"."), qPrintable(errors));
    QVERIFY2(!errors.contains("show returned"), qPrintable(errors));
    QVERIFY2(!errors.contains("close handlers ran"), qPrintable(errors));
}

void TestDialogs::scriptSeesWhatTheCommandSet_data()
{
    QTest::addColumn<FileChooser::Mode>("mode");
    QTest::newRow("open") << FileChooser::Mode::Open;
    QTest::newRow("save") << FileChooser::Mode::Save;
}

void TestDialogs::scriptSeesWhatTheCommandSet()
{
    QFETCH(FileChooser::Mode, mode);
    const QString first = QDir::toNativeSeparators("/p/a.dat");
    QList<FileChooser::Request> requests;
    QList<std::optional<QString>> answers{first, std::nullopt};
    FileChooser dialog(mode, qtFileDialog(nullptr));
    dialog.setScript([&](const FileChooser::Request &request) {
        requests.append(request);
        return answers.takeFirst();
    });

    dialog.setInitialDir("/p");
    dialog.setTitle("Loading Data File");
    dialog.setFilter("Data File|*.dat");
    QVERIFY(dialog.run());
    QCOMPARE(dialog.fileName(), first);

    dialog.setInitialDir("/q");
    dialog.setTitle("Loading Model File");
    dialog.setFilter("Model File|*.mod");
    QVERIFY(!dialog.run());
    QCOMPARE(dialog.fileName(), first);

    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests[0].mode, mode);
    QCOMPARE(requests[0].initialDir, QString("/p"));
    QCOMPARE(requests[0].title, QString("Loading Data File"));
    QCOMPARE(requests[0].filter, QString("Data File|*.dat"));
    QCOMPARE(requests[0].proposedFileName, QString());
    QCOMPARE(requests[1].initialDir, QString("/q"));
    QCOMPARE(requests[1].title, QString("Loading Model File"));
    QCOMPARE(requests[1].filter, QString("Model File|*.mod"));
    // An open dialog never offers the file last chosen, which may be another
    // pane's: a quick Enter would load it there.
    QCOMPARE(requests[1].proposedFileName, mode == FileChooser::Mode::Save ? first : QString());
}

void TestDialogs::realFileDialogTakesTheNameAsTyped_data()
{
    QTest::addColumn<FileChooser::Mode>("mode");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("exists");
    QTest::newRow("save over an existing file, no question")
        << FileChooser::Mode::Save << "old.dat" << true;
    QTest::newRow("save without extension, none added")
        << FileChooser::Mode::Save << "survey" << false;
    QTest::newRow("open a missing file") << FileChooser::Mode::Open << "missing.dat" << false;
}

void TestDialogs::realFileDialogTakesTheNameAsTyped()
{
    QFETCH(FileChooser::Mode, mode);
    QFETCH(QString, typed);
    QFETCH(bool, exists);
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    const QString full = QDir(directory.path()).filePath(typed);
    if (exists) {
        QFile file(full);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    FileChooser dialog(mode, qtFileDialog(nullptr));
    dialog.setInitialDir(QDir::toNativeSeparators(directory.path()));
    dialog.setTitle("Saving Data File");
    dialog.setFilter("Data File|*.dat");

    QString title, shownDirectory;
    QStringList filters;
    bool native = true, confirmsOverwrite = true;
    QFileDialog::AcceptMode acceptMode = QFileDialog::AcceptOpen;
    QStringList questions;
    QObject questionGuard;
    whenShown<QFileDialog>([&](QFileDialog *fileDialog) {
        title = fileDialog->windowTitle();
        shownDirectory = fileDialog->directory().path();
        filters = fileDialog->nameFilters();
        native = !fileDialog->testOption(QFileDialog::DontUseNativeDialog);
        confirmsOverwrite = !fileDialog->testOption(QFileDialog::DontConfirmOverwrite);
        acceptMode = fileDialog->acceptMode();
        // A question would block the accept below: note it, answer it and
        // close a dialog that is still open, so the test fails, not hangs.
        QTimer::singleShot(500, &questionGuard, [&, open = QPointer<QFileDialog>(fileDialog)] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                questions.append(box->text());
                box->reject();
            }
            if (open)
                QMetaObject::invokeMethod(open, "reject", Qt::QueuedConnection);
        });
        auto *edit = fileDialog->findChild<QLineEdit *>("fileNameEdit");
        QVERIFY(edit);
        edit->setText(typed);
        QTest::keyClick(edit, Qt::Key_Return);
    });

    QVERIFY(dialog.run());

    QCOMPARE(dialog.fileName(), QDir::toNativeSeparators(full));
    QCOMPARE(questions, QStringList());
    QCOMPARE(title, QString("Saving Data File"));
    QCOMPARE(shownDirectory, QDir(directory.path()).path());
    QCOMPARE(filters, QStringList{"Data File (*.dat)"});
    QVERIFY(!native);
    QVERIFY(!confirmsOverwrite);
    QCOMPARE(acceptMode, mode == FileChooser::Mode::Save ? QFileDialog::AcceptSave
                                                        : QFileDialog::AcceptOpen);
}

void TestDialogs::realFileDialogProposesTheLastConfirmedName_data()
{
    QTest::addColumn<FileChooser::Mode>("mode");
    QTest::newRow("save: the last name") << FileChooser::Mode::Save;
    QTest::newRow("open: no name, its directory") << FileChooser::Mode::Open;
}

void TestDialogs::realFileDialogProposesTheLastConfirmedName()
{
    QFETCH(FileChooser::Mode, mode);
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    const QString chosen = QDir::toNativeSeparators(QDir(directory.path()).filePath("a.mod"));
    FileChooser dialog(mode, qtFileDialog(nullptr));
    dialog.setScript([&](const FileChooser::Request &) { return chosen; });
    dialog.setInitialDir(QDir::toNativeSeparators(directory.path()));
    dialog.setTitle("Loading Model File");
    dialog.setFilter("Model File|*.mod");
    QVERIFY(dialog.run());
    dialog.setScript({});

    QString typedName;
    QString shownDirectory;
    whenShown<QFileDialog>([&](QFileDialog *fileDialog) {
        auto *edit = fileDialog->findChild<QLineEdit *>("fileNameEdit");
        QVERIFY(edit);
        typedName = edit->text();
        shownDirectory = fileDialog->directory().path();
        fileDialog->reject();
    });
    QVERIFY(!dialog.run());

    QCOMPARE(typedName, mode == FileChooser::Mode::Save ? QString("a.mod") : QString());
    QCOMPARE(shownDirectory, QDir(directory.path()).path());
    QCOMPARE(dialog.fileName(), chosen);
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(kAbortChild))
        return abortChild();
    TestDialogs test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_dialogs.moc"
