// SPDX-License-Identifier: MIT
#include "streamdeck/ESDPluginBase.h"

#include <QJsonDocument>
#include <QTest>

#include <tuple>

namespace {

struct Emission
{
    QString signal;
    QVariantList arguments;
};

// Records every event signal of a connection, by name, with its arguments.
class SignalRecorder final
{
public:
    explicit SignalRecorder(ESDPluginBase &base)
    {
        using Action = void (ESDPluginBase::*)(QString &, QString &, QJsonObject &);
        const std::pair<const char *, Action> actionSignals[] = {
            {"KeyDown", &ESDPluginBase::KeyDown},
            {"KeyUp", &ESDPluginBase::KeyUp},
            {"WillAppear", &ESDPluginBase::WillAppear},
            {"WillDisappear", &ESDPluginBase::WillDisappear},
            {"TitleParametersDidChange", &ESDPluginBase::TitleParametersDidChange},
            {"PropertyInspectorDidAppear", &ESDPluginBase::PropertyInspectorDidAppear},
            {"PropertyInspectorDidDisappear", &ESDPluginBase::PropertyInspectorDidDisappear},
            {"SendToPlugin", &ESDPluginBase::SendToPlugin},
            {"DidReceiveSettings", &ESDPluginBase::DidReceiveSettings},
            {"DialRotate", &ESDPluginBase::DialRotate},
            {"DialDown", &ESDPluginBase::DialDown},
            {"DialUp", &ESDPluginBase::DialUp},
            {"TouchTap", &ESDPluginBase::TouchTap},
        };
        for (const auto &[name, signal] : actionSignals) {
            QObject::connect(
                &base, signal, &base, [this, name = QString(name)](QString &c, QString &a, QJsonObject &p) {
                    emissions.append({name, {c, a, p}});
                });
        }
        QObject::connect(&base, &ESDPluginBase::DeviceDidConnect, &base, [this](QString &d, QJsonObject &i) {
            emissions.append({"DeviceDidConnect", {d, i}});
        });
        QObject::connect(&base, &ESDPluginBase::DeviceDidChange, &base, [this](QString &d, QJsonObject &i) {
            emissions.append({"DeviceDidChange", {d, i}});
        });
        QObject::connect(&base, &ESDPluginBase::DeviceDidDisconnect, &base, [this](QString &d) {
            emissions.append({"DeviceDidDisconnect", {d}});
        });
        QObject::connect(&base, &ESDPluginBase::ApplicationDidLaunch, &base, [this](QString &e, QJsonObject &p) {
            emissions.append({"ApplicationDidLaunch", {e, p}});
        });
        QObject::connect(&base, &ESDPluginBase::ApplicationDidTerminate, &base, [this](QString &e, QJsonObject &p) {
            emissions.append({"ApplicationDidTerminate", {e, p}});
        });
        QObject::connect(&base, &ESDPluginBase::DidReceiveGlobalSettings, &base, [this](QJsonObject &p) {
            emissions.append({"DidReceiveGlobalSettings", {p}});
        });
        QObject::connect(&base, &ESDPluginBase::SystemDidWakeUp, &base, [this] {
            emissions.append(Emission{"SystemDidWakeUp", {}});
        });
    }

    QList<Emission> emissions;
};

QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

} // namespace

class TestParseMessage final : public QObject
{
    Q_OBJECT

private slots:
    void parseMessage_data();
    void parseMessage();
};

void TestParseMessage::parseMessage_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("recognised");
    QTest::addColumn<QString>("signal");
    QTest::addColumn<QVariantList>("arguments");

    const QJsonObject payload = object(R"({"settings":{"prompt":"p"},"coordinates":{"column":1,"row":2}})");
    auto actionEvent = [](const char *event) {
        return QByteArray(R"({"event":")") + event
            + R"(","action":"io.quillvane.plugin.prompt","context":"CTX","device":"DEV",)"
              R"("payload":{"settings":{"prompt":"p"},"coordinates":{"column":1,"row":2}}})";
    };
    const QVariantList actionArguments{QString("CTX"), QString("io.quillvane.plugin.prompt"), payload};

    const std::pair<const char *, const char *> actionEvents[] = {
        {"keyDown", "KeyDown"},
        {"keyUp", "KeyUp"},
        {"willAppear", "WillAppear"},
        {"willDisappear", "WillDisappear"},
        {"titleParametersDidChange", "TitleParametersDidChange"},
        {"propertyInspectorDidAppear", "PropertyInspectorDidAppear"},
        {"propertyInspectorDidDisappear", "PropertyInspectorDidDisappear"},
        {"sendToPlugin", "SendToPlugin"},
        {"didReceiveSettings", "DidReceiveSettings"},
    };
    for (const auto &[event, signal] : actionEvents)
        QTest::newRow(event) << actionEvent(event) << true << signal << actionArguments;

    // The dial events as the host sends them, each with its own payload.
    const std::tuple<const char *, const char *, const char *> encoderEvents[] = {
        {"dialRotate", "DialRotate", R"("ticks":-3,"pressed":false)"},
        {"dialDown", "DialDown", nullptr},
        {"dialUp", "DialUp", nullptr},
        {"touchTap", "TouchTap", R"("tapPos":[37,50],"hold":true)"},
    };
    for (const auto &[event, signal, extra] : encoderEvents) {
        QByteArray encoderPayload = R"({"controller":"Encoder","coordinates":{"column":2,"row":0},"settings":{}})";
        if (extra)
            encoderPayload.insert(1, QByteArray(extra) + ',');
        QTest::newRow(event) << QByteArray(R"({"event":")") + event
                + R"(","action":"io.quillvane.plugin.prompt","context":"DIAL","device":"DEV","payload":)"
                + encoderPayload + '}'
                             << true << signal
                             << QVariantList{QString("DIAL"), QString("io.quillvane.plugin.prompt"),
                                    QJsonDocument::fromJson(encoderPayload).object()};
    }

    QTest::newRow("willAppear without payload")
        << QByteArray(R"({"event":"willAppear","action":"A","context":"C"})") << true << "WillAppear"
        << QVariantList{QString("C"), QString("A"), QJsonObject()};
    QTest::newRow("payload of the wrong type reads empty")
        << QByteArray(R"({"event":"keyUp","action":"A","context":7,"payload":[1]})") << true << "KeyUp"
        << QVariantList{QString(), QString("A"), QJsonObject()};
    QTest::newRow("deviceDidConnect") << QByteArray(
        R"({"event":"deviceDidConnect","device":"D1","deviceInfo":{"name":"SD","type":0}})")
                                      << true << "DeviceDidConnect"
                                      << QVariantList{QString("D1"), object(R"({"name":"SD","type":0})")};
    QTest::newRow("deviceDidConnect without deviceInfo")
        << QByteArray(R"({"event":"deviceDidConnect","device":"D1"})") << true << "DeviceDidConnect"
        << QVariantList{QString("D1"), QJsonObject()};
    QTest::newRow("deviceDidChange") << QByteArray(
        R"({"event":"deviceDidChange","device":"D1","deviceInfo":{"name":"Desk","size":{"columns":8,"rows":4},"type":2}})")
                                     << true << "DeviceDidChange"
                                     << QVariantList{QString("D1"),
                                                     object(R"({"name":"Desk","size":{"columns":8,"rows":4},"type":2})")};
    QTest::newRow("deviceDidDisconnect") << QByteArray(R"({"event":"deviceDidDisconnect","device":"D1"})") << true
                                         << "DeviceDidDisconnect" << QVariantList{QString("D1")};
    QTest::newRow("applicationDidLaunch")
        << QByteArray(R"({"event":"applicationDidLaunch","payload":{"application":"notepad.exe"}})") << true
        << "ApplicationDidLaunch"
        << QVariantList{QString("applicationDidLaunch"), object(R"({"application":"notepad.exe"})")};
    QTest::newRow("applicationDidTerminate")
        << QByteArray(R"({"event":"applicationDidTerminate","payload":{"application":"x"}})") << true
        << "ApplicationDidTerminate"
        << QVariantList{QString("applicationDidTerminate"), object(R"({"application":"x"})")};
    QTest::newRow("systemDidWakeUp") << QByteArray(R"({"event":"systemDidWakeUp"})") << true << "SystemDidWakeUp"
                                     << QVariantList{};
    QTest::newRow("didReceiveGlobalSettings carries the whole payload")
        << QByteArray(R"({"event":"didReceiveGlobalSettings","payload":{"settings":{"quillvane_api_token":"t"}}})")
        << true << "DidReceiveGlobalSettings" << QVariantList{object(R"({"settings":{"quillvane_api_token":"t"}})")};
    QTest::newRow("didReceiveGlobalSettings without payload")
        << QByteArray(R"({"event":"didReceiveGlobalSettings"})") << true << "DidReceiveGlobalSettings"
        << QVariantList{QJsonObject()};

    QTest::newRow("keyUp without action")
        << QByteArray(R"({"event":"keyUp","context":"C"})") << false << "" << QVariantList{};
    QTest::newRow("action event in wrong case")
        << QByteArray(R"({"event":"keyup","action":"A","context":"C"})") << false << "" << QVariantList{};
    QTest::newRow("action key blocks the event branch")
        << QByteArray(R"({"event":"systemDidWakeUp","action":"A"})") << false << "" << QVariantList{};
    QTest::newRow("global event in wrong case")
        << QByteArray(R"({"event":"SystemDidWakeUp"})") << false << "" << QVariantList{};
    QTest::newRow("device without a device event falls through")
        << QByteArray(R"({"event":"somethingElse","device":"D1"})") << false << "" << QVariantList{};
    QTest::newRow("unknown event") << QByteArray(R"({"event":"dialRotate","payload":{}})") << false << ""
                                   << QVariantList{};
    // The first SDK's single dial event, which hosts of SDK 2 no longer send.
    QTest::newRow("dialPress is not a dial event")
        << QByteArray(R"({"event":"dialPress","action":"A","context":"C","payload":{"pressed":true}})") << false << ""
        << QVariantList{};
    QTest::newRow("empty object") << QByteArray("{}") << false << "" << QVariantList{};
    QTest::newRow("event not a string") << QByteArray(R"({"event":5})") << false << "" << QVariantList{};
}

void TestParseMessage::parseMessage()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, recognised);
    QFETCH(QString, signal);
    QFETCH(QVariantList, arguments);

    ESDPluginBase base(1, "uuid", "registerPlugin", "{}");
    SignalRecorder recorder(base);
    QJsonObject message = QJsonDocument::fromJson(json).object();
    QCOMPARE(base.parseMessage(message), recognised);

    if (signal.isEmpty()) {
        QVERIFY(recorder.emissions.isEmpty());
        return;
    }
    QCOMPARE(recorder.emissions.size(), 1);
    QCOMPARE(recorder.emissions.first().signal, signal);
    QCOMPARE(recorder.emissions.first().arguments, arguments);
}

QTEST_GUILESS_MAIN(TestParseMessage)
#include "tst_parsemessage.moc"
