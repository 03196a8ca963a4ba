#pragma once

#include <QString>
#include <functional>
#include <optional>

// A file dialog as the file commands use it. Each command sets the start
// folder, title and filter before every run; the file name is never set by
// the program. An open dialog starts with no file name, so that a quick
// confirmation never takes the file last chosen for another pane; a save
// dialog proposes the name last confirmed in it.
class FileChooser {
public:
    enum class Mode { Open, Save };

    // What the person at the dialog sees; the answer is a full file name to
    // confirm it, or std::nullopt to cancel.
    struct Request {
        Mode mode;
        QString initialDir;
        QString title;
        QString filter;
        QString proposedFileName;
    };
    using Answer = std::function<std::optional<QString>(const Request &)>;

    // dialog: the real dialog; without one a run cancels.
    FileChooser(Mode mode, Answer dialog);

    void setInitialDir(const QString &directory);
    // A display name and a pattern joined by "|", e.g. "Data File|*.dat".
    void setFilter(const QString &filter);
    void setTitle(const QString &title);
    // True only when a file was confirmed.
    bool run();
    // The last confirmed full file name, with the platform's separators.
    QString fileName() const;

    // Tests answer in place of the dialog; an empty script gives it back.
    void setScript(Answer script);

private:
    Mode mode_;
    Answer dialog_;
    Answer script_;
    QString initialDir_;
    QString title_;
    QString filter_;
    QString fileName_;
};
