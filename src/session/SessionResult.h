#pragma once

#include <string>
#include <utility>

// What a request to the session came to. A failure carries the message to show the player
// (one of the program's own texts, in its source language) and, where the program knows it,
// why it failed; success carries neither.
struct SessionResult {
    std::string text;
    std::string cause;

    bool Ok() const { return text.empty(); }
    static SessionResult Success() { return {}; }
    static SessionResult Failure(std::string text, std::string cause = {})
    {
        return {std::move(text), std::move(cause)};
    }
};
