#include "gui/Fonts.h"
#include "app/Startup.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    orvane::installKoreanFontSubstitutes();
    return orvane::runProgram(QApplication::applicationFilePath());
}
