// SPDX-License-Identifier: MIT
#include "plugin/HostDevices.h"
#include "streamdeck/ESDPluginBase.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

class TestHostDevices final : public QObject
{
    Q_OBJECT
private slots:
    void keyImageSizeFollowsTheDevices_data();
    void keyImageSizeFollowsTheDevices();
};

void TestHostDevices::keyImageSizeFollowsTheDevices_data()
{
    QTest::addColumn<QString>("info");
    QTest::addColumn<QStringList>("frames");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("changes");

    const QString oneStreamDeck = R"({"devicePixelRatio":1,"devices":[{"id":"A","type":0}]})";
    QTest::newRow("no events") << oneStreamDeck << QStringList{} << 72 << 0;
    QTest::newRow("an XL connects") << oneStreamDeck
                                    << QStringList{R"({"event":"deviceDidConnect","device":"B","deviceInfo":{"type":2}})"}
                                    << 144 << 1;
    QTest::newRow("the XL goes again")
        << oneStreamDeck
        << QStringList{R"({"event":"deviceDidConnect","device":"B","deviceInfo":{"type":2}})",
               R"({"event":"deviceDidDisconnect","device":"B"})"}
        << 72 << 2;
    QTest::newRow("the device changes into an XL")
        << oneStreamDeck
        << QStringList{R"({"event":"deviceDidChange","device":"A","deviceInfo":{"name":"Desk","size":{"columns":8,"rows":4},"type":2}})"}
        << 144 << 1;
    QTest::newRow("only its name changes")
        << oneStreamDeck
        << QStringList{R"({"event":"deviceDidChange","device":"A","deviceInfo":{"name":"Desk","size":{"columns":5,"rows":3},"type":0}})"}
        << 72 << 0;
    QTest::newRow("an XL of -info changes into a Mini")
        << R"({"devicePixelRatio":1,"devices":[{"id":"A","type":2}]})"
        << QStringList{R"({"event":"deviceDidChange","device":"A","deviceInfo":{"type":1}})"} << 72 << 1;
    QTest::newRow("the last device leaves") << oneStreamDeck
                                            << QStringList{R"({"event":"deviceDidDisconnect","device":"A"})"} << 144
                                            << 1;
    QTest::newRow("an unknown device leaves") << oneStreamDeck
                                              << QStringList{R"({"event":"deviceDidDisconnect","device":"Z"})"}
                                              << 72 << 0;
    QTest::newRow("a change without deviceInfo") << oneStreamDeck
                                                 << QStringList{R"({"event":"deviceDidChange","device":"A"})"} << 144
                                                 << 1;
    QTest::newRow("OpenDeck: ratio 0, a Stream Deck connects")
        << R"({"devicePixelRatio":0,"devices":[]})"
        << QStringList{R"({"event":"deviceDidConnect","device":"A","deviceInfo":{"type":0}})"} << 144 << 0;
}

// The events come in as the host sends them, through the connection's own parser.
void TestHostDevices::keyImageSizeFollowsTheDevices()
{
    QFETCH(QString, info);
    QFETCH(QStringList, frames);
    QFETCH(int, size);
    QFETCH(int, changes);

    ESDPluginBase connection(0, QStringLiteral("io.quillvane.plugin"), QStringLiteral("registerPlugin"), info);
    HostDevices devices(QJsonDocument::fromJson(info.toUtf8()).object());
    connect(&connection, &ESDPluginBase::DeviceDidConnect, &devices, &HostDevices::deviceUpdated);
    connect(&connection, &ESDPluginBase::DeviceDidChange, &devices, &HostDevices::deviceUpdated);
    connect(&connection, &ESDPluginBase::DeviceDidDisconnect, &devices, &HostDevices::deviceDisconnected);
    QSignalSpy spy(&devices, &HostDevices::keyImageSizeChanged);
    for (const QString &frame : frames) {
        QJsonObject message = QJsonDocument::fromJson(frame.toUtf8()).object();
        QVERIFY2(connection.parseMessage(message), qPrintable(frame));
    }
    QCOMPARE(devices.keyImageSize(), size);
    QCOMPARE(spy.count(), changes);
    if (changes > 0)
        QCOMPARE(spy.last().at(0).toInt(), size);
}

QTEST_GUILESS_MAIN(TestHostDevices)
#include "tst_hostdevices.moc"
