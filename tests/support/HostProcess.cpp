// SPDX-License-Identifier: MIT
// A Stream Deck host in a process of its own, for tests that kill it: it prints the port it
// listens on, then "registered" once the plugin has registered, and runs until it is killed.
#include "TestHost.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    TestHost host;
    if (!host.listen())
        return 1;
    QTextStream out(stdout);
    out << host.port() << Qt::endl;
    QObject::connect(&host, &TestHost::frameReceived, &host, [&out](const QJsonObject &frame) {
        if (frame.value(QLatin1String("event")).toString() == QLatin1String("getGlobalSettings"))
            out << "registered" << Qt::endl;
    });
    return QCoreApplication::exec();
}
