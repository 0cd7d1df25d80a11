// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// One turn of a conversation with a chat model.
struct ChatMessage
{
    enum class Role {
        User,
        Assistant,
    };

    Role role = Role::User;
    QString content;

    friend bool operator==(const ChatMessage &a, const ChatMessage &b)
    {
        return a.role == b.role && a.content == b.content;
    }
};
