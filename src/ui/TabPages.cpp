#include "TabPages.h"

#include <QTabWidget>

void TabPages::bringToFront(int page)
{
    if (page >= 0 && page < tabs_.count())
        tabs_.setCurrentIndex(page);
}
