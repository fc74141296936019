/*
 * Finds Qt's Korean base translation, first in Qt's translations folder and then beside the
 * program, and installs it on the application. loadQtKorean tries the folders in order and returns
 * the first file that loads. installQtKorean hands that translator's ownership to the application
 * object.
 */
#include "gui/Translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>

namespace orvane {

QStringList qtTranslationFolders()
{
    return {QLibraryInfo::path(QLibraryInfo::TranslationsPath), QCoreApplication::applicationDirPath()};
}

std::unique_ptr<QTranslator> loadQtKorean(const QStringList& folders)
{
    for (const QString& folder : folders) {
        // The exact file: a name-only load would fall back to other
        // languages' or an untranslated qtbase.qm.
        const QString file = QDir(folder).filePath(QStringLiteral("qtbase_ko.qm"));
        if (!QFileInfo(file).isFile())
            continue;
        auto translator = std::make_unique<QTranslator>();
        // If a file exists but fails to load, the loop goes on to the next folder.
        if (translator->load(file))
            return translator;
    }
    return nullptr;
}

bool installQtKorean()
{
    std::unique_ptr<QTranslator> translator = loadQtKorean(qtTranslationFolders());
    if (!translator) {
        qWarning("Qt's Korean translation (qtbase_ko.qm) was not found; Qt's own texts stay English");
        return false;
    }
    QTranslator* installed = translator.release();
    // Parented to the application instance, the translator lives until the application ends and is
    // deleted with it. A QCoreApplication must already exist at this point.
    installed->setParent(QCoreApplication::instance());
    QCoreApplication::installTranslator(installed);
    return true;
}

} // namespace orvane
