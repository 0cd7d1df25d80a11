// SPDX-License-Identifier: MIT
#include "PromptWindows.h"
#include "api/QuillvaneApi.h"
#include "resources/Translations.h"
#include "window/CustomQPushButton.h"
#include "window/QuillvaneWindow.h"

#include <QAbstractButton>
#include "window/AnswerViewChoice.h"
#include <QCursor>
#include <QDir>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace {

QString windowText(const char *english)
{
    return QCoreApplication::translate("QuillvaneWindow", english);
}

// Where a widget's text needs more room than it has, part of it is cut off.
QString cutOff(QuillvaneWindow &window)
{
    QStringList cut;
    const QRect inside = window.rect();
    for (QWidget *widget : window.findChildren<QWidget *>()) {
        auto *label = qobject_cast<QLabel *>(widget);
        auto *button = qobject_cast<QAbstractButton *>(widget);
        if ((!label && !button) || !widget->isVisible())
            continue;
        const QString text = label ? label->text() : button->text();
        const QRect area(widget->mapTo(&window, QPoint()), widget->size());
        if (!inside.contains(area))
            cut.append(QStringLiteral("outside the window: ") + text);
        if (label && label->wordWrap()) {
            if (label->heightForWidth(label->width()) > label->height())
                cut.append(QStringLiteral("too low: ") + text);
        } else if (widget->height() < widget->minimumSizeHint().height()) {
            cut.append(QStringLiteral("too low: ") + text);
        } else if (label && widget->width() < widget->sizeHint().width()) {
            cut.append(QStringLiteral("too narrow: ") + text);
        } else if (button) {
            // A button may give up the blanks around its text, not the text.
            const QFontMetrics metrics = widget->fontMetrics();
            const int frame = widget->sizeHint().width() - metrics.horizontalAdvance(text);
            if (metrics.horizontalAdvance(text.trimmed()) + frame > widget->width())
                cut.append(QStringLiteral("too narrow: ") + text);
        }
    }
    return cut.join(QLatin1String(" | "));
}

} // namespace

// The window in each of the host's languages at its smallest: every text translated and whole.
class TestWindowLanguages final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void speaksTheHostLanguage_data();
    void speaksTheHostLanguage();

private:
    QTcpServer m_silentService;
    QList<QTcpSocket *> m_heldConnections;
};

void TestWindowLanguages::initTestCase()
{
    QVERIFY(m_silentService.listen(QHostAddress::LocalHost));
    connect(&m_silentService, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_silentService.nextPendingConnection())
            m_heldConnections.append(socket);
    });
    qputenv("QUILLVANE_SERVICE_DOMAIN", QByteArray("127.0.0.1:") + QByteArray::number(m_silentService.serverPort()));
    QVERIFY(QDir().mkpath(QStringLiteral(QUILLVANE_SCREENSHOT_DIR)));
    QCursor::setPos(0, 0);
}

void TestWindowLanguages::speaksTheHostLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("state");
    // English too, the language every other is measured against.
    for (const QString &language : QStringList{QStringLiteral("en")} + Translations::languages()) {
        for (const char *state : {"nothing-selected", "answered", "failed"})
            QTest::addRow("%s %s", qPrintable(language), state) << language << QString::fromLatin1(state);
    }
}

void TestWindowLanguages::speaksTheHostLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, state);
    const Translations translations(language);
    const bool english = language == QLatin1String("en");
    QCOMPARE(translations.language(), english ? QString() : language);
    QNetworkAccessManager network;
    QuillvaneWindow window(network, [] { return QStringLiteral("token-1"); });
    window.move(40, 40);
    window.resize(window.minimumSize());
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.windowTitle(), QStringLiteral("AI Quillvane"));

    QLabel *status = PromptWindows::statusLabel(window);
    if (state == QLatin1String("nothing-selected")) {
        window.setPromptWithoutSelection(QStringLiteral("Proofread the text below.\n\n"));
        QCOMPARE(status->text(),
            windowText("No text was selected. Type or paste it below the prompt, then press Send Prompt."));
    } else {
        window.setFreePrompt();
        window.setPrompt(QStringLiteral("Rewrite this in a friendlier tone:\n\nThe meeting moved to Thursday."));
        CustomQPushButton *send = PromptWindows::button(window, windowText("Send Prompt"));
        QVERIFY(send);
        QTest::mouseClick(send, Qt::LeftButton);
        QuillvaneApi *api = window.api();
        emit api->streamingResponse(QStringLiteral("Heads up! We've moved the meeting to Thursday."));
        if (state == QLatin1String("answered")) {
            emit api->streamingResponseFinished(QStringLiteral("c-1"));
            QVERIFY(PromptWindows::button(window, windowText("  ✨ Continue Conversation  ")));
            QVERIFY(window.findChild<AnswerViewChoice *>()->isVisible());
        } else {
            emit api->errorResponse(QString());
            QCOMPARE(status->text(), windowText("No response. 😔 Please try again or use a different prompt"));
        }
    }
    CustomQPushButton *close = PromptWindows::button(window, windowText("Close"));
    QVERIFY(close);
    QCOMPARE(close->text() == QLatin1String("Close"), english);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();

    QImage picture(window.size(), QImage::Format_ARGB32);
    picture.fill(Qt::magenta);
    window.render(&picture);
    QVERIFY(picture.save(QStringLiteral(QUILLVANE_SCREENSHOT_DIR "/window-%1-%2.png").arg(language, state)));
    const QString cut = cutOff(window);
    QVERIFY2(cut.isEmpty(), qPrintable(cut));
}

QTEST_MAIN(TestWindowLanguages)
#include "tst_windowlanguages.moc"
