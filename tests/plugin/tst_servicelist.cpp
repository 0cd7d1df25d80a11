// SPDX-License-Identifier: MIT
// Settings of earlier versions read as a list of services, checked against the table of cases
// the settings pages' tests read too (tests/data/earlier-settings.json): the plugin and the pages
// mean the same services by the same ids before either has written the list.
#include "plugin/ServiceList.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

class TestServiceList final : public QObject
{
    Q_OBJECT

private slots:
    void earlierSettingsReadAsTheSharedTable_data();
    void earlierSettingsReadAsTheSharedTable();
};

void TestServiceList::earlierSettingsReadAsTheSharedTable_data()
{
    QTest::addColumn<QJsonObject>("global");
    QTest::addColumn<QJsonArray>("services");

    QFile file(qEnvironmentVariable("QUILLVANE_EARLIER_SETTINGS"));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName() + ": " + file.errorString()));
    QJsonParseError error;
    const QJsonDocument table = QJsonDocument::fromJson(file.readAll(), &error);
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
    const QJsonArray cases = table.object().value("cases").toArray();
    QVERIFY(!cases.isEmpty());
    for (const QJsonValue &entry : cases) {
        const QJsonObject row = entry.toObject();
        QVERIFY(row.value("global").isObject() && row.value("services").isArray());
        QTest::newRow(qPrintable(row.value("name").toString()))
            << row.value("global").toObject() << row.value("services").toArray();
    }
}

// The list the settings read as, and the list the first write stores.
void TestServiceList::earlierSettingsReadAsTheSharedTable()
{
    QFETCH(QJsonObject, global);
    QFETCH(QJsonArray, services);

    QCOMPARE(ServiceList::services(global), services);
    const QJsonObject written = ServiceList::withServices(global);
    QCOMPARE(ServiceList::services(written), services);
    if (!global.value("services").isArray())
        QCOMPARE(written.value("services").toArray(), services);
}

QTEST_GUILESS_MAIN(TestServiceList)
#include "tst_servicelist.moc"
