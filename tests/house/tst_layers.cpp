// The layer rules, over every source file under src/ as it is now: each
// folder includes only what it may use. Includes are read as the compiler
// reads them (blanks after the "#", paths relative to the including file),
// and each rule is shown to catch a planted include.
#include <QDirIterator>
#include <QFile>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// One include directive as found on disk, and where it points once resolved.
struct Include {
    QString file; // relative to the source root
    // Counted from 1, including lines that hold no directive.
    int line = 0;
    QString target; // a project header relative to the source root, or a system header as written
    // True for an angle-bracket header whose resolved path does not start with core/, gui/, app/
    // or tools/.
    bool system = false;
};

// Walks every .h, .cpp and .in file under the root, subfolders included, and returns one entry per
// directive in file order; a file that cannot be opened is skipped and adds nothing.
QList<Include> includesUnder(const QString& root)
{
    // Allows blanks before the hash, after it and before the opening mark; capture 1 is the
    // opening mark and capture 2 the name, so the line #  include "../../gui/SignInContext.h"
    // gives a quote and ../../gui/SignInContext.h.
    static const QRegularExpression directive(QStringLiteral(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])"));
    const QDir rootDir(root);
    QList<Include> includes;
    QDirIterator files(root, {QStringLiteral("*.h"), QStringLiteral("*.cpp"), QStringLiteral("*.in")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString relative = rootDir.relativeFilePath(path);
        const QDir folder = QFileInfo(path).dir();
        int number = 0;
        while (!file.atEnd()) {
            // The count goes up before the match, so it still advances on lines that are not
            // directives.
            ++number;
            const QRegularExpressionMatch match = directive.match(QString::fromUtf8(file.readLine()));
            if (!match.hasMatch())
                continue;
            const QString name = match.captured(2).trimmed();
            const bool quoted = match.captured(1) == u"\"";
            // As the compiler looks: beside the including file first (a path
            // that climbs always is), then from the source root.
            const bool besideIt =
                quoted && (name.startsWith(u"../") || name.startsWith(u"./") || QFile::exists(folder.filePath(name)));
            // A name beside the file is rebased onto the root and cleaned: from core/data,
            // ../../gui/SignInContext.h becomes gui/SignInContext.h, so the rules see it as a gui
            // header.
            const QString resolved = QDir::cleanPath(besideIt ? rootDir.relativeFilePath(folder.filePath(name)) : name);
            // The project names its own headers from the source root; a
            // system header is anything else in angle brackets.
            static const QRegularExpression projectFolder(QStringLiteral("^(core|gui|app|tools)/"));
            // A quoted name always counts as a project header; <mysql.h> is a system header, while
            // an angle-bracket gui/x.h counts as project.
            const bool project = quoted || projectFolder.match(resolved).hasMatch();
            includes.append({relative, number, resolved, !project});
        }
    }
    return includes;
}

// Whether a system header belongs to Qt Gui or Qt Widgets.
bool isWindowHeader(const QString& header)
{
    // Module-qualified names such as QtGui/QColor match by prefix alone.
    if (header.startsWith(u"QtGui") || header.startsWith(u"QtWidgets"))
        return true;
    // A bare class name such as QWidget is looked up in the installed Qt header folder, under
    // QtGui/ and under QtWidgets/.
    const QDir qt(QLibraryInfo::path(QLibraryInfo::HeadersPath));
    return QFile::exists(qt.filePath(QStringLiteral("QtGui/") + header))
           || QFile::exists(qt.filePath(QStringLiteral("QtWidgets/") + header));
}

QString folderOf(const QString& path, int depth)
{
    // Keeps the first depth segments, so gui/main/Main.h with depth 2 gives gui/main.
    return path.section(u'/', 0, depth - 1);
}

// The gui folder a project path lies in ("gui/main"), or nothing for gui's
// root and anything else.
QString guiFolder(const QString& path)
{
    // gui/Planted.cpp has one slash and yields nothing, and gui/main/Main.h has two and yields
    // gui/main.
    return path.startsWith(u"gui/") && path.count(u'/') >= 2 ? folderOf(path, 2) : QString();
}

// Checks each include against every rule that applies, so one include can add more than one line;
// files outside core/ and gui/, such as app/, are not checked.
QStringList violations(const QString& root)
{
    QStringList found;
    for (const Include& include : includesUnder(root)) {
        // The message starts with file:line: rule, the prefix the planted rows are matched
        // against.
        const auto breaks = [&](const char* rule) {
            found << QStringLiteral("%1:%2: %3: %4")
                         .arg(include.file)
                         .arg(include.line)
                         .arg(QLatin1String(rule), include.target);
        };
        const QString& from = include.file;
        const QString& to = include.target;
        if (from.startsWith(u"core/")) {
            // For a system header only Qt Gui and Qt Widgets break the rule, so Qt Core and the
            // client library pass; for a project header, any target outside core/ breaks it.
            if (include.system ? isWindowHeader(to) : !to.startsWith(u"core/"))
                breaks("core uses no window and nothing above it");
            // These two rules are checked apart from the first, and a core/platform include of
            // core/data adds only this line, because its target still lies in core/.
            if (from.startsWith(u"core/platform/") && (to.startsWith(u"core/data/") || to.startsWith(u"core/calls/")))
                breaks("core/platform lies below the data layer and the calls");
            if (from.startsWith(u"core/data/") && to.startsWith(u"core/calls/"))
                breaks("the data layer lies below the calls");
        }
        // System headers are not checked from gui/, so Qt Widgets is allowed there.
        if (from.startsWith(u"gui/") && !include.system) {
            if (to.startsWith(u"app/") || to.startsWith(u"tools/"))
                breaks("gui uses nothing above it");
            // A gui folder uses gui's root, its own folder and the window
            // system's pieces in gui/platform, which use no other folder;
            // gui's root uses only gui/platform.
            const QString mine = guiFolder(from);
            const QString theirs = guiFolder(to);
            // gui/platform is checked as a folder like any other: gui/platform including gui/main
            // has a different folder and a target that is not gui/platform, so it breaks.
            const bool platform = theirs == u"gui/platform";
            // A target outside gui's folders, such as gui's root or core/, gives an empty folder
            // and passes both checks.
            if (mine.isEmpty() && !theirs.isEmpty() && !platform)
                breaks("gui's root includes no gui folder");
            if (!mine.isEmpty() && !theirs.isEmpty() && theirs != mine && !platform)
                breaks("a gui folder includes no other gui folder");
        }
    }
    return found;
}

} // namespace

class tst_layers final : public QObject {
    Q_OBJECT

private slots:
    void theSourcesKeepTheRules()
    {
        // ORVANE_SOURCE_DIR names the source root that includesUnder walks.
        const QStringList found = violations(QStringLiteral(ORVANE_SOURCE_DIR));
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
        // It did read them.
        QVERIFY(includesUnder(QStringLiteral(ORVANE_SOURCE_DIR)).size() > 100);
    }

    // Each row plants one file holding one line and gives the opening words of the one rule it
    // must break.
    void aPlantedIncludeBreaksItsRule_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("rule");
        QTest::newRow("core includes a window") << "core/calls/Planted.cpp"
                                                << "#include \"gui/main/Main.h\""
                                                << "core uses no window";
        QTest::newRow("core climbs to gui, with blanks") << "core/data/Planted.h"
                                                         << "#  include \"../../gui/SignInContext.h\""
                                                         << "core uses no window";
        QTest::newRow("core includes Qt Widgets") << "core/calls/Planted.cpp"
                                                  << "#include <QWidget>"
                                                  << "core uses no window";
        QTest::newRow("core includes Qt Gui by module") << "core/develop/Planted.cpp"
                                                        << "#include <QtGui/QColor>"
                                                        << "core uses no window";
        QTest::newRow("core includes the program") << "core/settings/Planted.cpp"
                                                   << "#include \"app/Startup.h\""
                                                   << "core uses no window";
        QTest::newRow("platform includes the data layer, relatively") << "core/platform/Planted.cpp"
                                                                      << "#include \"../data/Connection.h\""
                                                                      << "core/platform lies below";
        QTest::newRow("platform includes the calls") << "core/platform/Planted.h"
                                                     << "#include \"core/calls/CallWriter.h\""
                                                     << "core/platform lies below";
        QTest::newRow("the data layer includes the calls") << "core/data/Planted.cpp"
                                                           << "# include \"core/calls/CallWriter.h\""
                                                           << "the data layer lies below";
        QTest::newRow("a gui folder includes another") << "gui/login/Planted.cpp"
                                                       << "#include \"gui/main/Main.h\""
                                                       << "a gui folder includes no other";
        QTest::newRow("a gui folder includes another, relatively") << "gui/main/Planted.cpp"
                                                                   << "#include \"../editresult/EditResult.h\""
                                                                   << "a gui folder includes no other";
        QTest::newRow("gui/platform includes a window's folder") << "gui/platform/Planted.cpp"
                                                                 << "#include \"gui/main/Main.h\""
                                                                 << "a gui folder includes no other";
        QTest::newRow("gui's root includes a folder") << "gui/Planted.cpp"
                                                      << "#include \"gui/main/Main.h\""
                                                      << "gui's root includes no gui folder";
        QTest::newRow("gui includes the program") << "gui/main/Planted.cpp"
                                                  << "#include \"app/Startup.h\""
                                                  << "gui uses nothing above it";
    }
    void aPlantedIncludeBreaksItsRule()
    {
        QFETCH(QString, file);
        QFETCH(QString, line);
        QFETCH(QString, rule);
        QTemporaryDir root;
        // The planted file's folders are created first, so a nested path such as core/calls exists
        // under the temporary root.
        QVERIFY(QDir(root.path()).mkpath(QFileInfo(file).path()));
        QFile planted(root.filePath(file));
        QVERIFY(planted.open(QIODevice::WriteOnly));
        planted.write("// planted\n" + line.toUtf8() + "\n");
        planted.close();
        const QStringList found = violations(root.path());
        // Exactly one message is expected: a core file including gui/main/Main.h breaks only the
        // first core rule, because the gui rules look only at files under gui/.
        QCOMPARE(found.size(), 1);
        // The rule is a prefix, so core uses no window matches the whole message core uses no
        // window and nothing above it.
        QVERIFY2(found.first().startsWith(file + QStringLiteral(":2: ") + rule), qPrintable(found.first()));
    }

    void whatMayBeUsedPasses_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("line");
        QTest::newRow("core within itself") << "core/calls/Fine.cpp"
                                            << "#include \"core/data/Connection.h\"";
        QTest::newRow("core, Qt Core") << "core/calls/Fine.cpp"
                                       << "#include <QString>";
        QTest::newRow("core, the client library") << "core/data/Fine.cpp"
                                                  << "#include <mysql.h>";
        QTest::newRow("a gui folder, gui's root") << "gui/login/Fine.cpp"
                                                  << "#include \"gui/SignInContext.h\"";
        QTest::newRow("a gui folder, gui/platform") << "gui/main/Fine.cpp"
                                                    << "#include \"gui/platform/CloseRequest.h\"";
        // The ./ prefix alone marks it as beside the file, even though Main.h is absent from the
        // temporary root, so it resolves to gui/main/Main.h in its own folder.
        QTest::newRow("a gui folder, itself, relatively") << "gui/main/Fine.cpp"
                                                          << "#include \"./Main.h\"";
        // app/ is neither core/ nor gui/, so no rule looks at its includes.
        QTest::newRow("the program, anything") << "app/Fine.cpp"
                                               << "#include \"gui/main/Main.h\"";
    }
    void whatMayBeUsedPasses()
    {
        QFETCH(QString, file);
        QFETCH(QString, line);
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkpath(QFileInfo(file).path()));
        QFile planted(root.filePath(file));
        QVERIFY(planted.open(QIODevice::WriteOnly));
        planted.write(line.toUtf8() + "\n");
        planted.close();
        // Comparing with an empty list shows any message in the failure output.
        QCOMPARE(violations(root.path()), QStringList());
    }
};

// Only files are read, so a core application is enough and no window system is needed.
QTEST_GUILESS_MAIN(tst_layers)
#include "tst_layers.moc"
