// SPDX-License-Identifier: MIT
#include "api/QuillvaneConfig.h"

#include <QDebug>
#include <QFile>
#include <QtGlobal>

namespace {

QString fromEnvironment(const char *name, const char *fallback)
{
    const QString value = qEnvironmentVariable(name).trimmed();
    return value.isEmpty() ? QString::fromUtf8(fallback) : value;
}

} // namespace

namespace QuillvaneConfig {

QString serviceDomain()
{
    return fromEnvironment("QUILLVANE_SERVICE_DOMAIN", QUILLVANE_SERVICE_DOMAIN_DEFAULT);
}

QString chatUrl()
{
    return fromEnvironment("QUILLVANE_CHAT_URL", QUILLVANE_CHAT_URL_DEFAULT);
}

int requestTimeLimitMs()
{
    bool valid = false;
    const int value = qEnvironmentVariable("QUILLVANE_REQUEST_TIME_LIMIT_MS").trimmed().toInt(&valid);
    return valid && value > 0 && value <= kRequestTimeLimitMs ? value : kRequestTimeLimitMs;
}

QList<QSslCertificate> extraCaCertificates()
{
    const QString path = qEnvironmentVariable("QUILLVANE_CA_CERTIFICATES");
    if (path.isEmpty())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "Cannot read QUILLVANE_CA_CERTIFICATES" << path << ":" << file.errorString();
        return {};
    }
    const QList<QSslCertificate> certificates = QSslCertificate::fromData(file.readAll(), QSsl::Pem);
    if (certificates.isEmpty())
        qWarning() << "No PEM certificate in QUILLVANE_CA_CERTIFICATES" << path;
    return certificates;
}

} // namespace QuillvaneConfig
