/*
 * Builds a question box with three buttons, runs it until the player answers, and turns the button
 * clicked into the result.
 */
#include "app/UnsavedTakePrompt.h"

#include "platform/QtTexts.h"
#include "platform/Texts.h"

#include <QMessageBox>
#include <QPushButton>

UnsavedTakeAnswer AskAboutUnsavedTake(QWidget* parent)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Plinkor"),
                    TranslateText(PLINKOR_TEXT("Plinkor",
                                               "テイクが保存されていません。"
                                               "終了する前に保存しますか?")),
                    QMessageBox::NoButton, parent);
    // Unlike the captions, object names do not change with the language, so the box and its
    // buttons can be found by them.
    box.setObjectName(QStringLiteral("unsavedTakePrompt"));
    QPushButton* save =
        box.addButton(TranslateText(PLINKOR_TEXT("Plinkor", "保存(&S)...")), QMessageBox::AcceptRole);
    save->setObjectName(QStringLiteral("save"));
    QPushButton* discard = box.addButton(TranslateText(PLINKOR_TEXT("Plinkor", "保存しない(&D)")),
                                         QMessageBox::DestructiveRole);
    discard->setObjectName(QStringLiteral("discard"));
    QPushButton* cancel = box.addButton(TranslateText(PLINKOR_TEXT("Plinkor", "キャンセル")),
                                        QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancel"));
    box.setDefaultButton(save);
    box.setEscapeButton(cancel);
    box.exec();
    // For buttons added with their own text the value of exec is opaque, so the pointers are
    // compared; anything but save or discard falls through to cancel.
    if (box.clickedButton() == save) return UnsavedTakeAnswer::kSave;
    if (box.clickedButton() == discard) return UnsavedTakeAnswer::kDiscard;
    return UnsavedTakeAnswer::kCancel;
}
