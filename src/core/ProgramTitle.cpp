#include "ProgramTitle.h"

#include "Version.h"

QString versionTitle()
{
    return QStringLiteral("Quillbrook v. " QUILLBROOK_VERSION);
}

QString mainWindowCaption()
{
    return versionTitle() + QStringLiteral(" - GUI for Biogeme");
}
