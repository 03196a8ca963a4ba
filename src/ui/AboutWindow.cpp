#include "AboutWindow.h"

#include "AppIcon.h"
#include "BuildInfo.h"
#include "core/ProgramTitle.h"

#include <QDesktopServices>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

TForm2 *Form2 = nullptr;

namespace {

constexpr int kLabel1Top = 8;
constexpr int kLabel1RightMargin = 23;

const char kWebPage[] = "https://quillbrook.example.org/";

const char *const kMemoLines[] = {
    "",
    "Disclaimer: This software is provided free of charge and \"AS IS\" WITHOUT ANY "
    "WARRANTY of any kind.",
    "",
    "Author: ",
    "The Quillbrook developers",
    "developers@quillbrook.example.org",
    "",
    "Quillbrook Choice Modelling Workshop",
    "1 Example Lane",
    "Exampleton EX1 2AB",
    "Exampleland",
};

QFont fontOfPixelSize(const QFont &base, int pixels)
{
    QFont font = base;
    font.setPixelSize(pixels);
    return font;
}

QPushButton *pushButton(QWidget *parent, const char *name, const char *caption,
                        const QRect &geometry)
{
    auto *button = new QPushButton(QString::fromUtf8(caption), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(geometry);
    return button;
}

QLabel *picture(QWidget *parent, const char *name, const char *fileName, const QRect &geometry)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(geometry);
    label->setPixmap(quillbrookArtwork(QString::fromLatin1(fileName)));
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

} // namespace

TForm2::TForm2(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("About Quillbrook"));
    setWindowIcon(quillbrookIcon());
    setFixedSize(415, 495);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);

    Image2 = picture(this, "Image2", "icon.png", QRect(32, 8, 90, 90));

    Label1 = new QLabel(QStringLiteral("Quillbrook v. 0.4"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setTextFormat(Qt::PlainText);
    Label1->setFont(fontOfPixelSize(Label1->font(), 28));
    anchorLabel1();

    Label2 = new QLabel(QStringLiteral("GUI for Biogeme"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setTextFormat(Qt::PlainText);
    Label2->setFont(fontOfPixelSize(Label2->font(), 21));
    Label2->setAlignment(Qt::AlignRight | Qt::AlignTop);
    Label2->setGeometry(152, 48, 216, 37);

    Image1 = picture(this, "Image1", "logo.jpg", QRect(48, 352, 320, 90));
    Image1->setScaledContents(true);
    Image1->installEventFilter(this);

    // Created in tab order, so that Button1 takes the focus when the window
    // opens, as the first in the order.
    Button1 = pushButton(this, "Button1", "Button1", QRect(766, 242, 75, 25));
    Button2 = pushButton(this, "Button2", "OK", QRect(168, 456, 75, 25));

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(8, 108, 400, 234);
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QStringList lines;
    for (const char *line : kMemoLines)
        lines << QString::fromUtf8(line);
    Memo1->setPlainText(lines.join(QLatin1Char('\n')));

    connect(Button2, &QPushButton::clicked, this, &QDialog::accept);
    connect(Memo1, &QPlainTextEdit::textChanged, this, &TForm2::Memo1Change);
}

void TForm2::openOver(const QWidget &mainWindow)
{
    Label1->setText(versionTitle());
    anchorLabel1();

    insertMemoLine(0, versionTitle());
    insertMemoLine(1, buildLine());
    insertMemoLine(2, QStringLiteral("Released 15. 3. 2018"));

    const QRect outer = mainWindow.frameGeometry();
    move(outer.left() + (outer.width() - width()) / 2,
         outer.top() + (outer.height() - height()) / 2);
    exec();
}

void TForm2::Image1Click()
{
    reject();
    QDesktopServices::openUrl(QUrl(QString::fromLatin1(kWebPage)));
}

void TForm2::Memo1Change()
{
    // Bound to the text's change event; the window has nothing to do then.
}

void TForm2::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Cancel))
        return;
    QDialog::keyPressEvent(event);
}

bool TForm2::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Image1 && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton
            && Image1->rect().contains(mouse->position().toPoint())) {
            Image1Click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TForm2::anchorLabel1()
{
    Label1->adjustSize();
    Label1->move(width() - kLabel1RightMargin - Label1->width(), kLabel1Top);
}

void TForm2::insertMemoLine(int index, const QString &line)
{
    QTextCursor cursor(Memo1->document()->findBlockByNumber(index));
    cursor.insertText(line + QLatin1Char('\n'));
}
