#include "core/settings/ProgramFiles.h"

#include <QFileInfo>

namespace orvane {
namespace {

QString withExtension(const QString& programPath, const QString& extension)
{
    const QString name = QFileInfo(programPath).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return (dot > 0 ? name.left(dot) : name) + extension;
}

} // namespace

QString settingsFileNameFor(const QString& programPath)
{
    return withExtension(programPath, QStringLiteral(".ini"));
}

QString keptFileNameFor(const QString& programPath)
{
    return withExtension(programPath, QStringLiteral(".kept"));
}

} // namespace orvane
