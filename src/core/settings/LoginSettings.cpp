/*
 * Reads and writes the remembered sign-in through IniFile, one key per call, so each call opens
 * the file afresh. The save flag governs both ways: reading skips the fields when it is off, and
 * writing blanks them.
 */
#include "core/settings/LoginSettings.h"

#include "core/settings/IniFile.h"

namespace orvane {
namespace {
const QString kSection = QStringLiteral("login");
}

LoginValues readLoginSettings(const QString& fileName)
{
    const IniFile Ini(fileName);
    LoginValues values;
    values.save = Ini.ReadBool(kSection, QStringLiteral("save"), false);
    // The fields are loaded only for a saved sign-in; otherwise they keep their empty defaults.
    if (values.save) {
        values.id = Ini.ReadString(kSection, QStringLiteral("user"), QString());
        values.password = Ini.ReadString(kSection, QStringLiteral("password"), QString());
        values.phone = Ini.ReadString(kSection, QStringLiteral("phone"), QString());
    }
    return values;
}

void writeLoginSettings(const QString& fileName, const LoginValues& values)
{
    IniFile Ini(fileName);
    const bool save = values.save;
    Ini.WriteBool(kSection, QStringLiteral("save"), save);
    Ini.WriteString(kSection, QStringLiteral("user"), save ? values.id : QString());
    Ini.WriteString(kSection, QStringLiteral("password"), save ? values.password : QString());
    Ini.WriteString(kSection, QStringLiteral("phone"), save ? values.phone : QString());
}

} // namespace orvane
