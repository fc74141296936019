/*
 * Makes the application, installs Korean Qt support and font substitutes before any window, then
 * runs the start-up sequence.
 */
#include "gui/Fonts.h"
#include "gui/Translations.h"
#include "app/Startup.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    orvane::installQtKorean();
    orvane::installKoreanFontSubstitutes();
    return orvane::runProgram(QApplication::applicationFilePath());
}
