// SPDX-License-Identifier: MIT
#include "MessageCapture.h"
#include "streamdeck/ESDPluginModel.h"

#include <QJsonDocument>
#include <QTest>

// Checks how the registration data is validated, written to JSON and read from it, without a
// socket. Two tests are driven by tables: QTest runs the slot ending in _data first, then the test
// once for each row. Debug output counts as part of the behaviour, so the rejecting cases compare
// the captured messages as well as the returned bool. Each row or case builds its own model, so
// the order of tests does not matter.
class TestESDPluginModel final : public QObject
{
    Q_OBJECT

private slots:
    void isValid_data();
    void isValid();
    void toJsonWritesRegistration();
    void fromJson_data();
    void fromJson();
};

void TestESDPluginModel::isValid_data()
{
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("uuid");
    QTest::addColumn<QString>("registerEvent");
    QTest::addColumn<QString>("info");
    QTest::addColumn<QString>("message");

    // The other fields are filled in, so the port alone can be the reason for the refusal.
    QTest::newRow("port 0") << 0 << "u"
                            << "r"
                            << "i"
                            << "ESDPluginModel => ERROR: Websocket port can't be less than or equal 0!";
    QTest::newRow("port -5") << -5 << "u"
                             << "r"
                             << "i"
                             << "ESDPluginModel => ERROR: Websocket port can't be less than or equal 0!";
    // Three fields are empty but one message is expected: the checks stop at the first failure,
    // and the uuid comes before the register event and the info.
    QTest::newRow("empty uuid stops first") << 28196 << ""
                                            << ""
                                            << ""
                                            << "ESDPluginModel => ERROR: PluginUUID can't be empty!";
    QTest::newRow("empty register event") << 28196 << "u"
                                          << ""
                                          << "i"
                                          << "ESDPluginModel => ERROR: RegisterEvent can't be empty!";
    QTest::newRow("empty info") << 28196 << "u"
                                << "r"
                                << ""
                                << "ESDPluginModel => ERROR: Info can't be empty!";
    QTest::newRow("one letter each is enough") << 1 << "u"
                                               << "r"
                                               << "i" << QString();
    // The port is a plain int and just has to be above 0, so 99999 passes although TCP ports end
    // at 65535. The uuid and the info only have to be non-empty; their form is not looked at.
    QTest::newRow("no upper bound on the port") << 99999 << "not-a-uuid"
                                                << "r"
                                                << "not json" << QString();
}

void TestESDPluginModel::isValid()
{
    QFETCH(int, port);
    QFETCH(QString, uuid);
    QFETCH(QString, registerEvent);
    QFETCH(QString, info);
    QFETCH(QString, message);

    MessageCapture capture;
    const ESDPluginModel model(port, uuid, registerEvent, info);
    // An empty message column marks a valid row, so one column gives both the expected result and
    // the expected log.
    QCOMPARE(model.isValid(), message.isEmpty());
    const QStringList expected = message.isEmpty() ? QStringList() : QStringList{message};
    // Comparing the complete list also catches a second message, or any message at all from a
    // valid model.
    QCOMPARE(capture.texts(QtDebugMsg), expected);
}

void TestESDPluginModel::toJsonWritesRegistration()
{
    // A default model is not valid for registering, yet toJson() succeeds: it does not validate,
    // and unset strings are written as "".
    ESDPluginModel empty;
    QJsonObject object;
    QVERIFY(empty.toJson(object));
    QCOMPARE(object, (QJsonObject{{"uuid", ""}, {"event", ""}}));
    QVERIFY(object.value("uuid").isString());

    ESDPluginModel model(28196, "io.quillvane.plugin", "registerPlugin", "{}");
    // toJson() adds to the object it is given: "keep" survives. The port and the info are not
    // written.
    QJsonObject withExtra{{"keep", 1}};
    QVERIFY(model.toJson(withExtra));
    QCOMPARE(withExtra, (QJsonObject{{"keep", 1}, {"uuid", "io.quillvane.plugin"}, {"event", "registerPlugin"}}));
}

void TestESDPluginModel::fromJson_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("result");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("uuid");

    QTest::newRow("complete") << QByteArray(R"({"port":1234,"uuid":"U","event":"E","info":"I"})") << true << 1234
                              << "U";
    // One missing key rejects the whole object before any field is assigned, so the starting
    // values 7 and "old" from fromJson() remain.
    QTest::newRow("info missing changes nothing")
        << QByteArray(R"({"port":1234,"uuid":"U","event":"E"})") << false << 7 << "old";
    // Only the presence of the keys decides the result. QJsonValue::toInt() does not convert text,
    // so "1234" reads as 0 and the call still returns true.
    QTest::newRow("port as string reads 0")
        << QByteArray(R"({"port":"1234","uuid":"U","event":"E","info":"I"})") << true << 0 << "U";
    QTest::newRow("uuid not a string reads empty")
        << QByteArray(R"({"port":5,"uuid":42,"event":"E","info":"I"})") << true << 5 << "";
}

void TestESDPluginModel::fromJson()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, result);
    QFETCH(int, port);
    QFETCH(QString, uuid);

    MessageCapture capture;
    // The starting values differ from those in the rows' JSON, so a field that was left alone can
    // be told from one that was read.
    ESDPluginModel model(7, "old", "oldEvent", "oldInfo");
    QJsonObject object = QJsonDocument::fromJson(json).object();
    QCOMPARE(model.fromJson(object), result);
    QCOMPARE(model.port, port);
    QCOMPARE(model.pluginUUID, uuid);
    if (!result) {
        QCOMPARE(model.info, QString("oldInfo"));
        QCOMPARE(capture.texts(QtDebugMsg), QStringList{"ESDPluginModel => JSON does not contain valid keys!"});
    }
}

QTEST_GUILESS_MAIN(TestESDPluginModel)
#include "tst_esdpluginmodel.moc"
