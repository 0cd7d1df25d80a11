// SPDX-License-Identifier: MIT
#include "LocalAssistantService.h"
#include "TerminationSignals.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QList>

#include <cstdio>

namespace {

// One line per mode, the descriptions in one column.
template<typename Info> QString modeTable(const QList<Info> &infos)
{
    // The names are read as Latin-1, so a name's byte count is also its width in characters. If
    // the longest were "redirect" with 8, "answer" with 6 would get two spaces of padding.
    qsizetype width = 0;
    for (const Info &info : infos)
        width = qMax(width, qsizetype(qstrlen(info.name)));
    QString table;
    for (const Info &info : infos)
        table += QStringLiteral("  %1 %2\n")
                     .arg(QString::fromLatin1(info.name).leftJustified(width), QString::fromLatin1(info.description));
    return table;
}

// The mode tables come from the service's own lists, so a mode added there shows up in the help
// without a change here. Each table ends in a line break, and chopped(1) drops the one after the
// last table.
QString description()
{

    return QStringLiteral("A local development stand-in for the Quillvane assistant service.\n"
                          "\n"
                          "It is NOT the real assistant: it answers every prompt with a fixed text built from the\n"
                          "prompt (or with the failure form chosen by --mode), so the plugin, its tests and demos\n"
                          "run without the real service. It speaks the service's contract over real HTTPS on\n"
                          "127.0.0.1, with a throwaway self-signed certificate unless --cert and --key are given:\n"
                          "  POST /api/v2/search  needs \"Authorization: Bearer <token>\" (401 otherwise) and streams\n"
                          "                       the answer in pieces with a fresh X-Conversation-ID header\n"
                          "  GET  /?c=<id>        a small page with that conversation's prompt and answer\n"
                          "Beside it, it speaks the OpenAI chat-completions API, as local model servers do:\n"
                          "  POST /v1/chat/completions  streams an answer built from the messages as Server-Sent\n"
                          "                             Events (\"stream\": true) or sends it whole\n"
                          "  GET  /v1/models            lists two models\n"
                          "Both need \"Authorization: Bearer <key>\" when --openai-key is given. With --plain-http\n"
                          "everything is served over plain http instead of HTTPS.\n"
                          "\n"
                          "When ready it prints one line on stdout and runs until SIGTERM or SIGINT:\n"
                          "  READY port=<port> ca=<certificate PEM file, empty with --plain-http>\n"
                          "With --stats it then prints a line whenever a connection is accepted, a TLS handshake\n"
                          "completes or a request comes in:\n"
                          "  STATS connections=<n> handshakes=<n> requests=<n>\n"
                          "Every reply ends its connection unless --keep-alive is given; --handshake-delay-ms\n"
                          "holds back each TLS handshake, as a distant server's round trips would.\n"
                          "Each request is logged on stderr (method and target, never the token).\n"
                          "\n"
                          "Point the plugin at it with these environment variables, and give the plugin the\n"
                          "same API token as --token:\n"
                          "  QUILLVANE_SERVICE_DOMAIN=127.0.0.1:<port>\n"
                          "  QUILLVANE_CA_CERTIFICATES=<certificate PEM file>\n"
                          "  QUILLVANE_CHAT_URL=https://127.0.0.1:<port>/\n"
                          "For the OpenAI-compatible service choose \"OpenAI-compatible\" in the plugin's settings\n"
                          "with the base URL https://127.0.0.1:<port>/v1 (http:// with --plain-http), any model\n"
                          "name, and the key of --openai-key (or none).\n"
                          "\n"
                          "Modes (--mode):\n")
        + modeTable(LocalAssistantService::modes()) + QStringLiteral("\nOpenAI-compatible modes (--openai-mode):\n")
        + modeTable(LocalAssistantService::openAiModes()).chopped(1);
}

// Code after a failed check relies on this never returning: mode, for example, is dereferenced
// further down without another test. The status is 2 for unusable option values and 1 for a
// certificate, listener or output file that fails.
void fail(const QString &message, int status)
{
    std::fprintf(stderr, "quillvane-local-service: %s\n", qPrintable(message));
    std::exit(status);
}

} // namespace

// Options are checked before the service is created, and its settings are made before it starts
// listening, so the first connection already meets the final setup. The READY line follows only
// after start() has succeeded, a requested certificate copy is written and
// quitOnTerminationSignals() has been called.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quillvane-local-service"));

    QCommandLineParser parser;
    parser.setApplicationDescription(description());
    parser.addHelpOption();
    // Defaults are given as text and pass through the same parsing and checks as typed values.
    // Options without a value name are plain switches read with isSet(); those with a value name
    // but no default, such as --cert and --openai-key, read as an empty string when left out.
    const QCommandLineOption portOption(QStringLiteral("port"),
        QStringLiteral("Port on 127.0.0.1 to listen on; 0 (the default) picks a free one."), QStringLiteral("port"),
        QStringLiteral("0"));
    const QCommandLineOption tokenOption(QStringLiteral("token"),
        QStringLiteral("API token the service accepts (default: local-dev-token)."), QStringLiteral("token"),
        QStringLiteral("local-dev-token"));
    const QCommandLineOption modeOption(QStringLiteral("mode"),
        QStringLiteral("How the search endpoint answers (default: answer)."), QStringLiteral("mode"),
        QStringLiteral("answer"));
    const QCommandLineOption pauseOption(QStringLiteral("pause-ms"),
        QStringLiteral("Pause between streamed pieces in milliseconds (default: 200)."), QStringLiteral("ms"),
        QStringLiteral("200"));
    const QCommandLineOption certOption(
        QStringLiteral("cert"), QStringLiteral("Serve this PEM certificate (needs --key)."), QStringLiteral("file"));
    const QCommandLineOption keyOption(
        QStringLiteral("key"), QStringLiteral("Unencrypted PEM private key of --cert."), QStringLiteral("file"));
    const QCommandLineOption certOutOption(QStringLiteral("cert-out"),
        QStringLiteral("Also write the certificate PEM to this file and "
                       "report it in the READY line."),
        QStringLiteral("file"));
    const QCommandLineOption redirectToOption(QStringLiteral("redirect-to"),
        QStringLiteral("Location of the redirect in --mode redirect, absolute or relative (default: %1).")
            .arg(QLatin1String(LocalAssistantService::kRedirectedPath)),
        QStringLiteral("url"), QLatin1String(LocalAssistantService::kRedirectedPath));
    const QCommandLineOption redirectStatusOption(QStringLiteral("redirect-status"),
        QStringLiteral("Status of the redirect in --mode redirect: 301, 302, 303, 307 or 308 (default: 307)."),
        QStringLiteral("status"), QStringLiteral("307"));
    const QCommandLineOption openAiModeOption(QStringLiteral("openai-mode"),
        QStringLiteral("How /v1/chat/completions answers (default: answer)."), QStringLiteral("mode"),
        QStringLiteral("answer"));
    const QCommandLineOption openAiKeyOption(QStringLiteral("openai-key"),
        QStringLiteral("API key /v1 requires as a bearer credential (default: none required)."), QStringLiteral("key"));
    const QCommandLineOption keepAliveOption(QStringLiteral("keep-alive"),
        QStringLiteral("Keep connections open for further requests (HTTP keep-alive) instead of closing each one "
                       "after its reply."));
    const QCommandLineOption handshakeDelayOption(QStringLiteral("handshake-delay-ms"),
        QStringLiteral("Hold back the service's part of every TLS handshake this long (default: 0)."),
        QStringLiteral("ms"), QStringLiteral("0"));
    const QCommandLineOption answerBytesOption(QStringLiteral("answer-bytes"),
        QStringLiteral("In --mode answer, stream this many bytes of text in 4 KiB pieces instead of the short "
                       "answer (default: 0, the short answer)."),
        QStringLiteral("bytes"), QStringLiteral("0"));
    const QCommandLineOption statsOption(QStringLiteral("stats"),
        QStringLiteral("Print the counts of connections, TLS handshakes and requests on stdout as they change."));
    const QCommandLineOption plainHttpOption(
        QStringLiteral("plain-http"), QStringLiteral("Serve plain http instead of HTTPS, on 127.0.0.1 only."));
    parser.addOptions({portOption, tokenOption, modeOption, pauseOption, certOption, keyOption, certOutOption,
        redirectToOption, redirectStatusOption, openAiModeOption, openAiKeyOption, plainHttpOption, keepAliveOption,
        handshakeDelayOption, answerBytesOption, statsOption});
    // This exits by itself after --help, an unknown option or a missing value, so the code below
    // runs only with options from the list above.
    parser.process(app);

    bool portValid = false;
    const uint port = parser.value(portOption).toUInt(&portValid);
    // The upper limit keeps the later cast to quint16 from wrapping: 65536 would become 0 and
    // quietly pick a free port. A negative number already fails in toUInt().
    if (!portValid || port > 65535)
        fail(QStringLiteral("--port takes a number from 0 to 65535"), 2);
    // Text that is no number converts to 0, and 0 is a valid pause, so only the flag tells "abc"
    // from "0". The delay and the byte count below need their flags for the same reason.
    bool pauseValid = false;
    const int pauseMs = parser.value(pauseOption).toInt(&pauseValid);
    if (!pauseValid || pauseMs < 0)
        fail(QStringLiteral("--pause-ms takes a number of milliseconds"), 2);
    bool delayValid = false;
    const int handshakeDelayMs = parser.value(handshakeDelayOption).toInt(&delayValid);
    if (!delayValid || handshakeDelayMs < 0)
        fail(QStringLiteral("--handshake-delay-ms takes a number of milliseconds"), 2);
    bool bytesValid = false;
    const qlonglong answerBytes = parser.value(answerBytesOption).toLongLong(&bytesValid);
    // The limit itself is accepted: 268435456 passes and 268435457 is refused.
    if (!bytesValid || answerBytes < 0 || answerBytes > 256 * 1024 * 1024)
        fail(QStringLiteral("--answer-bytes takes a number of bytes up to 256 MiB"), 2);
    const auto mode = LocalAssistantService::modeFromName(parser.value(modeOption));
    if (!mode)
        fail(QStringLiteral("unknown --mode %1; see --help").arg(parser.value(modeOption)), 2);
    const QString token = parser.value(tokenOption);
    if (token.isEmpty())
        fail(QStringLiteral("--token must not be empty"), 2);
    // Unequal means that just one of the two was given; both or neither pass.
    if (parser.isSet(certOption) != parser.isSet(keyOption))
        fail(QStringLiteral("--cert and --key go together"), 2);
    // No parse flag is needed here, because text that is no number becomes 0, which is not in the
    // list.
    const int redirectStatus = parser.value(redirectStatusOption).toInt();
    if (!QList<int>{301, 302, 303, 307, 308}.contains(redirectStatus))
        fail(QStringLiteral("--redirect-status takes 301, 302, 303, 307 or 308"), 2);
    // LocalServiceConnection leaves an empty location out of the reply head, so a redirect would
    // have no target. This and the status are checked whatever the mode.
    const QByteArray redirectTo = parser.value(redirectToOption).toUtf8();
    if (redirectTo.isEmpty())
        fail(QStringLiteral("--redirect-to must not be empty"), 2);
    const auto openAiMode = LocalAssistantService::openAiModeFromName(parser.value(openAiModeOption));
    if (!openAiMode)
        fail(QStringLiteral("unknown --openai-mode %1; see --help").arg(parser.value(openAiModeOption)), 2);
    const bool plainHttp = parser.isSet(plainHttpOption);
    // A lone --key needs no test of its own, since the pairing check above has already ended the
    // program unless --cert came with it.
    if (plainHttp && (parser.isSet(certOption) || parser.isSet(certOutOption)))
        fail(QStringLiteral("--plain-http serves no certificate: leave out --cert, --key and --cert-out"), 2);

    LocalAssistantService service;
    service.setToken(token);
    service.setMode(*mode);
    service.setPauseMs(pauseMs);
    service.setRedirect(redirectStatus, redirectTo);
    service.setOpenAiMode(*openAiMode);
    service.setOpenAiKey(parser.value(openAiKeyOption));
    service.setPlainHttp(plainHttp);
    service.setKeepAlive(parser.isSet(keepAliveOption));
    service.setHandshakeDelay(handshakeDelayMs);
    service.setAnswerBytes(answerBytes);
    // Without --cert the left side is false and no files are loaded. A failure here or in start()
    // is explained by errorString().
    if (parser.isSet(certOption) && !service.useCertificateFiles(parser.value(certOption), parser.value(keyOption)))
        fail(service.errorString(), 1);
    if (!service.start(static_cast<quint16>(port)))
        fail(service.errorString(), 1);

    QString certificatePath = service.certificatePath();
    if (parser.isSet(certOutOption)) {
        certificatePath = parser.value(certOutOption);
        // The file object is local to this block, so its destructor flushes and closes the file
        // before READY is printed and a waiting script opens it. Truncate keeps the tail of an
        // older, longer file from staying behind.
        QFile out(certificatePath);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(service.certificate().toPem()) < 0)
            fail(QStringLiteral("cannot write %1: %2").arg(certificatePath, out.errorString()), 1);
    }

    // This goes to stderr because stdout is kept for the READY and STATS lines. Header values are
    // left out, which keeps the bearer token of an Authorization header out of the log.
    QObject::connect(&service, &LocalAssistantService::requestReceived, [](const LocalServiceRequest &request) {
        std::fprintf(stderr, "%s %s (%lld body bytes)\n", request.method.constData(), request.target.constData(),
            static_cast<long long>(request.body.size()));
    });

    // Comes before READY, since a script may send its signal as soon as it has read that line.
    quitOnTerminationSignals();
    // Prints service.port() and not the option's value, because with --port 0 the real number is
    // known only after start().
    std::printf("READY port=%u ca=%s\n", service.port(), qPrintable(certificatePath));
    // When stdout goes to a pipe it is usually buffered in blocks, so without the flush a waiting
    // script might not see the line while the event loop runs.
    std::fflush(stdout);
    if (parser.isSet(statsOption)) {
        // Connected after READY is printed, so that no STATS line comes ahead of it. The captured
        // reference stays valid because service outlives the event loop.
        QObject::connect(&service, &LocalAssistantService::statisticsChanged, [&service] {
            std::printf("STATS %s\n", qPrintable(service.statistics()));
            std::fflush(stdout);
        });
    }
    // When the loop ends, main() returns and destroys service before app, in reverse order of
    // their declaration.
    return QCoreApplication::exec();
}
