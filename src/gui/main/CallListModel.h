#pragma once

#include <QAbstractTableModel>
#include <QLocale>

namespace orvane {

class CallListQuery;

// The call list as the grid shows it: six columns over the list query's
// answer, each cell decoded only when the view asks for it.
class CallListModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { RowNumber, Date, Time, Number, Result1, Done, ColumnCount };
    enum Role {
        // true in every cell of the current record's row
        CurrentRecordRole = Qt::UserRole + 1,
        // true in every cell of a call a re-run brought, until it becomes current
        NewCallRole,
    };

    explicit CallListModel(const CallListQuery& query, QObject* parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    void resolveColumns();
    // Repaints the row that stops being current and the one that becomes it.
    void followCurrentRecord();
    [[nodiscard]] QString cellText(int row, int column) const;

    const CallListQuery& m_query;
    QLocale m_locale;
    // Answer columns behind the grid's columns, found when a list arrives.
    int m_date = -1, m_time = -1, m_number = -1, m_result1 = -1, m_done = -1;
    int m_currentRow = -1;
};

} // namespace orvane
