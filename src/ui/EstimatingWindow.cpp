#include "EstimatingWindow.h"

#include "InputBlocker.h"
#include "MessageLinks.h"
#include "estimation/ElapsedTime.h"
#include "estimation/RunningEngine.h"
#include "platform/DirectoryLock.h"
#include "project/ProjectRecord.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

EstimatingWindow::EstimatingWindow(QWidget &over) : QDialog(&over), over_(over)
{
    setObjectName(QStringLiteral("EstimatingWindow"));
    setWindowTitle(QStringLiteral("Estimating\u2026"));
    setModal(false);
    resize(640, 360);

    outputView = new QPlainTextEdit(this);
    outputView->setObjectName(QStringLiteral("outputView"));
    outputView->setReadOnly(true);
    outputView->setLineWrapMode(QPlainTextEdit::NoWrap);
    outputView->setMaximumBlockCount(RunningEngine::kKeptLines);
    outputView->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    links_ = new MessageLinkHighlighter(outputView->document(), {Init.ProjectName, Init.DataName});
    outputView->installEventFilter(this);
    outputView->viewport()->installEventFilter(this);
    elapsedLabel = new QLabel(this);
    elapsedLabel->setObjectName(QStringLiteral("elapsedLabel"));
    elapsedLabel->setTextFormat(Qt::PlainText);
    stopButton = new QPushButton(QStringLiteral("Stop"), this);
    stopButton->setObjectName(QStringLiteral("stopButton"));
    stopButton->setAutoDefault(false);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(elapsedLabel, 1);
    bottom->addWidget(stopButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(outputView, 1);
    layout->addLayout(bottom);

    connect(stopButton, &QPushButton::clicked, this, [this] { stop(); });
    refreshTimer_.setInterval(kRefreshIntervalMs);
    connect(&refreshTimer_, &QTimer::timeout, this, [this] { refresh(); });
}

void EstimatingWindow::blockAndWait(QEventLoop &loop)
{
    const InputBlocker blocker(over_, *this);
    waiting_ = &loop;
    QTimer::singleShot(kShowDelayMs, &loop, [this] {
        refresh();
        show();
        raise();
        activateWindow();
    });
    refreshTimer_.start();
    loop.exec();
    refreshTimer_.stop();
    waiting_ = nullptr;
    hide();
}

void EstimatingWindow::waitForEnd(RunningEngine &engine)
{
    engine_ = &engine;
    stopButton->setEnabled(true);
    linesShown_ = 0;
    outputView->clear();
    refresh();
    if (engine.hasEnded())
        return;
    QEventLoop loop;
    connect(&engine, &RunningEngine::ended, &loop, &QEventLoop::quit);
    blockAndWait(loop);
    // Only a program that is quitting leaves the loop early.
    if (!engine.hasEnded())
        engine.stop();
    engine_ = nullptr;
}

bool EstimatingWindow::waitForDirectory(platform::DirectoryLock &lock, const QString &directory)
{
    outputView->setPlainText(
        QStringLiteral("Waiting for the engine directory %1: another ESTIMATE is using it.\n"
                       "Stop gives this one up.")
            .arg(directory));
    elapsedLabel->setText(QStringLiteral("Waiting\u2026"));
    QEventLoop loop;
    QTimer retry;
    retry.setInterval(kLockRetryMs);
    connect(&retry, &QTimer::timeout, &loop, [&] {
        if (lock.tryLock())
            loop.quit();
    });
    retry.start();
    blockAndWait(loop);
    if (stopped_) {
        stopped_ = false;
        lock.unlock();
        return false;
    }
    return lock.tryLock();
}

bool EstimatingWindow::eventFilter(QObject *watched, QEvent *event)
{
    QString chosen;
    if (watched == outputView->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<const QMouseEvent *>(event);
        const QTextCursor at = outputView->cursorForPosition(mouse->position().toPoint());
        const QString message = at.block().text();
        const std::optional<MessageLocation> location = links_->locator().find(message);
        const int column = at.positionInBlock();
        if (mouse->button() == Qt::LeftButton && location && column >= location->start
            && column <= location->start + location->length)
            chosen = message;
    } else if (watched == outputView && event->type() == QEvent::KeyPress) {
        const int key = static_cast<const QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            chosen = outputView->textCursor().block().text();
    }
    if (!chosen.isEmpty() && links_->locator().find(chosen)) {
        emit messageChosen(chosen);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void EstimatingWindow::reject()
{
    stop();
}

void EstimatingWindow::closeEvent(QCloseEvent *event)
{
    event->ignore();
    stop();
}

void EstimatingWindow::stop()
{
    if (engine_) {
        stopButton->setEnabled(false);
        engine_->stop();
    } else if (waiting_) {
        stopped_ = true;
        waiting_->quit();
    }
}

void EstimatingWindow::refresh()
{
    if (!engine_)
        return;
    try {
        elapsedLabel->setText(QStringLiteral("Elapsed time: ")
                              + elapsedTimeText(engine_->elapsedMilliseconds()));
        const OutputTail &tail = engine_->output();
        const quint64 fresh = tail.linesCompleted() - linesShown_;
        if (fresh == 0)
            return;
        const int count = int(qMin<quint64>(fresh, quint64(tail.lineCount())));
        QStringList lines;
        lines.reserve(count);
        for (int i = tail.lineCount() - count; i < tail.lineCount(); ++i)
            lines << tail.line(i);
        if (fresh >= quint64(tail.maxLines()))
            outputView->clear();
        outputView->appendPlainText(lines.join(QLatin1Char('\n')));
        outputView->verticalScrollBar()->setValue(outputView->verticalScrollBar()->maximum());
        linesShown_ = tail.linesCompleted();
    } catch (...) {
        // Not across the event loop: the run throws it once the engine is gone.
        engine_->fail(std::current_exception());
    }
}
