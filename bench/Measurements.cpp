#include "Measurements.h"

#include "PeakMemory.h"
#include "core/CaretPosition.h"
#include "platform/ProcessLauncher.h"
#include "project/ProjectRecord.h"
#include "ui/EditorPane.h"
#include "ui/ErrorDialog.h"
#include "ui/MainWindow.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QSaveFile>
#include <QTest>
#include <stdexcept>

namespace {

const QByteArray kModel("// Timing run\r\n//standin: exit-now\r\n[Choice]\r\nCHOICE\r\n");
const QByteArray kParameters("[GEV]\r\ngevMaxIter = 100\r\n");

double milliseconds(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

QByteArray readFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + fileName.toStdString());
    return file.readAll();
}

void writeFile(const QString &fileName, const QByteArray &bytes)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + fileName.toStdString());
}

// The atomic replace the program's saves make, straight from memory.
void replaceFile(const QString &fileName, const QByteArray &bytes)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error("cannot write " + fileName.toStdString());
}

void removeFiles(const QString &directory)
{
    for (const QString &name : QDir(directory).entryList(QDir::Files))
        QFile::remove(directory + QLatin1Char('/') + name);
}

void makeDirectory(const QString &directory)
{
    if (!QDir().mkpath(directory))
        throw std::runtime_error("cannot create " + directory.toStdString());
}

void showAndWait(QWidget &window)
{
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        throw std::runtime_error("the window does not come on screen");
    QCoreApplication::processEvents();
}

QByteArray textOf(const EditorPane &pane)
{
    return pane.contents().toByteArray();
}

} // namespace

WindowBench::WindowBench(const QString &directory)
    : directory_(directory), form_(std::make_unique<TForm1>())
{
    const QString engine = path(QStringLiteral("engine"));
    const QString project = path(QStringLiteral("project"));
    makeDirectory(engine);
    makeDirectory(project);
    const QString executable = engine + QStringLiteral("/biogeme.exe");
    if (!QFile::copy(QStringLiteral(STANDIN_ENGINE), executable)
        || !QFile::setPermissions(executable, QFile::permissions(executable) | QFile::ExeOwner))
        throw std::runtime_error("cannot install the stand-in engine");
    writeFile(engine + QStringLiteral("/Quillbrook.bat"), QByteArray());

    Init.AppDir = QDir::toNativeSeparators(directory);
    Init.DataName = QStringLiteral("data.dat");
    Init.ProjectName = QStringLiteral("model");
    Init.Path = QDir::toNativeSeparators(project);
    Init.BiogemePath = QDir::toNativeSeparators(engine);

    writeFile(path(QStringLiteral("model.mod")), kModel);
    writeFile(path(QStringLiteral("model.par")), kParameters);
    form_->MemoM->load(path(QStringLiteral("model.mod")));
    form_->MemoP->load(path(QStringLiteral("model.par")));

    ErrorDialog::setHook([this](const QString &, const QString &text) {
        errors_ << text;
        return ErrorDialog::Answer::Ok;
    });
    showAndWait(*form_);
}

WindowBench::~WindowBench()
{
    ErrorDialog::setHook({});
}

QString WindowBench::path(const QString &name) const
{
    return directory_ + QLatin1Char('/') + name;
}

Timings WindowBench::load(const QString &fileName, int runs)
{
    EditorPane &memo = *form_->MemoD;
    const QByteArray text = readFile(fileName); // already CR LF
    Timings timings;
    QElapsedTimer timer;
    for (int run = 0; run < runs; ++run) {
        memo.clear();
        QCoreApplication::processEvents();
        timer.start();
        memo.load(fileName);
        memo.repaint();
        timings.measured.push_back(milliseconds(timer));

        QWidget host;
        auto *fresh = new EditorPane(Qt::white, Qt::black, EditorPane::Editing::Editable, QByteArray(), &host);
        fresh->resize(memo.size());
        host.resize(memo.size());
        showAndWait(host);
        timer.start();
        fresh->SendScintilla(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 0UL);
        fresh->SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, static_cast<uintptr_t>(text.size()),
                             text.constData());
        fresh->repaint();
        timings.floor.push_back(milliseconds(timer));
    }
    if (textOf(memo) != text)
        throw std::runtime_error("MemoD does not hold the file's text");
    return timings;
}

Timings WindowBench::save(int runs)
{
    const QByteArray text = textOf(*form_->MemoD);
    const QString saved = path(QStringLiteral("saved.dat"));
    const QString floor = path(QStringLiteral("floor.dat"));
    Timings timings;
    QElapsedTimer timer;
    for (int run = 0; run < runs; ++run) {
        timer.start();
        form_->MemoD->save(saved);
        timings.measured.push_back(milliseconds(timer));

        timer.start();
        replaceFile(floor, text);
        timings.floor.push_back(milliseconds(timer));
    }
    if (QFileInfo(saved).size() != text.size())
        throw std::runtime_error("the saved file is not the text");
    return timings;
}

Timings WindowBench::estimate(int runs)
{
    const QString engine = path(QStringLiteral("floor-engine"));
    const QString project = path(QStringLiteral("floor-project"));
    const QString outputs = path(QStringLiteral("floor-outputs"));
    const QString alone = path(QStringLiteral("engine-alone"));
    for (const QString &directory : {engine, project, outputs, alone})
        makeDirectory(directory);
    const QString engineAlone = alone + QStringLiteral("/biogeme.exe");
    QFile::copy(path(QStringLiteral("engine/biogeme.exe")), engineAlone);
    writeFile(alone + QStringLiteral("/model.mod"), kModel);

    Timings timings;
    QElapsedTimer timer;
    // The engine on its own, before the run and before the floor alike:
    // what the disk still does after one step weighs on the next.
    const auto runEngineAlone = [&] {
        QDir::setCurrent(alone);
        timer.start();
        if (platform::runAndWait(engineAlone, {"biogeme.exe", "model", "data.dat"}) != 0)
            throw std::runtime_error("the stand-in engine does not start");
        timings.engine.push_back(milliseconds(timer));
    };
    for (int run = 0; run < runs; ++run) {
        runEngineAlone();
        timer.start();
        form_->EstimateClick();
        timings.measured.push_back(milliseconds(timer));
        if (!errors_.isEmpty())
            throw std::runtime_error("ESTIMATE failed: " + errors_.join(' ').toStdString());

        // The engine's outputs as the run read them, for the floor to read.
        const QByteArray data = textOf(*form_->MemoD);
        const QByteArray model = textOf(*form_->MemoM);
        const QByteArray parameters = textOf(*form_->MemoP);
        const QByteArray report = textOf(*form_->MemoR);
        writeFile(outputs + QStringLiteral("/model.rep"), report);
        writeFile(outputs + QStringLiteral("/model.log"), textOf(*form_->MemoL));
        writeFile(outputs + QStringLiteral("/model.sta"), textOf(*form_->MemoS));

        // The run empties the engine directory before and after the engine.
        runEngineAlone();
        timer.start();
        removeFiles(engine);
        replaceFile(engine + QStringLiteral("/data.dat"), data);
        replaceFile(engine + QStringLiteral("/model.mod"), model);
        replaceFile(engine + QStringLiteral("/model.par"), parameters);
        for (const char *output : {"/model.rep", "/model.log", "/model.sta"})
            readFile(outputs + QLatin1String(output));
        removeFiles(engine);
        replaceFile(project + QStringLiteral("/data.dat"), data);
        replaceFile(project + QStringLiteral("/model.mod"), model);
        replaceFile(project + QStringLiteral("/model.rep"), report);
        timings.floor.push_back(milliseconds(timer));
    }
    return timings;
}

std::vector<double> WindowBench::caretQueries(int samples)
{
    EditorPane &memo = *form_->MemoD;
    const QByteArrayView text = memo.contents();
    // The end of the last line's text, before its line break.
    const qint64 end = text.endsWith("\r\n") ? text.size() - 2 : text.size();
    memo.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(end));
    constexpr int kQueries = 1000;
    std::vector<double> microseconds;
    qsizetype shown = 0; // used, so that the queries are not left out
    QElapsedTimer timer;
    for (int sample = 0; sample < samples; ++sample) {
        timer.start();
        for (int query = 0; query < kQueries; ++query)
            shown += caretPositionText(memo).size();
        microseconds.push_back(milliseconds(timer) * 1000.0 / kQueries);
    }
    if (shown == 0)
        throw std::runtime_error("no caret position shown");
    return microseconds;
}

std::vector<double> WindowBench::keystrokes(int samples)
{
    EditorPane &memo = *form_->MemoD;
    form_->activateWindow();
    if (!QTest::qWaitForWindowActive(form_.get()))
        throw std::runtime_error("the main window does not become active");
    memo.setFocus();
    memo.SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
    QCoreApplication::processEvents();

    std::vector<double> times;
    QElapsedTimer timer;
    for (int sample = 0; sample < samples; ++sample) {
        const QString before = form_->LPosD->text();
        timer.start();
        QTest::keyClick(&memo, Qt::Key_X);
        while (form_->LPosD->text() == before && timer.elapsed() < 10000)
            QCoreApplication::processEvents();
        if (form_->LPosD->text() == before)
            throw std::runtime_error("LPosD does not follow the typing");
        times.push_back(milliseconds(timer));
    }
    return times;
}

std::optional<LoadMemory> measureLoadMemory(const QString &fileName)
{
    TForm1 form;
    showAndWait(form);
    const std::optional<qint64> baseline = residentBytes();
    form.MemoD->load(fileName);
    form.MemoD->repaint();
    const std::optional<qint64> peak = peakResidentBytes();
    if (!baseline || !peak)
        return std::nullopt;
    return LoadMemory{*peak, *baseline};
}
