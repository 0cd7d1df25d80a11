// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Server certificates for 127.0.0.1 that fail verification in each way a client must refuse,
// made with the openssl program at test time: a test authority that the client is told to
// trust, and leaf certificates that have expired, name another host, or come from an
// authority the client does not know. A valid one proves the trust itself is set up right.
class TestCertificates final
{
public:
    enum class Kind { Valid, WrongHost, Expired, UnknownAuthority };

    bool create();
    QString errorString() const { return m_error; }

    // The authority to trust, as a PEM file (for QUILLVANE_CA_CERTIFICATES).
    QString authorityPath() const { return m_dir.filePath(QStringLiteral("authority.pem")); }
    QString certificatePath(Kind kind) const;
    QString keyPath(Kind kind) const;

private:
    bool run(const QStringList &arguments);
    bool makeAuthority(const QString &name, const QString &commonName);
    bool makeLeaf(Kind kind, const QString &authority, const QString &subjectAltName, const QStringList &validity);

    QTemporaryDir m_dir;
    QString m_error;
};
