#include "PaneAccessibility.h"

#include <Qsci/qsciscintillabase.h>

#include <QAccessibleWidget>

namespace {

class PaneAccessible : public QAccessibleWidget {
public:
    explicit PaneAccessible(QsciScintillaBase *pane) : QAccessibleWidget(pane, QAccessible::EditableText) {}

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.multiLine = true;
        const bool readOnly = static_cast<QsciScintillaBase *>(widget())->SendScintilla(
                                  QsciScintillaBase::SCI_GETREADONLY) != 0;
        state.readOnly = readOnly;
        state.editable = !readOnly;
        return state;
    }
};

const char *paneClassName = nullptr;

// Asked with the most derived class first, so this answers for the panes
// before the editor's own factory, which answers for its base class.
QAccessibleInterface *describePane(const QString &className, QObject *object)
{
    if (className == QLatin1String(paneClassName))
        return new PaneAccessible(static_cast<QsciScintillaBase *>(object));
    return nullptr;
}

} // namespace

void describePanesToScreenReaders(const char *className)
{
    if (paneClassName)
        return;
    paneClassName = className;
    QAccessible::installFactory(describePane);
}
