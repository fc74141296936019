#pragma once

#include "core/calls/CallListQuery.h"
#include "gui/main/Main.h"
#include "gui/SignInContext.h"
#include "support/Controls.h"
#include "support/TestDb.h"

#include <QTemporaryDir>
#include <QVariant>

#include <memory>

namespace orvane::test {

// One call row for the fixture; a null QVariant is stored as NULL.
struct Call {
    QString ucode = QStringLiteral("C01");
    QString date = QStringLiteral("2026-12-01");
    QString time = QStringLiteral("09:30:00");
    QString number = QStringLiteral("01012345678");
    QVariant result1 = 5;
    QVariant result2 = {};
    QVariant done = 0;
    QVariant note = QStringLiteral("");
    QString infor1 = QStringLiteral("여/30대");
};

qint64 addCall(const Call& call);
// The counselling server's count of SELECT statements so far.
qint64 selectCount();
// Result labels and choices used by the main window tests.
void addResultLabels();

using Folder = std::shared_ptr<QTemporaryDir>;

struct SignedInWindow {
    SignedInWindow(const QString& host, const QString& ucode, Folder folder);
    // The working folder, where the program keeps its files.
    Folder folder;
    SignInContext context;
    std::unique_ptr<TfmMain> fmMain;
};

// A signed-in main window as start-up makes it, with its controls by name;
// closed when the fixture goes. Each runs in a new working folder unless
// given the folder of an earlier one (the program started again).
struct MainWindow : SignedInWindow, MainControls {
    explicit MainWindow(const QString& host = kCounsellingHost, const QString& ucode = QStringLiteral("C01"),
                        Folder folder = nullptr);
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    [[nodiscard]] const CallListQuery& list() const { return fmMain->list(); }
    [[nodiscard]] ResultDialog dialog() const { return ResultDialog(*fmEditResult); }
    // The detail panel's row of an answer column, -1 without one.
    [[nodiscard]] int detailRow(const QString& field) const;
    // The detail panel's value of an answer column, "<no row>" without one.
    [[nodiscard]] QString detail(const QString& field) const;
    // Shows the window and waits until it is on screen.
    void show();
};

} // namespace orvane::test
