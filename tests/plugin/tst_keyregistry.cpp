// SPDX-License-Identifier: MIT
// The records of the keys on the screen, read from what the host sends.
#include "plugin/KeyRegistry.h"

#include <QJsonDocument>
#include <QTest>

#include <optional>

// Registers the optional as a metatype so that the temperature column can hold it; the macro has
// to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(std::optional<double>)

namespace {

const QString kAction = QStringLiteral("io.quillvane.plugin.prompt");

// Text that does not parse to an object gives an empty object and no error, so a slip in a literal
// shows only as missing settings.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(text).object();
}

} // namespace

// Each test function builds its own registry, so no record passes from one to another.
// settingsAreRead() runs once for each row of its _data() function, which QTest finds by the name.
class TestKeyRegistry final : public QObject
{
    Q_OBJECT

private slots:
    void settingsAreRead_data();
    void settingsAreRead();
    void eachEventKeepsWhatItShould();
};

void TestKeyRegistry::settingsAreRead_data()
{
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QString>("serviceId");
    QTest::addColumn<QString>("model");
    QTest::addColumn<std::optional<double>>("temperature");

    QTest::newRow("none") << "{}" << QString() << QString() << std::optional<double>();
    QTest::newRow("blanks around names") << R"({"service_id":" work\n","model":"\tgpt-4o-mini "})"
                                         << "work"
                                         << "gpt-4o-mini" << std::optional<double>();
    QTest::newRow("temperature as a number")
        << R"({"temperature":0.7})" << QString() << QString() << std::optional<double>(0.7);
    // Text is trimmed before it is read as a number: " 1.5 " counts as 1.5.
    QTest::newRow("temperature as text") << R"({"temperature":" 1.5 "})" << QString() << QString()
                                         << std::optional<double>(1.5);
    // The upper bound belongs to the range: 2 is kept, while 2.01 in the next row gives no
    // temperature at all and is not lowered to 2.
    QTest::newRow("the highest temperature")
        << R"({"temperature":2})" << QString() << QString() << std::optional<double>(2.0);
    QTest::newRow("too hot") << R"({"temperature":2.01})" << QString() << QString() << std::optional<double>();
    QTest::newRow("below zero") << R"({"temperature":-0.1})" << QString() << QString() << std::optional<double>();
    QTest::newRow("not a number") << R"({"temperature":"warm"})" << QString() << QString() << std::optional<double>();
    QTest::newRow("neither number nor text")
        << R"({"temperature":[1]})" << QString() << QString() << std::optional<double>();
}

// The same reading on the key's appearance, on new settings, and for a step of a multi-action.
void TestKeyRegistry::settingsAreRead()
{
    QFETCH(QString, settings);
    QFETCH(QString, serviceId);
    QFETCH(QString, model);
    QFETCH(std::optional<double>, temperature);
    const QJsonObject read = QJsonDocument::fromJson(settings.toUtf8()).object();

    KeyRegistry registry;
    registry.add("SHOWN", kAction, {{"settings", read}});
    // Starts with values that differ from the rows', so that the update has something to clear: in
    // the row "none" the service must end up empty, not "x".
    registry.add("CHANGED", kAction, {{"settings", json(R"({"service_id":"x","model":"y","temperature":1})")}});
    registry.update("CHANGED", kAction, read);
    // STEP is never added, so its record has to come from the settings passed in alone.
    for (const ButtonRecord &record :
        {registry.record("SHOWN"), registry.record("CHANGED"), registry.forStep("STEP", kAction, read)}) {
        QCOMPARE(record.serviceId, serviceId);
        QCOMPARE(record.model, model);
        QCOMPARE(record.temperature, temperature);
    }
}

// New settings without a prompt leave the key's prompt; a step of a multi-action has only the one
// it carries. Only a key on the screen has a record; a dial is one on an encoder.
void TestKeyRegistry::eachEventKeepsWhatItShould()
{
    KeyRegistry registry;
    registry.add("DIAL", kAction, {{"controller", "Encoder"}, {"settings", json(R"({"prompt":"Fix:"})")}});
    registry.add("KEY", kAction, {{"controller", "Keypad"}});
    QVERIFY(registry.contains("DIAL"));
    QVERIFY(registry.record("DIAL").dial);
    QVERIFY(!registry.record("KEY").dial);
    QCOMPARE(registry.record("DIAL").action, kAction);

    registry.update("DIAL", kAction, json(R"({"after_answer":"copy"})"));
    QCOMPARE(registry.record("DIAL").prompt, QStringLiteral("Fix:"));
    QCOMPARE(registry.record("DIAL").afterAnswer, ButtonRecord::AfterAnswer::Copy);
    // The id is that of a key on the screen whose prompt is still "Fix:", and yet the step must
    // not borrow it.
    QCOMPARE(registry.forStep("DIAL", kAction, json(R"({"after_answer":"copy"})")).prompt, QString());
    // The settings of a step name no controller, so whether it is a dial comes from the record of
    // the key with that id.
    QVERIFY(registry.forStep("DIAL", kAction, {}).dial);

    // An update for an id that was never added must not create a record.
    registry.update("GONE", kAction, json(R"({"prompt":"never shown"})"));
    QVERIFY(!registry.contains("GONE"));
    registry.remove("DIAL", kAction);
    QVERIFY(!registry.contains("DIAL"));
    // Asking for a removed key is allowed and gives a record with an empty prompt.
    QCOMPARE(registry.record("DIAL").prompt, QString());
}

QTEST_GUILESS_MAIN(TestKeyRegistry)
#include "tst_keyregistry.moc"
