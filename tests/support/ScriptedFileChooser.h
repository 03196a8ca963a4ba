#pragma once

// A file dialog answered from a list: each run takes the next answer, a file
// name to confirm or std::nullopt to cancel, and records what it was shown.
#include "project/FileChooser.h"

#include <QList>
#include <QString>
#include <optional>

class ScriptedFileChooser : public FileChooser {
public:
    QList<std::optional<QString>> answers;
    QList<Request> shown;

    // A run past the end of the answers cancels; the tests count the runs.
    explicit ScriptedFileChooser(Mode mode = Mode::Open) : FileChooser(mode, {})
    {
        setScript([this](const Request &request) {
            shown.append(request);
            return answers.isEmpty() ? std::nullopt : answers.takeFirst();
        });
    }
};
