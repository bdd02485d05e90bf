#pragma once

// Answers the question that closing with an unsaved take asks, once it comes up: its button of
// that name ("save", "discard" or "cancel") is pressed. Alive only as long as the object.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

class CTakePromptAnswer {
public:
    explicit CTakePromptAnswer(const char* button) : m_button(QString::fromLatin1(button))
    {
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || box->objectName() != QStringLiteral("unsavedTakePrompt")) return;
            if (auto* button = box->findChild<QAbstractButton*>(m_button)) {
                m_poll.stop();
                m_answered = true;
                button->click();
            }
        });
        m_poll.start(10);
    }
    bool Answered() const { return m_answered; }

private:
    QString m_button;
    QTimer m_poll;
    bool m_answered = false;
};
