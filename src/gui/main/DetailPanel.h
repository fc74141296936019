#pragma once

#include "gui/main/NoteCellDelegate.h"

#include <QTableWidget>

namespace orvane {

class CallListQuery;

// The current call's twelve fields as labelled rows. The hidden first column
// names the answer column that feeds each row; that name is the only link
// between a row and its value, so rows can be sorted by label freely.
class DetailPanel final : public QTableWidget {
    Q_OBJECT
public:
    enum Column { FieldName, Label, Value };

    explicit DetailPanel(QWidget* parent = nullptr);

    // Builds the twelve rows and sets the panel's height from them.
    void FormCreate();
    // Writes every row's value from the current record ("/" in the note as line breaks).
    void fill(const CallListQuery& list);
    // Sorts the rows by label by character codes; each call reverses the order.
    void sortByLabel();

    // What the note cell shows now: its last lines when they do not all fit.
    [[nodiscard]] NoteLines noteLines() const;

    // -1 while no row is selected.
    [[nodiscard]] int selectedRow() const;
    [[nodiscard]] QString labelAt(int row) const;
    // The value as written, with CR LF line breaks.
    [[nodiscard]] QString valueAt(int row) const;
    [[nodiscard]] QString fieldAt(int row) const;

    // The copy-all text: a heading, then "label:value" for each row as shown.
    [[nodiscard]] QString copyAllText(const QString& caption, const QString& date, const QString& time) const;

    static constexpr int RowSize = 24;

signals:
    // Ctrl+C (the platform's copy key): the window copies the selected value.
    void copyPressed();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setValue(int row, const QString& value);

    bool m_ascending = true;
};

} // namespace orvane
