// SPDX-License-Identifier: MIT
#include "TestHost.h"
#include "streamdeck/ESDPluginBase.h"

#include <QJsonDocument>
#include <QTest>

#include <functional>

using Command = std::function<void(ESDPluginBase &)>;
Q_DECLARE_METATYPE(Command)

namespace {

const QString kPluginUUID = QStringLiteral("io.quillvane.plugin");

QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

} // namespace

// Every command as the host receives it, through a real socket.
class TestCommands final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void command_data();
    void command();

private:
    TestHost m_host;
    std::unique_ptr<ESDPluginBase> m_base;
};

void TestCommands::initTestCase()
{
    QVERIFY(m_host.listen());
    m_base = std::make_unique<ESDPluginBase>(m_host.port(), kPluginUUID, "registerPlugin", "{}");
    QVERIFY(m_base->ConnectToStreamDeck());
    QVERIFY(m_host.waitForFrames(2));
}

void TestCommands::command_data()
{
    QTest::addColumn<Command>("send");
    QTest::addColumn<QJsonObject>("expected");

    QTest::newRow("SetSettings") << Command([](ESDPluginBase &b) {
        QJsonObject s{{"prompt", "Fix"}, {"api_token", "t"}};
        QString c = "C1";
        b.SetSettings(s, c);
    }) << object(R"({"event":"setSettings","context":"C1","payload":{"prompt":"Fix","api_token":"t"}})");
    QTest::newRow("SetGlobalSettings")
        << Command([](ESDPluginBase &b) {
               QJsonObject s{{"quillvane_api_token", "t"}};
               QString c = kPluginUUID;
               b.SetGlobalSettings(s, c);
           })
        << object(
               R"({"event":"setGlobalSettings","context":"io.quillvane.plugin","payload":{"quillvane_api_token":"t"}})");
    QTest::newRow("GetSettings") << Command([](ESDPluginBase &b) {
        QString c = "C1";
        b.GetSettings(c);
    }) << object(R"({"event":"getSettings","context":"C1"})");
    QTest::newRow("GetGlobalSettings") << Command([](ESDPluginBase &b) {
        QString c = kPluginUUID;
        b.GetGlobalSettings(c);
    }) << object(R"({"event":"getGlobalSettings","context":"io.quillvane.plugin"})");
    QTest::newRow("OpenURL") << Command([](ESDPluginBase &b) {
        QString u = "https://example.org/?a=1&b=2";
        b.OpenURL(u);
    }) << object(R"({"event":"openUrl","payload":{"url":"https://example.org/?a=1&b=2"}})");
    QTest::newRow("SetState is a number") << Command([](ESDPluginBase &b) {
        int s = 1;
        QString c = "C1";
        b.SetState(s, c);
    }) << object(R"({"event":"setState","context":"C1","payload":{"state":1}})");
    QTest::newRow("SetTitle default target") << Command([](ESDPluginBase &b) {
        QString t = "Hello";
        QString c = "c1";
        b.SetTitle(t, c);
    }) << object(R"({"event":"setTitle","context":"c1","payload":{"target":0,"title":"Hello"}})");
    QTest::newRow("SetTitle empty, software only") << Command([](ESDPluginBase &b) {
        QString t;
        QString c = "c1";
        b.SetTitle(t, c, kESDSDKTarget_SoftwareOnly);
    }) << object(R"({"event":"setTitle","context":"c1","payload":{"target":2,"title":""}})");
    QTest::newRow("SetImage bare base64")
        << Command([](ESDPluginBase &b) {
               QString i = "iVBORw0KGgo=";
               QString c = "c1";
               b.SetImage(i, c, kESDSDKTarget_HardwareOnly);
           })
        << object(
               R"({"event":"setImage","context":"c1","payload":{"target":1,"image":"data:image/png;base64,iVBORw0KGgo="}})");
    QTest::newRow("SetImage data URL kept")
        << Command([](ESDPluginBase &b) {
               QString i = "data:image/png;base64,iVBORw0KGgo=";
               QString c = "c1";
               b.SetImage(i, c);
           })
        << object(
               R"({"event":"setImage","context":"c1","payload":{"target":0,"image":"data:image/png;base64,iVBORw0KGgo="}})");
    QTest::newRow("SetImage SVG data URL kept")
        << Command([](ESDPluginBase &b) {
               QString i = "data:image/svg+xml;base64,PHN2Zz4=";
               QString c = "c1";
               b.SetImage(i, c);
           })
        << object(
               R"({"event":"setImage","context":"c1","payload":{"target":0,"image":"data:image/svg+xml;base64,PHN2Zz4="}})");
    QTest::newRow("SetImage JPEG data URL kept")
        << Command([](ESDPluginBase &b) {
               QString i = "data:image/jpeg;base64,/9j/4AAQ";
               QString c = "c1";
               b.SetImage(i, c, kESDSDKTarget_SoftwareOnly);
           })
        << object(
               R"({"event":"setImage","context":"c1","payload":{"target":2,"image":"data:image/jpeg;base64,/9j/4AAQ"}})");
    // The host's reset: the key shows the manifest's image again.
    QTest::newRow("SetImage empty resets") << Command([](ESDPluginBase &b) {
        QString i;
        QString c = "c1";
        b.SetImage(i, c);
    }) << object(R"({"event":"setImage","context":"c1","payload":{"target":0,"image":""}})");
    QTest::newRow("ShowAlert") << Command([](ESDPluginBase &b) {
        QString c = "c1";
        b.ShowAlert(c);
    }) << object(R"({"event":"showAlert","context":"c1"})");
    QTest::newRow("ShowOk") << Command([](ESDPluginBase &b) {
        QString c = "c1";
        b.ShowOk(c);
    }) << object(R"({"event":"showOk","context":"c1"})");
    QTest::newRow("SendToPropertyInspector")
        << Command([](ESDPluginBase &b) {
               QString a = "io.quillvane.plugin.prompt";
               QString c = "c1";
               QJsonObject p{{"quillvane_api_token", ""}};
               b.SendToPropertyInspector(a, c, p);
           })
        << object(
               R"({"event":"sendToPropertyInspector","context":"c1","action":"io.quillvane.plugin.prompt","payload":{"quillvane_api_token":""}})");
    QTest::newRow("SwitchProfile uses the plugin UUID")
        << Command([](ESDPluginBase &b) {
               QString d = "D1";
               QString p = "P";
               b.SwitchProfile(d, p);
           })
        << object(
               R"({"event":"switchToProfile","context":"io.quillvane.plugin","device":"D1","payload":{"profile":"P"}})");
    // The touch strip's commands, shaped as @elgato/streamdeck declares them (api/command.d.ts).
    QTest::newRow("SetFeedback by item key")
        << Command([](ESDPluginBase &b) {
               QJsonObject f{{"name", "Proofread"}, {"detail", "1 of 9"}, {"icon", "data:image/png;base64,iVBO"}};
               QString c = "dial1";
               b.SetFeedback(f, c);
           })
        << object(
               R"({"event":"setFeedback","context":"dial1","payload":{"name":"Proofread","detail":"1 of 9","icon":"data:image/png;base64,iVBO"}})");
    QTest::newRow("SetFeedback item object")
        << Command([](ESDPluginBase &b) {
               QJsonObject f{{"detail", QJsonObject{{"value", "Failed"}, {"color", "#e5534b"}}}};
               QString c = "dial1";
               b.SetFeedback(f, c);
           })
        << object(
               R"({"event":"setFeedback","context":"dial1","payload":{"detail":{"value":"Failed","color":"#e5534b"}}})");
    QTest::newRow("SetFeedbackLayout built-in") << Command([](ESDPluginBase &b) {
        QString l = "$B1";
        QString c = "dial1";
        b.SetFeedbackLayout(l, c);
    }) << object(R"({"event":"setFeedbackLayout","context":"dial1","payload":{"layout":"$B1"}})");
    QTest::newRow("SetFeedbackLayout file") << Command([](ESDPluginBase &b) {
        QString l = "layouts/prompt.json";
        QString c = "dial1";
        b.SetFeedbackLayout(l, c);
    }) << object(R"({"event":"setFeedbackLayout","context":"dial1","payload":{"layout":"layouts/prompt.json"}})");
    QTest::newRow("SetTriggerDescription")
        << Command([](ESDPluginBase &b) {
               QJsonObject d{{"rotate", "Choose"}, {"push", "Run"}, {"touch", "Free prompt"}, {"longTouch", "More"}};
               QString c = "dial1";
               b.SetTriggerDescription(d, c);
           })
        << object(
               R"({"event":"setTriggerDescription","context":"dial1","payload":{"rotate":"Choose","push":"Run","touch":"Free prompt","longTouch":"More"}})");
    QTest::newRow("SetTriggerDescription drops what the host does not know") << Command([](ESDPluginBase &b) {
        QJsonObject d{{"rotate", "Choose"}, {"push", 3}, {"press", "Run"}};
        QString c = "dial1";
        b.SetTriggerDescription(d, c);
    }) << object(R"({"event":"setTriggerDescription","context":"dial1","payload":{"rotate":"Choose"}})");
    QTest::newRow("SetTriggerDescription empty resets") << Command([](ESDPluginBase &b) {
        QJsonObject d;
        QString c = "dial1";
        b.SetTriggerDescription(d, c);
    }) << object(R"({"event":"setTriggerDescription","context":"dial1","payload":{}})");
    QTest::newRow("LogMessage has no context")
        << Command([](ESDPluginBase &b) { b.LogMessage(QStringLiteral("line \"quoted\"\nnext")); })
        << object(R"({"event":"logMessage","payload":{"message":"line \"quoted\"\nnext"}})");
}

void TestCommands::command()
{
    QFETCH(Command, send);
    QFETCH(QJsonObject, expected);

    const int before = m_host.frames().size();
    send(*m_base);
    QVERIFY(m_host.waitForFrames(before + 1));
    QCOMPARE(m_host.frames().size(), before + 1);
    // QJsonObject equality is type-aware: a number never equals its text.
    QCOMPARE(m_host.frames().constLast(), expected);
    QVERIFY2(!m_host.rawFrames().constLast().contains('\n'), "frames are compact JSON");
}

QTEST_GUILESS_MAIN(TestCommands)
#include "tst_commands.moc"
