// SPDX-License-Identifier: MIT
#include "plugin/TerminalWindows.h"

#include <QStringList>

namespace TerminalWindows {

// X11 WM_CLASS classes (compared without case, as their spelling varies between versions): xterm,
// urxvt/rxvt, gnome-terminal, konsole, xfce4-terminal, tilix, terminator, alacritty, kitty,
// wezterm, foot, st, qterminal, lxterminal, mate-terminal, sakura, terminology, guake, tilda,
// yakuake, cool-retro-term, Eterm. Windows window classes: the console (conhost) and
// Windows Terminal, and mintty (Git Bash, Cygwin); Wine's console, so the same holds under Wine.
bool isTerminal(const QString &windowClass)
{
    static const QStringList classes{
        QStringLiteral("XTerm"),
        QStringLiteral("UXTerm"),
        QStringLiteral("URxvt"),
        QStringLiteral("Rxvt"),
        QStringLiteral("Gnome-terminal"),
        QStringLiteral("gnome-terminal-server"),
        QStringLiteral("konsole"),
        QStringLiteral("Xfce4-terminal"),
        QStringLiteral("Tilix"),
        QStringLiteral("Terminator"),
        QStringLiteral("Alacritty"),
        QStringLiteral("kitty"),
        QStringLiteral("org.wezfurlong.wezterm"),
        QStringLiteral("foot"),
        QStringLiteral("footclient"),
        QStringLiteral("st"),
        QStringLiteral("st-256color"),
        QStringLiteral("qterminal"),
        QStringLiteral("Lxterminal"),
        QStringLiteral("Mate-terminal"),
        QStringLiteral("Sakura"),
        QStringLiteral("terminology"),
        QStringLiteral("Guake"),
        QStringLiteral("Tilda"),
        QStringLiteral("yakuake"),
        QStringLiteral("cool-retro-term"),
        QStringLiteral("Eterm"),
        QStringLiteral("ConsoleWindowClass"),
        QStringLiteral("CASCADIA_HOSTING_WINDOW_CLASS"),
        QStringLiteral("WineConsoleClass"),
        QStringLiteral("mintty"),
    };
    return !windowClass.isEmpty() && classes.contains(windowClass, Qt::CaseInsensitive);
}

} // namespace TerminalWindows
