#pragma once

#include <QJsonArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QLockFile;

namespace orvane {

// Why a file of kept entries or recovered notes took no change.
struct KeptFileError {
    enum class Cause { Permission, DiskFull, Locked, Damaged, Other };
    Cause cause = Cause::Other;
    QString path;
    QString detail; // the system's own words

    friend bool operator==(const KeptFileError&, const KeptFileError&) = default;
};

// One folder's file of kept entries: its lock, reading it, writing it whole
// and atomically, and moving a damaged one aside. It holds the entries of
// every counsellor and server as they were written, and the keys of entries
// that are done with but still lie in another folder's file, which takes no
// change. Notes of callers: for its owner only.
class KeptFile final {
public:
    struct Content {
        QJsonArray kept;
        QStringList dropped;
    };
    using Edit = std::function<void(Content&)>;

    KeptFile(const QString& folder, const QString& fileName);

    [[nodiscard]] const QString& path() const noexcept { return m_path; }
    [[nodiscard]] bool exists() const;

    // Read now, without the lock. Nothing when the file cannot be opened now
    // (another person's, or one a copy is replacing this moment); a damaged
    // one reads as empty.
    [[nodiscard]] std::optional<Content> read() const;
    // Under the file's lock: reads it, lets `edit` change it and writes it
    // back atomically; the file goes once it holds nothing. A file that
    // cannot be read is never written over.
    [[nodiscard]] std::optional<KeptFileError> change(const Edit& edit);
    // Under the lock: a file that is not what the program writes is moved
    // aside, never deleted. Returns where it went.
    [[nodiscard]] std::optional<QString> moveAsideIfDamaged();

    // The folder's lock for its files, made with the folder when it is missing
    // (for its owner only). A running copy's lock is waited for a moment, then
    // named; a lock that cannot be one is taken over.
    [[nodiscard]] static std::unique_ptr<QLockFile> lock(const QString& lockPath, const QString& folder,
                                                         std::optional<KeptFileError>& error);
    // Why a file in `folder` could not be written, as far as the system tells.
    [[nodiscard]] static KeptFileError writeError(const QString& path, const QString& folder, qint64 needed,
                                                  const QString& detail);

private:
    enum class Parsed { Missing, Unopened, Damaged, Good };
    [[nodiscard]] Parsed parse(Content& content) const;

    QString m_folder;
    QString m_path;
};

// The recovered notes: a plain text file for a person to read (UTF-8 with a
// byte order mark, so that Notepad opens it; CR LF lines), for its owner only.
class RecoveredNotes final {
public:
    RecoveredNotes(const QString& folder, const QString& fileName);

    [[nodiscard]] const QString& path() const noexcept { return m_path; }
    // Adds `text` at the end, on the disk before it returns; the file before
    // stays whole when it cannot.
    [[nodiscard]] std::optional<KeptFileError> append(const QString& text);

private:
    QString m_folder;
    QString m_path;
};

} // namespace orvane
