// SPDX-License-Identifier: MIT
// Cost of decoding and dispatching one host event, the hot path of every key press.
#include "RecordingUi.h"
#include "app/PluginWiring.h"
#include "plugin/QuillvanePlugin.h"
#include "streamdeck/ESDPluginBase.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QTest>

class BenchEvents final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    }
    void parseAndDispatch_data();
    void parseAndDispatch();
};

void BenchEvents::parseAndDispatch_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::newRow("willAppear") << QByteArray(
        R"({"event":"willAppear","action":"io.quillvane.plugin.prompt","context":"C1","device":"D",)"
        R"("payload":{"settings":{"prompt":"Fix the grammar of this text"},"coordinates":{"column":1,"row":0}}})");
    QTest::newRow("didReceiveGlobalSettings")
        << QByteArray(R"({"event":"didReceiveGlobalSettings","payload":{"settings":{"quillvane_api_token":"t"}}})");
    QTest::newRow("unknown") << QByteArray(R"({"event":"dialRotate","context":"C1","payload":{}})");
}

void BenchEvents::parseAndDispatch()
{
    QFETCH(QByteArray, frame);
    ESDPluginBase base(1, "io.quillvane.plugin", "registerPlugin", "{}");
    RecordingUi ui;
    QNetworkAccessManager network;
    QuillvanePlugin plugin(ui, network);
    wirePlugin(base, plugin);
    QBENCHMARK
    {
        QJsonObject message = QJsonDocument::fromJson(frame).object();
        base.parseMessage(message);
    }
}

QTEST_GUILESS_MAIN(BenchEvents)
#include "bench_events.moc"
