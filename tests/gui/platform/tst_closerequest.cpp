// The close request as another program sends it: the real program runs signed
// in on an X server of the test's own, and orvane-close-request (or a raw
// ClientMessage) is sent to its main window.
#include "gui/platform/CloseRequest.h"
#include "support/Files.h"
#include "support/TestDb.h"
#include "support/XServer.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <poll.h>
#include <sys/prctl.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <memory>

using namespace orvane::test;
using namespace orvane::closerequest;

namespace {

// Paths from the ORVANE_PROGRAM and ORVANE_CLOSE_REQUEST macros. initTestCase stops the test case
// if either is not executable.
const QString kProgram = QStringLiteral(ORVANE_PROGRAM);
const QString kCloseRequest = QStringLiteral(ORVANE_CLOSE_REQUEST);
// Both the sign-in dialog and the main window carry this name, so dialogs are told apart by size
// as well.
const QString kCaption = QStringLiteral("Orvane Viewer");
// Compared with the class part, the second part, of WM_CLASS.
const QByteArray kMainClass(kWindowClass);

// The saved sign-in the program finds in its working folder.
const QString kUser = QStringLiteral("close1");
// Written into the ini file and added as the account, so the saved sign-in matches the directory
// and needs only OK.
const QString kPassword = QStringLiteral("pw1234");
const QString kPhone = QStringLiteral("01055556666");

// The sign-in dialog's size, and the centre of its OK button: the button bar
// lies at (10,175) in the dialog and the 70x31 button at (33,0) in the bar.
const QSize kDialogSize(228, 216);
// Worked: x = 10 + 33 + 35 = 78 and y = 175 + 15 = 190, counted from the dialog's top-left.
// Integer division drops the half pixel of 31/2.
const QPoint kOkButtonCentre(10 + 33 + 70 / 2, 175 + 31 / 2);

// Budget for the program to start and show its main window, including the sign-in.
constexpr int kStartTimeoutMs = 30000;
// Budget for one tool run, one xdotool run, one ping or the program's exit.
constexpr int kAnswerTimeoutMs = 20000;

template <typename T>
using Reply = XcbReply<T>;

// The test's own connection to the X server: looks at windows and sends raw
// client messages. Selecting StructureNotify on the root lets it see the
// program's answers to _NET_WM_PING, which Qt sends to the root window with
// that mask.
class XClient {
public:
    // Returns false on a failed connection. The connection is kept so the destructor still
    // disconnects it.
    bool open(const QByteArray& display)
    {
        m_connection = xcb_connect(display.constData(), nullptr);
        if (xcb_connection_has_error(m_connection))
            return false;
        // The root of the first screen; the test's X server is started with one.
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        const quint32 mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        // Lets ping() receive the program's answers, which go to the root with this mask.
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
        // Interned once so later calls compare plain atom values.
        m_wmProtocols = atom("WM_PROTOCOLS");
        m_ping = atom("_NET_WM_PING");
        m_netWmName = atom("_NET_WM_NAME");
        m_message = atom(kMessageAtomName);
        return true;
    }

    ~XClient()
    {
        if (m_connection)
            xcb_disconnect(m_connection);
    }

    xcb_atom_t atom(const char* name) const { return internAtom(m_connection, name); }

    // Breadth-first walk from the root, which is included. A window whose tree query fails, for
    // example one destroyed meanwhile, stays in the list but its children are skipped.
    QList<xcb_window_t> allWindows() const
    {
        QList<xcb_window_t> windows;
        QList<xcb_window_t> pending{m_root};
        while (!pending.isEmpty()) {
            const xcb_window_t window = pending.takeFirst();
            windows << window;
            const Reply<xcb_query_tree_reply_t> tree(
                xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr));
            if (!tree)
                continue;
            const xcb_window_t* children = xcb_query_tree_children(tree.get());
            pending.append(QList<xcb_window_t>(children, children + xcb_query_tree_children_length(tree.get())));
        }
        return windows;
    }

    // Reads at most 1024 32-bit units from offset 0, any type. A failed request gives an empty
    // array.
    QByteArray property(xcb_window_t window, xcb_atom_t name) const
    {
        const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
            nullptr));
        if (!reply)
            return {};
        return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                          xcb_get_property_value_length(reply.get()));
    }

    // WM_CLASS as its two parts, instance and class.
    QByteArrayList windowClass(xcb_window_t window) const
    {
        // WM_CLASS is two NUL-terminated strings. Dropping the last NUL keeps split from adding an
        // empty third part: "a\0B\0" gives ["a", "B"].
        QByteArray value = property(window, XCB_ATOM_WM_CLASS);
        if (value.endsWith('\0'))
            value.chop(1);
        return value.isEmpty() ? QByteArrayList() : value.split('\0');
    }

    QString name(xcb_window_t window) const
    {
        // Prefers the UTF-8 _NET_WM_NAME and falls back to WM_NAME when it is empty or missing.
        const QByteArray netName = property(window, m_netWmName);
        return QString::fromUtf8(netName.isEmpty() ? property(window, XCB_ATOM_WM_NAME) : netName);
    }

    bool viewable(xcb_window_t window) const
    {
        const Reply<xcb_get_window_attributes_reply_t> reply(
            xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, window), nullptr));
        // Viewable means mapped with every ancestor mapped, so an unmapped window or one under an
        // unmapped parent fails.
        return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    QSize size(xcb_window_t window) const
    {
        const Reply<xcb_get_geometry_reply_t> reply(
            xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr));
        return reply ? QSize(reply->width, reply->height) : QSize();
    }

    // Walks and queries the whole tree again on every call. Callers poll it in a loop.
    QList<xcb_window_t> shownWindows(const std::function<bool(xcb_window_t)>& match) const
    {
        QList<xcb_window_t> found;
        for (const xcb_window_t window : allWindows()) {
            if (viewable(window) && match(window))
                found << window;
        }
        return found;
    }

    void sendMessage(xcb_window_t window, quint8 format, quint32 message, quint32 wParam)
    {
        // The event is sent with propagation off and an empty mask, so the server delivers it to
        // the client that created the window.
        const xcb_client_message_event_t event = windowMessage(window, m_message, message, wParam, format);
        xcb_send_event(m_connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
        xcb_flush(m_connection);
    }

    // True once the program has answered a ping sent now to its window. It
    // reads its X events in order, so by then it has handled every message
    // sent to it before, and the server has carried out what it asked for
    // while handling them (an unmap, say). Gives up early once running()
    // says the program has gone.
    bool ping(xcb_window_t window, int timeoutMs, const std::function<bool()>& running)
    {
        // A fresh token per ping, so an answer to an earlier, late ping is not taken for this one.
        const quint32 token = ++m_pingToken;
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = m_wmProtocols;
        event.data.data32[0] = m_ping;
        event.data.data32[1] = token;
        event.data.data32[2] = window;
        xcb_send_event(m_connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
        xcb_flush(m_connection);

        const QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            // Drains every queued event before waiting. The high bit, 0x80, marks events sent with
            // SendEvent, and it is masked off before comparing the type.
            while (Reply<xcb_generic_event_t> next{xcb_poll_for_event(m_connection)}) {
                if ((next->response_type & ~0x80) != XCB_CLIENT_MESSAGE)
                    continue;
                const auto* answer = reinterpret_cast<const xcb_client_message_event_t*>(next.get());
                if (answer->type == m_wmProtocols && answer->data.data32[0] == m_ping
                    && answer->data.data32[1] == token)
                    return true;
            }
            // Checked only once the queue is empty, so an answer that has already arrived is not
            // lost to the program exiting.
            if (xcb_connection_has_error(m_connection) || !running())
                return false;
            pollfd fd{xcb_get_file_descriptor(m_connection), POLLIN, 0};
            ::poll(&fd, 1, int(qBound(qint64(1), deadline.remainingTime(), qint64(100))));
        }
        return false;
    }

private:
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = XCB_NONE;
    xcb_atom_t m_wmProtocols = XCB_ATOM_NONE;
    xcb_atom_t m_ping = XCB_ATOM_NONE;
    xcb_atom_t m_netWmName = XCB_ATOM_NONE;
    xcb_atom_t m_message = XCB_ATOM_NONE;
    quint32 m_pingToken = 0;
};

// A process the test starts ends with the test, however the test ends.
void endWithTest(QProcess& process)
{
    // Runs in the child before exec. The kernel sends SIGKILL when the parent dies, so a crashed
    // or killed test leaves no program behind.
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

// Killing without asking lets each row start from a fresh process. The wait reaps it, for up to 10
// s.
void stop(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.kill();
    process.waitForFinished(10000);
}

} // namespace

// Each closeRequest or otherMessages row starts the program anew through the same m_program, and
// cleanup kills it after the row.
class tst_closerequest : public QObject {
    Q_OBJECT

    XServer m_xserver;
    QByteArray m_display;
    std::unique_ptr<XClient> m_x;
    QTemporaryDir m_folder;
    QProcess m_program;

    // Removing WAYLAND_DISPLAY keeps children on the test's X server. Removing RESOURCE_NAME keeps
    // Qt from overriding the WM_CLASS instance that closeRequest expects to be the program's file
    // name.
    QProcessEnvironment xEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(m_display));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("RESOURCE_NAME"));
        return env;
    }

    // The tool's exit code, or -1 if it did not end normally.
    static int runCloseRequest(const QStringList& arguments, const QProcessEnvironment& env, QByteArray& errors)
    {
        // On a timeout or a crash it returns -1 without reading standard error, so errors is left
        // as it was.
        QProcess tool;
        tool.setProcessEnvironment(env);
        tool.start(kCloseRequest, arguments);
        if (!tool.waitForFinished(kAnswerTimeoutMs) || tool.exitStatus() != QProcess::NormalExit)
            return -1;
        errors = tool.readAllStandardError();
        return tool.exitCode();
    }

    // Adds the account, starts the program, clicks OK in the sign-in dialog
    // and returns the main window once it is shown; XCB_NONE on any failure.
    xcb_window_t startSignedIn()
    {
        // A QFAIL inside addAccount returns only from addAccount, hence the check.
        addAccount();
        if (QTest::currentTestFailed())
            return XCB_NONE;
        m_program.setProgram(kProgram);
        m_program.setWorkingDirectory(m_folder.path());
        m_program.setProcessEnvironment(xEnvironment());
        // Merged channels, so the failure warning below shows everything the program wrote.
        m_program.setProcessChannelMode(QProcess::MergedChannels);
        endWithTest(m_program);
        m_program.start();
        if (!m_program.waitForStarted()) {
            qWarning("cannot start %s", qPrintable(kProgram));
            return XCB_NONE;
        }

        // Polls every 50 ms. A shown main window ends the wait first, and until then the sign-in
        // dialog is clicked once.
        bool clicked = false;
        const QDeadlineTimer deadline(kStartTimeoutMs);
        while (!deadline.hasExpired() && m_program.state() == QProcess::Running) {
            const QList<xcb_window_t> mains =
                m_x->shownWindows([&](xcb_window_t w) { return m_x->windowClass(w).value(1) == kMainClass; });
            if (!mains.isEmpty())
                return mains.size() == 1 ? mains.first() : XCB_NONE;
            if (!clicked) {
                const QList<xcb_window_t> dialogs = m_x->shownWindows(
                    [&](xcb_window_t w) { return m_x->name(w) == kCaption && m_x->size(w) == kDialogSize; });
                if (!dialogs.isEmpty()) {
                    QProcess xdotool;
                    xdotool.setProcessEnvironment(xEnvironment());
                    xdotool.setProcessChannelMode(QProcess::MergedChannels);
                    // Moves the pointer relative to the dialog's top-left and presses button 1
                    // there.
                    xdotool.start(QStringLiteral("xdotool"),
                                  {QStringLiteral("mousemove"), QStringLiteral("--window"),
                                   QString::number(dialogs.first()), QString::number(kOkButtonCentre.x()),
                                   QString::number(kOkButtonCentre.y()), QStringLiteral("click"), QStringLiteral("1")});
                    if (!xdotool.waitForFinished(kAnswerTimeoutMs) || xdotool.exitStatus() != QProcess::NormalExit
                        || xdotool.exitCode() != 0) {
                        qWarning("xdotool failed: %s", xdotool.readAll().constData());
                        return XCB_NONE;
                    }
                    // Set even if the dialog stays up, so a slow sign-in is not clicked twice.
                    clicked = true;
                }
            }
            QTest::qWait(50);
        }
        // Reached when the deadline passes or the program exits before one main window shows.
        qWarning("no single shown %s window appeared (sign-in dialog %s); program output:\n%s", kMainClass.constData(),
                 clicked ? "clicked" : "not found", m_program.readAll().constData());
        return XCB_NONE;
    }

    // The program either ends by itself with exit code 0 or, once it has
    // answered a ping, still runs with its main window shown.
    void checkOutcome(xcb_window_t window, bool closes)
    {
        // Closing means a normal exit with code 0 within the answer budget.
        if (closes) {
            QVERIFY2(m_program.waitForFinished(kAnswerTimeoutMs), "the program did not end");
            QCOMPARE(m_program.exitStatus(), QProcess::NormalExit);
            QCOMPARE(m_program.exitCode(), 0);
        } else {
            const auto running = [this] {
                // A zero wait lets QProcess notice an exit that has already happened, so state()
                // is current.
                m_program.waitForFinished(0); // takes note of an ended program
                return m_program.state() == QProcess::Running;
            };
            // Because events are read in order, a ping answered after the message proves the
            // message was handled. A still-running program with a viewable window shows that it
            // was ignored.
            const bool answered = m_x->ping(window, kAnswerTimeoutMs, running);
            QVERIFY2(running(), "the program ended");
            QVERIFY2(answered, "the program did not answer a ping sent after the message");
            QVERIFY(m_x->viewable(window));
        }
    }

    // The account the saved sign-in names, afresh for every program start.
    static void addAccount()
    {
        // Directory helpers report failures as exceptions, which are turned into a test failure
        // here.
        try {
            clearDirectory();
            clearCounselling();
            addManager(kUser, kPassword, QStringLiteral("S1"), kCounsellingHost);
            addCounsellor(QStringLiteral("C01"), QStringLiteral("이상담"), kPhone);
        } catch (const std::exception& error) {
            QFAIL(error.what());
        }
    }

private slots:
    void initTestCase()
    {
        // Missing tools stop the whole test case before any X server starts.
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty(),
                 "xdotool is not installed: it clicks OK in the sign-in dialog");
        QVERIFY2(QFileInfo(kProgram).isExecutable(), qPrintable(kProgram));
        QVERIFY2(QFileInfo(kCloseRequest).isExecutable(), qPrintable(kCloseRequest));

        QVERIFY2(m_xserver.start(), m_xserver.error().c_str());
        m_display = QByteArray::fromStdString(m_xserver.display());

        m_x = std::make_unique<XClient>();
        QVERIFY2(m_x->open(m_display), m_display.constData());

        QVERIFY(m_folder.isValid());
        // The ini file is named after the program's base name and put in its working folder, with
        // save=1 and the account's user, password and phone.
        writeFile(m_folder.filePath(QFileInfo(kProgram).completeBaseName() + QStringLiteral(".ini")),
                  QStringLiteral("[login]\nsave=1\nuser=%1\npassword=%2\nphone=%3\n")
                      .arg(kUser, kPassword, kPhone)
                      .toLatin1());
    }

    void cleanup()
    {
        // Output is printed only for a failed row, then discarded with the killed process.
        stop(m_program);
        if (QTest::currentTestFailed() && m_program.bytesAvailable() > 0)
            qWarning("program output:\n%s", m_program.readAll().constData());
    }

    // Closes the test's connection while the X server still runs.
    void cleanupTestCase() { m_x.reset(); }

    // Runs while no program window is on the display.
    void toolExitCodes_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("withDisplay");
        QTest::addColumn<int>("exitCode");

        // Exit code 1 means a valid argument but no window to send to. Code 2 means a bad argument
        // or no display. Each case must explain itself on standard error.
        QTest::newRow("no window") << QStringList() << true << 1;
        QTest::newRow("no window, word parameter") << QStringList{"32776"} << true << 1;
        QTest::newRow("letters") << QStringList{"abc"} << true << 2;
        QTest::newRow("trailing letters") << QStringList{"32777x"} << true << 2;
        QTest::newRow("sign") << QStringList{"+32777"} << true << 2;
        QTest::newRow("negative") << QStringList{"-1"} << true << 2;
        // 4294967296 is 2^32, one past the largest 32-bit value.
        QTest::newRow("above 32 bits") << QStringList{"4294967296"} << true << 2;
        QTest::newRow("empty") << QStringList{""} << true << 2;
        QTest::newRow("two arguments") << QStringList{"32777", "1"} << true << 2;
        QTest::newRow("no display") << QStringList() << false << 2;
    }

    void toolExitCodes()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, withDisplay);
        QFETCH(int, exitCode);

        QProcessEnvironment env = xEnvironment();
        if (!withDisplay)
            env.remove(QStringLiteral("DISPLAY"));
        QByteArray errors;
        QCOMPARE(runCloseRequest(arguments, env, errors), exitCode);
        QVERIFY2(!errors.trimmed().isEmpty(), "no explanation on standard error");
    }

    void closeRequest_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("closes");

        // Only 32777 closes. Its neighbours and 0 are ignored. With no argument, the tool sends
        // something the program takes as closing.
        QTest::newRow("32776 is ignored") << QStringList{"32776"} << false;
        QTest::newRow("32778 is ignored") << QStringList{"32778"} << false;
        QTest::newRow("0 is ignored") << QStringList{"0"} << false;
        QTest::newRow("32777 closes") << QStringList{"32777"} << true;
        QTest::newRow("default closes") << QStringList() << true;
    }

    void closeRequest()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, closes);

        const xcb_window_t window = startSignedIn();
        QVERIFY(window != XCB_NONE);
        // The instance part is the program's file name and the class part is kMainClass.
        QCOMPARE(m_x->windowClass(window), (QByteArrayList{QFileInfo(kProgram).fileName().toLocal8Bit(), kMainClass}));
        QCOMPARE(m_x->name(window), kCaption);

        QByteArray errors;
        // The tool exits 0 with empty standard error once it has reached the window, whether or
        // not the program then closes.
        QCOMPARE(runCloseRequest(arguments, xEnvironment(), errors), 0);
        QVERIFY2(errors.isEmpty(), errors.constData());
        checkOutcome(window, closes);
    }

    // Messages with another number or format, sent by the test itself.
    void otherMessages_data()
    {
        QTest::addColumn<quint32>("message");
        QTest::addColumn<quint32>("wParam");
        QTest::addColumn<quint8>("format");
        QTest::addColumn<bool>("closes");

        // Only message 1025 in format 32 with 32777 closes. A neighbouring number or format 8
        // leaves the program running.
        QTest::newRow("1024 is ignored") << 1024u << 32777u << quint8(32) << false;
        QTest::newRow("1026 is ignored") << 1026u << 32777u << quint8(32) << false;
        QTest::newRow("format 8 is ignored") << 1025u << 32777u << quint8(8) << false;
        QTest::newRow("1025 with 32777 closes") << 1025u << 32777u << quint8(32) << true;
    }

    void otherMessages()
    {
        QFETCH(quint32, message);
        QFETCH(quint32, wParam);
        QFETCH(quint8, format);
        QFETCH(bool, closes);

        const xcb_window_t window = startSignedIn();
        QVERIFY(window != XCB_NONE);
        // Sent straight to the main window, skipping the tool, to reach numbers and formats the
        // tool does not send.
        m_x->sendMessage(window, format, message, wParam);
        checkOutcome(window, closes);
    }
};

// The test itself shows no window. It reaches X only through its own xcb connection and child
// processes.
QTEST_GUILESS_MAIN(tst_closerequest)
#include "tst_closerequest.moc"
