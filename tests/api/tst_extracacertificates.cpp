// SPDX-License-Identifier: MIT
#include "api/QuillvaneConfig.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// Checks which certificates QuillvaneConfig::extraCaCertificates() returns for the file that
// QUILLVANE_CA_CERTIFICATES names. Qt Test calls initTestCase() first, which has openssl make two
// self-signed certificates; files_data() then builds its rows from them, so this order matters.
// files() writes a row's content to a file in the temporary directory, sets the variable and
// compares common names. The variable belongs to the whole process, so cleanup() removes it after
// each test.
class TestExtraCaCertificates final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void files_data();
    void files();
    void unsetReadsNothing();

private:
    QByteArray makeCertificate(const QString &name);

    QTemporaryDir m_dir;
    QByteArray m_first;
    QByteArray m_second;
};

QByteArray TestExtraCaCertificates::makeCertificate(const QString &name)
{
    const QString certificate = m_dir.filePath(name + QStringLiteral("-cert.pem"));
    QProcess openssl;
    // -nodes leaves the key unencrypted and -subj supplies the name, so openssl has nothing to ask
    // for and cannot hang on a prompt.
    openssl.start(QStandardPaths::findExecutable(QStringLiteral("openssl")),
        {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
            QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"),
            QStringLiteral("/CN=") + name, QStringLiteral("-keyout"), m_dir.filePath(name + QStringLiteral("-key.pem")),
            QStringLiteral("-out"), certificate});
    // A program that was not found never starts, so the wait fails as well; the empty result then
    // fails the PEM check in initTestCase().
    if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
        return {};
    QFile file(certificate);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestExtraCaCertificates::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_first = makeCertificate(QStringLiteral("first"));
    m_second = makeCertificate(QStringLiteral("second"));
    QVERIFY(m_first.startsWith("-----BEGIN CERTIFICATE-----"));
    QVERIFY(m_second.startsWith("-----BEGIN CERTIFICATE-----"));
}

void TestExtraCaCertificates::cleanup()
{
    qunsetenv("QUILLVANE_CA_CERTIFICATES");
}

void TestExtraCaCertificates::files_data()
{
    QTest::addColumn<QByteArray>("content"); // written to the file; "-" for no file at all
    QTest::addColumn<QStringList>("commonNames");
    QTest::addColumn<QString>("warning");

    QTest::newRow("one certificate") << m_first << QStringList{"first"} << QString();
    QTest::newRow("two certificates, with text around")
        << "corporate proxy roots\n" + m_first + "\n" + m_second << QStringList{"first", "second"} << QString();
    QTest::newRow("missing file") << QByteArray("-") << QStringList() << QStringLiteral("Cannot read .*missing.pem");
    QTest::newRow("no certificate in the file")
        << QByteArray("not a certificate\n") << QStringList() << QStringLiteral("No PEM certificate in .*");
}

void TestExtraCaCertificates::files()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, commonNames);
    QFETCH(QString, warning);

    QString path = m_dir.filePath(QStringLiteral("missing.pem"));
    if (content != "-") {
        // The tag gives each row its own file: "one certificate" becomes one_certificate.pem, and
        // missing.pem is never written.
        path = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_') + QStringLiteral(".pem"));
        // Local to this block, so the destructor closes the file and flushes the content before
        // the configuration reads it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    qputenv("QUILLVANE_CA_CERTIFICATES", path.toLocal8Bit());
    // Must be announced before the call; Qt Test also fails the row if the warning then does not
    // come.
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));

    QStringList names;
    for (const QSslCertificate &certificate : QuillvaneConfig::extraCaCertificates())
        names << certificate.subjectInfo(QSslCertificate::CommonName).join(QLatin1Char(','));
    QCOMPARE(names, commonNames);
}

void TestExtraCaCertificates::unsetReadsNothing()
{
    qunsetenv("QUILLVANE_CA_CERTIFICATES");
    QVERIFY(QuillvaneConfig::extraCaCertificates().isEmpty());
    // Set but empty must count as unset, not as a file with an empty name.
    qputenv("QUILLVANE_CA_CERTIFICATES", "");
    QVERIFY(QuillvaneConfig::extraCaCertificates().isEmpty());
}

QTEST_GUILESS_MAIN(TestExtraCaCertificates)
#include "tst_extracacertificates.moc"
