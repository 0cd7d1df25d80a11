// SPDX-License-Identifier: MIT
#include "TestCertificates.h"

#include <QFile>
#include <QProcess>

namespace {

const QString kLocalNames = QStringLiteral("subjectAltName=DNS:localhost,IP:127.0.0.1");

QString baseName(TestCertificates::Kind kind)
{
    switch (kind) {
    case TestCertificates::Kind::Valid:
        return QStringLiteral("valid");
    case TestCertificates::Kind::WrongHost:
        return QStringLiteral("wrong-host");
    case TestCertificates::Kind::Expired:
        return QStringLiteral("expired");
    case TestCertificates::Kind::UnknownAuthority:
        return QStringLiteral("unknown-authority");
    }
    return {};
}

bool writeFile(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
}

} // namespace

QString TestCertificates::certificatePath(Kind kind) const
{
    return m_dir.filePath(baseName(kind) + QStringLiteral(".pem"));
}

QString TestCertificates::keyPath(Kind kind) const
{
    return m_dir.filePath(baseName(kind) + QStringLiteral(".key"));
}

bool TestCertificates::create()
{
    if (!m_dir.isValid()) {
        m_error = m_dir.errorString();
        return false;
    }
    // "openssl ca" signs with chosen dates, which "openssl x509" cannot; it keeps a small database.
    const QByteArray config = "[ca]\ndefault_ca = test\n[test]\ndatabase = index.txt\nnew_certs_dir = .\n"
                              "serial = serial\ndefault_md = sha256\npolicy = any\nunique_subject = no\n"
                              "[any]\ncommonName = supplied\n";
    if (!writeFile(m_dir.filePath(QStringLiteral("ca.cnf")), config)
        || !writeFile(m_dir.filePath(QStringLiteral("index.txt")), {})
        || !writeFile(m_dir.filePath(QStringLiteral("serial")), "01\n")) {
        m_error = QStringLiteral("cannot write the authority's files");
        return false;
    }
    const QStringList current{QStringLiteral("-days"), QStringLiteral("2")};
    return makeAuthority(QStringLiteral("authority"), QStringLiteral("Quillvane Test Authority"))
        && makeAuthority(QStringLiteral("stranger"), QStringLiteral("Unknown Test Authority"))
        && makeLeaf(Kind::Valid, QStringLiteral("authority"), kLocalNames, current)
        && makeLeaf(Kind::WrongHost, QStringLiteral("authority"),
            QStringLiteral("subjectAltName=DNS:wrong-host.example"), current)
        && makeLeaf(Kind::Expired, QStringLiteral("authority"), kLocalNames,
            {QStringLiteral("-startdate"), QStringLiteral("20200101000000Z"), QStringLiteral("-enddate"),
                QStringLiteral("20200102000000Z")})
        && makeLeaf(Kind::UnknownAuthority, QStringLiteral("stranger"), kLocalNames, current);
}

bool TestCertificates::makeAuthority(const QString &name, const QString &commonName)
{
    return run({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
        QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
        QStringLiteral("/CN=") + commonName, QStringLiteral("-keyout"), name + QStringLiteral(".key"),
        QStringLiteral("-out"), name + QStringLiteral(".pem")});
}

bool TestCertificates::makeLeaf(
    Kind kind, const QString &authority, const QString &subjectAltName, const QStringList &validity)
{
    const QString name = baseName(kind);
    if (!writeFile(m_dir.filePath(name + QStringLiteral(".ext")), subjectAltName.toUtf8() + '\n'))
        return false;
    return run({QStringLiteral("req"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"), QStringLiteral("-nodes"),
               QStringLiteral("-subj"), QStringLiteral("/CN=") + name, QStringLiteral("-keyout"),
               name + QStringLiteral(".key"), QStringLiteral("-out"), name + QStringLiteral(".csr")})
        && run(QStringList{QStringLiteral("ca"), QStringLiteral("-batch"), QStringLiteral("-notext"),
                   QStringLiteral("-config"), QStringLiteral("ca.cnf"), QStringLiteral("-cert"),
                   authority + QStringLiteral(".pem"), QStringLiteral("-keyfile"), authority + QStringLiteral(".key"),
                   QStringLiteral("-in"), name + QStringLiteral(".csr"), QStringLiteral("-out"),
                   name + QStringLiteral(".pem"), QStringLiteral("-extfile"), name + QStringLiteral(".ext")}
            + validity);
}

bool TestCertificates::run(const QStringList &arguments)
{
    QProcess openssl;
    openssl.setWorkingDirectory(m_dir.path());
    openssl.start(QStringLiteral("openssl"), arguments);
    if (!openssl.waitForFinished(60000) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0) {
        m_error = QStringLiteral("openssl %1 failed: %2")
                      .arg(arguments.first(), QString::fromLocal8Bit(openssl.readAllStandardError()).trimmed());
        return false;
    }
    return true;
}
