#pragma once

class QWidget;

// What the player answers when closing would lose a take that was not saved.
enum class UnsavedTakeAnswer { kSave, kDiscard, kCancel };

// Asks, in a modal box over parent in the program's language, whether to save the take first.
// Closing the box without a button counts as cancel.
UnsavedTakeAnswer AskAboutUnsavedTake(QWidget* parent);
