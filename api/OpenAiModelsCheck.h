// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

// Asks an OpenAI-compatible service which models it offers (GET {base}/models): the cheapest
// question that shows whether the address and the key work, without spending on an answer.
class OpenAiModelsCheck final : public QObject
{
    Q_OBJECT

public:
    // Requests go through network, which outlives the check.
    explicit OpenAiModelsCheck(QNetworkAccessManager &network, QObject *parent = nullptr);
    // Aborts a check still running.
    ~OpenAiModelsCheck() override;

    // One check per object; its outcome comes through finished.
    void start(const QString &baseUrl, const QString &key);

signals:
    // Exactly once: the number of models the service lists, or, when error is not empty, why
    // there is none (then modelCount is -1).
    void finished(int modelCount, QString error);

private:
    void replyFinished();
    void end(int modelCount, const QString &error);

    QNetworkAccessManager &m_network;
    QNetworkReply *m_reply = nullptr;
    QUrl m_endpoint;
};
