#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

struct st_mysql_res;

namespace orvane {

// A whole answer, read from the server when its statement ran. Cells stay in
// the client library's buffer and are decoded only when asked for, so a list
// of 100,000 calls costs little more than the raw answer.
class ResultSet final {
public:
    explicit ResultSet(st_mysql_res* result); // takes ownership
    ResultSet(ResultSet&&) noexcept;
    ResultSet& operator=(ResultSet&&) noexcept;
    ~ResultSet();

    [[nodiscard]] int rowCount() const noexcept { return static_cast<int>(m_rows.size()); }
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

private:
    struct Release {
        void operator()(st_mysql_res* result) const noexcept;
    };
    std::unique_ptr<st_mysql_res, Release> m_result;
    QStringList m_columnNames;
    std::vector<char**> m_rows;
    std::vector<unsigned int> m_lengths; // rowCount x columnCount
};

} // namespace orvane
