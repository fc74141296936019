#pragma once

#include "gui/editresult/EditResult.h"
#include "core/calls/CallListQuery.h"
#include "gui/main/Main.h"
#include "gui/main/SignInContext.h"
#include "support/TestDb.h"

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

// A signed-in main window with its result dialog, as start-up makes them.
struct MainWindow {
    explicit MainWindow(const QString& host = QStringLiteral("127.0.0.2"), const QString& ucode = QStringLiteral("C01"));
    SignInContext context;
    std::unique_ptr<TfmMain> fmMain;
    std::unique_ptr<TfmEditResult> fmEditResult;
    [[nodiscard]] const CallListQuery& list() const { return fmMain->list(); }
    void show();
};

} // namespace orvane::test
