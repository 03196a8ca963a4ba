#pragma once

#include "project/FileChooser.h"

#include <QString>
#include <functional>
#include <optional>

class QWidget;

// The main window's OpenDialog and SaveDialog over Qt's widget-based file
// dialog, the same on every platform: no overwrite question, no check that
// the file exists, no extension added.
class FileDialog : public FileChooser {
public:
    enum class Mode { Open, Save };

    // What a scripted user sees and answers instead of a real dialog:
    // return a full file name to confirm it, std::nullopt to cancel.
    struct Request {
        Mode mode;
        QString initialDir;
        QString title;
        QString filter;
        QString proposedFileName;
    };
    using Script = std::function<std::optional<QString>(const Request &)>;
    // Tests install a script; an empty one restores the real dialog.
    static void setScript(Script script);

    FileDialog(Mode mode, QWidget *parent);

    void setInitialDir(const QString &directory) override;
    void setTitle(const QString &title) override;
    void setFilter(const QString &filter) override;
    bool run() override;
    QString fileName() const override;

private:
    std::optional<QString> ask(const Request &request) const;

    Mode mode_;
    QWidget *parent_;
    QString initialDir_;
    QString title_;
    QString filter_;
    QString fileName_;
};
