#pragma once

#include <QString>
#include <stdexcept>

// The one exception type of the program. File, process and settings
// operations throw it; the application's error dialog is the only catcher.
class AppError : public std::runtime_error {
public:
    explicit AppError(const QString &message);

    const QString &message() const { return message_; }

    static AppError unableToOpenFile(const QString &fileName);
    static AppError unableToCreateFile(const QString &fileName);
    static AppError streamWriteError();
    static AppError couldNotCreateDirectory(const QString &directory);
    static AppError failedToExecute(const QString &commandLine, int errorCode);

private:
    QString message_;
};
