// SPDX-License-Identifier: MIT
// The prompt window and its real client against a service that fails the ways services and
// networks fail, over real HTTPS with verification on. Each ends in one clear error in the
// window; where the certificate fails verification, the service proves that no request, and so
// no token, ever reached it.
#include "api/QuillvaneApi.h"
#include "window/CustomQLabel.h"
#include "window/QuillvaneWindow.h"

#include "LocalAssistantService.h"
#include "PromptWindows.h"
#include "TestCertificates.h"

#include <QLabel>
#include <QNetworkAccessManager>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// The Quillvane service with this token, as a key without a service of its own sends.
ServiceSettings quillvaneSettings(const QString &token)
{
    ServiceSettings settings;
    settings.quillvaneToken = token;
    return settings;
}

using PromptWindows::answerEditor;
using PromptWindows::statusLabel;

using Mode = LocalAssistantService::Mode;
using Kind = TestCertificates::Kind;

const QString kToken = QStringLiteral("service-fault-secret-7c21");
const QString kAnswerStart = QStringLiteral("Local development answer, not the real assistant.\n");
constexpr int kReplyLimitMs = 120000;
// Long enough for a second final signal to show.
constexpr int kAfterFinalMs = 300;

// What the user sees of the outcome: the status line and the answer.
struct Outcome
{
    QString status;
    bool statusShown = false;
    QString answer;
    bool waiting = false;
    QStringList finals;
};

// Sends a prompt from a window and waits until the reply has ended.
Outcome ask(QNetworkAccessManager &network, LocalAssistantService &service, int transferTimeoutMs = 0)
{
    qputenv("QUILLVANE_SERVICE_DOMAIN", service.serviceDomain().toUtf8());
    auto window = std::make_unique<QuillvaneWindow>(network, [] { return quillvaneSettings(kToken); });
    window->show();
    Outcome outcome;
    QuillvaneApi *api = window->api();
    if (transferTimeoutMs > 0)
        api->setTransferTimeout(transferTimeoutMs);
    QObject::connect(api, &QuillvaneApi::errorResponse, window.get(),
        [&outcome](const QString &error) { outcome.finals << QStringLiteral("error:") + error; });
    QObject::connect(api, &QuillvaneApi::successResponse, window.get(),
        [&outcome](const QString &, const QString &) { outcome.finals << QStringLiteral("success"); });
    QObject::connect(api, &QuillvaneApi::streamingResponseFinished, window.get(),
        [&outcome](const QString &) { outcome.finals << QStringLiteral("finished"); });
    window->setPrompt(QStringLiteral("Hi there"));
    window->runApiCall(quillvaneSettings(kToken));
    if (!QTest::qWaitFor([&outcome] { return !outcome.finals.isEmpty(); }, kReplyLimitMs))
        return outcome;
    QTest::qWait(kAfterFinalMs);

    QLabel *status = statusLabel(*window);
    outcome.status = status ? status->text() : QString();
    outcome.statusShown = status && status->isVisible();
    outcome.answer = answerEditor(*window)->toPlainText();
    const auto loaders = window->findChildren<QLabel *>();
    for (QLabel *label : loaders) {
        if (label->movie())
            outcome.waiting = label->isVisible();
    }
    return outcome;
}

} // namespace

class TestServiceFaults final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void serviceFails_data();
    void serviceFails();
    void certificateFails_data();
    void certificateFails();

private:
    TestCertificates m_certificates;
    LocalAssistantService m_service;
    QNetworkAccessManager m_network;
};

void TestServiceFaults::initTestCase()
{
    QVERIFY2(m_certificates.create(), qPrintable(m_certificates.errorString()));
    qputenv("QUILLVANE_CA_CERTIFICATES", m_certificates.authorityPath().toLocal8Bit());
    QVERIFY(m_service.useCertificateFiles(
        m_certificates.certificatePath(Kind::Valid), m_certificates.keyPath(Kind::Valid)));
    m_service.setToken(kToken);
    QVERIFY2(m_service.start(), qPrintable(m_service.errorString()));
}

void TestServiceFaults::serviceFails_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("answerStart");
    QTest::addColumn<qsizetype>("answerSize"); // -1: any

    QTest::newRow("connection reset mid-answer")
        << int(Mode::Reset) << QStringLiteral("Connection closed") << kAnswerStart << qsizetype(-1);
    QTest::newRow("service goes quiet") << int(
        Mode::Stall) << QStringLiteral("The service stopped answering, so the request was ended. Please try again.")
                                        << kAnswerStart << qsizetype(kAnswerStart.size());
    QTest::newRow("64 MiB answer") << int(Mode::HugeAnswer)
                                   << QStringLiteral("The answer passed 4 MiB, so the rest was not read.")
                                   << QStringLiteral("aaaa") << qsizetype(4 * 1024 * 1024);
    QTest::newRow("64 MiB error body") << int(Mode::HugeErrorText) << QStringLiteral("{status text}") << QString()
                                       << qsizetype(0);
    QTest::newRow("invalid UTF-8") << int(
        Mode::InvalidUtf8) << QStringLiteral("Part of the answer was not UTF-8 text; those bytes are shown as \uFFFD.")
                                   << QStringLiteral("Caf\uFFFD cr\uFFFDme, sent as Latin-1.") << qsizetype(-1);
}

void TestServiceFaults::serviceFails()
{
    QFETCH(int, mode);
    QFETCH(QString, error);
    QFETCH(QString, answerStart);
    QFETCH(qsizetype, answerSize);

    m_service.setMode(Mode(mode));
    const Outcome outcome = ask(m_network, m_service, Mode(mode) == Mode::Stall ? 1000 : 0);

    if (error == QLatin1String("{status text}"))
        error = QStringLiteral("Error transferring https://%1/api/v2/search - server replied: Internal Server Error")
                    .arg(m_service.serviceDomain());
    QCOMPARE(outcome.finals, QStringList{QStringLiteral("error:") + error});
    QVERIFY(outcome.statusShown);
    QCOMPARE(outcome.status, error);
    QVERIFY(!outcome.waiting);
    QVERIFY2(outcome.answer.startsWith(answerStart), qPrintable(outcome.answer.left(200)));
    if (answerSize >= 0)
        QCOMPARE(outcome.answer.size(), answerSize);
}

void TestServiceFaults::certificateFails_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("error");

    QTest::newRow("wrong host name")
        << int(Kind::WrongHost)
        << QStringLiteral(
               "SSL handshake failed: The host name did not match any of the valid hosts for this certificate");
    QTest::newRow("expired") << int(Kind::Expired)
                             << QStringLiteral("SSL handshake failed: The certificate has expired");
    QTest::newRow("unknown authority")
        << int(Kind::UnknownAuthority)
        << QStringLiteral(
               "SSL handshake failed: The issuer certificate of a locally looked up certificate could not be "
               "found");
    QTest::newRow("valid, for comparison") << int(Kind::Valid) << QString();
}

void TestServiceFaults::certificateFails()
{
    QFETCH(int, kind);
    QFETCH(QString, error);

    LocalAssistantService service;
    QVERIFY(
        service.useCertificateFiles(m_certificates.certificatePath(Kind(kind)), m_certificates.keyPath(Kind(kind))));
    service.setToken(kToken);
    QVERIFY2(service.start(), qPrintable(service.errorString()));

    const Outcome outcome = ask(m_network, service);

    QVERIFY(service.connectionCount() >= 1);
    if (error.isEmpty()) {
        QCOMPARE(outcome.finals, QStringList{QStringLiteral("finished")});
        QCOMPARE(service.requests().size(), 1);
        QCOMPARE(service.lastRequest().header("Authorization"), "Bearer " + kToken.toUtf8());
        return;
    }
    QCOMPARE(outcome.finals, QStringList{QStringLiteral("error:") + error});
    QVERIFY(outcome.statusShown);
    QCOMPARE(outcome.status, error);
    QVERIFY(!outcome.waiting);
    // The handshake failed before a byte of the request was sent: no request, no token.
    QVERIFY(service.requests().isEmpty());
}

QTEST_MAIN(TestServiceFaults)
#include "tst_servicefaults.moc"
