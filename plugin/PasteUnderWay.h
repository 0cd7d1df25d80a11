// SPDX-License-Identifier: MIT
#pragma once

#include "plugin/ClipboardSnapshot.h"
#include "plugin/QuillvaneUtils.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <functional>

class ClipboardRestore;
class QMimeData;

// One paste under way: the clipboard holds the text until the target application has taken it.
// Applications ask for the data when the paste chord reaches them, not before, and nothing says
// when they are done: the clipboard goes back once the target has not asked for a while. Others
// (a clipboard manager reads every new content at once) get the text too, but their reads say
// nothing of the paste: were the clipboard to go back after them, a target handling the chord
// later would paste what the user had copied before. So the text stays until the target has
// read it, or for kPasteLimitMs at most; then the paste did not happen.
// It deletes itself once done has heard how the paste ended.
class PasteUnderWay final : public QObject
{
public:
    using Done = std::function<void(QuillvaneUtils::PasteOutcome)>;

    // Makes the foreground application paste text (Ctrl+V) through the clipboard, then puts back
    // whatever the clipboard held before, as a capture does. target names the window the chord
    // goes to (FocusedWindow::current): only a read by its application counts as the paste, not
    // one by a clipboard manager. It returns at once; done hears later how it ended.
    static void start(ClipboardRestore &restore, const QString &text, std::uint64_t target,
        QuillvaneUtils::PastePlace place, Done done);

private:
    PasteUnderWay(ClipboardRestore &restore, Done done);
    QMimeData *makeData(const QString &text);
    void waitForPaste();
    void finish(QuillvaneUtils::PasteOutcome outcome);
    bool holdsText() const;
    void taken(bool inProcess);
    void limitReached();
    void clipboardChanged();
    void abandon();
    bool end();

    QPointer<ClipboardRestore> m_restore;
    ClipboardSnapshot m_saved;
    Done m_done;
    // Qt deletes it when the clipboard changes hands.
    QPointer<QMimeData> m_data;
    QTimer m_settle;
    QTimer m_limit;
    bool m_chordSent = false;
    bool m_targetRead = false;
    bool m_limitReached = false;
    bool m_ended = false;
};
