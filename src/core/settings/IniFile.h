#pragma once

#include <QString>

namespace orvane {

// The program's settings file, read and written with the rules of the Windows
// private-profile calls: every call reads the file afresh and every write
// rewrites it whole, one key at a time.
// Values are stored exactly as given (no trimming, quoting or escaping).
class IniFile final {
public:
    explicit IniFile(QString path);

    [[nodiscard]] QString ReadString(const QString& section, const QString& key,
                                     const QString& defaultValue) const;
    // Non-zero integer (decimal, "0x" or "$" hex) is true; a value that is
    // not an integer gives the default.
    [[nodiscard]] bool ReadBool(const QString& section, const QString& key,
                                bool defaultValue) const;

    // Throws AppError("Unable to write to <path>") when the system refuses.
    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteBool(const QString& section, const QString& key, bool value); // "1" or "0"

    [[nodiscard]] const QString& FileName() const;

private:
    QString m_path;
};

} // namespace orvane
