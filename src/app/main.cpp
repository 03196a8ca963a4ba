#include "ui/AboutWindow.h"
#include "ui/MainWindow.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);

    Form1 = new TForm1;
    // Before anything is on screen: it may ask for the data and model files.
    Form1->FormCreate();
    Form2 = new TForm2;
    Form1->show();
    const int status = application.exec();

    delete Form2;
    delete Form1;
    return status;
}
