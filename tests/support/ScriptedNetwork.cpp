// SPDX-License-Identifier: MIT
#include "ScriptedNetwork.h"

#include <cstring>

ScriptedReply::ScriptedReply(
    QNetworkAccessManager::Operation operation, const QNetworkRequest &request, QObject *parent)
    : QNetworkReply(parent)
{
    setOperation(operation);
    setRequest(request);
    setUrl(request.url());
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

void ScriptedReply::respond(int status, const QList<QPair<QByteArray, QByteArray>> &headers)
{
    if (status > 0)
        setAttribute(QNetworkRequest::HttpStatusCodeAttribute, status);
    for (const auto &[name, value] : headers)
        setRawHeader(name, value);
    emit metaDataChanged();
}

void ScriptedReply::deliver(QByteArrayView piece)
{
    if (isFinished())
        return;
    m_unread.append(piece);
    emit readyRead();
}

void ScriptedReply::redirect(const QUrl &target)
{
    connect(this, &QNetworkReply::redirectAllowed, this, [this] { m_redirectAllowed = true; });
    emit redirected(target);
}

void ScriptedReply::finish(NetworkError error, const QString &errorText)
{
    if (isFinished())
        return;
    if (error != NoError) {
        setError(error, errorText);
        emit errorOccurred(error);
    }
    setFinished(true);
    emit finished();
}

void ScriptedReply::abort()
{
    m_aborted = true;
    finish(OperationCanceledError, QStringLiteral("Operation canceled"));
}

qint64 ScriptedReply::bytesAvailable() const
{
    return m_unread.size() + QNetworkReply::bytesAvailable();
}

qint64 ScriptedReply::readData(char *data, qint64 maxSize)
{
    const qint64 count = qMin<qint64>(maxSize, m_unread.size());
    std::memcpy(data, m_unread.constData(), static_cast<size_t>(count));
    m_unread.remove(0, count);
    return count;
}

QNetworkReply *ScriptedNetwork::createRequest(Operation operation, const QNetworkRequest &request, QIODevice *body)
{
    m_lastBody = body ? body->readAll() : QByteArray();
    ++m_requestCount;
    auto *reply = new ScriptedReply(operation, request, this);
    m_lastReply = reply;
    return reply;
}
