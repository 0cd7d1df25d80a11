// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPair>
#include <QPointer>

// A reply that a test or a fuzzer plays out by hand, step by step as Qt's HTTP reply would: the
// status and headers, pieces of the body at whatever cuts it likes, a redirect, the end with or
// without an error. The client's own slots run on it exactly as on a real reply, without a
// network, a socket or an event loop in between.
class ScriptedReply final : public QNetworkReply
{
    Q_OBJECT

public:
    ScriptedReply(QNetworkAccessManager::Operation operation, const QNetworkRequest &request, QObject *parent);

    // The response head: status (0: no HTTP response at all) and headers, names as sent.
    void respond(int status, const QList<QPair<QByteArray, QByteArray>> &headers);
    // One piece of the body, as one readyRead delivers it; an empty piece is allowed.
    void deliver(QByteArrayView piece);
    // A redirect before the response; afterwards redirectAllowed() tells whether the client
    // followed it (Qt would then send the request there and play out that response).
    void redirect(const QUrl &target);
    bool redirectAllowed() const { return m_redirectAllowed; }
    // The end, as QNetworkReply::finished reports it.
    void finish(NetworkError error = NoError, const QString &errorText = QString());

    bool wasAborted() const { return m_aborted; }
    void abort() override;
    qint64 bytesAvailable() const override;
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;

private:
    QByteArray m_unread;
    bool m_redirectAllowed = false;
    bool m_aborted = false;
};

// A network access manager whose every request gets a ScriptedReply and goes nowhere.
class ScriptedNetwork final : public QNetworkAccessManager
{
    Q_OBJECT

public:
    using QNetworkAccessManager::QNetworkAccessManager;

    // The reply of the newest request (null once the client has deleted it), and what was posted.
    ScriptedReply *lastReply() const { return m_lastReply; }
    QByteArray lastBody() const { return m_lastBody; }
    int requestCount() const { return m_requestCount; }

protected:
    QNetworkReply *createRequest(Operation operation, const QNetworkRequest &request, QIODevice *body) override;

private:
    QPointer<ScriptedReply> m_lastReply;
    QByteArray m_lastBody;
    int m_requestCount = 0;
};
