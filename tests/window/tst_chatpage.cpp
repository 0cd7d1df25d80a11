// SPDX-License-Identifier: MIT
#include "window/ChatPage.h"

#include <QTest>

// Checks how a chat page's address and a conversation's id become the address that opens the
// conversation. The id goes into the query as "c", while scheme, host, port and path stay as they
// were.
class TestChatPage final : public QObject
{
    Q_OBJECT

private slots:
    void addressOfAConversation_data();
    void addressOfAConversation();
};

// Rows: the chat page, the conversation's name the service gave; the page that opens.
void TestChatPage::addressOfAConversation_data()
{
    QTest::addColumn<QString>("chatUrl");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("opened");
    QTest::newRow("plain") << "https://chat.example.test/"
                           << "conv-42"
                           << "https://chat.example.test/?c=conv-42";
    QTest::newRow("a page under a path") << "https://example.test/chat/"
                                         << "conv-42"
                                         << "https://example.test/chat/?c=conv-42";
    QTest::newRow("a query of its own is replaced") << "https://chat.example.test/?lang=de"
                                                    << "conv-42"
                                                    << "https://chat.example.test/?c=conv-42";
    // An "&" left as it is would end the value, and the id would be read as "a"; encoded as %26 it
    // stays part of it.
    QTest::newRow("a port") << "https://127.0.0.1:8443/"
                            << "a&b"
                            << "https://127.0.0.1:8443/?c=a%26b";
    // The slash and the "#" are encoded, so the id can neither alter the path nor start a
    // fragment.
    QTest::newRow("a fragment and a path") << "https://chat.example.test/"
                                           << "../x#y"
                                           << "https://chat.example.test/?c=..%2Fx%23y";
}

void TestChatPage::addressOfAConversation()
{
    QFETCH(QString, chatUrl);
    QFETCH(QString, id);
    // Compared fully encoded, so that the percent signs of the escapes are part of the check.
    QTEST(ChatPage::conversationUrl(chatUrl, id).toString(QUrl::FullyEncoded), "opened");
}

QTEST_GUILESS_MAIN(TestChatPage)
#include "tst_chatpage.moc"
