#pragma once

#include <QString>

// What the file commands need of a file dialog. Each command sets the start
// folder, title and filter before every run; the file name is never set by
// the program, so a dialog proposes the name last confirmed in it.
class FileChooser {
public:
    virtual ~FileChooser() = default;
    virtual void setInitialDir(const QString &directory) = 0;
    virtual void setTitle(const QString &title) = 0;
    // A display name and a pattern joined by "|", e.g. "Data File|*.dat".
    virtual void setFilter(const QString &filter) = 0;
    // True only when the user confirmed a file.
    virtual bool run() = 0;
    // The last confirmed full file name, with the platform's separators.
    virtual QString fileName() const = 0;
};
