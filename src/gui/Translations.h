#pragma once

#include <QStringList>
#include <QTranslator>

#include <memory>

namespace orvane {

// Qt's own texts (message box buttons, the edit boxes' context menus, the
// standard error box) in Korean whatever the system locale, as all of the
// program's own text is Korean.

// Where Qt's Korean translation is looked for: Qt's translations folder, then
// the program's own (the package puts a copy there).
[[nodiscard]] QStringList qtTranslationFolders();

// qtbase_ko.qm from the first of the folders that holds one, loaded; null
// when none does.
[[nodiscard]] std::unique_ptr<QTranslator> loadQtKorean(const QStringList& folders);

// Loads it from qtTranslationFolders() and installs it for the application's
// lifetime. False when none was found: Qt's texts stay English.
bool installQtKorean();

} // namespace orvane
