#pragma once

#include <QString>

namespace orvane {

// The program's settings file, read and written with the rules of the Windows
// private-profile calls: every call reads the file afresh and every write
// rewrites it whole, one key at a time, keeping the file's permissions (a new
// file is for its owner only). Lines end at CR, LF or CR LF.
// Values are stored as given, except that one which reading would change (blanks
// or a pair of quotes at its ends) is written between double quotes, so every
// value reads back exactly as it was written.
class IniFile final {
public:
    explicit IniFile(QString path);

    // Blanks around the value are dropped, then one pair of enclosing quotes
    // (both ' or both ").
    [[nodiscard]] QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;
    // The value's leading integer (decimal, "0x" or "$" hex) is read: non-zero
    // is true, no digits read as 0 (false). A missing or empty value, or one
    // too big for 32 bits, gives the default.
    [[nodiscard]] bool ReadBool(const QString& section, const QString& key, bool defaultValue) const;

    // Throws AppError("Unable to write to <path>") when the system refuses.
    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteBool(const QString& section, const QString& key, bool value); // "1" or "0"

    [[nodiscard]] const QString& FileName() const;

private:
    QString m_path;
};

} // namespace orvane
