// Encrypted connections: the counselling server restarted with certificates
// made here, reached with TLS required; verified, it connects encrypted; without
// TLS, or with a certificate that does not verify, the connect fails with the
// client library's own error.
#include "core/data/Connection.h"
#include "core/data/DbError.h"
#include "support/TestDb.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <errmsg.h>

using namespace orvane;
using namespace orvane::test;

class tst_tls : public QObject {
    Q_OBJECT

private:
    QString file(const QString& name) const { return m_dir.filePath(name); }

    // Runs openssl in the test's folder, its arguments split at blanks.
    void openssl(const QString& arguments)
    {
        QProcess process;
        process.setWorkingDirectory(m_dir.path());
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral("openssl"), arguments.split(u' '));
        QVERIFY2(process.waitForFinished(60000), "openssl did not end");
        QVERIFY2(
            process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
            qPrintable(QStringLiteral("openssl %1: %2").arg(arguments, QString::fromLocal8Bit(process.readAll()))));
    }

    // NAME.pem and NAME.key: a certificate authority of its own.
    void makeCa(const QString& name)
    {
        openssl(QStringLiteral("req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 "
                               "-keyout %1.key -out %1.pem -subj /CN=%1")
                    .arg(name));
    }

    // NAME.pem and NAME.key: a server certificate for the IP address, signed by CA.
    void makeServerCertificate(const QString& name, const QString& ca, const QString& address)
    {
        openssl(QStringLiteral("req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes "
                               "-keyout %1.key -out %1.csr -subj /CN=%2")
                    .arg(name, address));
        QFile extensions(file(name + QStringLiteral(".ext")));
        QVERIFY(extensions.open(QIODevice::WriteOnly));
        extensions.write("subjectAltName=IP:" + address.toLatin1() + '\n');
        extensions.close();
        openssl(QStringLiteral("x509 -req -in %1.csr -CA %2.pem -CAkey %2.key -CAcreateserial -days 2 "
                               "-extfile %1.ext -out %1.pem")
                    .arg(name, ca));
    }

    // Restarts the counselling server with the certificate NAME, or without
    // TLS for an empty name, unless it already runs so.
    void runCounsellingWith(const QString& certificate)
    {
        if (certificate == m_serverCertificate)
            return;
        serverControl(QStringLiteral("stop"), QStringLiteral("counselling"));
        QStringList options;
        if (!certificate.isEmpty())
            options = {QStringLiteral("--ssl-cert=") + file(certificate + QStringLiteral(".pem")),
                       QStringLiteral("--ssl-key=") + file(certificate + QStringLiteral(".key"))};
        serverControl(QStringLiteral("start"), QStringLiteral("counselling"), options);
        m_serverCertificate = certificate;
    }

    // TLS required, verified against the CA NAME, or the system's CAs for an empty name.
    ConnectionProfile tlsRequired(const QString& ca) const
    {
        ConnectionProfile profile = ConnectionProfile::counselling(kCounsellingHost);
        profile.tls = {true, ca.isEmpty() ? QString() : file(ca + QStringLiteral(".pem"))};
        return profile;
    }

    static QString cipher(Connection& db)
    {
        return scalar(db, QStringLiteral("SELECT VARIABLE_VALUE FROM information_schema.SESSION_STATUS "
                                         "WHERE VARIABLE_NAME='SSL_CIPHER'"));
    }

    QTemporaryDir m_dir;
    QString m_serverCertificate; // the one the counselling server runs with; empty: none

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        makeCa(QStringLiteral("ca"));
        makeCa(QStringLiteral("other-ca"));
        makeServerCertificate(QStringLiteral("server"), QStringLiteral("ca"), kCounsellingHost);
        makeServerCertificate(QStringLiteral("elsewhere"), QStringLiteral("ca"), QStringLiteral("127.0.0.9"));
    }

    // Every other test expects the server as scripts/test started it.
    void cleanupTestCase() { runCounsellingWith({}); }

    void verifiedServerConnectsEncrypted()
    {
        runCounsellingWith(QStringLiteral("server"));
        Connection db;
        db.connect(tlsRequired(QStringLiteral("ca")));
        QVERIFY(!cipher(db).isEmpty());
        // Without TLS asked for, the same server is reached in the clear, as
        // before: the encryption above was the profile's doing.
        Connection plain;
        ConnectionProfile profile = ConnectionProfile::counselling(kCounsellingHost);
        profile.tls = {};
        plain.connect(profile);
        QCOMPARE(cipher(plain), QString());
    }

    void refusedUnlessVerified_data()
    {
        QTest::addColumn<QString>("serverCertificate");
        QTest::addColumn<QString>("ca");
        // In this order, the server restarts as rarely as it can.
        QTest::newRow("server without TLS") << QString() << QStringLiteral("ca");
        QTest::newRow("server without TLS, system CAs") << QString() << QString();
        QTest::newRow("certificate from another CA") << QStringLiteral("server") << QStringLiteral("other-ca");
        QTest::newRow("certificate from no system CA") << QStringLiteral("server") << QString();
        QTest::newRow("certificate for another host") << QStringLiteral("elsewhere") << QStringLiteral("ca");
    }
    void refusedUnlessVerified()
    {
        QFETCH(QString, serverCertificate);
        QFETCH(QString, ca);
        runCounsellingWith(serverCertificate);
        Connection db;
        try {
            db.connect(tlsRequired(ca));
            QFAIL(qPrintable(QStringLiteral("connected, cipher ") + cipher(db)));
        } catch (const DbError& error) {
            QCOMPARE(error.code(), unsigned(CR_SSL_CONNECTION_ERROR));
            QVERIFY2(!error.text().isEmpty(), "no text from the client library");
            qInfo("%s", qPrintable(error.text()));
        }
        QVERIFY(!db.isConnected());
        // The server itself takes connections: the refusal was the client's.
        Connection plain;
        ConnectionProfile profile = ConnectionProfile::counselling(kCounsellingHost);
        profile.tls = {};
        plain.connect(profile);
    }
};

QTEST_GUILESS_MAIN(tst_tls)
#include "tst_tls.moc"
