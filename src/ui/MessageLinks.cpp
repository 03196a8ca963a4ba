#include "MessageLinks.h"

#include "EditorPane.h"

#include <QGuiApplication>
#include <QPalette>

namespace {

// A log longer than this is a flood, not messages to follow.
constexpr int kMostLinkedLines = 100000;

QColor linkColor()
{
    return QGuiApplication::palette().color(QPalette::Link);
}

} // namespace

LogLinks::LogLinks(EditorPane &pane) : pane_(pane)
{
    indicator_ = pane_.indicatorDefine(QsciScintilla::PlainIndicator);
    pane_.setIndicatorForegroundColor(QColor(0x6c, 0xb6, 0xff), indicator_);
    pane_.setIndicatorHoverStyle(QsciScintilla::ThickCompositionIndicator, indicator_);
    pane_.setIndicatorDrawUnder(false, indicator_);
}

void LogLinks::mark(const MessageLocator &locator)
{
    const long length = pane_.SendScintilla(QsciScintilla::SCI_GETLENGTH);
    pane_.SendScintilla(QsciScintilla::SCI_SETINDICATORCURRENT, indicator_);
    pane_.SendScintilla(QsciScintilla::SCI_INDICATORCLEARRANGE, 0UL, length);
    const int lines = qMin(pane_.lines(), kMostLinkedLines);
    for (int line = 0; line < lines; ++line) {
        const QString text = pane_.text(line);
        const std::optional<MessageLocation> location = locator.find(text);
        if (!location)
            continue;
        const long lineStart = pane_.SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, line);
        const long start = lineStart + long(text.left(location->start).toUtf8().size());
        const long bytes = long(text.mid(location->start, location->length).toUtf8().size());
        pane_.SendScintilla(QsciScintilla::SCI_INDICATORFILLRANGE, static_cast<unsigned long>(start), bytes);
    }
}

MessageLinkHighlighter::MessageLinkHighlighter(QTextDocument *document, MessageLocator locator)
    : QSyntaxHighlighter(document), locator_(std::move(locator))
{
}

void MessageLinkHighlighter::highlightBlock(const QString &text)
{
    const std::optional<MessageLocation> location = locator_.find(text);
    if (!location)
        return;
    QTextCharFormat link;
    link.setForeground(linkColor());
    link.setFontUnderline(true);
    setFormat(int(location->start), int(location->length), link);
}
