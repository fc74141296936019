// The floor for the program's start-up: a Qt application that shows one
// dialog of the sign-in dialog's size and nothing else.
#include <QApplication>
#include <QDialog>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Orvane bare dialog"));
    dialog.resize(228, 216);
    dialog.show();
    return app.exec();
}
