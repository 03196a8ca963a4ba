#pragma once

#include "estimation/MessageLocation.h"

#include <QSyntaxHighlighter>

class EditorPane;

// The engine messages that name a line of the project's files, shown as
// links: underlined, in the link colour.

// Marks the links of a read-only editor pane; its indicator reports a click.
class LogLinks {
public:
    explicit LogLinks(EditorPane &pane);

    // Marks every link in the pane's text, the old marks gone.
    void mark(const MessageLocator &locator);
    int indicator() const { return indicator_; }

private:
    EditorPane &pane_;
    int indicator_;
};

// The same in a plain text view, one block per message.
class MessageLinkHighlighter : public QSyntaxHighlighter {
public:
    MessageLinkHighlighter(QTextDocument *document, MessageLocator locator);

    const MessageLocator &locator() const { return locator_; }

protected:
    void highlightBlock(const QString &text) override;

private:
    MessageLocator locator_;
};
