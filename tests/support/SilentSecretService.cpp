// SPDX-License-Identifier: MIT
// A Secret Service that never answers, as a hung keychain daemon: it owns org.freedesktop.secrets
// on the session bus it is started on and takes every call to any of its objects, but replies
// to none. It says "ready" on its output once it owns the name.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusVirtualObject>
#include <QTextStream>

namespace {

class SilentObject final : public QDBusVirtualObject
{
public:
    QString introspect(const QString &) const override { return QString(); }
    // Taken, so the bus library sends no error back either: the caller waits.
    bool handleMessage(const QDBusMessage &, const QDBusConnection &) override { return true; }
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    SilentObject silent;
    if (!bus.isConnected() || !bus.registerVirtualObject(QStringLiteral("/"), &silent, QDBusConnection::SubPath)
        || !bus.registerService(QStringLiteral("org.freedesktop.secrets"))) {
        QTextStream(stderr) << "cannot take org.freedesktop.secrets: " << bus.lastError().message() << Qt::endl;
        return 1;
    }
    QTextStream(stdout) << "ready" << Qt::endl;
    return QCoreApplication::exec();
}
