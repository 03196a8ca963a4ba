#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

// The program's own pictures, compiled in from resources/resources.qrc.

// A picture by its file name in resources/ ("icon.png", "logo.jpg").
QPixmap quillbrookArtwork(const QString &fileName);

// The window icon both windows carry.
QIcon quillbrookIcon();
