// SPDX-License-Identifier: MIT
#include "SecretServiceSession.h"

#include <QDir>
#include <QFile>
#include <QTest>

#ifndef QUILLVANE_SILENT_SECRET_SERVICE
#define QUILLVANE_SILENT_SECRET_SERVICE ""
#endif

namespace {

const QString kPassword = QStringLiteral("test-keyring-password");

// A session bus of its own with no service directory: no Secret Service is started on demand.
QByteArray busConfig(const QString &socket)
{
    return QStringLiteral(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=%1</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)")
        .arg(socket)
        .toUtf8();
}

void stop(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

} // namespace

SecretServiceSession::~SecretServiceSession()
{
    stop(m_keyring);
    stop(m_bus);
}

bool SecretServiceSession::start(bool withSecretService)
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    return startBus() && (!withSecretService || startKeyring());
}

bool SecretServiceSession::startBus()
{
    QFile config(m_dir.filePath(QStringLiteral("bus.conf")));
    if (!config.open(QIODevice::WriteOnly) || config.write(busConfig(m_dir.filePath(QStringLiteral("bus")))) < 0) {
        m_error = QStringLiteral("cannot write the bus configuration");
        return false;
    }
    config.close();
    m_bus.setProcessChannelMode(QProcess::SeparateChannels);
    m_bus.start(QStringLiteral("dbus-daemon"),
        {QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--nofork"),
            QStringLiteral("--print-address=1")});
    if (!QTest::qWaitFor([this] { return m_bus.canReadLine() || m_bus.state() == QProcess::NotRunning; }, 10000)
        || !m_bus.canReadLine()) {
        m_error = QStringLiteral("dbus-daemon did not start: ") + QString::fromUtf8(m_bus.readAllStandardError());
        return false;
    }
    m_address = QString::fromUtf8(m_bus.readLine()).trimmed();
    return true;
}

// The keyring's files, its control socket and the bus are all the test's own.
bool SecretServiceSession::startKeyring()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    addTo(environment);
    const QString runtime = m_dir.filePath(QStringLiteral("run"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    environment.insert(QStringLiteral("HOME"), m_dir.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.filePath(QStringLiteral("data")));
    m_keyring.setProcessEnvironment(environment);
    m_keyring.setProcessChannelMode(QProcess::MergedChannels);
    m_keyring.start(QStringLiteral("gnome-keyring-daemon"),
        {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
    if (!m_keyring.waitForStarted(10000)) {
        m_error = QStringLiteral("gnome-keyring-daemon did not start: ") + m_keyring.errorString();
        return false;
    }
    m_keyring.write(kPassword.toUtf8());
    m_keyring.closeWriteChannel();
    return waitForSecretService(m_keyring);
}

bool SecretServiceSession::startSilent()
{
    const QString program = QStringLiteral(QUILLVANE_SILENT_SECRET_SERVICE);
    if (program.isEmpty()) {
        m_error = QStringLiteral("the silent Secret Service was not built (no Qt D-Bus)");
        return false;
    }
    if (!m_dir.isValid() || !startBus())
        return false;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    addTo(environment);
    m_keyring.setProcessEnvironment(environment);
    m_keyring.setProcessChannelMode(QProcess::MergedChannels);
    m_keyring.start(program, {});
    return waitForSecretService(m_keyring);
}

bool SecretServiceSession::waitForSecretService(QProcess &daemon)
{
    if (!QTest::qWaitFor([&] { return secretServiceOnBus() || daemon.state() == QProcess::NotRunning; }, 15000)
        || !secretServiceOnBus()) {
        m_error = QStringLiteral("no Secret Service on the bus: ") + QString::fromUtf8(daemon.readAll());
        return false;
    }
    return true;
}

bool SecretServiceSession::secretServiceOnBus()
{
    QProcess ask;
    ask.start(QStringLiteral("dbus-send"),
        {QStringLiteral("--bus=") + m_address, QStringLiteral("--print-reply"),
            QStringLiteral("--dest=org.freedesktop.DBus"), QStringLiteral("/"),
            QStringLiteral("org.freedesktop.DBus.NameHasOwner"), QStringLiteral("string:org.freedesktop.secrets")});
    return ask.waitForFinished(5000) && ask.readAllStandardOutput().contains("boolean true");
}

void SecretServiceSession::addTo(QProcessEnvironment &environment) const
{
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
}
