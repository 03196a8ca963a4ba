#pragma once

#include <QDialog>
#include <QTimer>

class QEventLoop;
class QLabel;
class QPlainTextEdit;
class MessageLinkHighlighter;
class QPushButton;
class RunningEngine;
namespace platform {
class DirectoryLock;
}

// The small window over the main one while the engine runs: the engine's
// output as it comes (the last lines the engine's tail keeps), the elapsed
// time, and "Stop". Before that, while another run holds the engine
// directory, it says so and waits, and "Stop" gives the wait up. No input
// reaches the main window meanwhile, but it repaints, and closing it is up
// to its own handler.
class EstimatingWindow : public QDialog {
    Q_OBJECT

public:
    // The window shows only when the engine runs longer than this, so
    // that a quick run does not flash it.
    static constexpr int kShowDelayMs = 200;
    static constexpr int kRefreshIntervalMs = 100;

    // How often a held engine directory is tried again.
    static constexpr int kLockRetryMs = 100;

    explicit EstimatingWindow(QWidget &over);

    // Returns when the engine has ended, by itself or stopped.
    void waitForEnd(RunningEngine &engine);
    // Returns true once lock holds directory, false when stopped first.
    bool waitForDirectory(platform::DirectoryLock &lock, const QString &directory);
    // As the Stop button.
    void stop();

    QPlainTextEdit *outputView = nullptr;
    QLabel *elapsedLabel = nullptr;
    QPushButton *stopButton = nullptr;

signals:
    // A click on a message that names a line of the project's files, or
    // Enter on it.
    void messageChosen(const QString &message);

protected:
    // Clicks and Enter in the output view.
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Escape and the window's close button stop the engine; the window
    // goes when the engine has ended.
    void reject() override;
    void closeEvent(QCloseEvent *event) override;

private:
    void refresh();
    // Runs the event loop with the main window blocked until quit; the
    // window shows only if that takes longer than kShowDelayMs.
    void blockAndWait(QEventLoop &loop);

    QWidget &over_;
    RunningEngine *engine_ = nullptr;
    QEventLoop *waiting_ = nullptr;
    bool stopped_ = false;
    QTimer refreshTimer_;
    quint64 linesShown_ = 0;
    MessageLinkHighlighter *links_ = nullptr;
};
