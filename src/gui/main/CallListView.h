#pragma once

#include <QTableView>

class QKeyEvent;

namespace orvane {

class CallListModel;

// The call list's grid (G21): read-only whole rows, fixed row heights so a
// list of 100,000 calls is never measured row by row, the columns' widths,
// and its own keys. It follows the current record as the window tells it.
class CallListView final : public QTableView {
    Q_OBJECT
public:
    CallListView(CallListModel* model, QWidget* parent);

    // Selects the row of the current record (1-based) and scrolls to it; after
    // a re-run that kept the current call, the rows on screen stay instead.
    void follow(int recNo, bool rerunKeptCurrent);

signals:
    // Enter or Return: the window opens the result dialog.
    void enterPressed(QKeyEvent* event);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    CallListModel* m_model;
    // The first row on screen before the list was replaced.
    int m_topRowBeforeReset = -1;
};

} // namespace orvane
