#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// The About window: version, disclaimer and the authors' details. Created
// once at start-up and kept hidden; the main window's "About" button opens
// it modally with openOver().
class TForm2 : public QDialog {
    Q_OBJECT

public:
    explicit TForm2(QWidget *parent = nullptr);

    // The steps of the "About" button: shows the released version in the
    // caption, puts the version, build and release lines on top of the
    // text (again at every opening), centres the window over mainWindow
    // and runs it modally.
    void openOver(const QWidget &mainWindow);

    QLabel *Image2;
    QLabel *Label1;
    QLabel *Label2;
    QPlainTextEdit *Memo1;
    QLabel *Image1;
    QPushButton *Button2;
    QPushButton *Button1;

public slots:
    void Image1Click();
    void Memo1Change();

protected:
    // Escape does not close the window: it has no cancel button.
    void keyPressEvent(QKeyEvent *event) override;
    // Turns a left click on the logo into Image1Click.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Label1 sizes itself to its caption and keeps its right edge at a
    // fixed distance from the window's right edge, so it grows leftwards.
    void anchorLabel1();
    void insertMemoLine(int index, const QString &line);
};

extern TForm2 *Form2;
