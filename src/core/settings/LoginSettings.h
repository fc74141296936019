#pragma once

#include <QString>

namespace orvane {

// What the sign-in dialog takes and gives: the account, the counsellor's
// phone and whether to remember them.
struct LoginValues {
    QString id;
    QString password;
    QString phone;
    bool save = false;
};

// The remembered sign-in in the settings file's [login] section. Without
// "save" the fields read as empty, whatever the file holds.
[[nodiscard]] LoginValues readLoginSettings(const QString& fileName);
// Each key is written on its own, so keys written before a refused one stay;
// without "save" the fields are written empty. Throws AppError on a refused write.
void writeLoginSettings(const QString& fileName, const LoginValues& values);

} // namespace orvane
