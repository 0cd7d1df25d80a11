// SPDX-License-Identifier: MIT
#include "window/SelectionToCopy.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>

#include <initializer_list>

namespace {

// Two answer views above a prompt; the second is a frame, and the focus goes to the editor inside it.
struct ViewsWindow
{
    QWidget window;
    QPlainTextEdit *plain = new QPlainTextEdit;
    QWidget *frame = new QWidget;
    QPlainTextEdit *inFrame = new QPlainTextEdit;
    QPlainTextEdit *prompt = new QPlainTextEdit;

    ViewsWindow()
    {
        auto *column = new QVBoxLayout(&window);
        column->addWidget(plain);
        (new QVBoxLayout(frame))->addWidget(inFrame);
        column->addWidget(frame);
        column->addWidget(prompt);
    }

    QWidget *named(const QString &name) const
    {
        if (name == QLatin1String("plain"))
            return plain;
        if (name == QLatin1String("frame"))
            return frame;
        if (name == QLatin1String("inFrame"))
            return inFrame;
        if (name == QLatin1String("prompt"))
            return prompt;
        return nullptr;
    }
};

} // namespace

class TestSelectionToCopy final : public QObject
{
    Q_OBJECT

private slots:
    void focusFirstThenTheOrder_data();
    void focusFirstThenTheOrder();
};

// Rows: what is selected in the first answer view, the framed one and the prompt, which widget has
// the focus, which is hidden; what a copy takes.
void TestSelectionToCopy::focusFirstThenTheOrder_data()
{
    QTest::addColumn<QString>("inPlain");
    QTest::addColumn<QString>("inFrame");
    QTest::addColumn<QString>("inPrompt");
    QTest::addColumn<QString>("focused");
    QTest::addColumn<QString>("hidden");
    QTest::addColumn<QString>("copied");
    // In the order of the columns.
    const auto row = [](const char *name, std::initializer_list<const char *> cells) {
        QTestData &data = QTest::newRow(name);
        for (const char *cell : cells)
            data << QString::fromUtf8(cell);
    };
    row("nothing selected", {"", "", "", "prompt", "", ""});
    row("the prompt alone", {"", "", "Proofread", "", "", "Proofread"});
    row("the answer before the prompt", {"Hello", "", "Proofread", "", "", "Hello"});
    row("the prompt, with the focus", {"Hello", "", "Proofread", "prompt", "", "Proofread"});
    row("inside a framed view with the focus", {"Hello", "world", "Proofread", "inFrame", "", "world"});
    row("the focus where nothing is selected", {"Hello", "", "Proofread", "inFrame", "", "Hello"});
    row("a hidden view is not copied from", {"Hello", "world", "", "", "plain", "world"});
    row("a hidden frame, even with the focus", {"Hello", "world", "", "inFrame", "frame", "Hello"});
    row("paragraph breaks become line feeds", {"one\u2029two", "", "", "", "", "one\ntwo"});
}

void TestSelectionToCopy::focusFirstThenTheOrder()
{
    QFETCH(QString, inPlain);
    QFETCH(QString, inFrame);
    QFETCH(QString, inPrompt);
    QFETCH(QString, focused);
    QFETCH(QString, hidden);
    ViewsWindow shown;
    shown.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
    if (QWidget *widget = shown.named(hidden))
        widget->hide();
    const QList<QPair<const QWidget *, QString>> views{
        {shown.plain, inPlain}, {shown.frame, inFrame}, {shown.prompt, inPrompt}};

    QTEST(SelectionToCopy::pick(views, shown.named(focused)), "copied");
}

QTEST_MAIN(TestSelectionToCopy)
#include "tst_selectiontocopy.moc"
