#include "platform/StandardOutput.h"
#include "ui/AboutWindow.h"
#include "ui/MainWindow.h"

#include <QApplication>

namespace {

// Every size in the windows is a pixel at 96 dpi: the program scales nothing
// itself and leaves scaling the windows as a whole to the system.
void declareNotDpiAware()
{
    if (!qEnvironmentVariableIsSet("QT_ENABLE_HIGHDPI_SCALING"))
        qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
#ifdef Q_OS_WIN
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "windows:dpiawareness=0");
#endif
}

} // namespace

int main(int argc, char *argv[])
{
    declareNotDpiAware();
    // The engine's output is copied on to a standard output that a launcher
    // may have piped into a reader that is gone.
    platform::ignoreBrokenPipes();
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
