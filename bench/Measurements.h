#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <vector>

class TForm1;

// Times in milliseconds, one per run: the program's own step and its floor,
// the least the same work can cost, measured in turn with it.
struct Timings {
    std::vector<double> measured;
    std::vector<double> floor;
    std::vector<double> engine; // the estimation run's engine on its own
};

// The main window on screen, with a project whose engine directory holds
// the stand-in engine told to end at once.
class WindowBench {
public:
    explicit WindowBench(const QString &directory);
    ~WindowBench();

    // A load of the file into MemoD through to its first paint; the floor
    // is one bare append of the same text to a fresh pane.
    Timings load(const QString &fileName, int runs);
    // A save of MemoD; the floor writes the same bytes from memory through
    // the same atomic replace. MemoD holds the last file loaded.
    Timings save(int runs);
    // The whole ESTIMATE handler; the floor makes the same reads and writes
    // from memory, without the editors and the engine. The engine is also
    // timed on its own.
    Timings estimate(int runs);
    // Microseconds for one caret position query with the caret on the
    // last line, each sample the mean of many.
    std::vector<double> caretQueries(int samples);
    // Milliseconds from one key typed at the end of MemoD to the new
    // position in LPosD. Leaves the typed keys in MemoD.
    std::vector<double> keystrokes(int samples);

private:
    QString path(const QString &name) const;

    QString directory_;
    std::unique_ptr<TForm1> form_;
    QStringList errors_;
};

struct LoadMemory {
    qint64 peakBytes;     // peak resident memory once MemoD holds the file
    qint64 baselineBytes; // resident memory of the window before the load
};

// Loads the file into MemoD of a new main window in this process.
std::optional<LoadMemory> measureLoadMemory(const QString &fileName);
