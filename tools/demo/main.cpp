// SPDX-License-Identifier: MIT
#include "DemoRun.h"

#include <QApplication>
#include <QCommandLineParser>

// Reads the options, prepares the screenshot folder and hands over to DemoRun, whose result
// becomes the exit status. QApplication comes first, since DemoRun holds a widget and the parser
// reads the application's arguments.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Shows Quillvane at work: a scripted Stream Deck host starts the real plugin, places a prompt key and "
        "presses it while a notes window holds a selected paragraph; the local assistant service answers."));
    parser.addHelpOption();
    const QCommandLineOption screenshotOption(QStringLiteral("screenshots"),
        QStringLiteral("Folder for the screenshots."), QStringLiteral("dir"), QStringLiteral("."));
    const QCommandLineOption holdOption(QStringLiteral("hold"),
        QStringLiteral("Seconds to leave the windows up at the end."), QStringLiteral("seconds"), QStringLiteral("0"));
    const QCommandLineOption serviceOption(QStringLiteral("service"),
        QStringLiteral("Where the plugin sends the prompt: quillvane (the default) or openai, the local service's "
                       "OpenAI-compatible API chosen in the global settings as a user would."),
        QStringLiteral("service"), QStringLiteral("quillvane"));
    parser.addOptions({screenshotOption, holdOption, serviceOption});
    parser.process(app);
    const QString service = parser.value(serviceOption);
    // Checked by hand because the parser accepts whatever value it is given; showHelp() prints the
    // usage and ends the program with status 2.
    if (service != QLatin1String("quillvane") && service != QLatin1String("openai"))
        parser.showHelp(2);

    DemoRun::Options options;
    options.screenshotDir = QDir(parser.value(screenshotOption));
    // Creates the folder itself together with missing parents.
    options.screenshotDir.mkpath(QStringLiteral("."));
    // Text that is not a number becomes 0, which means no waiting at the end.
    options.holdSeconds = parser.value(holdOption).toInt();
    options.openAi = service == QLatin1String("openai");
    return DemoRun(options).run();
}
