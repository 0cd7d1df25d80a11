// SPDX-License-Identifier: MIT
#include "MockLlmProcess.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTest>

namespace {

constexpr int kStartTimeoutMs = 30000;

// The server takes its port from the environment and does not say which one it got for 0:
// a port that was free a moment ago is the best there is.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

} // namespace

QByteArray MockLlmProcess::answerConfig()
{
    return R"yaml(streaming:
  chunkSize: 9
  chunkIntervalMs: 30
rules:
  - path: "/v1/chat/completions"
    method: "POST"
    match: "@"
    response:
      status: 200
      content: |
        {"id": "chatcmpl-mock", "object": "chat.completion", "model": "{{jmes request body.model}}",
         "choices": [{"index": 0, "finish_reason": "stop", "message": {"role": "assistant",
         "content": "Answer: \ud83c\udf75 from {{jmes request body.model}}, {{jmes request length(body.messages)}} message(s), key sent: {{jmes request headers.authorization == 'Bearer sk-mock-4242'}}.\nCaf\u00e9 au lait is ready."}}]}
  - path: "/v1/chat/completions"
    method: "POST"
    match: "contains(body.messages[-1].content, 'error-401')"
    response:
      status: 401
      content: |
        {"error": {"message": "Incorrect API key provided.", "type": "invalid_request_error", "code": "invalid_api_key"}}
  - path: "/v1/models"
    method: "GET"
    response:
      status: 200
      content: |
        {"object": "list", "data": [{"id": "local-tiny", "object": "model"}]}
)yaml";
}

QString MockLlmProcess::answer(const QString &model, int messages)
{
    return QStringLiteral("Answer: \U0001F375 from %1, %2 message(s), key sent: true.\nCaf\u00E9 au lait is ready.")
        .arg(model)
        .arg(messages);
}

MockLlmProcess::MockLlmProcess()
{
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    QObject::connect(&m_process, &QIODevice::readyRead, [this] { m_output += m_process.readAll(); });
}

MockLlmProcess::~MockLlmProcess()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool MockLlmProcess::start(const QByteArray &configYaml)
{
    const QString configPath = m_dir.filePath(QStringLiteral("mock-llm.yaml"));
    QFile config(configPath);
    if (!config.open(QIODevice::WriteOnly) || config.write(configYaml) != configYaml.size()) {
        m_error = QStringLiteral("cannot write %1").arg(configPath);
        return false;
    }
    config.close();

    m_port = freePort();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOST"), QStringLiteral("127.0.0.1"));
    environment.insert(QStringLiteral("PORT"), QString::number(m_port));
    m_process.setProcessEnvironment(environment);
    m_process.setWorkingDirectory(m_dir.path());
    m_process.start(QStringLiteral(QUILLVANE_NODE),
        {QStringLiteral(QUILLVANE_NPM_DIR "/node_modules/@dwmkerr/mock-llm/dist/main.js"), QStringLiteral("--config"),
            configPath});
    const bool listening = QTest::qWaitFor(
        [this] { return m_output.contains("server running on") || m_process.state() == QProcess::NotRunning; },
        kStartTimeoutMs);
    if (!listening || m_process.state() == QProcess::NotRunning) {
        m_error = QStringLiteral("mock-llm did not start: %1").arg(output());
        return false;
    }
    return true;
}

bool MockLlmProcess::waitForRequest(const QByteArray &methodAndPath, int timeoutMs)
{
    return QTest::qWaitFor([this, methodAndPath] { return m_output.contains(methodAndPath + '\n'); }, timeoutMs);
}

QString MockLlmProcess::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1/v1").arg(m_port);
}
