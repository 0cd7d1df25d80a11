// SPDX-License-Identifier: MIT
#include "LocalAssistantService.h"
#include "api/QuillvaneApi.h"
#include "window/CustomQPushButton.h"
#include "window/QuillvaneWindow.h"

#include <QLabel>
#include <QMovie>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

namespace {

// The Quillvane service with this token, as a key without a service of its own sends.
ServiceSettings quillvaneSettings(const QString &token)
{
    ServiceSettings settings;
    settings.quillvaneToken = token;
    return settings;
}

const QString kToken = QStringLiteral("lifetime-token");

CustomQPushButton *closeButton(QuillvaneWindow *window)
{
    for (CustomQPushButton *button : window->findChildren<CustomQPushButton *>()) {
        if (button->text() == QLatin1String("Close"))
            return button;
    }
    return nullptr;
}

QMovie *loader(QuillvaneWindow *window)
{
    for (QLabel *label : window->findChildren<QLabel *>()) {
        if (label->movie())
            return label->movie();
    }
    return nullptr;
}

// The three ways a user closes a window.
void closeWindow(QuillvaneWindow *window, const QString &way)
{
    if (way == QLatin1String("Close button"))
        QTest::mouseClick(closeButton(window), Qt::LeftButton);
    else if (way == QLatin1String("Escape"))
        QTest::keyClick(window, Qt::Key_Escape);
    else // The platform's close request, as a window manager's close box sends it.
        window->windowHandle()->close();
}

} // namespace

// What becomes of a window, its request and its resources when the user closes it, against the
// local service over real HTTPS.
class TestWindowLifetime final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void closingEndsTheWindowAndItsRequest_data();
    void closingEndsTheWindowAndItsRequest();

private:
    LocalAssistantService m_service;
    QNetworkAccessManager m_network;
    int m_piecesWhenClosed = -1;
};

void TestWindowLifetime::initTestCase()
{
    QVERIFY2(m_service.start(), qPrintable(m_service.errorString()));
    m_service.setToken(kToken);
    // Every answer stops after its first piece until released, so it is surely still running.
    m_service.setManualPacing(true);
    qputenv("QUILLVANE_SERVICE_DOMAIN", m_service.serviceDomain().toUtf8());
    qputenv("QUILLVANE_CA_CERTIFICATES", m_service.certificatePath().toUtf8());
}

void TestWindowLifetime::closingEndsTheWindowAndItsRequest_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("streaming");
    for (const char *way : {"Close button", "Escape", "window manager"}) {
        QTest::addRow("%s, waiting for the answer", way) << QString::fromLatin1(way) << false;
        QTest::addRow("%s, while the answer streams", way) << QString::fromLatin1(way) << true;
    }
}

void TestWindowLifetime::closingEndsTheWindowAndItsRequest()
{
    QFETCH(QString, way);
    QFETCH(bool, streaming);

    auto *window = new QuillvaneWindow(m_network, [] { return quillvaneSettings(kToken); });
    QPointer<QuillvaneWindow> guard(window);
    QPointer<QuillvaneApi> api(window->api());
    QPointer<QMovie> movie(loader(window));
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QSignalSpy abandoned(&m_service, &LocalAssistantService::replyAbandoned);
    QSignalSpy pieces(window->api(), &QuillvaneApi::streamingResponse);

    window->setPrompt(QStringLiteral("Summarise the minutes"));
    if (streaming) {
        window->runApiCall(quillvaneSettings(kToken));
        QVERIFY(pieces.wait(15000));
        QVERIFY(!window->findChildren<QPlainTextEdit *>().value(1)->toPlainText().isEmpty());
        QCOMPARE(movie->state(), QMovie::Running);
        closeWindow(window, way);
    } else {
        // Closed the moment the service has the request, before any of the answer is back.
        m_piecesWhenClosed = -1;
        connect(
            &m_service, &LocalAssistantService::requestReceived, window,
            [this, window, way, &pieces] {
                m_piecesWhenClosed = int(pieces.size());
                closeWindow(window, way);
            },
            Qt::SingleShotConnection);
        window->runApiCall(quillvaneSettings(kToken));
        QTRY_VERIFY_WITH_TIMEOUT(m_piecesWhenClosed >= 0, 15000);
        QCOMPARE(m_piecesWhenClosed, 0);
    }

    QTRY_VERIFY(guard.isNull());
    QVERIFY(api.isNull());
    QVERIFY(movie.isNull());
    // The manager lives on for other windows; only an abort ends the connection of this one.
    QTRY_COMPARE_WITH_TIMEOUT(abandoned.size(), 1, 10000);
    QTRY_VERIFY(m_network.findChildren<QNetworkReply *>().isEmpty());

    // The rest of the answer has nowhere to go.
    m_service.releaseNextPiece();
    m_service.releaseNextPiece();
    QTest::qWait(100);
}

QTEST_MAIN(TestWindowLifetime)
#include "tst_windowlifetime.moc"
