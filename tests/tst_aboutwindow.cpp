// The About window: its components, the lines added at every opening, the
// centring over the main window, and the ways it can and cannot be closed.
#include "ui/AboutWindow.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <iterator>
#include <memory>

namespace {

const QString kMemoDesignLines[] = {
    QString(),
    QStringLiteral("Disclaimer: This software is provided free of charge and \"AS IS\" "
                   "WITHOUT ANY WARRANTY of any kind."),
    QString(),
    QStringLiteral("Author: "),
    QStringLiteral("The Quillbrook developers"),
    QStringLiteral("developers@quillbrook.example.org"),
    QString(),
    QStringLiteral("Quillbrook Choice Modelling Workshop"),
    QStringLiteral("1 Example Lane"),
    QStringLiteral("Exampleton EX1 2AB"),
    QStringLiteral("Exampleland"),
};
constexpr int kDesignLineCount = int(std::size(kMemoDesignLines));

QStringList memoLines(const QPlainTextEdit &memo)
{
    QStringList lines;
    for (QTextBlock block = memo.document()->begin(); block.isValid(); block = block.next())
        lines << block.text();
    return lines;
}

// Right edge as the design counts it: left plus width.
int rightEdge(const QWidget &widget)
{
    return widget.x() + widget.width();
}

} // namespace

// Stands in for the browser: records the addresses the window asks for.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
    std::function<void()> onOpen;

public slots:
    void open(const QUrl &url)
    {
        urls << url;
        if (onOpen)
            onOpen();
    }
};

class TestAboutWindow : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void window();
    void components_data();
    void components();
    void pictures();
    void memoAtDesign();
    void tabOrder();
    void label1KeepsItsRightEdge();

    void openingsAddTheVersionLinesOnTop();
    void centredOverTheMainWindow_data();
    void centredOverTheMainWindow();
    void escapeDoesNotClose_data();
    void escapeDoesNotClose();
    void okOnlyCloses();
    void logoClosesThenOpensTheWebPage();

private:
    // Opens the window over mainWindow and runs whileOpen once it is up;
    // whileOpen must close it. Returns the modal result.
    int openAndRun(const QWidget &mainWindow, const std::function<void()> &whileOpen);

    std::unique_ptr<TForm2> form;
    std::unique_ptr<QWidget> mainWindow;
    UrlRecorder recorder;
};

void TestAboutWindow::init()
{
    form = std::make_unique<TForm2>();
    mainWindow = std::make_unique<QWidget>();
    mainWindow->resize(800, 600);
    mainWindow->move(40, 30);
    mainWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(mainWindow.get()));
    recorder.urls.clear();
    recorder.onOpen = nullptr;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "open");
}

void TestAboutWindow::cleanup()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    form.reset();
    mainWindow.reset();
}

int TestAboutWindow::openAndRun(const QWidget &main, const std::function<void()> &whileOpen)
{
    QTimer::singleShot(0, form.get(), [&] {
        whileOpen();
        if (form->isVisible()) {
            form->reject();
            QFAIL("the window was still open after the action");
        }
    });
    form->openOver(main);
    return form->result();
}

void TestAboutWindow::window()
{
    QCOMPARE(form->objectName(), QStringLiteral("Form2"));
    QCOMPARE(form->size(), QSize(415, 495));
    QCOMPARE(form->minimumSize(), QSize(415, 495));
    QCOMPARE(form->maximumSize(), QSize(415, 495));
    QVERIFY(form->windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE(form->windowTitle(), QStringLiteral("About Quillbrook"));
    QVERIFY(!form->windowIcon().isNull());
    QVERIFY(form->autoFillBackground());
    QCOMPARE(form->palette().color(QPalette::Window), QColor(Qt::white));
    QVERIFY(!form->isVisible());
}

void TestAboutWindow::components_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("caption");

    QTest::newRow("Image2") << "Image2" << "QLabel" << QRect(32, 8, 90, 90) << QString();
    QTest::newRow("Label2") << "Label2" << "QLabel" << QRect(152, 48, 216, 37)
                            << "GUI for Biogeme";
    QTest::newRow("Memo1") << "Memo1" << "QPlainTextEdit" << QRect(8, 108, 400, 234)
                           << QString();
    QTest::newRow("Image1") << "Image1" << "QLabel" << QRect(48, 352, 320, 90) << QString();
    QTest::newRow("Button2") << "Button2" << "QPushButton" << QRect(168, 456, 75, 25) << "OK";
    QTest::newRow("Button1") << "Button1" << "QPushButton" << QRect(766, 242, 75, 25)
                             << "Button1";
}

void TestAboutWindow::components()
{
    QFETCH(QString, name);
    QFETCH(QString, className);
    QFETCH(QRect, geometry);
    QFETCH(QString, caption);

    auto *widget = form->findChild<QWidget *>(name);
    QVERIFY(widget);
    QCOMPARE(widget->parentWidget(), form.get());
    QCOMPARE(QString::fromLatin1(widget->metaObject()->className()), className);
    QCOMPARE(widget->geometry(), geometry);
    if (auto *label = qobject_cast<QLabel *>(widget))
        QCOMPARE(label->text(), caption);
    if (auto *button = qobject_cast<QPushButton *>(widget))
        QCOMPARE(button->text(), caption);
}

void TestAboutWindow::pictures()
{
    QCOMPARE(form->Image2->pixmap().size(), QSize(89, 93));
    QVERIFY(!form->Image2->hasScaledContents());
    QCOMPARE(form->Image2->alignment(), Qt::AlignLeft | Qt::AlignTop);

    QCOMPARE(form->Image1->pixmap().size(), QSize(320, 90));
    QVERIFY(form->Image1->hasScaledContents());

    QCOMPARE(form->Label1->font().pixelSize(), 28);
    QCOMPARE(form->Label2->font().pixelSize(), 21);
    QVERIFY(form->Label2->alignment().testFlag(Qt::AlignRight));

    // Never seen: it lies wholly to the right of the window.
    QVERIFY(!form->rect().intersects(form->Button1->geometry()));
}

void TestAboutWindow::memoAtDesign()
{
    QPlainTextEdit &memo = *form->Memo1;
    QVERIFY(memo.isReadOnly());
    QCOMPARE(memo.lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QCOMPARE(memo.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(memo.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(memoLines(memo), QStringList(std::begin(kMemoDesignLines),
                                          std::end(kMemoDesignLines)));
}

void TestAboutWindow::tabOrder()
{
    QStringList order;
    for (QWidget *w = form->nextInFocusChain(); w != form.get(); w = w->nextInFocusChain()) {
        if (w->focusPolicy() & Qt::TabFocus)
            order << w->objectName();
    }
    QCOMPARE(order, (QStringList{"Button1", "Button2", "Memo1"}));

    // The first in the order has the focus when the window opens.
    QWidget *focused = nullptr;
    openAndRun(*mainWindow, [&] {
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        focused = form->focusWidget();
        form->accept();
    });
    QCOMPARE(focused, form->Button1);
}

void TestAboutWindow::label1KeepsItsRightEdge()
{
    QLabel &label = *form->Label1;
    QCOMPARE(label.text(), QStringLiteral("Quillbrook v. 0.4"));
    QCOMPARE(label.y(), 8);
    QCOMPARE(rightEdge(label), 415 - 23);
    QCOMPARE(label.size(), label.sizeHint());
    const int designWidth = label.width();

    openAndRun(*mainWindow, [&] { form->accept(); });

    QCOMPARE(label.text(), QStringLiteral("Quillbrook v. 0.4.1"));
    QCOMPARE(label.y(), 8);
    QCOMPARE(rightEdge(label), 415 - 23);
    QCOMPARE(label.size(), label.sizeHint());
    QVERIFY2(label.width() > designWidth, "the longer caption should grow to the left");
}

void TestAboutWindow::openingsAddTheVersionLinesOnTop()
{
    const QStringList design(std::begin(kMemoDesignLines), std::end(kMemoDesignLines));
    QStringList shownSecondTime;
    openAndRun(*mainWindow, [&] { form->accept(); });
    openAndRun(*mainWindow, [&] {
        shownSecondTime = memoLines(*form->Memo1);
        form->accept();
    });

    QCOMPARE(shownSecondTime.size(), 6 + kDesignLineCount);
    for (int opening = 0; opening < 2; ++opening) {
        const int top = 3 * opening;
        QCOMPARE(shownSecondTime.at(top), QStringLiteral("Quillbrook v. 0.4.1"));
        QVERIFY2(shownSecondTime.at(top + 1).startsWith(QStringLiteral("Compiled on ")),
                 qPrintable(shownSecondTime.at(top + 1)));
        QVERIFY(shownSecondTime.at(top + 1).contains(QStringLiteral(" with Qt " QT_VERSION_STR)));
        QCOMPARE(shownSecondTime.at(top + 2), QStringLiteral("Released 15. 3. 2018"));
    }
    QCOMPARE(shownSecondTime.mid(6), design);
}

void TestAboutWindow::centredOverTheMainWindow_data()
{
    QTest::addColumn<QSize>("outerSize");
    QTest::addColumn<QPoint>("offset");

    // (1001 - 415) div 2 = 293, (700 - 495) div 2 = 102
    QTest::newRow("larger") << QSize(1001, 700) << QPoint(293, 102);
    // Same size: the windows coincide.
    QTest::newRow("same size") << QSize(415, 495) << QPoint(0, 0);
    // div truncates towards zero: (300 - 415) div 2 = -57, (200 - 495) div 2 = -147
    QTest::newRow("smaller") << QSize(300, 200) << QPoint(-57, -147);
}

void TestAboutWindow::centredOverTheMainWindow()
{
    QFETCH(QSize, outerSize);
    QFETCH(QPoint, offset);

    const QSize frame = mainWindow->frameGeometry().size() - mainWindow->size();
    mainWindow->resize(outerSize - frame);
    mainWindow->move(120, 90);
    QCOMPARE(mainWindow->frameGeometry(), QRect(QPoint(120, 90), outerSize));

    QRect shownAt;
    openAndRun(*mainWindow, [&] {
        shownAt = form->frameGeometry();
        form->accept();
    });
    QCOMPARE(shownAt, QRect(QPoint(120, 90) + offset, QSize(415, 495)));
}

void TestAboutWindow::escapeDoesNotClose_data()
{
    QTest::addColumn<QString>("target");
    QTest::newRow("window") << "Form2";
    QTest::newRow("text") << "Memo1";
    QTest::newRow("OK button") << "Button2";
}

void TestAboutWindow::escapeDoesNotClose()
{
    QFETCH(QString, target);

    bool visibleAfterEscape = false;
    const int result = openAndRun(*mainWindow, [&] {
        QWidget *widget = target == form->objectName() ? form.get()
                                                       : form->findChild<QWidget *>(target);
        QVERIFY(widget);
        QTest::keyClick(widget, Qt::Key_Escape);
        visibleAfterEscape = form->isVisible();
        form->Button2->click();
    });
    QVERIFY(visibleAfterEscape);
    QCOMPARE(result, int(QDialog::Accepted));
}

void TestAboutWindow::okOnlyCloses()
{
    const int result = openAndRun(*mainWindow, [&] {
        QTest::mouseClick(form->Button2, Qt::LeftButton);
    });
    QCOMPARE(result, int(QDialog::Accepted));
    QVERIFY(!form->isVisible());
    QVERIFY(recorder.urls.isEmpty());
}

void TestAboutWindow::logoClosesThenOpensTheWebPage()
{
    bool visibleWhenOpened = true;
    recorder.onOpen = [&] { visibleWhenOpened = form->isVisible(); };

    const int result = openAndRun(*mainWindow, [&] {
        // A right click is no click on the logo.
        QTest::mouseClick(form->Image1, Qt::RightButton);
        QVERIFY(form->isVisible());
        QVERIFY(recorder.urls.isEmpty());
        QTest::mouseClick(form->Image1, Qt::LeftButton);
    });
    QCOMPARE(result, int(QDialog::Rejected));
    QCOMPARE(recorder.urls, QList<QUrl>{QUrl(QStringLiteral("https://quillbrook.example.org/"))});
    QVERIFY2(!visibleWhenOpened, "the window should be closed before the page is asked for");
}

QTEST_MAIN(TestAboutWindow)
#include "tst_aboutwindow.moc"
