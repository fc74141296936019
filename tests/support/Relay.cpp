#include "support/Relay.h"

#include "core/data/ServerSettings.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <future>
#include <optional>

namespace orvane::test {
namespace {

// How long after the statement reached the server a cut "while running" comes.
constexpr int kWhileRunningMs = 300;
// How late a statement cut "delivered late" reaches the server.
constexpr int kLateMs = 3000;

// How long the program's side waits for the action at the cut.
constexpr int kActionWaitMs = 300;

// A MySQL COM_QUERY packet's payload starts with its command byte.
const QByteArray kQuery("\x03", 1);

// Splits complete MySQL packets (3-byte length, sequence number, payload)
// off the front of a buffer.
class PacketReader {
public:
    void add(const QByteArray& bytes) { m_buffer += bytes; }
    // The next whole packet with its header, or nothing yet.
    [[nodiscard]] std::optional<QByteArray> next()
    {
        if (m_buffer.size() < 4)
            return std::nullopt;
        const auto* b = reinterpret_cast<const unsigned char*>(m_buffer.constData());
        const qsizetype length = 4 + (b[0] | (b[1] << 8) | (b[2] << 16));
        if (m_buffer.size() < length)
            return std::nullopt;
        QByteArray packet = m_buffer.left(length);
        m_buffer.remove(0, length);
        return packet;
    }

private:
    QByteArray m_buffer;
};

// One connection of the program and its way on to the server.
class Pair final : public QObject {
public:
    Pair(QTcpSocket* program, const QString& serverHost, std::shared_ptr<Relay::State> state)
        : m_program(program), m_server(new QTcpSocket(this)), m_state(std::move(state))
    {
        m_program->setParent(this);
        connect(m_program, &QTcpSocket::readyRead, this, &Pair::fromProgram);
        connect(m_server, &QTcpSocket::readyRead, this, &Pair::fromServer);
        connect(m_server, &QTcpSocket::connected, this, [this] { flushPending(); });
        for (QTcpSocket* socket : {m_program, m_server})
            connect(socket, &QTcpSocket::disconnected, this, &Pair::end);
        connect(m_server, &QTcpSocket::errorOccurred, this, &Pair::end);
        m_server->connectToHost(serverHost, quint16(servers::port));
    }

private:
    enum class Waiting { Nothing, AnswerToDrop, AnswerToPass };

    void fromProgram()
    {
        m_fromProgram.add(m_program->readAll());
        while (const std::optional<QByteArray> packet = m_fromProgram.next()) {
            const int armed = m_state->armed;
            QByteArray statementStart;
            {
                const std::lock_guard lock(m_state->mutex);
                statementStart = kQuery + m_state->statementStart;
            }
            if (armed >= 0 && packet->mid(4).startsWith(statementStart)) {
                m_state->armed = -1;
                const auto cut = Relay::Cut(armed);
                if (cut == Relay::Cut::BeforeQuery) {
                    cutBoth();
                    return;
                }
                if (cut == Relay::Cut::Vanished) {
                    cutProgram();
                    m_pending.clear();
                    return;
                }
                if (cut == Relay::Cut::DeliveredLate) {
                    cutProgram();
                    m_waiting = Waiting::AnswerToDrop;
                    const QByteArray late = m_pending + *packet;
                    m_pending.clear();
                    QTimer::singleShot(kLateMs, this, [this, late] {
                        if (!m_ended)
                            m_server->write(late);
                    });
                    return;
                }
                m_waiting = cut == Relay::Cut::AfterAnswer ? Waiting::AnswerToPass : Waiting::AnswerToDrop;
                if (cut == Relay::Cut::WhileRunning)
                    QTimer::singleShot(kWhileRunningMs, this, [this] { cutBoth(); });
            }
            m_pending += *packet;
        }
        flushPending();
    }

    void fromServer()
    {
        if (m_waiting == Waiting::Nothing) {
            m_program->write(m_server->readAll());
            return;
        }
        m_fromServer.add(m_server->readAll());
        // The statement's whole answer is one packet (an OK or an error).
        if (const std::optional<QByteArray> answer = m_fromServer.next()) {
            if (m_waiting == Waiting::AnswerToPass) {
                m_program->write(*answer);
                m_program->flush();
            }
            cutBoth();
        }
    }

    void flushPending()
    {
        if (m_server->state() != QAbstractSocket::ConnectedState || m_pending.isEmpty())
            return;
        m_server->write(m_pending);
        m_pending.clear();
    }

    void cutBoth()
    {
        if (m_ended)
            return;
        // The server's side first: it then ends what the session held.
        m_server->disconnect(this);
        m_server->abort();
        cutProgram();
        end();
    }

    // The program's side goes; the action "at the cut" runs first, once, in
    // a thread of its own, waited for a moment: it may wait on a lock the
    // program's session holds until the server has the statement or its end.
    void cutProgram()
    {
        if (m_programCut)
            return;
        m_programCut = true;
        std::function<void()> action;
        {
            const std::lock_guard lock(m_state->mutex);
            action = std::exchange(m_state->onCut, {});
            if (action) {
                auto finished = std::make_shared<std::promise<void>>();
                std::future<void> done = finished->get_future();
                m_state->action = std::thread([action, finished] {
                    action();
                    finished->set_value();
                });
                done.wait_for(std::chrono::milliseconds(kActionWaitMs));
            }
        }
        m_state->done = true;
        m_program->disconnect(this);
        m_program->abort();
    }

    void end()
    {
        if (m_ended)
            return;
        m_ended = true;
        m_program->close();
        m_server->close();
        deleteLater();
    }

    QTcpSocket* m_program;
    QTcpSocket* m_server;
    std::shared_ptr<Relay::State> m_state;
    PacketReader m_fromProgram;
    PacketReader m_fromServer;
    QByteArray m_pending;
    Waiting m_waiting = Waiting::Nothing;
    bool m_programCut = false;
    bool m_ended = false;
};

} // namespace

Relay::Relay(const QString& listenHost, const QString& serverHost)
    : m_state(std::make_shared<State>()), m_thread(new QThread)
{
    auto* listener = new QTcpServer;
    const bool listening = listener->listen(QHostAddress(listenHost), quint16(servers::port));
    if (!listening)
        QTest::qFail(
            qPrintable(QStringLiteral("the relay cannot listen on %1: %2").arg(listenHost, listener->errorString())),
            __FILE__, __LINE__);
    listener->moveToThread(m_thread);
    QObject::connect(listener, &QTcpServer::newConnection, listener, [listener, serverHost, state = m_state] {
        while (QTcpSocket* program = listener->nextPendingConnection()) {
            // Taken one by one, never below zero: the test may set a new count meanwhile.
            int toCut = state->connectionsToCut;
            while (toCut > 0 && !state->connectionsToCut.compare_exchange_weak(toCut, toCut - 1)) {
            }
            if (toCut > 0) {
                program->abort();
                program->deleteLater();
                continue;
            }
            (new Pair(program, serverHost, state))->setParent(listener);
        }
    });
    QObject::connect(m_thread, &QThread::finished, listener, &QObject::deleteLater);
    m_thread->start();
}

Relay::~Relay()
{
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
    waitForAction();
}

void Relay::waitForAction()
{
    std::thread action;
    {
        const std::lock_guard lock(m_state->mutex);
        action = std::move(m_state->action);
    }
    if (action.joinable())
        action.join();
}

void Relay::onCut(std::function<void()> action)
{
    const std::lock_guard lock(m_state->mutex);
    m_state->onCut = std::move(action);
}

void Relay::arm(Cut cut, const QByteArray& statementStart)
{
    waitForAction();
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->statementStart = statementStart;
    }
    m_state->done = false;
    m_state->armed = int(cut);
}

} // namespace orvane::test
