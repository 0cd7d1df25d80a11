// SPDX-License-Identifier: MIT
#include "api/OpenAiModelsCheck.h"

#include "api/OpenAiEndpoint.h"
#include "api/ServiceRequest.h"

#include <QCoreApplication>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <utility>

namespace {

// A list of models comes at once or not at all; a user waiting at the button should not wait long.
constexpr int kCheckTimeoutMs = 20000;
// Tens of thousands of models fit in a list this long; past it the rest is not read.
constexpr qint64 kMaxListBytes = 4 * 1024 * 1024;

} // namespace

OpenAiModelsCheck::OpenAiModelsCheck(QNetworkAccessManager &network, QObject *parent)
    : QObject(parent)
    , m_network(network)
{
}

// The order matters: abort() emits finished, which must no longer reach this object but must find
// the reply's own deleteLater already connected.
OpenAiModelsCheck::~OpenAiModelsCheck()
{
    if (QNetworkReply *running = std::exchange(m_reply, nullptr)) {
        running->disconnect(this);
        connect(running, &QNetworkReply::finished, running, &QObject::deleteLater);
        running->abort();
    }
}

void OpenAiModelsCheck::start(const QString &baseUrl, const QString &key)
{
    m_endpoint = OpenAiEndpoint::url(baseUrl, u"models");
    qDebug() << Q_FUNC_INFO << m_endpoint.toDisplayString(QUrl::RemoveUserInfo);
    const QString refusal = OpenAiEndpoint::refusal(m_endpoint, key);
    if (!refusal.isEmpty()) {
        // Queued, so the caller hears of it after the call returns, as it does of every other outcome.
        QMetaObject::invokeMethod(
            this, [this, refusal] { emit finished(-1, refusal); }, Qt::QueuedConnection);
        return;
    }
    QNetworkRequest request = ServiceRequest::prepare(m_endpoint, kCheckTimeoutMs);
    request.setRawHeader("Accept", "application/json");
    if (!key.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + key.toUtf8());
    m_reply = m_network.get(request);
    connect(m_reply, &QNetworkReply::finished, this, &OpenAiModelsCheck::replyFinished);
    connect(m_reply, &QNetworkReply::downloadProgress, this, [this](qint64 received) {
        if (received <= kMaxListBytes)
            return;
        QNetworkReply *abandoned = m_reply;
        end(-1, tr("The answer passed 4 MiB, so the rest was not read."));
        abandoned->abort();
    });
    ServiceRequest::keepWithinOrigin(m_reply, m_endpoint, this, [this] {
        QNetworkReply *refused = m_reply;
        end(-1, ServiceRequest::redirectRefusedText());
        refused->abort();
    });
}

void OpenAiModelsCheck::replyFinished()
{
    const int status = ServiceRequest::httpStatus(*m_reply);
    const QByteArray body = m_reply->readAll();
    if (status == 401 || status == 403) {
        end(-1, OpenAiEndpoint::keyErrorText(m_endpoint));
        return;
    }
    if (status >= 400) {
        const QString message = OpenAiEndpoint::errorMessage(body);
        end(-1, message.isEmpty() ? m_reply->errorString() : message);
        return;
    }
    if (m_reply->error() == QNetworkReply::OperationCanceledError) {
        end(-1, ServiceRequest::stalledText());
        return;
    }
    if (m_reply->error() != QNetworkReply::NoError) {
        end(-1, m_reply->errorString());
        return;
    }
    const QJsonValue models = QJsonDocument::fromJson(body).object().value(QLatin1String("data"));
    if (!models.isArray()) {
        end(-1,
            tr("%1 answered, but not with a list of models. Is it the address of an OpenAI-compatible API (often "
               "ending in /v1)?")
                .arg(m_endpoint.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery)));
        return;
    }
    end(static_cast<int>(models.toArray().size()), QString());
}

// Every outcome of a request that was sent comes through here. The reply is let go before the
// signal, so nothing it still delivers can cause a second one. An unfinished reply deletes itself
// when it finishes, which the abort() following in the size and redirect handlers brings about.
void OpenAiModelsCheck::end(int modelCount, const QString &error)
{
    if (QNetworkReply *reply = std::exchange(m_reply, nullptr)) {
        reply->disconnect(this);
        if (reply->isFinished())
            reply->deleteLater();
        else
            connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    }
    emit finished(modelCount, error);
}
