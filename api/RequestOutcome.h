// SPDX-License-Identifier: MIT
#pragma once

// How one request to a service ended, as the one who asked for it sees it.
enum class RequestOutcome {
    Answered, // a whole answer with some text in it
    Failed, // an error, a reply without any answer, or an answer cut short
    Abandoned, // given up before its end: its window closed, or its key was pressed again, while it ran
};
