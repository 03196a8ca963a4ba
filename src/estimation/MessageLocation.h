#pragma once

#include <QString>

#include <optional>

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

// The first place in message that names the project's model or parameter
// file or its data file with a line; none when it names no line of them.
std::optional<MessageLocation> findMessageLocation(const QString &message, const QString &projectName,
                                                   const QString &dataName);
