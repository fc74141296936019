#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class QThread;

namespace orvane::test {

// A TCP relay between the program and a server, in a thread of its own:
// it forwards bytes both ways, and once armed it cuts the connection that
// sends the next statement starting with the armed text ("UPDATE admit" by
// default, or "COMMIT"), as a cable, a VPN or a proxy going away at that
// moment would. Every connection after that passes.
class Relay final {
public:
    enum class Cut {
        BeforeQuery,  // the statement never reaches the server
        AfterCommit,  // the server runs it; its answer never reaches the program
        AfterAnswer,  // the answer reaches the program, then the connection goes
        WhileRunning, // the server has it and is still at it when the connection goes
        // The program's connection goes as the statement leaves it; the
        // statement reaches the server 3 s later all the same (held on a
        // relay's or proxy's way), and its answer goes nowhere.
        DeliveredLate,
        // The program's connection goes as the statement leaves it, and the
        // server hears nothing more: a path that vanished without a word.
        Vanished,
    };

    // Listens on `listenHost`, on the servers' port, and forwards to the same
    // port on `serverHost`.
    Relay(const QString& listenHost, const QString& serverHost);
    ~Relay();
    Relay(const Relay&) = delete;
    Relay& operator=(const Relay&) = delete;

    void arm(Cut cut, const QByteArray& statementStart = QByteArrayLiteral("UPDATE admit"));
    // The next `count` connections are cut as soon as they are made, before
    // the server's greeting, as a server going down cuts those it still took.
    void cutNextConnections(int count) { m_state->connectionsToCut = count; }
    // Runs at the cut, once the server's side is gone and before the
    // program learns of it (or after 300 ms, when it waits on something the
    // program's session still holds): another session's statement "between
    // the cut and the retry". Once.
    void onCut(std::function<void()> action);
    // Until the action run at the last cut has ended.
    void waitForAction();
    // Whether the armed cut has happened.
    [[nodiscard]] bool cutDone() const noexcept { return m_state->done; }

    struct State {
        std::atomic<int> armed{-1}; // a Cut, or -1
        std::atomic<bool> done{false};
        std::atomic<int> connectionsToCut{0};
        std::mutex mutex;
        QByteArray statementStart;
        std::function<void()> onCut;
        std::thread action; // the last action run at a cut
    };

private:
    std::shared_ptr<State> m_state;
    QThread* m_thread;
};

} // namespace orvane::test
