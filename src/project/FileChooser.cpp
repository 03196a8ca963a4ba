#include "FileChooser.h"

#include <QDir>
#include <utility>

FileChooser::FileChooser(Mode mode, Answer dialog) : mode_(mode), dialog_(std::move(dialog)) {}

void FileChooser::setInitialDir(const QString &directory)
{
    initialDir_ = directory;
}

void FileChooser::setTitle(const QString &title)
{
    title_ = title;
}

void FileChooser::setFilter(const QString &filter)
{
    filter_ = filter;
}

bool FileChooser::run()
{
    const Answer &answerer = script_ ? script_ : dialog_;
    if (!answerer)
        return false;
    const QString proposed = mode_ == Mode::Open ? QString() : fileName_;
    const std::optional<QString> answer =
        answerer({mode_, initialDir_, title_, filter_, proposed});
    if (!answer)
        return false;
    // Qt hands back '/' on every platform; the program builds names with the
    // platform's own separator.
    fileName_ = QDir::toNativeSeparators(*answer);
    return true;
}

QString FileChooser::fileName() const
{
    return fileName_;
}

void FileChooser::setScript(Answer script)
{
    script_ = std::move(script);
}
