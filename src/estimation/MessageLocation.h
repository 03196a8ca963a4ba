#pragma once

#include <QRegularExpression>
#include <QString>

#include <optional>
#include <vector>

// Where an engine message points in one of the project's input files:
// "model.mod:46:5: ...", "data.dat:12: ..." (the built-in engine) or
// "file [model.mod] at line 26" (Biogeme).
struct MessageLocation {
    enum class File { Data, Model, Parameters };

    File file = File::Model;
    int line = 0;   // from 1
    int column = 0; // from 1; 0 when the message names none
    // The part of the message that names the place, as a link shows it.
    qsizetype start = 0;
    qsizetype length = 0;
};

// Finds the places of one project's files in messages; made once for many
// messages, as an engine's output holds thousands.
class MessageLocator {
public:
    MessageLocator(const QString &projectName, const QString &dataName);

    // The first place in message that names the model or parameter file or
    // the data file with a line; none when it names no line of them.
    std::optional<MessageLocation> find(const QString &message) const;

private:
    struct Candidate {
        MessageLocation::File file;
        QString name;
        QRegularExpression pattern;
    };
    std::vector<Candidate> candidates_;
};
