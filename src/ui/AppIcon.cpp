#include "AppIcon.h"

// The resources live in a static library, so nothing would pull them into
// the program unless they are registered by hand; registering twice is
// harmless.
static void registerArtwork()
{
    Q_INIT_RESOURCE(resources);
}

QPixmap quillbrookArtwork(const QString &fileName)
{
    registerArtwork();
    return QPixmap(QStringLiteral(":/") + fileName);
}

QIcon quillbrookIcon()
{
    return QIcon(quillbrookArtwork(QStringLiteral("icon.png")));
}
