#pragma once

// A file dialog answered from a list: each run takes the next answer, a file
// name to confirm or std::nullopt to cancel, and records what it was shown.
#include "project/FileChooser.h"

#include <QList>
#include <QString>
#include <optional>

struct ShownDialog {
    QString initialDir;
    QString title;
    QString filter;
};

class ScriptedFileChooser : public FileChooser {
public:
    QList<std::optional<QString>> answers;
    QList<ShownDialog> shown;

    void setInitialDir(const QString &directory) override { current_.initialDir = directory; }
    void setTitle(const QString &title) override { current_.title = title; }
    void setFilter(const QString &filter) override { current_.filter = filter; }

    // A run past the end of the answers cancels; the tests count the runs.
    bool run() override
    {
        shown.append(current_);
        const std::optional<QString> answer = answers.isEmpty() ? std::nullopt
                                                                : answers.takeFirst();
        if (answer)
            fileName_ = *answer;
        return answer.has_value();
    }

    QString fileName() const override { return fileName_; }

private:
    ShownDialog current_;
    QString fileName_;
};
