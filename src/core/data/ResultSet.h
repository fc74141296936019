#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

struct st_mysql_res;
struct st_mysql_rows;

namespace orvane {

// A whole answer, read from the server when its statement ran. Cells stay in
// the client library's rows and are decoded only when asked for; beside them
// only a pointer every few dozen rows is kept, so a list of 100,000 calls
// costs hardly more than the raw answer. Reading is meant for one thread.
class ResultSet final {
public:
    // Takes ownership. With a key column, the whole numbers in it are read
    // while the rows are indexed: reading them afterwards would walk through
    // all rows a second time, which for 100,000 rows costs several ms.
    explicit ResultSet(st_mysql_res* result, QStringView keyColumn = {});
    ResultSet(ResultSet&&) noexcept;
    ResultSet& operator=(ResultSet&&) noexcept;
    ~ResultSet();

    [[nodiscard]] int rowCount() const noexcept { return m_rowCount; }
    [[nodiscard]] int columnCount() const noexcept { return static_cast<int>(m_columnNames.size()); }
    [[nodiscard]] const QStringList& columnNames() const noexcept { return m_columnNames; }

    // Column index by name without regard to case, or -1.
    [[nodiscard]] int findColumn(QStringView name) const;
    // Column index by name; a missing column is an error.
    [[nodiscard]] int column(QStringView name) const;

    [[nodiscard]] bool isNull(int row, int column) const;
    [[nodiscard]] QByteArrayView raw(int row, int column) const;
    // NULL reads as the empty text.
    [[nodiscard]] QString text(int row, int column) const;
    // NULL reads as 0; a value that is not a whole number is an error.
    [[nodiscard]] qint64 integer(int row, int column) const;

    // The key column's numbers, one a row in the answer's order; empty
    // without a key column or once taken.
    [[nodiscard]] std::vector<qint64> takeKeys() noexcept { return std::move(m_keys); }

private:
    struct Release {
        void operator()(st_mysql_res* result) const noexcept;
    };
    // The cells of a row: the library's row list followed from the nearest
    // mark, or from the row read last when that is nearer.
    [[nodiscard]] char* const* cells(int row) const;

    std::unique_ptr<st_mysql_res, Release> m_result;
    QStringList m_columnNames;
    int m_rowCount = 0;
    // Rows 0, kStride, 2 kStride, ... of the library's list.
    std::vector<st_mysql_rows*> m_marks;
    std::vector<qint64> m_keys;
    // The row read last: walking the list row by row costs one step a row.
    mutable st_mysql_rows* m_cursor = nullptr;
    mutable int m_cursorRow = -1;
};

} // namespace orvane
