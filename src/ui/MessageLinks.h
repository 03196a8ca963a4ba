#pragma once

#include "estimation/MessageLocation.h"

#include <QSyntaxHighlighter>

class EditorPane;

// The engine messages that name a line of the project's files shown as
// links, underlined.

// In a read-only editor pane; a click on one is the editor's
// indicatorReleased.
class LogLinks {
public:
    explicit LogLinks(EditorPane &pane);

    // Marks every link in the pane's text, the old marks gone.
    void mark(const MessageLocator &locator);

private:
    EditorPane &pane_;
    int indicator_;
};

// In a plain text view, one block per message, in the link colour.
class MessageLinkHighlighter : public QSyntaxHighlighter {
public:
    MessageLinkHighlighter(QTextDocument *document, MessageLocator locator);

    const MessageLocator &locator() const { return locator_; }

protected:
    void highlightBlock(const QString &text) override;

private:
    MessageLocator locator_;
};
