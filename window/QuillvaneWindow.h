// SPDX-License-Identifier: MIT
// Placeholder: the window is implemented on its own branch.
#pragma once

#include <QMainWindow>
#include <QString>

class QuillvanePlugin;

class QuillvaneWindow : public QMainWindow
{
public:
    explicit QuillvaneWindow(QuillvanePlugin *plugin);

    void setPrompt(QString prompt);
    void setFreePrompt();
    void runApiCall(QString token);

private:
    QuillvanePlugin *m_plugin;
};
