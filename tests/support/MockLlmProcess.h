// SPDX-License-Identifier: MIT
#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// The npm package @dwmkerr/mock-llm (pinned in tools/npm), an OpenAI-compatible mock server
// nobody here wrote, run with node on 127.0.0.1 over plain http as local model servers run.
// It answers by the rules of a YAML configuration; the process ends with this object.
class MockLlmProcess final
{
public:
    MockLlmProcess();
    ~MockLlmProcess();
    MockLlmProcess(const MockLlmProcess &) = delete;
    MockLlmProcess &operator=(const MockLlmProcess &) = delete;

    // A configuration for the tests: every chat request is answered with answer(), in chunks
    // of 9 characters (UTF-16 units, as JavaScript counts: the tea cup's surrogate pair is cut
    // between the first two), except a last message holding "error-401", which gets OpenAI's
    // error for a wrong key. GET /v1/models lists one model.
    static QByteArray answerConfig();
    // The answer to a request with this model and number of messages that carried the key
    // "sk-mock-4242".
    static QString answer(const QString &model, int messages);

    // Starts the server with this configuration and waits until it listens; false, with
    // errorString(), when it does not.
    bool start(const QByteArray &configYaml);
    // Waits until the server has logged a request with this method and path.
    bool waitForRequest(const QByteArray &methodAndPath, int timeoutMs = 30000);
    QString errorString() const { return m_error; }
    // "http://127.0.0.1:<port>/v1"
    QString baseUrl() const;
    // Everything the server printed, for a failing test to show.
    QString output() const { return QString::fromUtf8(m_output); }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QByteArray m_output;
    QString m_error;
    quint16 m_port = 0;
};
